// The amount columns of the income by groups: one pair per distribution,
// each year's pair after its last distribution, over the year breaks; and
// which of them the display choices show.
#include "reports/AnalyseSacemParGroupesRules.h"

#include "testsupport/TestMain.h"

using namespace vesk;

namespace {

// "r600 a2007 r601 ..." from the pairs, after checking that each pair is
// the received then the generated column of one number and range.
QString pairs(const std::vector<IncomeColumn>& cols)
{
    QStringList out;
    for (size_t i = 0; i + 1 < cols.size(); i += 2) {
        const IncomeColumn& p = cols[i];
        const IncomeColumn& g = cols[i + 1];
        const QString stem = p.name.chopped(4);
        if (!p.paid || g.paid || g.name != stem + "gen" || p.from != g.from || p.to != g.to || p.year != g.year)
            return "bad pair " + p.name + "/" + g.name;
        out << (p.year ? stem + "[" + QString::number(p.from) + "-" + QString::number(p.to) + "]" : stem);
    }
    return cols.size() % 2 ? "odd" : out.join(' ');
}

} // namespace

class TestIncomeColumns : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columns_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("columns");
        QTest::newRow("600 to 610 over four years")
            << 600 << 610
            << "r600 a2007[600-600] r601 r602 r603 r604 a2008[601-604] r605 r606 r607 r608 a2009[605-608] r609 r610 "
               "a2010[609-610]";
        QTest::newRow("605 to 607, 606 between") << 605 << 607 << "r605 r606 r607 a2009[605-607]";
        QTest::newRow("one distribution") << 600 << 600 << "r600 a2007[600-600]";
        QTest::newRow("a year cut at the end of the range")
            << 603 << 606 << "r603 r604 a2008[603-604] r605 r606 a2009[605-606]";
        QTest::newRow("before 1983 only: year 0") << 498 << 500 << "r498 r499 r500 a0[498-500]";
        QTest::newRow("before and after 501: no year 0") << 499 << 502 << "r499 r500 r501 r502 a1983[501-502]";
        QTest::newRow("no distribution") << 601 << 600 << "";
    }
    void columns()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, columns);
        QCOMPARE(pairs(IncomeColumns(first, last)), columns);
    }

    void visible_data()
    {
        QTest::addColumn<int>("periods");
        QTest::addColumn<int>("amounts");
        QTest::addColumn<QStringList>("shown"); // of r600paye, r600gen, a2007paye, a2007gen, nom
        using P = IncomePeriods;
        using A = IncomeAmounts;
        const QStringList all{"r600paye", "r600gen", "a2007paye", "a2007gen", "nom"};
        QTest::newRow("both, both") << int(P::Both) << int(A::Both) << all;
        QTest::newRow("years, generated") << int(P::Years) << int(A::Generated) << QStringList{"a2007gen", "nom"};
        QTest::newRow("years, received") << int(P::Years) << int(A::Paid) << QStringList{"a2007paye", "nom"};
        QTest::newRow("distributions, both")
            << int(P::Distributions) << int(A::Both) << QStringList{"r600paye", "r600gen", "nom"};
        QTest::newRow("both, received") << int(P::Both) << int(A::Paid) << QStringList{"r600paye", "a2007paye", "nom"};
    }
    void visible()
    {
        QFETCH(int, periods);
        QFETCH(int, amounts);
        QFETCH(QStringList, shown);
        QStringList got;
        for (const QString f : {"r600paye", "r600gen", "a2007paye", "a2007gen", "nom"})
            if (IncomeColumnVisible(f, IncomePeriods(periods), IncomeAmounts(amounts)))
                got << f;
        QCOMPARE(got, shown);
        // a field that merely looks like one is not an amount column
        QVERIFY(!IsIncomeColumn("aggname"));
        QVERIFY(!IsIncomeColumn("r600"));
    }
};

VESK_TEST_MAIN(TestIncomeColumns)
#include "tst_incomecolumns.moc"
