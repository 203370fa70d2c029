// Bounded fuzzing: mangled filters and random files must end in a refusal
// or a status, never in a crash or a hang.
#include "ImporterProbe.h"
#include "importer/zelImporter.h"
#include "importer/zelImporter_Text.h"
#include "shell/Ravav32.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace vesk;

namespace {

// Seed names the level and the fields titre, qte and montant that Layout defines, so both must
// change together. It yields three zones: Z, its clone C and the table zone T. randomFiles swaps
// out parts of this text by exact match, so respelling fileread.ansi, type="csv" or the reconcile
// attribute would leave those replacements without effect.
const char* const Seed = R"xml(<f><filter type="csv" delim="auto:;|" engine="fileread.ansi" reconcile="1" unquote="1"/>
<option name="o" type="float" defaultvalue="1,5"/>
<lookups><lookup name="L" valuetype="integer"><entry key="a" value="1"/></lookup></lookups>
<transformer section="B" find="^#" action="skipline"/><transformer section="HB" find="(\d),(\d)" replace="$1.$2"/>
<subzones><subzone name="S" col="1" regex="^SUB" skipline="1"/></subzones>
<zones><zone name="Z" level="droits" col="1" isactivecol="1" isactiveregex="." subzone="S">
<field name="titre" col="auto" ghregex="^T" sticky="1"><helper type="trim" when="afterread"/><helper type="lookup" lookup="L" keep="1" when="beforepost"/></field>
<field name="qte" col="B+1" readasstring="1" defaultvalue="0" acceptif="^\d*$"/>
<field name="montant" col="3|5~7" ghregex="^M"><helper type="split" splitchars="/" count="1" when="afterread"/></field>
<newrec operator="or"><condition type="change" field="titre"/><condition type="everynthline" nthline="2"/></newrec>
<onpost>begin value := titre; end.</onpost></zone>
<zone name="C" clone="Z" parent="Z"><field name="titre" clearhelpers="1"/></zone>
<zone name="T" level="none" type="table" col="1"><field name="k" type="str" col="1"/><newrec><condition type="always"/></newrec></zone>
</zones></f>)xml";

// A fresh importer with the level and field definitions that Seed refers to. They are in place
// before a filter is loaded, and a new Layout per round keeps a half-loaded filter from leaking
// into the next one.
struct Layout {
    test::ImporterProbe imp;
    Layout()
    {
        TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("droits"));
        imp.AddFieldDef(l, QStringLiteral("titre"), iftString, QStringLiteral("t"), 20);
        imp.AddFieldDef(l, QStringLiteral("qte"), iftInteger, QStringLiteral("q"), 0);
        imp.AddFieldDef(l, QStringLiteral("montant"), iftFloat, QStringLiteral("m"), 0);
    }
};

// Works on its own copy and applies the edits one after another, each at a position drawn from the
// current length. The emptiness check in the loop is needed because a truncation at 0 leaves
// nothing to draw a position from.
QByteArray mutate(QByteArray s, QRandomGenerator& rng)
{
    static const QByteArray pieces[] = {"\"",
                                        "<",
                                        ">",
                                        "/",
                                        "=",
                                        "-",
                                        "+",
                                        ",",
                                        "|",
                                        "~",
                                        "!",
                                        "/i/",
                                        "(",
                                        "[",
                                        "\\",
                                        "auto",
                                        "0",
                                        "-1",
                                        "999999999999",
                                        "%zg%",
                                        "\x01",
                                        "\xff",
                                        "\xc3",
                                        "</zone>",
                                        "<field name=\"x\"/>",
                                        "$",
                                        ""};
    // bounded(6) gives 0 to 5, hence one to six edits.
    const int edits = 1 + int(rng.bounded(6));
    for (int e = 0; e < edits && !s.isEmpty(); ++e) {
        const int at = int(rng.bounded(s.size()));
        switch (rng.bounded(4)) {
        // Up to eight bytes go; a count that runs past the end just removes the tail.
        case 0: s.remove(at, 1 + int(rng.bounded(8))); break;
        case 1: s.insert(at, pieces[rng.bounded(int(std::size(pieces)))]); break;
        case 2: s[at] = char(rng.bounded(256)); break;
        default: s.truncate(at); break;
        }
    }
    return s;
}

QByteArray randomText(QRandomGenerator& rng)
{
    // The alphabet holds a NUL in its middle, so its length must come from sizeof, less the
    // closing terminator; strlen would stop early and drop the high bytes. Bytes are drawn singly,
    // so \xc3 and \xa9 meet only by chance.
    static const char alphabet[] = "abcTM019;|,\t\"\r\n \x01\x00\xc3\xa9\xff#SUB/";
    QByteArray b;
    // Between 0 and 399 bytes, so empty files are among the inputs.
    const int n = int(rng.bounded(400));
    for (int i = 0; i < n; ++i)
        b += alphabet[rng.bounded(int(sizeof alphabet - 1))];
    return b;
}

} // namespace

class TestImporterFuzz : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seedFilterRuns();
    void mangledFilters();
    void randomFiles();
    void fieldsAsTheSharedReaderSplitsThem();
};

// Baseline for the fuzz tests: the untouched Seed must load, with the clone counted as a zone of
// its own.
void TestImporterFuzz::seedFilterRuns()
{
    Layout l;
    l.imp.LoadFilterFromText(Seed, QStringLiteral("seed"));
    QCOMPARE(l.imp.Zones.Count(), 3);
}

void TestImporterFuzz::mangledFilters()
{
    test::RecordingPrompter prompter;
    // The fixed seed gives the same 2000 filters in every run, so a failure can be repeated.
    // Changing Seed, the pieces or the order of draws gives a different series.
    QRandomGenerator rng(20261219);
    int refused = 0, loaded = 0;
    for (int i = 0; i < 2000; ++i) {
        Layout l;
        try {
            // Only EImporterException counts as a refusal; another exception type leaves the loop
            // and fails the test.
            l.imp.LoadFilterFromText(mutate(Seed, rng), QStringLiteral("fuzz"));
            ++loaded;
        } catch (const EImporterException&) {
            ++refused;
        }
    }
    // Both outcomes must occur. Otherwise the edits would be so harsh that nothing loads, or so
    // mild that nothing is refused.
    QVERIFY(refused > 0);
    QVERIFY(loaded > 0);
}

void TestImporterFuzz::randomFiles()
{
    test::RecordingPrompter prompter;
    QRandomGenerator rng(7);
    QTemporaryDir dir;
    const char* engines[] = {"fileread.ansi", "fileread.unicode", "memorymap", "stream", "fileread"};
    // Engine, extension and layout type cycle with periods 5, 7 and 2, so their combinations
    // repeat every 70 rounds and 600 rounds meet each at least eight times. Round 9, for example,
    // uses engine index 4 (fileread), a csv name and type fix.
    for (int i = 0; i < 600; ++i) {
        const QString name = dir.filePath(
            QStringLiteral("f%1.%2").arg(i).arg(i % 7 == 0 ? QStringLiteral("xlsx") : QStringLiteral("csv")));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(randomText(rng));
        // Closing writes out the buffered bytes before the importer opens the file.
        f.close();
        Layout l;
        QByteArray filter(Seed);
        filter.replace("fileread.ansi", engines[i % 5]);
        // The reconcile attribute stays only for indexes 0 and 4, fileread.ansi and fileread.
        if (i % 5 != 0 && i % 5 != 4)
            filter.replace(" reconcile=\"1\"", "");
        if (i % 2)
            filter.replace("type=\"csv\"", "type=\"fix\"");
        // Loading is outside the try block on purpose: each of these filters must be accepted, and
        // only the import itself may throw.
        l.imp.LoadFilterFromText(filter, QStringLiteral("fuzz"));
        l.imp.AddFileName(name);
        try {
            const impProcessResultStatus s = l.imp.DoImport(
                false, 0, [](TImporter*, const QString&, bool, int) {}, {}, [](TImporter*, TImpZone*) {}, {}, {});
            QVERIFY(s == prsOk || s == prsHeadersNotFound || s == prsFatalError || s == prsFileLoadError);
        } catch (const EImporterException&) {
            // a workbook that no reader takes, or a bad date text
        }
        // Latin-1 turns each byte into one character, so the high bytes reach the helpers below.
        // Their results are not compared; they only have to return.
        const QString text = QString::fromLatin1(randomText(rng));
        // The length ranges from 0 to 39, zero included. Lines are fed one at a time and finish
        // comes last, after the final add.
        TImpShortLineJoiner joiner(int(rng.bounded(40)));
        QString joined;
        for (const QString& line : text.split(u'\n'))
            joiner.add(line, joined);
        joiner.finish(joined);
        l.imp.CountCSVFields(text);
        test::ImporterProbe::DetectDelimiter(text, QString());
    }
}

// Compares the importer's field splitting with icwq, the reference, on the same random lines.
void TestImporterFuzz::fieldsAsTheSharedReaderSplitsThem()
{
    QRandomGenerator rng(99);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.csv"));
    QStringList lines;
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Separator, quote and space appear twice to be drawn more often, 2 in 9 each. There is no
        // line break, so each string written is exactly one row of the file.
        static const char alphabet[] = "ab;;\"\"  x";
        for (int i = 0; i < 400; ++i) {
            QByteArray l;
            const int n = int(rng.bounded(30));
            for (int k = 0; k < n; ++k)
                l += alphabet[rng.bounded(int(sizeof alphabet - 1))];
            lines << QString::fromLatin1(l);
            f.write(l + "\n");
        }
    }
    // Opened after the block above has ended, because the QFile destructor closes the file and
    // flushes its last rows.
    test::ImporterProbe imp;
    imp.LoadFilterFromText(QByteArrayLiteral("<f><filter type=\"csv\" delim=\";\"/></f>"), QStringLiteral("q"));
    imp.OpenFile(path);
    for (int row = 0; row < lines.size(); ++row)
        for (int n = 1; n <= 8; ++n) {
            // GetStringAtPos takes no row, so the row is chosen through currligne, counted from 0
            // like lines. Asking for fields 1 to 8 also covers positions beyond the last field of
            // short lines; toString makes a null result equal to an empty one.
            imp.currligne = row;
            QVariant v;
            imp.GetStringAtPos(v, n, 0, 0, false);
            QCOMPARE(v.toString(), icwq(lines[row], n, u';', u'"'));
        }
}

VESK_TEST_MAIN(TestImporterFuzz)
#include "tst_importer_fuzz.moc"
