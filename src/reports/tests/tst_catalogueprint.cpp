// The printed catalogue on the catalogue of ReportsFixture.h: the work rows
// of each choice, a holder's name prefix whose LIKE characters match
// themselves, the role filters of the holder lines, and the report read
// back from PDF.
#include "reports/ImpressionCataloguesRules.h"

#include "ReportsFixture.h"

#include "platform/report/Render.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;
using O = CatalogueOptions;

// Lets the test tables carry whole option sets as column values, which QFETCH hands back by type.
// The macro specialises a Qt template, so it stands at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(CatalogueOptions)

namespace {

// Joins three columns of each row into one text, in the order the data set gives them, so a
// comparison checks the sorting as well as the choice of rows. A null reads the same as an empty
// text here.
QStringList rowsOf(db::DataSet& d)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.valueAt(r, "nom").toString() + '|' + d.valueAt(r, "titre").toString() + '|'
                   + d.valueAt(r, "societe").toString();
    return out;
}

} // namespace

class TestCataloguePrint : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    QTemporaryDir m_dir;

private Q_SLOTS:
    // Runs once for the whole class: the table rows of both tests read the same database, so a
    // test that changed its data would be felt by those after it.
    void initTestCase()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_db->c->exec(test::ReportsFixtureSql());
    }
    void cleanupTestCase() { m_db.reset(); }

    void works_data()
    {
        QTest::addColumn<CatalogueOptions>("o");
        QTest::addColumn<QStringList>("rows"); // nom|titre|societe
        // Default options choose all works by title. Without a holder choice or grouping, the name
        // column is expected to hold the plain word "nom", not a person.
        O all;
        QTest::newRow("whole database, by title")
            << all
            << QStringList{"nom|Alpha|Alpha Editions", "nom|Bravo|L'Oiseau Lyre", "nom|Charlie|Alpha Editions",
                           "nom|Delta|?", "nom|Echo|L'Oiseau Lyre"};
        O byCode = all;
        // Charlie moves ahead of Alpha because its code 0000000000 sorts before 1111111111.
        byCode.byCocv = true;
        QTest::newRow("by code") << byCode
                                 << QStringList{"nom|Charlie|Alpha Editions", "nom|Alpha|Alpha Editions",
                                                "nom|Bravo|L'Oiseau Lyre", "nom|Delta|?", "nom|Echo|L'Oiseau Lyre"};
        // The id is read according to the choice of works: 2 is a company here, while the next
        // case uses the same field for a group.
        O company;
        company.works = O::Works::Company;
        company.id = 2;
        QTest::newRow("a company") << company << QStringList{"nom|Bravo|L'Oiseau Lyre", "nom|Echo|L'Oiseau Lyre"};
        O group;
        group.works = O::Works::Group;
        group.id = 1;
        QTest::newRow("a group") << group
                                 << QStringList{"nom|Alpha|Alpha Editions", "nom|Bravo|L'Oiseau Lyre",
                                                "nom|Echo|L'Oiseau Lyre"};
        // With a holder choice the name column carries the holder found, so the prefix can be
        // checked against "Dupont Jean".
        O holder;
        holder.works = O::Works::Holder;
        holder.holderPrefix = "dup";
        QTest::newRow("holders starting with dup, in any case")
            << holder
            << QStringList{"Dupont Jean|Alpha|Alpha Editions", "Dupont Jean|Charlie|Alpha Editions",
                           "Dupont Jean|Delta|?"};
        // As a raw LIKE pattern "Du_ont" would match Dupont and "%" would match any name; both
        // empty results show that the prefix is escaped. The table copies the value it is given,
        // so the same variable can be changed for the next case.
        O like = holder;
        like.holderPrefix = "Du_ont";
        QTest::newRow("an underscore matches itself") << like << QStringList{};
        like.holderPrefix = "%";
        QTest::newRow("a percent sign matches itself") << like << QStringList{};
        // Rows are sorted by holder, then by title. Echo, present in the ungrouped lists, has no
        // row here.
        O grouped;
        grouped.groupByHolder = true;
        QTest::newRow("grouped by holder: Alpha under both of its holders")
            << grouped
            << QStringList{"Dupont Jean|Alpha|Alpha Editions", "Dupont Jean|Charlie|Alpha Editions",
                           "Dupont Jean|Delta|?", "Martin Paul|Alpha|Alpha Editions",
                           "Martin Paul|Bravo|L'Oiseau Lyre"};
    }
    // Reads the report's data set directly, without laying out pages, so a failure here points to
    // the query and not to the printing.
    void works()
    {
        QFETCH(CatalogueOptions, o);
        QFETCH(QStringList, rows);
        SmallReport r = CatalogueReport(*m_db->c, o);
        QCOMPARE(rowsOf(r.rows()), rows);
    }

    // One text per page, with lines split by line breaks and the cells of a line by single spaces,
    // as the PDF reader returns them.
    void report_data()
    {
        QTest::addColumn<CatalogueOptions>("o");
        QTest::addColumn<QStringList>("pages");
        O company;
        company.works = O::Works::Company;
        company.id = 1;
        QTest::newRow("holders with their shares")
            << company
            << QStringList{"Code clé Rôle Nom de l'ayant droit % DEP % DRM % PHONO\n"
                           "1111111111 Alpha C1 Alpha Editions\n"
                           "MAR CA Martin Paul 50,00 50,00 50,00\n"
                           "DUP E Dupont Jean 50,00 50,00 50,00\n"
                           "0000000000 Charlie C3 Alpha Editions\n"
                           "DUP E Dupont Jean 100,00 100,00 100,00"};
        // Starts from the company case. Martin Paul (CA) goes and Dupont Jean (E) stays, while
        // both works remain; without shares the three percentage headings go too.
        O publishers = company;
        publishers.roles = O::Roles::Publishers;
        publishers.showPct = false;
        QTest::newRow("publishers only, no shares") << publishers
                                                    << QStringList{"Code clé Rôle Nom de l'ayant droit\n"
                                                                   "1111111111 Alpha C1 Alpha Editions\n"
                                                                   "DUP E Dupont Jean\n"
                                                                   "0000000000 Charlie C3 Alpha Editions\n"
                                                                   "DUP E Dupont Jean"};
        // Without holder lines the column heading is not printed either, so the page begins with
        // the first work.
        O bare = company;
        bare.showHolders = false;
        QTest::newRow("no holders") << bare
                                    << QStringList{"1111111111 Alpha C1 Alpha Editions\n"
                                                   "0000000000 Charlie C3 Alpha Editions"};
        // Grouping decides which catalogues are made, not which holder lines they contain: Alpha
        // is printed on both pages, each time with both of its holders.
        O grouped;
        grouped.works = O::Works::Group;
        grouped.id = 2;
        grouped.groupByHolder = true;
        grouped.showPct = false;
        QTest::newRow("one catalogue per holder, each on its page")
            << grouped
            << QStringList{"Code clé Rôle Nom de l'ayant droit\nCatalogue de Dupont Jean (DUP)\n"
                           "1111111111 Alpha C1 Alpha Editions\nMAR CA Martin Paul\nDUP E Dupont Jean",
                           "Code clé Rôle Nom de l'ayant droit\nCatalogue de Martin Paul (MAR)\n"
                           "1111111111 Alpha C1 Alpha Editions\nMAR CA Martin Paul\nDUP E Dupont Jean"};
    }
    void report()
    {
        QFETCH(CatalogueOptions, o);
        QFETCH(QStringList, pages);
        SmallReport r = CatalogueReport(*m_db->c, o);
        // Each case writes over the file of the one before, so it must be read back before the
        // next case runs.
        const QString file = m_dir.filePath("catalogue.pdf");
        report::writePdf(r.prepare(), file);
        QStringList got = test::PdfPages(file);
        // Sections 0 to -2 keep all but the last line: "a\nb\nfooter" becomes "a\nb". A page
        // holding one line alone would become empty.
        for (QString& p : got) // without the page footer
            p = p.section('\n', 0, -2);
        QCOMPARE(got, pages);
    }
};

// The class with Q_OBJECT is defined in this source, so its moc output has to be included after
// it.
VESK_PAINT_TEST_MAIN(TestCataloguePrint)
#include "tst_catalogueprint.moc"
