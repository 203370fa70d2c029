// Mutated workbooks through the three readers: each must be read or refused
// with a SpreadsheetError, never crash, hang or throw anything else. The .xls
// reader gets mutated record streams in sound containers and mutated
// containers; the .xlsx and .ods readers get mutated XML members in sound
// archives (the archive layer is libzip's).
//
// The run here is bounded (a few thousand workbooks, a few seconds). A longer
// run by hand, best in a build with -fsanitize=address,undefined:
//   VESK_FUZZ_ROUNDS=200000 VESK_FUZZ_SEED=$RANDOM build/tests/tst_workbookfuzz
// A failing workbook is kept as fuzz-failure.<ext> in the working folder.

#include "BiffFixture.h"
#include "ReaderFixtures.h"
#include "ZipFixture.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/XlsWriter.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace vesk::spreadsheet;

namespace {

// Takes VESK_FUZZ_ROUNDS when it parses as a positive int and 3000 when it is unset, zero,
// negative or no number. The .xls test runs this many rounds and the other two a third each, so
// the default comes to 3000 + 1000 + 1000 workbooks.
int rounds()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VESK_FUZZ_ROUNDS", &ok);
    return ok && n > 0 ? n : 3000;
}

// Unlike the round count, zero and negative values are accepted: the cast wraps them, so -1
// becomes 4294967295. The constant default makes ordinary runs repeat the same mutations, and the
// three tests add 0, 1 and 2 to it so that their sequences differ.
quint32 seed()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("VESK_FUZZ_SEED", &ok);
    return ok ? quint32(n) : 20240229u;
}

// Byte-level damage: flips, values that sizes and counts are made of,
// deletions, copies and a cut end.
QByteArray mutateBytes(QByteArray b, QRandomGenerator& rng)
{
    // Zero, small counts and values at or next to the edges of signed and unsigned 8-, 16- and
    // 32-bit integers, where size arithmetic tends to overflow or change sign.
    static const quint32 values[] = {0,       1,          2,           0x7F,        0x80,       0xFF,
                                     0x100,   0x3FFF,     0x4000,      0x7FFF,      0x8000,     0xFFFF,
                                     0x10000, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    // One to four edits. A deletion or a cut can empty the array, and the loop then stops, because
    // an edit needs an existing byte to start from.
    const int edits = 1 + int(rng.bounded(4));
    for (int e = 0; e < edits && !b.isEmpty(); ++e) {
        // Drawn again for each edit, since the one before may have changed the size.
        const qsizetype at = qsizetype(rng.bounded(quint32(b.size())));
        switch (rng.bounded(6)) {
        case 0: b[at] = char(b[at] ^ char(1 << rng.bounded(8))); break;
        case 1: {
            // Written little-endian in 2 or 4 bytes, so 0x7FFFFFFF becomes FF FF FF 7F at width 4
            // but FF FF at width 2. A value that would run past the end is not written, and the
            // edit then changes nothing.
            const quint32 v = values[rng.bounded(quint32(std::size(values)))];
            const int width = rng.bounded(2) ? 4 : 2;
            if (at + width <= b.size())
                for (int i = 0; i < width; ++i)
                    b[at + i] = char((v >> (8 * i)) & 0xFF);
            break;
        }
        case 2: b.remove(at, 1 + qsizetype(rng.bounded(16))); break;
        case 3: {
            // A run of 1 to 64 bytes, shortened at the end of the array; since at is below the
            // size, at least one byte is copied. The copy goes in elsewhere, which duplicates
            // records or shifts what follows.
            const qsizetype n = std::min<qsizetype>(1 + qsizetype(rng.bounded(64)), b.size() - at);
            b.insert(qsizetype(rng.bounded(quint32(b.size()))), b.mid(at, n));
            break;
        }
        case 4: b[at] = char(rng.bounded(256)); break;
        // Cutting is kept rare, at 1/6 × 1/4 = 1/24 of the edits, as a cut throws away what later
        // edits could damage. The other draws that land here leave the bytes as they are.
        default:
            if (rng.bounded(4) == 0)
                b.truncate(at);
            break;
        }
    }
    return b;
}

// Text-level damage to XML: pieces of markup, numbers and escapes put in,
// characters taken out.
QByteArray mutateXml(QByteArray s, QRandomGenerator& rng)
{
    // One table serves both XML formats: cell attributes and _xHHHH_ escapes aim at .xlsx members,
    // the table:, text: and office: pieces at .ods content. 4294967297 is 2^32 + 1 and would wrap
    // to 1 in 32 bits, 16385 is one column past XFD, and \xC3 and \xFF are bytes that break UTF-8.
    static const QByteArray pieces[] = {"\"",
                                        "<",
                                        ">",
                                        "/",
                                        "=",
                                        "&",
                                        "&amp;",
                                        "&#0;",
                                        "</c>",
                                        "</row>",
                                        "<row>",
                                        "<c>",
                                        "<v>",
                                        "</v>",
                                        "t=\"s\"",
                                        "t=\"b\"",
                                        "t=\"d\"",
                                        "t=\"inlineStr\"",
                                        "r=\"XFD1048576\"",
                                        "r=\"A0\"",
                                        "r=\"4294967297\"",
                                        "s=\"99\"",
                                        "-1",
                                        "999999999999",
                                        "1e308",
                                        "NaN",
                                        "_x0000_",
                                        "_xD800_",
                                        "_x005F_",
                                        "_x",
                                        "table:number-rows-repeated=\"4294967297\" ",
                                        "table:number-columns-repeated=\"16385\" ",
                                        "<text:s text:c=\"1000\"/>",
                                        "office:value-type=\"date\" office:date-value=\"0000-13-45T25:61\" ",
                                        "office:value-type=\"time\" office:time-value=\"PT99999999H\" ",
                                        "\xC3",
                                        "\xFF",
                                        ""};
    const int edits = 1 + int(rng.bounded(5));
    for (int e = 0; e < edits && !s.isEmpty(); ++e) {
        const qsizetype at = qsizetype(rng.bounded(quint32(s.size())));
        switch (rng.bounded(3)) {
        case 0: s.remove(at, 1 + qsizetype(rng.bounded(12))); break;
        case 1: s.insert(at, pieces[rng.bounded(quint32(std::size(pieces)))]); break;
        // Gives a printable ASCII character, from 32 to 126. Markup characters are among them, so
        // this edit too can open or close a tag.
        default: s[at] = char(' ' + rng.bounded(95)); break;
        }
    }
    return s;
}

// What a reader gives is used as an importer would: cells anywhere, their
// texts and dates.
void exercise(const WorkbookReader& reader)
{
    // Refusals thrown from here count like those thrown while opening, because tryOne makes the
    // call inside its try block.
    for (int i = 0; i < reader.sheetCount(); ++i) {
        const Sheet& s = reader.sheet(i);
        (void)s.lastDataRow();
        // The caps keep a sheet with a far-off last cell cheap: with the margin of one on both
        // sides at most 63 × 33 cells are visited. An empty sheet has -1 for both, and the loops
        // then still ask for rows and columns -1 and 0.
        const int rows = std::min(s.lastRow(), 60), columns = std::min(s.lastColumn(), 30);
        for (int r = -1; r <= rows + 1; ++r)
            for (int c = -1; c <= columns + 1; ++c) {
                // Positions outside the sheet, negative ones included, have to give a cell that
                // can be used like the others, since text and date are asked of it without a
                // check.
                const Cell& cell = s.cell(r, c);
                (void)cell.text();
                (void)cell.dateTime();
                (void)cell.isPercent();
            }
        (void)s.cell(s.lastRow(), s.lastColumn()).text();
    }
}

} // namespace

// Each slot builds a damaged workbook in memory, writes it over one file in the temporary folder
// and passes that file to tryOne, which counts the outcome or keeps the workbook. A slot stops at
// its first failure, and one that gets through its rounds ends by checking that both outcomes
// occurred.
class TestWorkbookFuzz : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counted per slot: init clears both counters before a slot and cleanup prints them after it.
    int m_read = 0;
    int m_refused = 0;

    // Reads one workbook; false (and the workbook kept) when anything but a
    // refusal came out.
    bool tryOne(const QString& file, const QString& ext)
    {
        try {
            // The temporary returned by open lives until the end of the statement, so the reader
            // stays valid while its sheets are used. The workbook counts as read once that use is
            // over, not when it has merely been opened.
            exercise(*WorkbookReader::open(file));
            ++m_read;
        } catch (const SpreadsheetError& e) {
            // A refusal is shown to a user, so one without a message fails the round and is not
            // counted as refused.
            if (e.message().isEmpty())
                return keep(file, ext, "empty message");
            ++m_refused;
        } catch (const std::exception& e) {
            // Standard exceptions such as std::bad_alloc or std::length_error end here: a damaged
            // size has then reached an allocation or a container without being turned into a
            // refusal.
            return keep(file, ext, e.what());
        }
        return true;
    }
    // Returns false so that tryOne can return its result directly. The copy leaves the temporary
    // folder because QTemporaryDir deletes its content when the test object goes.
    bool keep(const QString& file, const QString& ext, const char* what)
    {
        const QString kept = QStringLiteral("fuzz-failure.") + ext;
        // QFile::copy does not overwrite, so the workbook of an earlier failure has to go first.
        // One failing workbook per extension is therefore left.
        QFile::remove(kept);
        QFile::copy(file, kept);
        qWarning("%s: kept as %s", what, qPrintable(QFileInfo(kept).absoluteFilePath()));
        return false;
    }
    // Ends the whole run when the bytes cannot be written in full, since the reader would
    // otherwise be judged on a different workbook. The file closes on return, which flushes it
    // before the reader opens it.
    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file));
    }

private Q_SLOTS:
    void init() { m_read = m_refused = 0; }
    void cleanup() { qInfo("%d read, %d refused", m_read, m_refused); }

    void xls()
    {
        // One generator runs through all rounds, so what round i receives depends on the draws
        // before it. Repeating a failing round takes the same seed and a run from round 0.
        QRandomGenerator rng(seed());
        // Bare record streams, without a container: they are damaged first and wrapped afterwards,
        // so that the container's own structure stays intact.
        std::vector<QByteArray> streams{biff::richStream()};
        {
            XlsWriter w;
            const int s = w.addSheet(QStringLiteral("Écrit"));
            for (int r = 0; r < 40; ++r) {
                w.writeText(s, r, 0, QStringLiteral("texte %1 東").arg(r));
                // Odd rows carry a date format and even rows an empty one, so the stream holds
                // both dated and plain numbers.
                w.writeNumber(s, r, 1, r * 0.1, {false, r % 2 ? QStringLiteral("dd/mm/yyyy") : QString()});
                w.writeBoolean(s, r, 2, r % 3 == 0);
            }
            // The data of one .xls record ends at 8224 bytes, so 9000 characters cannot fit in a
            // single record even at one byte each. Row 40 is left empty between this text and the
            // others.
            w.writeText(s, 41, 0, QString(9000, u'é')); // continued strings
            streams.push_back(w.workbookStream());
        }
        QFile lo(QStringLiteral(VESK_SPREADSHEET_DATA "/libreoffice-1904.xls"));
        QVERIFY(lo.open(QIODevice::ReadOnly));
        const QByteArray libreOffice = lo.readAll();
        const QString file = m_dir.filePath(QStringLiteral("fuzz.xls"));
        const int n = rounds();
        for (int i = 0; i < n; ++i) {
            QByteArray bytes;
            // The four sources take turns, so the default 3000 rounds give each of them 750.
            switch (i % 4) {
            case 0: // damaged records in a sound container, regular or mini
            case 1: {
                const QByteArray stream = mutateBytes(streams[size_t(rng.bounded(quint32(streams.size())))], rng);
                // Compound files keep streams under 4096 bytes in the mini stream. The size is
                // tested after the mutation because the damage may have moved it across that
                // limit; a stream of 4096 bytes or more gets the regular container.
                bytes = i % 4 == 0 && stream.size() < 4096 ? biff::miniContainer(stream) : biff::container(stream);
                break;
            }
            case 2: // a damaged container
                // Here the damage falls on the finished file, so it can hit the container's header
                // and sector tables as well as the records.
                bytes = mutateBytes(biff::miniContainer(biff::richStream()), rng);
                break;
            default: bytes = mutateBytes(libreOffice, rng); break;
            }
            write(file, bytes);
            // Stops at the first failing round and names its number.
            QVERIFY2(tryOne(file, QStringLiteral("xls")), qPrintable(QStringLiteral("round %1").arg(i)));
        }
        // Takes at least two rounds to hold, and in practice many more, so a very small
        // VESK_FUZZ_ROUNDS fails here.
        QVERIFY(m_read > 0 && m_refused > 0); // the mutations reach past the first checks
    }

    void xlsx()
    {
        QRandomGenerator rng(seed() + 1);
        // The order matters below: index 5 has to stay the data sheet, and index 0, the content
        // types, is left out of the mutations.
        const QList<QPair<QString, QByteArray>> members = {{"[Content_Types].xml", kXlsxContentTypes},
                                                           {"xl/workbook.xml", kWorkbook},
                                                           {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                                                           {"xl/strings.xml", kSharedStrings},
                                                           {"xl/styles.xml", kStyles},
                                                           {"xl/worksheets/data.xml", kDataSheet},
                                                           {"xl/worksheets/empty.xml", kEmptySheet}};
        const QString file = m_dir.filePath(QStringLiteral("fuzz.xlsx"));
        const int n = rounds() / 3;
        for (int i = 0; i < n; ++i) {
            // A fresh copy per round, so damage does not pile up from one round to the next.
            QList<QPair<QString, QByteArray>> m = members;
            // the sheet most of the time, any member otherwise
            const qsizetype target = rng.bounded(3) ? 5 : qsizetype(1 + rng.bounded(quint32(m.size() - 1)));
            // The target is 5 in two rounds of three and otherwise drawn from 1 to 6, which gives
            // the data sheet 2/3 + 1/3 × 1/6 = 13/18 of the rounds.
            m[target].second = mutateXml(m[target].second, rng);
            writeZip(file, m);
            QVERIFY2(tryOne(file, QStringLiteral("xlsx")), qPrintable(QStringLiteral("round %1").arg(i)));
        }
        QVERIFY(m_read > 0 && m_refused > 0);
    }

    void ods()
    {
        QRandomGenerator rng(seed() + 2);
        const QString file = m_dir.filePath(QStringLiteral("fuzz.ods"));
        const int n = rounds() / 3;
        for (int i = 0; i < n; ++i) {
            // The mimetype entry stays intact, so the archive can still be recognised as .ods and
            // the damage reaches the content parser.
            writeZip(file, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                            {"content.xml", mutateXml(kOdsContent, rng)}});
            QVERIFY2(tryOne(file, QStringLiteral("ods")), qPrintable(QStringLiteral("round %1").arg(i)));
        }
        QVERIFY(m_read > 0 && m_refused > 0);
    }
};

// The .moc include after this line holds the meta-object code for a Q_OBJECT class declared in a
// .cpp file; without it the test does not link.
VESK_TEST_MAIN(TestWorkbookFuzz)
#include "tst_workbookfuzz.moc"
