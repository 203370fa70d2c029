// The trade body's extracts on the catalogue of ReportsFixture.h with a few
// holders linked to works by their key codes: the complete list and the
// lists per holder read back cell by cell, the file names made safe, two
// holders of one name kept in two files.
#include "reports/ExtractionsCsdemRules.h"

#include "ReportsFixture.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QTemporaryDir>

using namespace vesk;

namespace {

// The rows of a workbook's first sheet, cells "|"-joined.
QStringList rowsOf(const QString& file)
{
    auto reader = spreadsheet::WorkbookReader::open(file);
    const spreadsheet::Sheet& sheet = reader->sheet(0);
    QStringList out;
    for (int r = 0; r <= sheet.lastRow(); ++r)
        out << sheet.cell(r, 0).text() + '|' + sheet.cell(r, 1).text() + '|' + sheet.cell(r, 2).text();
    return out;
}

} // namespace

class TestExtractionsCsdem : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_db->c->exec(test::ReportsFixtureSql());
        // a second Dupont Jean whose key code is not next to the first's
        m_db->c->exec(
            "INSERT INTO ad(idad, nom, codecle) VALUES (13, 'AC/DC: Éditions', 'ACD'), (14, 'Dupont Jean', 'ZZZ');"
            "INSERT INTO oad(codecle, cocv) VALUES ('DUP', '1111111111'), ('DUP', '0000000000'),"
            " ('MAR', '2222222222'), ('ACD', '4444444444'), ('ZZZ', '5555555555');");
    }
    void cleanup() { m_db.reset(); }

    void completeList()
    {
        const QString folder = m_dir.filePath("ExportsCSDEM");
        const QString file = ExportCsdemCompleteList(*m_db->c, folder);
        QCOMPARE(file, QDir(folder).absoluteFilePath("ListeComplete.xls"));
        QCOMPARE(rowsOf(file), (QStringList{"Titre|Cotage|Auteurs", "Alpha|C1|Dupont", "Bravo|<VIDE>|Martin",
                                            "Charlie|C3|<VIDE>", "Delta|C4|Dupont", "Echo|C5|<VIDE>"}));
        m_db->c->exec("DELETE FROM oeu");
        QCOMPARE(ExportCsdemCompleteList(*m_db->c, folder), QString());
    }

    void perHolder()
    {
        const QString folder = m_dir.filePath("ExportsCSDEM");
        const CsdemHolderExport r = ExportCsdemPerHolder(*m_db->c, folder);
        QVERIFY(r.errors.isEmpty());
        const QString f = QDir(folder).absolutePath() + '/';
        QCOMPARE(r.files, (QStringList{f + "AC_DC_ Éditions.xls", f + "Dupont Jean.xls", f + "Martin Paul.xls",
                                       f + "Dupont Jean (ZZZ).xls"}));
        // an empty cotage stays an empty cell here
        QCOMPARE(rowsOf(r.files[0]), (QStringList{"Titre|Cotage|Auteurs", "Delta|C4|Dupont"}));
        QCOMPARE(rowsOf(r.files[1]), (QStringList{"Titre|Cotage|Auteurs", "Alpha|C1|Dupont", "Charlie|C3|"}));
        QCOMPARE(rowsOf(r.files[2]), (QStringList{"Titre|Cotage|Auteurs", "Bravo||Martin"}));
        QCOMPARE(rowsOf(r.files[3]), (QStringList{"Titre|Cotage|Auteurs", "Echo|C5|"}));
    }

    void failedWriteGoesOn()
    {
        const QString folder = m_dir.filePath("Blocked");
        QDir().mkpath(folder + "/Martin Paul.xls"); // a folder where the file should go
        const CsdemHolderExport r = ExportCsdemPerHolder(*m_db->c, folder);
        QCOMPARE(r.errors, QStringList{"Erreur sur Martin Paul (Martin Paul)"});
        QCOMPARE(r.files.size(), 3);
    }

    void noLink()
    {
        m_db->c->exec("DELETE FROM oad");
        const CsdemHolderExport r = ExportCsdemPerHolder(*m_db->c, m_dir.filePath("Empty"));
        QVERIFY(r.files.isEmpty());
        QVERIFY(r.errors.isEmpty());
    }
};

VESK_TEST_MAIN(TestExtractionsCsdem)
#include "tst_extractionscsdem.moc"
