// The private-copy check on the catalogue of ReportsFixture.h and a
// distribution 620 of two works: Alpha has a UC heading without the sound
// private copy of 621 (missing) and a radio heading with its radio and
// television copy; Bravo a television heading with its audiovisual copy.
// Headings without a name and codes without a work drop out; the private
// copy headings themselves are no use.
#include "reports/AnalyseCopiePriveeRules.h"

#include "ReportsFixture.h"

#include "platform/report/Render.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

class TestCopiePrivee : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    QTemporaryDir m_dir;

    // Runs the check on distribution 620 alone and flattens its rows into text. With all set,
    // complete works are listed too; otherwise only those with a missing private copy.
    QStringList rows(bool all)
    {
        SmallReport r = CopiePriveeReport(*m_db->c, 620, 620, all);
        QStringList out;
        // The order of these names fixes the position of each value in the expected rows: code,
        // the work's two totals, the three private copies, then the heading with its amounts and
        // family flags.
        const QStringList fields{"cocv",     "totdep", "totdrm", "cp891",   "cp892", "cp897",
                                 "rubrique", "dep",    "drm",    "isradio", "istv",  "isuc"};
        for (int i = 0; i < r.rows().rowCount(); ++i) {
            QStringList cells;
            for (const QString& f : fields) {
                const QVariant v = r.rows().valueAt(i, f);
                // A null becomes an empty cell, which keeps "no copy" apart from the missing mark
                // -999999. Booleans are tested before the general conversion, which would write
                // "true" instead of "t".
                cells << (v.isNull()                      ? QString()
                          : v.typeId() == QMetaType::Bool ? (v.toBool() ? "t" : "f")
                                                          : v.toString());
            }
            out << cells.join('|');
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_db->c->exec(test::ReportsFixtureSql());
        // Adds to the common fixture, which must be loaded first: heading 0101 already has its
        // name there, while 0501 and 0111 are named here and 0777 stays unnamed. The copies that
        // count have origin 621; Alpha's 891 has origin 620 and serves as the counterexample.
        m_db->c->exec(
            "INSERT INTO rubriques(code, scode, nom) VALUES (501, '0501', 'Discothèques'), (111, '0111', 'TV "
            "hertzienne');"
            "INSERT INTO repartdg(cocv, titreoeuvre, codead, numrepart, repartorigine, typerepart, rubrique, "
            "montantdep,"
            " montantdrm) VALUES"
            " ('1111111111', 'ALPHA', '000000111', 621, 620, 1, '0501', 5, 5),"
            " ('1111111111', 'ALPHA', '000000111', 621, 620, 1, '0101', 3, 0),"
            " ('1111111111', 'ALPHA', '000000111', 621, 620, 1, '0891', 9, 9),"
            " ('2222222222', 'BRAVO', '000000222', 621, 620, 1, '0111', 4, 1),"
            " ('2222222222', 'BRAVO', '000000222', 621, 620, 1, '0777', 2, 0),"
            " ('9999999999', 'NOWORK', '000000222', 621, 620, 1, '0101', 1, 1);"
            "INSERT INTO repartphono(cocv, adapayer, numrepart, repartorigine, typerepart, rubrique, montant) VALUES"
            " ('1111111111', '000000111', 622, 621, 1, '897', 2), ('2222222222', '000000222', 622, 621, 1, '892', 1.5),"
            " ('1111111111', '000000111', 622, 620, 1, '891', 7);");
    }
    void cleanupTestCase() { m_db.reset(); }

    // Codes are compared as four-character texts with their leading zero.
    void headingFamilies()
    {
        QVERIFY(RadioHeadings().contains("0100") && RadioHeadings().contains("0459"));
        // The radio family is not a plain range from 0100 to 0459: 0107 and 0111 lie between these
        // codes yet are left out.
        QVERIFY(!RadioHeadings().contains("0107") && !RadioHeadings().contains("0111"));
        QVERIFY(TerrestrialTvHeadings().contains("0113") && !TerrestrialTvHeadings().contains("0112"));
        // Checks the number of headings only; an exchange of one code for another would pass.
        QCOMPARE(UcHeadings().size(), 12);
    }

    // Alpha's totals are 5 + 3 = 8 and 5 + 0 = 5, without the 9 and 9 of its 0891 line. Bravo's
    // are 4 + 2 = 6 and 1 + 0 = 1: the unnamed heading 0777 gets no row but still counts in the
    // total.
    void everyRight()
    {
        // Alpha's 891 of distribution 620 is no use: the copy comes with 621
        QCOMPARE(rows(true),
                 (QStringList{"1111111111|8|5|-999999||2|0101|3|0|t|f|f", "1111111111|8|5|-999999||2|0501|5|5|f|f|t",
                              "2222222222|6|1||1.5||0111|4|1|f|t|f"}));
    }

    // The choice is made by work, not by heading: Alpha keeps its radio row, whose copy is
    // present, because its UC heading lacks one. Bravo has its 1.5 and goes.
    void missingOnly()
    {
        QCOMPARE(rows(false),
                 (QStringList{"1111111111|8|5|-999999||2|0101|3|0|t|f|f", "1111111111|8|5|-999999||2|0501|5|5|f|f|t"}));
    }

    void report()
    {
        SmallReport r = CopiePriveeReport(*m_db->c, 620, 620, true);
        const QString file = m_dir.filePath("cp.pdf");
        report::writePdf(r.prepare(), file);
        // An empty document gives an empty first page here, so the comparison fails with a
        // readable difference instead of an index error.
        const QStringList lines = test::PdfPages(file).value(0).split('\n');
        // Only the first nine lines are compared, which leaves the rest of the page free. An empty
        // cell leaves no trace in the text: Bravo's 1,50 could stand in any copy column, and the
        // row tests above settle which one. The -999999 of the data is printed as "Manque".
        QCOMPARE(lines.mid(0, 9),
                 (QStringList{"Analyse de la copie privée",
                              "Attention : ce module est expérimental. Il ne peut, en l'état, être utilisé pour de "
                              "quelconques réclamations.",
                              "1111111111 Alpha CP Sono/Pho CP AV CP RD/TV DEP DRM",
                              "Répartition 620 Manque 2,00 8,00 5,00", "1 0101 Radio X 3,00 0,00",
                              "1 0501 Discothèques X 5,00 5,00", "2222222222 Bravo CP Sono/Pho CP AV CP RD/TV DEP DRM",
                              "Répartition 620 1,50 6,00 1,00", "1 0111 TV hertzienne X 4,00 1,00"}));
    }
};

VESK_PAINT_TEST_MAIN(TestCopiePrivee)
#include "tst_copieprivee.moc"
