/*
 * Checks the pivot's sums and layout as plain text, on six fixed sales rows and with no window
 * shown. The rows go into a PivotTable, its fields are placed in areas, and compute() passes
 * through PivotAsText to lines that are compared whole. The first test walks a table of layouts
 * and starts each one from a fresh copy of the sales, so no layout inherits another's areas. The
 * second test reloads one pivot with other columns to see which placements survive.
 */
#include "admin/PivotTable.h"
#include "testsupport/TestMain.h"

#include <QTest>

#include <functional>

using namespace vesk;

namespace {

// Sales by country, year and label, one with no amount.
PivotTable sales()
{
    PivotTable p;
    std::vector<std::vector<QVariant>> rows{
        {"FR", 2023, "disque", 10.0, 1}, {"FR", 2023, "radio", 5.0, 2},        {"FR", 2024, "disque", 1.5, 3},
        {"BE", 2024, "radio", 4.0, 4},   {"BE", 2023, "radio", QVariant(), 5}, {"DE", 2024, "tv", 2.0, 6},
    };
    // setRows brings the column names and the data, and syncFields then makes the field list match
    // them. The order matters, as areas are set by field name afterwards.
    p.setRows({"pays", "annee", "support", "montant", "id"}, std::move(rows));
    p.syncFields();
    return p;
}

// Turns each computed line into one string with | between cells, so an empty cell shows as nothing
// between two bars: "BE||4,00|4,00" has no amount for 2023.
QStringList lines(const PivotTable& p)
{
    QStringList out;
    for (const QStringList& l : PivotAsText(p.compute()))
        out << l.join(u'|');
    return out;
}

} // namespace

class TestPivot : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The pivot's text for each layout: headings sorted, sums per cell,
    // subtotals after their children, grand totals last, empty cells blank.
    void layouts()
    {
        // The expected amounts are written the French way ("4,00"), so the default locale is fixed
        // here rather than taken from the machine.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        struct Case {
            const char* name;
            std::function<void(PivotTable&)> setup;
            QStringList expected;
        };
        const QList<Case> cases{
            {"rows and columns",
             [](PivotTable& p) {
                 p.setArea("pays", PivotArea::Row);
                 p.setArea("annee", PivotArea::Column);
                 p.setArea("montant", PivotArea::Data);
             },
             {"pays|2023|2024|Total général", "BE||4,00|4,00", "DE||2,00|2,00", "FR|15,00|1,50|16,50",
              "Total général|15,00|7,50|22,50"}},
            {"two row levels with subtotals",
             [](PivotTable& p) {
                 p.setArea("pays", PivotArea::Row);
                 p.setArea("support", PivotArea::Row);
                 p.setArea("montant", PivotArea::Data);
             },
             {"pays|support|montant", "|radio|4,00", "BE Total||4,00", "|tv|2,00", "DE Total||2,00", "|disque|11,50",
              "|radio|5,00", "FR Total||16,50", "Total général||22,50"}},
            {"without subtotals or grand total",
             [](PivotTable& p) {
                 p.setArea("pays", PivotArea::Row);
                 p.setArea("support", PivotArea::Row);
                 p.setArea("montant", PivotArea::Data);
                 p.showSubtotals = false;
                 p.showGrandTotals = false;
             },
             {"pays|support|montant", "|radio|4,00", "|tv|2,00", "|disque|11,50", "|radio|5,00"}},
            {"a filtered value leaves its rows out of every total",
             [](PivotTable& p) {
                 p.setArea("pays", PivotArea::Row);
                 p.setArea("montant", PivotArea::Data);
                 // Hiding disque removes 10,00 and 1,50 from FR, which leaves 5,00, and the grand
                 // total falls from 22,50 to 11,00.
                 p.setHiddenValues("support", {"disque"});
             },
             {"pays|montant", "BE|4,00", "DE|2,00", "FR|5,00", "Total général|11,00"}},
            {"counts skip NULLs; two data fields",
             [](PivotTable& p) {
                 p.setArea("pays", PivotArea::Row);
                 p.setArea("montant", PivotArea::Data);
                 p.setArea("id", PivotArea::Data);
                 // The BE row of 2023 has no amount, so BE counts 1 and the total is 5 for six
                 // rows. That same row still gives BE its highest id, 5.
                 p.setSummary("montant", PivotSummary::Count);
                 p.setSummary("id", PivotSummary::Max);
             },
             {"pays|montant|id", "BE|1|5", "DE|1|6", "FR|3|3", "Total général|5|6"}},
            {"collapsed headings show their totals",
             [](PivotTable& p) {
                 p.setArea("pays", PivotArea::Row);
                 p.setArea("support", PivotArea::Row);
                 p.setArea("montant", PivotArea::Data);
                 p.collapseAll();
                 // Opens FR again after everything was collapsed. BE and DE stay on one line with
                 // their totals, while FR lists its children and then its subtotal.
                 p.setCollapsed(true, {"FR"}, false);
             },
             {"pays|support|montant", "BE||4,00", "DE||2,00", "|disque|11,50", "|radio|5,00", "FR Total||16,50",
              "Total général||22,50"}},
            {"no row field: the grand total alone",
             [](PivotTable& p) {
                 p.setArea("annee", PivotArea::Column);
                 p.setArea("montant", PivotArea::Data);
             },
             {"|2023|2024|Total général", "Total général|15,00|7,50|22,50"}},
        };
        for (const Case& c : cases) {
            PivotTable p = sales();
            c.setup(p);
            const QStringList got = lines(p);
            if (got != c.expected)
                qWarning().noquote() << c.name << "\n got:" << got.join(" ; ") << "\n want:" << c.expected.join(" ; ");
            // QVERIFY2 leaves the test at the first layout that differs, so later ones are not
            // tried. The warning above prints both texts, since the macro names only the case.
            QVERIFY2(got == c.expected, c.name);
        }
    }

    // Fields follow the source from run to run: those kept keep their area,
    // those gone go, new ones come in the filter area.
    void fieldsFollowTheSource()
    {
        PivotTable p = sales();
        p.setArea("pays", PivotArea::Row);
        p.setArea("montant", PivotArea::Data);
        p.setArea("annee", PivotArea::Column, 0);
        // annee, support and id are gone and nouveau is new, while pays and montant come in
        // another order: fields are matched by name, not by position.
        p.setRows({"montant", "pays", "nouveau"}, {{1.0, "FR", 1}});
        p.syncFields();
        QCOMPARE(p.area(PivotArea::Row), QStringList{"pays"});
        QCOMPARE(p.area(PivotArea::Data), QStringList{"montant"});
        QCOMPARE(p.area(PivotArea::Column), QStringList{});
        QCOMPARE(p.area(PivotArea::Filter), QStringList{"nouveau"});
        QCOMPARE(p.values("pays"), QStringList{"FR"});
        // a place within the area
        p.setArea("nouveau", PivotArea::Row, 0);
        // Place 0 puts nouveau ahead of pays, which was already in the row area.
        QCOMPARE(p.area(PivotArea::Row), (QStringList{"nouveau", "pays"}));
    }
};

VESK_TEST_MAIN(TestPivot)
#include "tst_pivot.moc"
