// Workbooks written by the program and read back cell by cell through the
// program's own readers.

#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "platform/spreadsheet/XlsWriter.h"
#include "platform/spreadsheet/ZipArchive.h"
#include "testsupport/LibreOfficeSheet.h"
#include "testsupport/TestMain.h"

#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>

using namespace vesk::spreadsheet;

// Writes workbooks in both formats, saves them into a temporary directory, opens them again and
// compares the cells. The usual path is WorkbookWriter::create(kind), calls that fill sheets by
// index, save(), then WorkbookReader::open() on the same file. The kind comes from a data function
// as a test column, which is why it has to be a metatype, and one body then covers .xlsx and .xls.
// What the readers do not report is looked up elsewhere: in the XML parts of the zip for styles
// and widths, in LibreOffice for the formulas themselves.
Q_DECLARE_METATYPE(vesk::spreadsheet::WorkbookWriter::Kind)

namespace {

// The same content for both kinds: two named sheets, a bold header, typed
// cells, number formats and a column width.
void writeSample(WorkbookWriter& w)
{
    // addSheet() returns the index the later calls take. The tests read these sheets back as 0 and
    // 1, so the order of the two calls matters.
    const int list = w.addSheet(QStringLiteral("Liste"));
    const int other = w.addSheet(QStringLiteral("Deuxième"));
    const CellFormat bold{true, {}};
    w.writeText(list, 0, 0, QStringLiteral("Titre"), bold);
    w.writeText(list, 0, 1, QStringLiteral("Montant"), bold);
    w.writeText(list, 0, 2, QStringLiteral("Date"), bold);
    w.writeText(list, 0, 3, QStringLiteral("Payé"), bold);
    // The é fits in one byte, but €, the dash and 東京 do not, so this text cannot be stored with
    // one byte a character.
    w.writeText(list, 1, 0, QStringLiteral("Élégie à 5 € — 東京"));
    w.writeNumber(list, 1, 1, 1234.5678, {false, QStringLiteral("0.00")});
    w.writeDate(list, 1, 2, QDate(2024, 2, 29));
    w.writeBoolean(list, 1, 3, true);
    // Two cells with one text: reading both back shows that the repeated string still leads each
    // cell to the right content.
    w.writeText(list, 2, 0, QStringLiteral("Élégie à 5 € — 東京")); // the same string again
    w.writeNumber(list, 2, 1, -0.25, {false, QStringLiteral("0%")});
    // Thirty seconds before midnight is the day fraction 86370/86400, which has no exact binary
    // form. A reader that cut instead of rounding could lose a second, and one that rounded too
    // far would land in the year 2000.
    w.writeDateTime(list, 2, 2, QDateTime(QDate(1999, 12, 31), QTime(23, 59, 30), Qt::UTC));
    // A false value must come back as a cell of its own, not as an absent one; roundTrip checks
    // isEmpty() on it.
    w.writeBoolean(list, 2, 3, false);
    w.setColumnWidth(list, 0, 40);
    // The only cell of the second sheet is G5, with nothing stored before it, so the last row must
    // come from the cell's position and not from a count of rows.
    w.writeNumber(other, 4, 6, 42);
}

} // namespace

// All the tests share one temporary directory, which goes away with the object. Each test
// therefore uses file names of its own, with an extension that differs by kind.
class TestWorkbookWriters : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    // Other data functions call this one for their rows, so renaming the "kind" column or adding a
    // row changes those tests as well.
    void roundTrip_data()
    {
        QTest::addColumn<WorkbookWriter::Kind>("kind");
        QTest::newRow("xlsx") << WorkbookWriter::Kind::Xlsx;
        QTest::newRow("xls") << WorkbookWriter::Kind::Xls;
    }
    // Writes the sample, then compares positions, types, values and formats. Type and value are
    // checked separately because a date or a Boolean read as a plain number could still carry the
    // right value.
    void roundTrip()
    {
        QFETCH(WorkbookWriter::Kind, kind);
        const QString file = m_dir.filePath(kind == WorkbookWriter::Kind::Xls ? "sample.xls" : "sample.xlsx");
        {
            // The inner block destroys the writer before the reader opens the file, so nothing can
            // be read back from the writer's own state.
            auto w = WorkbookWriter::create(kind);
            writeSample(*w);
            w->save(file);
        }
        auto r = WorkbookReader::open(file);
        QCOMPARE(r->sheetNames(), QStringList({"Liste", "Deuxième"}));
        const Sheet& s = r->sheet(0);
        // These are indexes, not counts: rows 0 to 2 give 2 and columns 0 to 3 give 3.
        QCOMPARE(s.lastRow(), 2);
        QCOMPARE(s.lastColumn(), 3);
        QCOMPARE(s.cell(0, 1).type, CellType::Text);
        QCOMPARE(s.cell(0, 3).string, QString("Payé"));
        QCOMPARE(s.cell(1, 0).string, QString("Élégie à 5 € — 東京"));
        QCOMPARE(s.cell(2, 0).string, QString("Élégie à 5 € — 東京"));
        QCOMPARE(s.cell(1, 1).type, CellType::Number);
        // QCOMPARE lets doubles differ by a tiny relative amount, which is enough here. The
        // comparison bit by bit is in numbersExact.
        QCOMPARE(s.cell(1, 1).number, 1234.5678);
        QCOMPARE(s.cell(2, 1).number, -0.25);
        QCOMPARE(s.cell(1, 2).type, CellType::Date);
        QCOMPARE(s.cell(1, 2).date(), QDate(2024, 2, 29));
        // A date with a time has the same cell type as a bare date; the time shows only through
        // dateTime().
        QCOMPARE(s.cell(2, 2).type, CellType::Date);
        QCOMPARE(s.cell(2, 2).dateTime(), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 30), Qt::UTC));
        QCOMPARE(s.cell(1, 3).type, CellType::Boolean);
        QCOMPARE(s.cell(1, 1).format, QString("0.00"));
        QVERIFY(s.cell(2, 1).isPercent());
        QCOMPARE(s.cell(1, 3).boolean(), true);
        QCOMPARE(s.cell(2, 3).boolean(), false);
        QCOMPARE(s.cell(2, 3).isEmpty(), false);
        QCOMPARE(r->sheet(1).cell(4, 6).number, 42.0);
        QCOMPARE(r->sheet(1).lastRow(), 4);
    }

    // Sums over ranges: the readers see formula cells carrying the result
    // they were written with; LibreOffice reads the formulas themselves. An
    // .xls asks to be computed on opening, and LibreOffice replaces the
    // stale result written here; from an .xlsx it keeps the stored one.
    void sums_data() { roundTrip_data(); }
    // Writes a block of numbers in D4:E6 with three sums under it, then reads the file twice: with
    // the program's reader for the stored results and with LibreOffice for the formulas and its
    // own view of the results.
    void sums()
    {
        QFETCH(WorkbookWriter::Kind, kind);
        const QString file = m_dir.filePath(kind == WorkbookWriter::Kind::Xls ? "sums.xls" : "sums.xlsx");
        {
            auto w = WorkbookWriter::create(kind);
            const int s = w->addSheet();
            // The label goes to D3, right above the numbers, so a range starting one row too early
            // would show in the formula text.
            w->writeText(s, 2, 3, QStringLiteral("DEP"));
            // Column D adds up to 1.5 + 2.25 + 100 = 103.75, column E to 10 - 4 + 0.01 = 6.01, and
            // both together to 109.76.
            const double values[3][2] = {{1.5, 10}, {2.25, -4}, {100, 0.01}};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 2; ++c)
                    w->writeNumber(s, 3 + r, 3 + c, values[r][c]);
            // The range is first row, first column, last row, last column, counted from 0: {3, 3,
            // 5, 3} is D4:D6, and the sum itself sits in D7.
            w->writeSum(s, 6, 3, {3, 3, 5, 3}, 103.75, {true, QStringLiteral("0.00")});
            w->writeSum(s, 6, 4, {3, 4, 5, 4}, -1);     // a stale result
            w->writeSum(s, 7, 0, {3, 3, 5, 4}, 109.76); // a rectangle
            // The rows run backwards, from 5 to 3, so the call must throw. The writer stays usable
            // afterwards, since the same object is saved next.
            QVERIFY_THROWS_EXCEPTION(SpreadsheetError, w->writeSum(s, 8, 0, {5, 3, 3, 3}, 0));
            w->save(file);
        }
        QCOMPARE(a1Range({3, 3, 5, 3}), QString("D4:D6"));
        // Column 26 is the first with two letters, after Z at 25. A range of one cell is written
        // as that cell, without a colon.
        QCOMPARE(a1Range({0, 26, 0, 26}), QString("AA1"));
        auto r = WorkbookReader::open(file);
        const Sheet& sheet = r->sheet(0);
        // kind() tells that the cell is a formula, while number still gives the result stored with
        // it.
        QCOMPARE(sheet.cell(6, 3).kind(), CellType::Formula);
        QCOMPARE(sheet.cell(6, 3).number, 103.75);
        QCOMPARE(sheet.cell(6, 3).format, QString("0.00"));
        QCOMPARE(sheet.cell(6, 4).kind(), CellType::Formula);
        QCOMPARE(sheet.cell(6, 4).number, -1.0);
        QCOMPARE(sheet.cell(4, 3).kind(), CellType::Number);

        QString error;
        const auto office = vesk::test::LibreOfficeCells(file, &error);
        // An empty map means LibreOffice gave no cells. The test then fails with the error text
        // instead of failing on the first lookup.
        QVERIFY2(!office.isEmpty(), qPrintable(error));
        QCOMPARE(office.value("D7").formula, QString("of:=SUM([.D4:.D6])"));
        QCOMPARE(office.value("D7").value, QString("103.75"));
        QCOMPARE(office.value("E7").formula, QString("of:=SUM([.E4:.E6])"));
        // The stored result is -1 and the true sum 6.01, so this value shows which of the two
        // LibreOffice used.
        QCOMPARE(office.value("E7").value, QString(kind == WorkbookWriter::Kind::Xls ? "6.01" : "-1"));
        QCOMPARE(office.value("A8").formula, QString("of:=SUM([.D4:.E6])"));
        QCOMPARE(office.value("A8").value, QString("109.76"));
        QCOMPARE(office.value("D3").value, QString("DEP"));
    }

    // Bold and widths do not come back through the readers: look at the parts.
    void xlsxStylesAndWidths()
    {
        const QString file = m_dir.filePath("styles.xlsx");
        auto w = WorkbookWriter::create(WorkbookWriter::Kind::Xlsx);
        writeSample(*w);
        w->save(file);
        // The writer is still alive here, so save() itself must have completed and released the
        // file before the zip is opened.
        ZipArchive zip(file);
        const QByteArray styles = zip.read("xl/styles.xml");
        const QByteArray sheet = zip.read("xl/worksheets/sheet1.xml");
        QVERIFY(styles.contains("<b/>"));
        // writeSample gave no format for its dates, so these two codes are the ones writeDate()
        // and writeDateTime() choose themselves.
        QVERIFY(styles.contains("formatCode=\"dd/mm/yyyy\""));
        QVERIFY(styles.contains("formatCode=\"dd/mm/yyyy hh:mm:ss\""));
        // Columns are numbered from 1 in the XML, so column 0 appears as min and max 1. The stored
        // width is the 40 asked for plus 182/256, and the text is compared exactly, so a change in
        // that addition shows here.
        QVERIFY(sheet.contains("<col min=\"1\" max=\"1\" width=\"40.7109375\""));
    }

    // The layout of the sheets as another program sees it: the dimensions
    // follow the cells, and dates are numbers under a date format.
    void xlsLayout()
    {
        const QString file = m_dir.filePath("layout.xls");
        auto w = WorkbookWriter::create(WorkbookWriter::Kind::Xls);
        writeSample(*w);
        w->save(file);
        auto r = WorkbookReader::open(file);
        QCOMPARE(r->kind(), WorkbookReader::Kind::Xls);
        QCOMPARE(r->sheetCount(), 2);
        const Sheet& s = r->sheet(0);
        QCOMPARE(s.lastRow() + 1, 3);
        QCOMPARE(s.lastColumn() + 1, 4);
        QCOMPARE(s.cell(1, 2).type, CellType::Date);
        QCOMPARE(s.cell(1, 2).format, QString("dd/mm/yyyy"));
        // text() gives dates in ISO order whatever the cell's format, here dd/mm/yyyy.
        QCOMPARE(s.cell(1, 2).text(), QString("2024-02-29"));
        QCOMPARE(s.cell(2, 2).type, CellType::Date);
        QCOMPARE(s.cell(2, 2).text(), QString("1999-12-31 23:59:30"));
        QCOMPARE(s.cell(0, 0).type, CellType::Text);
        QCOMPARE(s.cell(0, 0).string, QString("Titre"));
    }

    // Many strings, and one longer than a record, split the shared string
    // table over continuation records; a large sheet needs the extended
    // allocation table of the container.
    void xlsLargeContent()
    {
        const QString file = m_dir.filePath("large.xls");
        // 65536 is the full height of an .xls sheet. Seven columns hold numbers and the eighth
        // holds texts.
        constexpr int rows = 65536, cols = 8;
        {
            XlsWriter w;
            const int s = w.addSheet();
            // Each number is row * 10 + column with the column below 7, so no two cells share a
            // value and a misplaced cell cannot pass unnoticed.
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < cols - 1; ++c)
                    w.writeNumber(s, r, c, r * 10 + c);
            for (int r = 0; r < 3000; ++r)
                w.writeText(s, r, cols - 1, QStringLiteral("chaîne n° %1").arg(r));
            // A record holds at most 8224 bytes. This text needs about 10000 at one byte a
            // character and the next about 12000 at two, so both must be cut, in either storage
            // width. The final exclamation mark shows that the tail arrived.
            w.writeText(s, 3000, cols - 1, QString(10000, u'é') + u'!');
            w.writeText(s, 3001, cols - 1, QString(6000, u'東') + u'!');
            // Neither this call nor the next throws. The last row and column checked below show
            // that the two cells did not reach the file.
            w.writeNumber(s, rows, 0, 1); // past the last row
            w.writeNumber(s, 0, 256, 1);  // past the last column
            w.save(file);
        }
        // The container's header lists 109 allocation sectors, each with 128 entries for sectors
        // of 512 bytes, which covers 7143424 bytes. A smaller file would not exercise the
        // extension, so the size is asserted first.
        QVERIFY(QFileInfo(file).size() > 109 * 128 * 512);
        auto r = WorkbookReader::open(file);
        const Sheet& s = r->sheet(0);
        // A sheet added without a name is called Sheet1.
        QCOMPARE(r->sheetNames(), QStringList({"Sheet1"}));
        QCOMPARE(s.lastRow(), rows - 1);
        QCOMPARE(s.lastColumn(), cols - 1);
        QCOMPARE(s.cell(rows - 1, cols - 2).number, double((rows - 1) * 10 + cols - 2));
        for (int row : {0, 1, 455, 456, 1234, 2999})
            QCOMPARE(s.cell(row, cols - 1).string, QStringLiteral("chaîne n° %1").arg(row));
        QCOMPARE(s.cell(3000, cols - 1).string, QString(10000, u'é') + u'!');
        QCOMPARE(s.cell(3001, cols - 1).string, QString(6000, u'東') + u'!');
    }

    // Numbers of every magnitude, most needing 17 digits, read back exact;
    // the .xlsx sheet holds the shortest text of each.
    void numbersExact_data() { roundTrip_data(); }
    void numbersExact()
    {
        // The fixed seed gives the same values on each run, so a failure can be repeated.
        QFETCH(WorkbookWriter::Kind, kind);
        QRandomGenerator rng(17);
        // The order of these values matters: the first lands in A1 and the sixth, 0.5, in F1,
        // where the XML is checked at the end. Among them are the smallest and the largest
        // positive double.
        std::vector<double> values{
            0.1 + 0.2,           1.0 / 3, 5e-324, 1.7976931348623157e308, -2.2250738585072014e-308, 0.5, 1e21,
            123456789012345680.0};
        while (values.size() < 30000) {
            // Random bits taken as a double spread over all exponents, which a random number in a
            // range would not do. Infinities and NaN also come up and are dropped, since the test
            // covers finite numbers only.
            const quint64 bits = rng.generate64();
            double v;
            std::memcpy(&v, &bits, 8);
            if (std::isfinite(v))
                values.push_back(v);
            values.push_back(double(rng.bounded(10000000)) / 100 * 1.196); // amounts as computed
        }
        const QString file = m_dir.filePath(kind == WorkbookWriter::Kind::Xls ? "numbers.xls" : "numbers.xlsx");
        {
            auto w = WorkbookWriter::create(kind);
            w->addSheet();
            // Eight values to a row: value 29999 goes to row 3749, column 7. The reading loop uses
            // the same arithmetic.
            for (size_t i = 0; i < values.size(); ++i)
                w->writeNumber(0, int(i / 8), int(i % 8), values[i]);
            w->save(file);
        }
        auto r = WorkbookReader::open(file);
        int wrong = 0;
        // The bytes are compared because QCOMPARE would accept nearly equal doubles. Counting the
        // differences leaves a single check for about 30000 cells.
        for (size_t i = 0; i < values.size(); ++i)
            wrong += std::memcmp(&r->cell(0, int(i / 8), int(i % 8)).number, &values[i], 8) != 0;
        QCOMPARE(wrong, 0);
        if (kind == WorkbookWriter::Kind::Xlsx) {
            const QByteArray sheet = ZipArchive(file).read("xl/worksheets/sheet1.xml");
            // 0.1 + 0.2 needs all 17 digits to be read back exactly, while 0.5 must not be padded
            // to that length.
            QVERIFY(sheet.contains("<c r=\"A1\"><v>0.30000000000000004</v></c>"));
            QVERIFY(sheet.contains("<c r=\"F1\"><v>0.5</v></c>"));
        }
    }

    // A cell written again takes the last value, mended or not.
    void cellsWrittenTwice_data() { roundTrip_data(); }
    void cellsWrittenTwice()
    {
        QFETCH(WorkbookWriter::Kind, kind);
        const QString file = m_dir.filePath(kind == WorkbookWriter::Kind::Xls ? "twice.xls" : "twice.xlsx");
        {
            auto w = WorkbookWriter::create(kind);
            w->addSheet();
            // Each pair of calls changes the nature or the length of what the cell holds: number
            // to text, empty text to number, text to empty text, short number to long one. Remains
            // of the first value would show in the second.
            w->writeNumber(0, 0, 0, 0.1 + 0.2);
            w->writeText(0, 0, 0, QStringLiteral("texte"));
            w->writeText(0, 0, 1, QString());
            w->writeNumber(0, 0, 1, 2.5);
            w->writeText(0, 0, 2, QStringLiteral("avant"));
            w->writeText(0, 0, 2, QString());
            w->writeNumber(0, 0, 3, 1);
            w->writeNumber(0, 0, 3, 1.0 / 3);
            w->save(file);
        }
        auto r = WorkbookReader::open(file);
        QCOMPARE(r->cell(0, 0, 0).string, QString("texte"));
        QCOMPARE(r->cell(0, 0, 1).number, 2.5);
        // Writing an empty text leaves a text cell with an empty string; it does not remove the
        // cell.
        QCOMPARE(r->cell(0, 0, 2).type, CellType::Text);
        QCOMPARE(r->cell(0, 0, 2).string, QString());
        QCOMPARE(r->cell(0, 0, 3).number, 1.0 / 3);
    }

    void emptyWorkbook_data()
    {
        QTest::addColumn<WorkbookWriter::Kind>("kind");
        QTest::newRow("xlsx") << WorkbookWriter::Kind::Xlsx;
        QTest::newRow("xls") << WorkbookWriter::Kind::Xls;
    }
    void emptyWorkbook()
    {
        QFETCH(WorkbookWriter::Kind, kind);
        const QString file = m_dir.filePath(kind == WorkbookWriter::Kind::Xls ? "empty.xls" : "empty.xlsx");
        // No sheet is added before saving, yet the file must open with one, and a sheet without
        // cells reports -1 as its last row.
        WorkbookWriter::create(kind)->save(file);
        auto r = WorkbookReader::open(file);
        QCOMPARE(r->sheetCount(), 1);
        QCOMPARE(r->sheet(0).lastRow(), -1);
    }

    // A sheet of -1 means the row tests the name given to addSheet(); any other value is the index
    // passed to writeNumber(), and the name is then unused.
    void refusedCalls_data()
    {
        QTest::addColumn<WorkbookWriter::Kind>("kind");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<int>("sheet");
        QTest::newRow("xlsx: forbidden character") << WorkbookWriter::Kind::Xlsx << "a/b" << -1;
        QTest::newRow("xls: forbidden character") << WorkbookWriter::Kind::Xls << "a/b" << -1;
        // 32 characters, one more than the limit.
        QTest::newRow("xlsx: name over 31 characters") << WorkbookWriter::Kind::Xlsx << QString(32, u'x') << -1;
        QTest::newRow("xls: name over 31 characters") << WorkbookWriter::Kind::Xls << QString(32, u'x') << -1;
        // The body has already added "Liste", so this row shows that names are compared without
        // regard to case.
        QTest::newRow("xlsx: name taken") << WorkbookWriter::Kind::Xlsx << "LISTE" << -1;
        QTest::newRow("xls: name taken") << WorkbookWriter::Kind::Xls << "LISTE" << -1;
        QTest::newRow("xlsx: no such sheet") << WorkbookWriter::Kind::Xlsx << "" << 5;
        QTest::newRow("xls: no such sheet") << WorkbookWriter::Kind::Xls << "" << 5;
    }
    void refusedCalls()
    {
        QFETCH(WorkbookWriter::Kind, kind);
        QFETCH(QString, sheetName);
        QFETCH(int, sheet);
        auto w = WorkbookWriter::create(kind);
        w->addSheet("Liste");
        if (sheet < 0)
            QVERIFY_THROWS_EXCEPTION(SpreadsheetError, w->addSheet(sheetName));
        else
            QVERIFY_THROWS_EXCEPTION(SpreadsheetError, w->writeNumber(sheet, 0, 0, 1));
        // A refused name must not leave a half-added sheet behind: only "Liste" remains.
        QCOMPARE(w->sheetCount(), 1);
    }

    void saveToUnwritablePlace_data() { roundTrip_data(); }
    void saveToUnwritablePlace()
    {
        QFETCH(WorkbookWriter::Kind, kind);
        auto w = WorkbookWriter::create(kind);
        w->addSheet();
        // The folders do not exist and save() must not create them. It reports the failure by
        // throwing, so a caller cannot take the file for written.
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, w->save(m_dir.filePath("absent/dossier/x.xlsx")));
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it.
VESK_TEST_MAIN(TestWorkbookWriters)
#include "tst_workbookwriters.moc"
