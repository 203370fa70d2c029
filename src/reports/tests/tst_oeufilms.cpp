// The rights of a group's works by kind of use, with their films, on the
// catalogue of ReportsFixture.h and a distribution 620 of film uses: the
// rows worked out by hand, the films by distribution of origin (the code
// 0000000000 never one), the report without film detail.
#include "reports/PrepareOeuFilmsRules.h"

#include "ReportsFixture.h"

#include "platform/report/Render.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

namespace {

// Turns the named fields of each row into one string, in the data set's order. A null gives an
// empty cell while a zero gives "0", so the expected rows tell "no such use" from "a use worth
// nothing".
QStringList rowsOf(db::DataSet& d, const QStringList& fields)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields) {
            const QVariant v = d.valueAt(r, f);
            cells << (v.isNull() ? QString() : v.toString());
        }
        out << cells.join('|');
    }
    return out;
}

} // namespace

// The database is filled once in initTestCase and the tests add no lines of their own, so they can
// run in any order. A line added to the setup changes the figures of each test whose range covers
// its distribution.
class TestOeuFilms : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_db->c->exec(test::ReportsFixtureSql());
        // Alpha's lines give 12 for cinemas and (3 + 2) + (1 + 1) = 7 for TV, DEP and DRM added
        // together. Bravo's two lines differ in having a NULL and a blank order indicator, and
        // both must land in "Autres": (6 + 1) + (2 + 0) = 9.
        m_db->c->exec(
            "INSERT INTO repartdg(cocv, titreoeuvre, codead, numrepart, repartorigine, typerepart, rubrique,"
            " indicatifordre, codefilm, titrefilm, felix_famille, montantdep, montantdrm) VALUES"
            " ('1111111111', 'ALPHA', '000000111', 620, 619, 1, '0600', '20', 'F1', 'Le Film', 'CINEMA', 12, 0),"
            " ('1111111111', 'ALPHA', '000000111', 620, 620, 1, '0130', '21', 'F1', 'Le Film', NULL, 3, 2),"
            " ('1111111111', 'ALPHA', '000000111', 620, 620, 1, '0130', '20', '0000000000', 'AUCUN', 'TV', 1, 1),"
            " ('2222222222', 'BRAVO', '000000222', 620, 620, 1, '0101', NULL, NULL, NULL, NULL, 6, 1),"
            " ('2222222222', 'BRAVO', '000000222', 620, 620, 1, '0101', ' ', NULL, NULL, NULL, 2, 0);");
    }
    void cleanupTestCase() { m_db.reset(); }

    void uses()
    {
        // group A: Alpha, Bravo, Echo (Echo's only line is another broadcast);
        // Bravo's empty order indicators count under "Autres", its 0330
        // without DRM is a concert
        SmallReport r = OeuFilmsReport(*m_db->c, 1, "Groupe A", 600, 699, true);
        QCOMPARE(rowsOf(r.rows(), {"titrelong", "concerts", "salles", "tv", "diffautres", "autres", "phonos"}),
                 (QStringList{"Alpha||12|7|21.99||15", "Bravo|4|||157.01|9|3", "Echo||||25||"}));
        // The film list is the report's second data set. F1 shows 5 for TV where Alpha's row shows
        // 7: the 2 of the line coded 0000000000 count for the work but belong to no listed film.
        QCOMPARE(rowsOf(r.rows(1), {"codefilm", "titrefilm", "salle", "tv"}), QStringList{"F1|Le Film|12|5"});
    }

    // The rows come from the group's works, not from their lines: a range without lines keeps all
    // three works, with empty amounts instead of zeros.
    void aWorkWithoutLinesStillPrints()
    {
        SmallReport r = OeuFilmsReport(*m_db->c, 1, "Groupe A", 900, 999, false);
        QCOMPARE(rowsOf(r.rows(), {"titrelong", "diffautres"}), (QStringList{"Alpha|", "Bravo|", "Echo|"}));
    }

    void report()
    {
        SmallReport with = OeuFilmsReport(*m_db->c, 2, "Groupe d'or", 600, 699, true);
        const QString file = m_dir.filePath("films.pdf");
        report::writePdf(with.prepare(), file);
        QStringList lines = test::PdfPages(file).value(0).split('\n');
        // Extracted text leaves no gap for an empty cell, so Alpha's four amounts stand under six
        // headings: concerts and "Autres" are the missing ones. This checks the values and their
        // order, not their columns.
        QCOMPARE(
            lines.mid(0, 7),
            (QStringList{"Droits SACEM générés par les musiques originales", "Groupe d'or", "Répartition(s) 600 à 699",
                         "Code Oeuvre Titre Oeuvre Concerts/Bals Films Salles TV Diff.autres Autres Phonos",
                         "1111111111 Alpha 12,00 7,00 21,99 15,00", "Code film Titre film", "F1 Le Film 12,00 5,00"}));
        QCOMPARE(lines.value(7), QStringLiteral("Page 1 / 1"));

        SmallReport without = OeuFilmsReport(*m_db->c, 2, "Groupe d'or", 600, 699, false);
        report::writePdf(without.prepare(), file);
        lines = test::PdfPages(file).value(0).split('\n');
        QCOMPARE(lines.value(4), QStringLiteral("1111111111 Alpha 12,00 7,00 21,99 15,00"));
        // Without detail the film heading and the F1 line both go, so the footer moves up from
        // index 7 to index 5. The second PDF replaces the first under the same name.
        QCOMPARE(lines.value(5), QStringLiteral("Page 1 / 1"));
    }
};

VESK_PAINT_TEST_MAIN(TestOeuFilms)
#include "tst_oeufilms.moc"
