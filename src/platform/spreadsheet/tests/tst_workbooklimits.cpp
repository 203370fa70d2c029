// Small workbooks that stand for huge ones (rows and cells repeated to the
// sheet's end, a cell in the last column of every row, counts past 32 bits,
// counted spaces): each is read or refused within a fixed memory budget, in
// a child process whose address space is limited.

#include "BiffFixture.h"
#include "ZipFixture.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vesk::spreadsheet;

using Members = QList<QPair<QString, QByteArray>>;

namespace {

// What the reader's allocations may add to the process: a workbook within
// the cell budget stays well under it.
constexpr qint64 kMemoryBudget = qint64(1) << 30;

#if defined(__SANITIZE_ADDRESS__)
// The child then runs without a memory cap, and the checks left are the outcome text and the time
// limit.
constexpr bool kLimitAddressSpace = false; // the sanitizer reserves terabytes of it
#else
constexpr bool kLimitAddressSpace = true;
#endif

// Bytes of address space this process has mapped, or -1 when /proc cannot be read. The first field
// of statm counts pages: 25000 pages of 4096 bytes make 102,400,000.
qint64 addressSpaceInUse()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Opens the workbook in a child process limited to the memory budget; the
// outcome as "read <last row> <last column>", "refused <message>", or what
// ended the child.
QString openWithin(const QString& file)
{
    int fds[2];
    // The pipe brings the outcome back, since nothing the child does to its memory after the fork
    // is visible to the parent.
    if (pipe(fds) != 0)
        return QStringLiteral("no pipe");
    // RLIMIT_AS caps the whole address space, not its growth, so what the process already has
    // mapped is added to the budget. It is measured before the fork because the child starts with
    // the same mappings.
    const qint64 limit = addressSpaceInUse() + kMemoryBudget;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // A reader that hangs is ended by SIGALRM after 60 seconds, and the parent reports the
        // signal instead of waiting for good.
        alarm(60);
        if (kLimitAddressSpace) {
            // Past this limit the system refuses further mappings, so an oversized allocation
            // fails at once, typically as std::bad_alloc, instead of straining the machine that
            // runs the tests.
            const rlimit rl{rlim_t(limit), rlim_t(limit)};
            setrlimit(RLIMIT_AS, &rl);
        }
        QByteArray out;
        try {
            auto reader = WorkbookReader::open(file);
            // The outcome describes the first sheet alone, with zero-based positions: one value in
            // A1 gives \"read 0 0\".
            const Sheet& s = reader->sheet(0);
            out = QStringLiteral("read %1 %2").arg(s.lastRow()).arg(s.lastColumn()).toUtf8();
        } catch (const SpreadsheetError& e) {
            out = "refused " + e.message().toUtf8();
        } catch (const std::bad_alloc&) {
            // No test expects this text, so running out of memory fails even though the exception
            // was caught.
            out = "out of memory";
        }
        (void)!write(fds[1], out.constData(), size_t(out.size()));
        // _exit skips destructors and exit handlers. A normal exit in the child could flush output
        // buffers inherited from the parent a second time or run cleanup that belongs to the
        // parent.
        _exit(0);
    }
    // The parent has to drop its own copy of the write end: the loop below ends at end of file,
    // which comes once no process holds that end open.
    close(fds[1]);
    QByteArray got;
    char buffer[4096];
    // Reads to the end before waiting for the child. In the other order, a message larger than the
    // pipe's buffer would block the child in write and the parent in waitpid.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        got.append(buffer, n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal takes precedence over anything the child had already written, so a crash or timeout
    // cannot pass for an outcome.
    if (WIFSIGNALED(status))
        return QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
    return QString::fromUtf8(got);
}

// Opens the document, body and spreadsheet elements that kOdsTail closes in reverse order. What
// goes between the two must be complete table elements, and the prefixes they use are declared
// here.
const QByteArray kOdsHead = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>)";
const QByteArray kOdsTail = "</office:spreadsheet></office:body></office:document-content>";

// Wraps complete row elements in one sheet named S.
QByteArray odsTable(const QByteArray& rows)
{
    return "<table:table table:name=\"S\">" + rows + "</table:table>";
}

} // namespace

// Each data row describes an archive and the start of the outcome expected from it. The archive is
// written to the temporary folder and opened by openWithin in a child process, so a reader that
// exhausts its memory or crashes fails one row and leaves the test program running.
class TestWorkbookLimits : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void amplification_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Members>("members");
        QTest::addColumn<QString>("outcome");
        // The %1 stands for the path of the workbook and is filled in by amplification, when the
        // path is known. The text has to match the reader's message word for word up to its end
        // here; what follows it is left open.
        const QString refusedBudget = QStringLiteral("refused Le classeur %1 contient plus de 10000000 cellules");
        const QByteArray value = R"(office:value-type="float" office:value="1")";

        // 1048576 rows × 16384 columns make 17,179,869,184 cells from a single element, so the
        // refusal has to come before the repetition is carried out.
        QTest::newRow("ods: a value repeated over the whole sheet")
            << "whole.ods"
            << Members{{"content.xml", kOdsHead
                                           + odsTable(R"(<table:table-row table:number-rows-repeated="1048576">)"
                                                      R"(<table:table-cell table:number-columns-repeated="16384" )"
                                                      + value
                                                      + "/>"
                                                        "</table:table-row>")
                                           + kOdsTail}}
            << refusedBudget;
        // 4294967297 is 2^32 + 1. Counts cut to 32 bits would both become 1 and the workbook would
        // read as a single cell, \"read 0 0\", instead of being refused.
        QTest::newRow("ods: repeat counts past 32 bits")
            << "counts.ods"
            << Members{{"content.xml", kOdsHead
                                           + odsTable(R"(<table:table-row table:number-rows-repeated="4294967297">)"
                                                      R"(<table:table-cell table:number-columns-repeated="4294967297" )"
                                                      + value
                                                      + "/>"
                                                        "</table:table-row>")
                                           + kOdsTail}}
            << refusedBudget;
        {
            // every sheet formatted to its end, as spreadsheet programs write them
            QByteArray tables;
            // Each sheet has one value, 16383 empty cells after it and 1048575 empty rows below,
            // which is the full 16384 × 1048576 grid. Counting empty positions against the budget
            // would refuse a workbook that holds just 50 values.
            for (int t = 0; t < 50; ++t)
                tables += "<table:table table:name=\"S" + QByteArray::number(t)
                          + "\"><table:table-row><table:table-cell " + value
                          + "/><table:table-cell table:number-columns-repeated=\"16383\"/></table:table-row>"
                            "<table:table-row table:number-rows-repeated=\"1048575\"><table:table-cell "
                            "table:number-columns-repeated=\"16384\"/>"
                            "</table:table-row></table:table>";
            QTest::newRow("ods: empty rows and cells repeated to the end of 50 sheets")
                << "empty.ods" << Members{{"content.xml", kOdsHead + tables + kOdsTail}} << "read 0 0";
        }
        // 1048576 cells are about a tenth of the 10,000,000 allowed, so this repetition has to be
        // carried out in full and within the memory limit. The last row is 1048575, counted from
        // zero.
        QTest::newRow("ods: a value repeated down a whole column")
            << "column.ods"
            << Members{{"content.xml",
                        kOdsHead
                            + odsTable(R"(<table:table-row table:number-rows-repeated="1048576"><table:table-cell )"
                                       + value + "/></table:table-row>")
                            + kOdsTail}}
            << "read 1048575 0";
        {
            QByteArray spaces;
            // 200 elements of 1000 spaces give 200,000 characters from 4600 bytes of XML, more
            // than the 131072 a cell may hold.
            for (int i = 0; i < 200; ++i)
                spaces += R"(<text:s text:c="1000"/>)";
            QTest::newRow("ods: a text of counted spaces")
                << "spaces.ods"
                << Members{{"content.xml", kOdsHead
                                               + odsTable("<table:table-row><table:table-cell><text:p>" + spaces
                                                          + "</text:p></table:table-cell></table:table-row>")
                                               + kOdsTail}}
                << QStringLiteral(
                       "refused Le fichier %1 ne peut être lu : une cellule y contient plus de 131072 caractères");
            QByteArray cells;
            // Half of the 4600 bytes is 100 whole elements of 23 bytes, so the cut falls between
            // two of them. The cell gets 100,000 spaces, which is under the limit for one text.
            const QByteArray cell =
                "<table:table-cell><text:p>" + spaces.left(spaces.size() / 2) + "</text:p></table:table-cell>";
            // 40 rows of 100 cells hold 400,000,000 characters in just 4000 cells. The refusal
            // expected is that of the cell budget, so long texts have to weigh on it beyond the
            // number of cells. The first pass closes the row opened around the whole, which stays
            // empty.
            for (int i = 0; i < 4000; ++i)
                cells += (i % 100 == 0 ? "</table:table-row><table:table-row>" : "") + cell;
            QTest::newRow("ods: many texts of counted spaces")
                << "texts.ods"
                << Members{{"content.xml",
                            kOdsHead + odsTable("<table:table-row>" + cells + "</table:table-row>") + kOdsTail}}
                << refusedBudget;
        }
        {
            QByteArray rows;
            // 100,000 cells, but a grid filled out to column XFD would take 100,000 × 16384 =
            // 1,638,400,000. The sheet has to be stored without the gaps to fit the memory limit.
            for (int r = 1; r <= 100000; ++r)
                rows += "<row><c r=\"XFD1\"><v>1</v></c></row>"; // rows without numbers follow each other
            QTest::newRow("xlsx: a cell in the last column of every row")
                << "lastcolumn.xlsx"
                << Members{{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"},
                           {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}}
                << "read 99999 16383";
        }
        // Cut to 32 bits the row number would be 1, and the cell would land quietly in A1. It has
        // to be compared with the sheet's limits at full width.
        QTest::newRow("xlsx: a row numbered past 32 bits")
            << "bigrow.xlsx"
            << Members{{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"},
                       {"xl/worksheets/sheet1.xml",
                        R"(<worksheet><sheetData><row r="4294967297"><c><v>1</v></c></row></sheetData></worksheet>)"}}
            << QStringLiteral("refused Le fichier %1 ne peut être lu : cellule hors des limites de la feuille « S »");
        // The count is just an announcement: reserving a billion strings at even 8 bytes each
        // would take 8 GB. The table holds one string, the cell refers to it, and the workbook is
        // valid.
        QTest::newRow("xlsx: a string table announcing a billion strings")
            << "announced.xlsx"
            << Members{{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"},
                       {"xl/sharedStrings.xml", R"(<sst uniqueCount="1000000000"><si><t>a</t></si></sst>)"},
                       {"xl/worksheets/sheet1.xml",
                        R"(<worksheet><sheetData><row><c t="s"><v>0</v></c></row></sheetData></worksheet>)"}}
            << "read 0 0";
    }
    void amplification()
    {
        QFETCH(QString, name);
        QFETCH(Members, members);
        QFETCH(QString, outcome);
        const QString file = m_dir.filePath(name);
        writeZip(file, members);
        // Measures the compressed archive, to make sure that the size comes from expansion by the
        // reader and not from the input.
        QVERIFY(QFileInfo(file).size() < 64 * 1024); // small files all
        const QString got = openWithin(file);
        // Compares the beginning alone, because messages may go on after the expected part.
        // Outcomes without a %1 come through arg unchanged, with no more than a warning from Qt.
        QVERIFY2(got.startsWith(outcome.arg(file)), qPrintable(got));
    }

    void xlsStringTableAnnouncingBillions()
    {
        using namespace biff;
        // Both counts announce 4,294,967,295 strings while the record holds one, the .xls form of
        // the announced string table above.
        const QByteArray sst =
            record(0x00FC, Bytes().u32(0xFFFFFFFF).u32(0xFFFFFFFF).string(QStringLiteral("seul"), false));
        // A cell in A1 that refers to string 0, the one that is really there, so the workbook has
        // to be read and not refused.
        const QByteArray sheet = record(0x00FD, Bytes().raw(cell(0, 0, 15)).u32(0));
        const QString file = m_dir.filePath("announced.xls");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(container(workbook(formats({}) + sst, {{QStringLiteral("S"), sheet}})));
        // Closed before the fork, so that the child finds the whole workbook on disk.
        f.close();
        QCOMPARE(openWithin(file), QString("read 0 0"));
    }
};

VESK_TEST_MAIN(TestWorkbookLimits)
#include "tst_workbooklimits.moc"
