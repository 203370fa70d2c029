/*
 * Exports small sets of works through GenericExporter with a column template, then reads the saved
 * workbook back and compares its cells as text with a reference CSV or with lists written here.
 * The helpers run the whole export sequence and hand back the output path with the reports it
 * raised; the tests vary the template or the works. Slots ending in _data supply rows, and Qt Test
 * runs the slot of the same name once for each row. The file name test drives the exporter
 * directly and saves no workbook.
 */
#include "SmallCatalogue.h"
#include "WorkbookCheck.h"

#include "catalogue_export/catalogexport_generic.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vesk;
using vesk::spreadsheet::CellType;
using vesk::spreadsheet::WorkbookReader;

namespace {

// VESK_EXPORT_TEST_DATA has to be a string literal, since the slash is joined to it at compile
// time.
QString data(const QString& name)
{
    return QStringLiteral(VESK_EXPORT_TEST_DATA "/") + name;
}

// Bytes go out unchanged, without text mode, so a template's CR LF or LF reaches the exporter as
// written. The file is closed on return, before an exporter opens it.
QString writeTemplate(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString name = dir.filePath(QStringLiteral("modele.ecg"));
    QFile f(name);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    return name;
}

// The path is usable only while the caller's QTemporaryDir lives, as its destructor removes the
// folder.
struct Exported {
    QString file;
    QList<TExportReport> reports;
};

// Exports the works `fill` gives (n from 0 while it gives true).
Exported exportWith(const QString& templateFile, const QString& folder, const std::function<bool(TWork&, int)>& fill)
{
    Exported e;
    // The callback keeps a reference to e, so e is declared before the exporter and outlives it.
    GenericExporter w([&e](AbstractExporter*, const TExportReport& r) { e.reports << r; }, QStringLiteral("Partenaire"),
                      templateFile);
    w.DefineFilename(folder + QStringLiteral("/Zel"));
    w.AddFileHeaders();
    // One work serves all rounds, so fill must itself replace or clear what the previous round
    // left. The round that returns false ends the loop and its work is not added.
    TWork work;
    for (int n = 0; fill(work, n); ++n)
        w.AddWork(1, work);
    w.AddFileFooters();
    w.SaveFile();
    e.file = w.FFilename;
    return e;
}

Exported exportCatalogue(const QString& templateFile, const QString& folder)
{
    return exportWith(templateFile, folder, [](TWork& w, int n) {
        if (n >= smallcat::kWorks)
            return false;
        smallcat::fill(w, n);
        return true;
    });
}

wbcheck::Grid sheetOf(const QString& file)
{
    // The reader is a temporary that lives until the end of this statement, long enough for
    // readBack to finish with it.
    return wbcheck::readBack(*WorkbookReader::open(file));
}

} // namespace

class TestCatalogExportGeneric : public QObject {
    Q_OBJECT

private slots:
    // Every token, from the same template in three encodings.
    void everyTokenMatchesTheReference_data()
    {
        QTest::addColumn<QString>("templateFile");
        QTest::newRow("UTF-8 with BOM") << data(QStringLiteral("generic_all_utf8bom.ecg"));
        QTest::newRow("UTF-16 with BOM") << data(QStringLiteral("generic_all_utf16.ecg"));
        QTest::newRow("no BOM: Windows code page") << data(QStringLiteral("generic_all_ansi.ecg"));
    }
    void everyTokenMatchesTheReference()
    {
        QFETCH(QString, templateFile);
        QTemporaryDir dir;
        const Exported e = exportCatalogue(templateFile, dir.path());
        QVERIFY(e.reports.isEmpty());
        const auto book = WorkbookReader::open(e.file);
        QCOMPARE(book->kind(), WorkbookReader::Kind::Xlsx); // though the name ends in .xls
        QVERIFY(e.file.endsWith(QLatin1String("Generic - Zel.xls")));
        const wbcheck::Grid expected = wbcheck::readCsvFile(data(QStringLiteral("generic_all.csv")));
        // Pins the width of the reference, so that a shortened CSV cannot match an equally
        // shortened export.
        QCOMPARE(expected[0].size(), 41);
        const QString diff = wbcheck::difference(wbcheck::readBack(*book), expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        // the shares are numbers (columns of depsacem to synccoll), the rest text
        for (int c = 0; c < expected[1].size(); ++c) {
            // The reference's header row doubles as the list of tokens, which is how a column's
            // expected type is found.
            const QString token = expected[0][c];
            const bool share = token.contains(QLatin1String("sacem")) || token.contains(QLatin1String("owned"))
                               || token.contains(QLatin1String("coll"));
            // The grids hold strings, so the comparison above cannot tell a number from the same
            // digits stored as text. Row 1 is the first work, under the headers.
            const CellType t = book->cell(0, 1, c).type;
            QVERIFY2(share ? (t == CellType::Number || t == CellType::Integer) : t == CellType::Text,
                     qPrintable(token));
        }
    }

    void libreOfficeOpensIt()
    {
        QTemporaryDir dir;
        const Exported e = exportCatalogue(data(QStringLiteral("generic_all_ansi.ecg")), dir.path());
        QString error;
        const QList<wbcheck::Grid> grids = wbcheck::libreOfficeCsv({e.file}, error);
        QVERIFY2(!grids.isEmpty(), qPrintable(error));
        wbcheck::Grid expected = wbcheck::readCsvFile(data(QStringLiteral("generic_all.csv")));
        for (QStringList& row : expected) // LibreOffice reads CR LF in a cell as one line feed
            for (QString& cell : row)
                cell.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        const QString diff = wbcheck::difference(grids[0], expected);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void templateLines_data()
    {
        QTest::addColumn<QByteArray>("templateText");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("firstWork");
        // Four template lines, of which two are skipped: writer1_name lands in the second column,
        // not the fourth.
        QTest::newRow("comment and empty lines take no column")
            << QByteArray("title:Titre\n# remarque\n\nwriter1_name:Auteur 1\n") << QStringList{"Titre", "Auteur 1"}
            << QStringList{"Le Café des Étoiles", "Paul Durand"};
        QTest::newRow("upper case token, CR LF")
            << QByteArray("TITLE:Titre\r\nWriter2_Name:Auteur 2\r\n") << QStringList{"Titre", "Auteur 2"}
            << QStringList{"Le Café des Étoiles", "Léa Roux"};
        // Both headers remain, but the first column's cell reads back empty.
        QTest::newRow("the later of two columns gets the data")
            << QByteArray("title:Un\ntitle:Deux\n") << QStringList{"Un", "Deux"}
            << QStringList{"", "Le Café des Étoiles"};
        // The template holds a backslash before the first colon of the header. That colon stays
        // without its backslash, the next one ends the header, and "reste" is dropped.
        QTest::newRow("header up to the next colon, escaped colon kept")
            << QByteArray("iswc:ISWC\\: code:reste\n") << QStringList{"ISWC: code"} << QStringList{"T0345246801"};
        // Header text must not pass through a formatting call that would replace %1 or %s.
        QTest::newRow("%1 in a header stays")
            << QByteArray("cocv:%1 %s\n") << QStringList{"%1 %s"} << QStringList{"1234567"};
        QTest::newRow("roles: E gives OP, SE gives SP")
            << QByteArray("publisher1_role:R1\npublisher2_role:R2\nwriter2_role:R3\n") << QStringList{"R1", "R2", "R3"}
            << QStringList{"OP", "SP", "AR"};
        QTest::newRow("empty template: no cells") << QByteArray() << QStringList{} << QStringList{};
    }
    void templateLines()
    {
        QFETCH(QByteArray, templateText);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, firstWork);
        QTemporaryDir dir;
        const Exported e = exportCatalogue(writeTemplate(dir, templateText), dir.path());
        QVERIFY(e.reports.isEmpty());
        const wbcheck::Grid g = sheetOf(e.file);
        // value() gives an empty row when the index is past the end, which the empty template
        // relies on; [] would not allow it.
        QCOMPARE(g.value(0), headers);
        QCOMPARE(g.value(1), firstWork);
    }

    void missingTemplateGivesAnEmptyWorkbook()
    {
        QTemporaryDir dir;
        const Exported e = exportCatalogue(dir.filePath(QStringLiteral("absent.ecg")), dir.path());
        QVERIFY(sheetOf(e.file).isEmpty());
    }

    void unknownTokenIsReportedAndKeepsItsHeader()
    {
        QTemporaryDir dir;
        // writer21 is past the last writer number, 20, writer01 has a leading zero, and album is
        // no token at all.
        const Exported e = exportCatalogue(
            writeTemplate(dir, "title:Titre\nwriter21_name:Auteur 21\nwriter01_name:Zero\nalbum:Album\n"), dir.path());
        QCOMPARE(e.reports.size(), 3);
        QStringList tokens;
        for (const TExportReport& r : e.reports) {
            QCOMPARE(r.ReportType, rtWarning);
            QCOMPARE(r.ReportClass, GenericExporter::kRepUnknownToken);
            QCOMPARE(r.Module, QStringLiteral("GENERIC"));
            tokens << r.ObjectName;
        }
        QCOMPARE(tokens, (QStringList{"writer21_name", "writer01_name", "album"}));
        QCOMPARE(e.reports[0].ObjectId, 2); // the column, from 1
        QCOMPARE(ReportClassMessage(GenericExporter::kRepUnknownToken),
                 QStringLiteral("Colonne inconnue dans le modèle : elle ne garde que son titre"));
        const wbcheck::Grid g = sheetOf(e.file);
        QCOMPARE(g[0], (QStringList{"Titre", "Auteur 21", "Zero", "Album"}));
        // The row stops after the title: the three unknown columns add no blank cells to it.
        QCOMPARE(g[1], QStringList{"Le Café des Étoiles"});
    }

    void twentyWritersAtMost()
    {
        QTemporaryDir dir;
        QByteArray tpl;
        for (int n = 1; n <= 20; ++n)
            tpl += "writer" + QByteArray::number(n) + "_name:A" + QByteArray::number(n) + '\n';
        tpl += "publisher1_name:E1\n";
        const Exported e = exportWith(writeTemplate(dir, tpl), dir.path(), [](TWork& w, int n) {
            w.Clear();
            w.idoeu = 1;
            for (int i = 1; i <= 25; ++i) {
                TShareHolder* h = w.shlist.Add();
                // Odd writers get C and even ones AC, so both roles have to count in the same
                // numbering.
                h->role = i % 2 ? QStringLiteral("C") : QStringLiteral("AC");
                h->fullname = QStringLiteral("W%1").arg(i);
                // P comes right after W3; if it counted as a writer, the fourth column would show
                // P instead of W4.
                if (i == 3) { // a publisher among them does not advance the writers
                    TShareHolder* p = w.shlist.Add();
                    p->role = QStringLiteral("E");
                    p->fullname = QStringLiteral("P");
                }
            }
            // True for n = 0 only, so a single work is exported.
            return n == 0;
        });
        const wbcheck::Grid g = sheetOf(e.file);
        QStringList want;
        // W21 to W25 have no column, and must not spill into the publisher's, which comes last.
        for (int i = 1; i <= 20; ++i)
            want << QStringLiteral("W%1").arg(i);
        want << QStringLiteral("P");
        QCOMPARE(g[1], want);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "/Report"
                               << "/Generic - Report.xls";
        QTest::newRow(".xlsx kept") << "/Report.xlsx"
                                    << "/Generic - Report.xlsx";
        QTest::newRow(".XLS kept") << "/Report.XLS"
                                   << "/Generic - Report.XLS";
    }
    void fileNames()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        // No callback, name or template is needed, as only the naming is exercised.
        GenericExporter w({}, {}, {});
        QVERIFY(w.DefineFilename(dir.path() + proposed));
        QCOMPARE(w.FFilename, dir.path() + expected);
        QCOMPARE(w.ExportType(), QStringLiteral("Generic"));
        // an existing file: replaced only when the user agrees
        QFile(w.FFilename).open(QIODevice::WriteOnly);
        QString asked;
        w.AskOverwrite = [&](const QString& q) {
            asked = q;
            return false;
        };
        // Starts again from the proposed path, yet the question must quote the final one, prefix
        // and extension included. Refusing makes the call return false.
        QVERIFY(!w.DefineFilename(dir.path() + proposed));
        QCOMPARE(asked, u"Le fichier " + dir.path() + expected + u" existe déjà, l'écraser ?");
    }
};

// The .moc included below must follow the class: it holds the meta-object code for a Q_OBJECT
// class defined in a .cpp, through which Qt Test finds the slots.
VESK_TEST_MAIN(TestCatalogExportGeneric)
#include "tst_catalogexport_generic.moc"
