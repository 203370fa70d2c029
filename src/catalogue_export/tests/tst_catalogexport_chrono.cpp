/*
 * Exports the small catalogue to a workbook in a temporary folder, then reads the file back and
 * compares its cells with a CSV reference. This is done once through WorkbookReader, with checks
 * of cell types, hidden rows and column widths, and once through LibreOffice. The other tests need
 * no catalogue: they check the names DefineFilename builds, the question before an existing file
 * is replaced, and the error when saving fails.
 */
#include "SmallCatalogue.h"
#include "WorkbookCheck.h"

#include "catalogue_export/catalogexport_chrono.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/ZipArchive.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vesk;
using vesk::spreadsheet::CellType;
using vesk::spreadsheet::WorkbookReader;

namespace {

// Takes the exporter through its whole sequence and returns the name it chose, so "/Zel" comes
// back as "/Chrono - Zel.xlsx". The exporter is gone by then: what the caller reads is what
// SaveFile left on disk.
QString exportCatalogue(const QString& folder, QList<TExportReport>* reports = nullptr)
{
    ChronoExporter w(
        [reports](AbstractExporter*, const TExportReport& r) {
            // Callers that do not look at reports pass no list, and the reports are dropped.
            if (reports)
                *reports << r;
        },
        QStringLiteral("Partenaire"));
    w.DefineFilename(folder + QStringLiteral("/Zel"));
    w.AddFileHeaders();
    TWork work;
    for (int n = 0; n < smallcat::kWorks; ++n) {
        smallcat::fill(work, n);
        w.AddWork(1, work);
    }
    w.AddFileFooters();
    w.SaveFile();
    return w.FFilename;
}

wbcheck::Grid reference()
{
    return wbcheck::readCsvFile(QStringLiteral(VESK_EXPORT_TEST_DATA "/chrono.csv"));
}

} // namespace

class TestCatalogExportChrono : public QObject {
    Q_OBJECT

private slots:
    void workbookMatchesTheReference()
    {
        QTemporaryDir dir;
        QList<TExportReport> reports;
        const QString file = exportCatalogue(dir.path(), &reports);
        QVERIFY(reports.isEmpty());
        const auto book = WorkbookReader::open(file);
        QCOMPARE(book->kind(), WorkbookReader::Kind::Xlsx);
        const wbcheck::Grid expected = reference();
        // Checked first, so that a missing or shortened reference is not taken for a fault of the
        // export.
        QCOMPARE(expected.size(), 16); // the count of works on row 16
        const QString diff = wbcheck::difference(wbcheck::readBack(*book), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));

        // shares and the running numbers are numbers, the registration date a date
        for (int r = 3; r < 13; ++r)
            for (int c = 0; c < 23; ++c) {
                // Rows and columns count from zero here: r runs over sheet rows 4 to 13, just
                // below the hidden row 3.
                const auto& cell = book->cell(0, r, c);
                // An empty cell has no type to compare.
                if (!cell.hasValue())
                    continue;
                // A whole number is expected back as Integer and one with decimals as Number, so a
                // share of 50 and one of 33.3333 differ in type within the same column.
                const CellType want =
                    (c >= 7 && c <= 10) || c == 21 || c == 22
                        ? (cell.number == std::floor(cell.number) ? CellType::Integer : CellType::Number)
                    : c == 17 ? CellType::Date
                              : CellType::Text;
                QVERIFY2(cell.type == want, qPrintable(QStringLiteral("row %1 column %2").arg(r + 1).arg(c + 1)));
            }
        // Sheet row 5, column 8: the share keeps its four decimals and is not rounded to two.
        QCOMPARE(book->cell(0, 4, 7).number, 33.3333);

        // the token row is hidden; the widths in characters (1/256 units)
        spreadsheet::ZipArchive zip(file);
        const QString xml = QString::fromUtf8(zip.read(QStringLiteral("xl/worksheets/sheet1.xml")));
        // [^>]* keeps the match inside one row tag, so a hidden mark on a later row cannot satisfy
        // it.
        QVERIFY(QRegularExpression(QStringLiteral("<row r=\"3\"[^>]*hidden=\"1\"")).match(xml).hasMatch());
        QVERIFY(!QRegularExpression(QStringLiteral("<row r=\"[124]\"[^>]*hidden=\"1\"")).match(xml).hasMatch());
        QMap<int, double> widths;
        const QRegularExpression col(QStringLiteral("<col min=\"(\\d+)\" max=\"(\\d+)\" width=\"([0-9.]+)\""));
        // One col element can cover a range counted from 1. It is spread over zero-based keys, so
        // min 1 and max 3 would give 0, 1 and 2.
        for (auto it = col.globalMatch(xml); it.hasNext();) {
            const auto m = it.next();
            for (int c = m.captured(1).toInt(); c <= m.captured(2).toInt(); ++c)
                widths[c - 1] = m.captured(3).toDouble();
        }
        // The keys of a QMap come sorted, so the list compares directly; a width on another column
        // fails here.
        QCOMPARE(widths.keys(), (QList<int>{0, 1, 2, 11, 13, 14, 15, 16, 17, 18}));
        for (auto it = widths.begin(); it != widths.end(); ++it) {
            // 4000 units are 15.625 characters and 8000 are 31.25. A narrow column may thus
            // measure from 15.625 up to, but not including, 16.625.
            const double want = (it.key() == 2 || it.key() == 13 || it.key() == 18 ? 4000 : 8000) / 256.0;
            // the file adds the cell padding, under a character
            QVERIFY2(it.value() >= want && it.value() < want + 1, qPrintable(QString::number(it.key())));
        }
    }

    void libreOfficeOpensIt()
    {
        QTemporaryDir dir;
        QString error;
        // One file goes in, so its sheet is grids[0]. An empty result means the conversion failed,
        // and `error` then says why.
        const QList<wbcheck::Grid> grids = wbcheck::libreOfficeCsv({exportCatalogue(dir.path())}, error);
        QVERIFY2(!grids.isEmpty(), qPrintable(error));
        // LibreOffice reads the comment's CR LF as one line feed
        wbcheck::Grid expected = reference();
        for (QStringList& row : expected)
            for (QString& cell : row)
                cell.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const QString diff = wbcheck::difference(grids[0], expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/Report"
                               << "/Chrono - Report.xlsx";
        // The ending counts whatever its case and is kept as typed.
        QTest::newRow("has .xlsx") << "/Report.XLSX"
                                   << "/Chrono - Report.XLSX";
        QTest::newRow(".xlsx in the folder") << "/old.xlsx.d/Report"
                                             << "/old.xlsx.d/Chrono - Report";
        // The shorter ending .xls does not count, so .xlsx is added behind it.
        QTest::newRow(".xls is not .xlsx") << "/Report.xls"
                                           << "/Chrono - Report.xls.xlsx";
    }
    void fileNames()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // DefineFilename needs neither a report callback nor a partner name. It does not need the
        // folder either: the subfolder of the third row is not created.
        ChronoExporter w({}, {});
        QVERIFY(w.DefineFilename(dir.path() + proposed));
        QCOMPARE(w.FFilename, dir.path() + expected);
        QCOMPARE(w.ExportType(), QStringLiteral("Chrono"));
        QCOMPARE(w.ExportFormat, QStringLiteral("CHRONO"));
    }

    void existingFileIsReplacedOnlyWhenTheUserAgrees()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Chrono - Zel.xlsx"));
        {
            // The inner block closes the file, so its content is on disk before the exporter looks
            // for it.
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ancien");
        }
        ChronoExporter w({}, {});
        QString asked;
        w.AskOverwrite = [&](const QString& q) {
            asked = q;
            return false;
        };
        // A refusal returns false; the old content is read again below to show that the question
        // alone changes nothing.
        QVERIFY(!w.DefineFilename(dir.filePath(QStringLiteral("Zel"))));
        QCOMPARE(asked, u"Le fichier " + name + u" existe déjà, l'écraser ?");
        QFile f(name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("ancien"));
        w.AskOverwrite = [](const QString&) { return true; };
        // Agreement is tested by the result alone; nothing is saved here.
        QVERIFY(w.DefineFilename(dir.filePath(QStringLiteral("Zel"))));
    }

    void unwritableFileIsAnError()
    {
        ChronoExporter w({}, {});
        // Set directly, past DefineFilename, so that SaveFile is the step that fails. The headers
        // are added outside the macro, where an exception would fail the test.
        w.FFilename = QStringLiteral("/nonexistent-folder/x.xlsx");
        w.AddFileHeaders();
        QVERIFY_THROWS_EXCEPTION(CatalogueExportError, w.SaveFile());
    }
};

VESK_TEST_MAIN(TestCatalogExportChrono)
#include "tst_catalogexport_chrono.moc"
