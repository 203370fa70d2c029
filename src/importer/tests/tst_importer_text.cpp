// The text readers: characters cut by the buffers of a reader read back
// whole, quoted line breaks cut as the whole-text reconciling cut them, and
// dates that keep the wall clock whatever the time zone.
#include "ImporterProbe.h"
#include "StatementFixture.h"
#include "importer/zelImporter.h"
#include "importer/zelImporter_Text.h"
#include "platform/core/Ansi.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "testsupport/TestMain.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <ctime>

using namespace vesk;

namespace {

QString data(const char* name)
{
    return QStringLiteral(VESK_IMPORTER_DATA "/") + QLatin1String(name);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An importer reading one text file the way a filter header says.
struct Reader {
    test::ImporterProbe imp;
    explicit Reader(const QString& header)
    {
        imp.LoadFilterFromText((QStringLiteral("<f>") + header + QStringLiteral("</f>")).toUtf8(), QStringLiteral("t"));
    }
    QStringList lines(const QString& path)
    {
        imp.OpenFile(path);
        const TImpRunState& run = imp.run();
        const int count = imp.Engine == eeStreamReader ? run.zsrLineCount
                          : imp.Engine == eeMemoryMap  ? run.mmt->Count()
                                                       : run.sl->Count();
        QStringList l;
        for (int row = 0; row < count; ++row)
            l << imp.TextLine(row);
        return l;
    }
};

// The reconciling of the whole-file reader as it was before the readers cut
// lines themselves: the file's lines (cut at CR, LF and CR LF, the last
// break ending the last line) joined with CR LF into one text, the line
// breaks inside double quotes made the marker over the whole text (a CR LF
// pair and runs of pairs one marker), the text split again.
QStringList reconciledAsBefore(const QString& text)
{
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return {};
    const QString all = lines.join(QStringLiteral("\r\n"));
    QString r;
    bool inside = false;
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QChar c = all[i];
        if (!inside) {
            r += c;
            inside = c == u'"';
            continue;
        }
        if (c == u'"') {
            r += c;
            if (i + 1 < all.size() && all[i + 1] == u'"')
                r += all[++i];
            else
                inside = false;
        } else if (c == u'\r' || c == u'\n') {
            const QChar prev = i > 0 ? all[i - 1] : QChar();
            if (!((c == u'\r' && prev == u'\n') || (c == u'\n' && prev == u'\r')))
                r += QChar(1);
        } else {
            r += c;
        }
    }
    return r.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

// Whether the text ends inside double quotes (every quote opens or closes).
bool endsInsideQuotes(const QString& text)
{
    return text.count(u'"') % 2 == 1;
}

} // namespace

class TestImporterText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void charactersAcrossBufferBoundaries_data();
    void charactersAcrossBufferBoundaries();
    void sameLinesAsTheWholeTextReconcile_data();
    void sameLinesAsTheWholeTextReconcile();
    void streamOfAnyBufferSize_data();
    void streamOfAnyBufferSize();
    void datesKeepTheWallClock_data();
    void datesKeepTheWallClock();
};

// A line of one character repeated over more than three buffers of the
// largest reader, after 0 to (its length - 1) plain characters: every
// boundary of every reader cuts one of them, at every place it can be cut.
void TestImporterText::charactersAcrossBufferBoundaries_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("encoding"); // of the file
    QTest::addColumn<QByteArray>("bom");
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("shift");
    struct Case {
        const char* name;
        const char* encodingSaid; // the filter's, after the reader's name
        const char* encoding;
        QByteArray bom;
        QString character;
        int bytes; // of the character, counted in plain characters' sizes
    };
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    const Case cases[] = {
        {"utf8 é", "", "utf8", {}, QStringLiteral("é"), 2},
        {"utf8 €", "", "utf8", {}, QStringLiteral("€"), 3},
        {"utf8 clef", "", "utf8", {}, clef, 4},
        {"utf8 with BOM €", "", "utf8", QByteArray("\xEF\xBB\xBF"), QStringLiteral("€"), 3},
        {"utf16le clef", ".unicode", "utf16le", {}, clef, 2},
        {"utf16le BOM, utf8 said, clef", "", "utf16le", QByteArray("\xFF\xFE"), clef, 2},
        {"utf16be BOM, utf8 said, clef", "", "utf16be", QByteArray("\xFE\xFF"), clef, 2},
        {"cp1252 €", ".cp1252", "cp1252", {}, QStringLiteral("€"), 1},
    };
    for (const char* engine : {"fileread", "stream", "memorymap"})
        for (const Case& c : cases) {
            const bool map = QLatin1String(engine) == u"memorymap";
            if (map && QLatin1String(c.encoding) != u"utf8")
                continue; // the map reads UTF-8 only
            for (int shift = 0; shift < c.bytes; ++shift)
                QTest::addRow("%s, %s, shifted %d", engine, c.name, shift)
                    << QLatin1String(engine) + QLatin1String(map ? "" : c.encodingSaid)
                    << QString::fromLatin1(c.encoding) << c.bom << c.character << shift;
        }
}

void TestImporterText::charactersAcrossBufferBoundaries()
{
    QFETCH(QString, engine);
    QFETCH(QString, encoding);
    QFETCH(QByteArray, bom);
    QFETCH(QString, character);
    QFETCH(int, shift);
    const qsizetype largest = TImpTextStream::FileReadBufferChars * 2;
    QString line = QString(shift, u'a');
    while (line.size() * 2 < 4 * largest)
        line += character;
    const QString text = line + QStringLiteral("\r\nfin\r\n");
    QByteArray bytes;
    if (encoding == u"cp1252") {
        bytes = toAnsi(text);
    } else {
        QStringEncoder e(encoding == u"utf8"      ? QStringEncoder::Utf8
                         : encoding == u"utf16le" ? QStringEncoder::Utf16LE
                                                  : QStringEncoder::Utf16BE);
        bytes = bom + QByteArray(e(text));
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.csv"));
    writeFile(path, bytes);
    Reader r(QStringLiteral("<filter type=\"csv\" delim=\";\" engine=\"%1\"/>").arg(engine));
    const QStringList lines = r.lines(path);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].size(), line.size());
    QCOMPARE(lines[0], line);
    QCOMPARE(lines[1], QStringLiteral("fin"));
}

// Every CSV reader cuts the lines the whole-file reconciling cut, on the
// project's fixtures, a generated statement and random texts of quotes,
// delimiters and every kind of line break; a text ending inside quotes
// loses only its unterminated last record.
void TestImporterText::sameLinesAsTheWholeTextReconcile_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // as the bytes decode
    QFile ansi(data("statement_ansi.csv"));
    QVERIFY(ansi.open(QIODevice::ReadOnly));
    const QByteArray ansiBytes = ansi.readAll();
    QFile utf16(data("statement_utf16.txt"));
    QVERIFY(utf16.open(QIODevice::ReadOnly));
    const QByteArray utf16Bytes = utf16.readAll();
    QTemporaryDir dir;
    const QString statement = dir.filePath(QStringLiteral("s.csv"));
    test::WriteStatement(statement, 300, test::StatementEncoding::Utf8);
    QFile s(statement);
    QVERIFY(s.open(QIODevice::ReadOnly));
    const QByteArray statementBytes = s.readAll();
    for (const char* engine : {"fileread", "stream", "memorymap"}) {
        const QString e = QLatin1String(engine);
        if (e != u"memorymap") {
            QTest::addRow("%s, ansi fixture", engine)
                << e + QStringLiteral(".ansi") << ansiBytes << fromAnsi(ansiBytes);
            QTest::addRow("%s, utf16 fixture", engine)
                << e + QStringLiteral(".unicode") << utf16Bytes
                << QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16Bytes.constData() + 2),
                                      (utf16Bytes.size() - 2) / 2);
        }
        QTest::addRow("%s, generated statement", engine) << e << statementBytes << QString::fromUtf8(statementBytes);
        QRandomGenerator rng(13);
        static const char alphabet[] = "ab;;\"\"\"\r\n\r\n  xé";
        for (int i = 0; i < 150; ++i) {
            QByteArray b;
            const int n = int(rng.bounded(120));
            for (int k = 0; k < n; ++k) {
                const char c = alphabet[rng.bounded(int(sizeof alphabet - 1))];
                b += c == 'x' ? QByteArray("x\xC3\xA9") : QByteArray(1, c);
            }
            QTest::addRow("%s, random %d", engine, i) << e << b << QString::fromUtf8(b);
        }
    }
}

void TestImporterText::sameLinesAsTheWholeTextReconcile()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    writeFile(path, bytes);
    Reader r(QStringLiteral("<filter type=\"csv\" delim=\";\" engine=\"%1\" %2/>")
                 .arg(engine, engine.startsWith(u"fileread") ? QStringLiteral("reconcile=\"1\"") : QString()));
    QStringList before = reconciledAsBefore(text);
    const QStringList now = r.lines(path);
    if (endsInsideQuotes(text)) {
        QVERIFY(r.imp.run().unterminatedAt > 0);
        before.removeLast();
    } else {
        QCOMPARE(r.imp.run().unterminatedAt, qint64(0));
    }
    QCOMPARE(now, before);
}

// The stream reader with buffers of a few characters: every character of a
// UTF-8 or UTF-16 statement is cut by some boundary, and the lines, their
// count and an unterminated end come out as with any other size.
void TestImporterText::streamOfAnyBufferSize_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("bufferChars");
    for (const char* encoding : {"UTF8", "UNICODE"})
        for (int chars : {1, 2, 3, 5, 8, 13})
            QTest::addRow("%s, %d", encoding, chars) << QString::fromLatin1(encoding) << chars;
}

void TestImporterText::streamOfAnyBufferSize()
{
    QFETCH(QString, encoding);
    QFETCH(int, bufferChars);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.csv"));
    test::WriteStatement(path, 60, test::StatementEncoding::Utf8, 3);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // with a record cut inside its quotes at the end
    const QString text = QString::fromUtf8(f.readAll()) + QStringLiteral("\"Œuvre coupée;1,5\r\n");
    f.close();
    writeFile(path, encoding == u"UTF8" ? text.toUtf8() : QByteArray(QStringEncoder(QStringEncoder::Utf16LE)(text)));
    QStringList expected = reconciledAsBefore(text);
    expected.removeLast();
    TImpTextStream s(encoding, bufferChars);
    s.setJoinQuotedBreaks(true);
    s.open(path);
    QCOMPARE(s.countLines(), expected.size());
    QStringList lines;
    QString line;
    while (s.readLine(line))
        lines << line;
    QCOMPARE(lines, expected);
    // it began on the file's last line
    QCOMPARE(s.unterminatedAt(), qint64(text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))).size() - 1));
}

// A wall-clock date or time that a local zone skips (summer time starting
// at midnight or at 02:00) reads as written: no zone is consulted.
void TestImporterText::datesKeepTheWallClock_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");
    QTest::newRow("midnight skipped in São Paulo")
        << QByteArray("America/Sao_Paulo") << QDate(2018, 11, 4) << QTime(0, 0);
    QTest::newRow("02:30 skipped in Paris") << QByteArray("Europe/Paris") << QDate(2024, 3, 31) << QTime(2, 30);
    QTest::newRow("an ordinary day in UTC") << QByteArray("UTC") << QDate(2024, 1, 31) << QTime(13, 5);
}

void TestImporterText::datesKeepTheWallClock()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    const QByteArray was = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
    struct Restore {
        QByteArray tz;
        ~Restore()
        {
            if (tz.isEmpty())
                qunsetenv("TZ");
            else
                qputenv("TZ", tz);
            tzset();
        }
    } restore{was};

    // a text date
    const QDateTime fromText = TImporter::TextToDate(date.toString(u"yyyy-MM-dd")).toDateTime();
    QCOMPARE(fromText.date(), date);
    QCOMPARE(fromText.time(), QTime(0, 0));

    // a workbook date-time, and the same through a post script that reads
    // and writes the date field, in a run
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.xlsx"));
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx);
    const int s = w->addSheet(QStringLiteral("D"));
    w->writeText(s, 0, 0, QStringLiteral("Jour"));
    w->writeText(s, 0, 1, QStringLiteral("Texte"));
    w->writeDateTime(s, 1, 0, QDateTime(date, time, Qt::UTC),
                     spreadsheet::CellFormat{false, QStringLiteral("dd/mm/yyyy hh:mm")});
    w->writeText(s, 1, 1, date.toString(u"dd/MM/yyyy"));
    w->save(path);
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    imp.AddFieldDef(l, QStringLiteral("jour"), iftDate, QStringLiteral("jour"), 0);
    imp.AddFieldDef(l, QStringLiteral("texte"), iftDate, QStringLiteral("texte"), 0);
    imp.LoadFilterFromText(QByteArrayLiteral("<f><filter type=\"xls\"/><zones><zone name=\"Z\" level=\"l\" col=\"1\">"
                                             "<field name=\"jour\" col=\"auto\" ghregex=\"^Jour$\"/>"
                                             "<field name=\"texte\" col=\"auto\" ghregex=\"^Texte$\"/>"
                                             "<newrec><condition type=\"always\"/></newrec>"
                                             "<onpost>begin texte := jour; end.</onpost></zone></zones></f>"),
                           QStringLiteral("d"));
    imp.AddFileName(path);
    QList<QDateTime> posted;
    QCOMPARE(imp.DoImport(false, 0, {}, {},
                          [&](TImporter*, TImpZone* z) {
                              posted << z->FindField(QStringLiteral("jour"))->Value.toDateTime()
                                     << z->FindField(QStringLiteral("texte"))->Value.toDateTime();
                          },
                          {}, {}),
             prsOk);
    QCOMPARE(posted.size(), 2);
    QCOMPARE(posted[0].date(), date);
    QCOMPARE(posted[0].time(), time);
    QCOMPARE(posted[1].date(), date); // written by the script
    QCOMPARE(posted[1].time(), time);
}

VESK_TEST_MAIN(TestImporterText)
#include "tst_importer_text.moc"
