// The net and gross arithmetic against figures worked out by hand.
#include "reports/CalculetteNetBrutRules.h"

#include "platform/core/Failure.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

// QTest carries table cells as QVariant, so the type must be known to the meta-type system before
// addColumn and QFETCH can use it. The macro has to stand at global scope, outside the anonymous
// namespace.
Q_DECLARE_METATYPE(vesk::NetGrossRates)

namespace {

// Each social rate applies to a share of the amount, both in percent: 6.8 % of 98.25 % is 6.8 ×
// 98.25 / 10000 = 0.06681. The author's AGESSA has no such share and counts as 1.1 / 100.
NetGrossRates usualRates()
{
    NetGrossRates r;
    r.deccsgi = 6.8;
    r.decasscsgi = 98.25;
    r.deccsgni = 2.4;
    r.decasscsgni = 98.25;
    r.decrds = 0.5;
    r.decassrds = 98.25;
    r.decagessa = 1.1;
    r.cotisationagessa = 1;
    return r;
}

} // namespace

class TestNetGross : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With k = 1.008 less the deductions, gross is amount / k and net is amount × k. The
    // employer's figures use only cotisationagessa, so the two halves of a row vary independently.
    void amounts_data()
    {
        QTest::addColumn<NetGrossRates>("rates");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("gross");
        QTest::addColumn<double>("net");
        QTest::addColumn<double>("employerGross");
        QTest::addColumn<double>("employerAgessa");

        // the fixed 0.008 stays in the factor even with no deduction at all
        QTest::newRow("zero rates") << NetGrossRates{} << 100.0 << 100 / 1.008 << 100.8 << 100.0 << 0.0;
        QTest::newRow("zero amount") << usualRates() << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
        // r = 6.8×98.25/10000 + 2.4×98.25/10000 + 0.5×98.25/10000 + 1.1/100 = 0.1063025
        QTest::newRow("usual rates") << usualRates() << 1000.0 << 1000 / 0.9016975 << 901.6975 << 1000 / 1.01
                                     << 1000 / 1.01 * 0.01;
        QTest::newRow("negative amount") << usualRates() << -1000.0 << -1000 / 0.9016975 << -901.6975 << -1000 / 1.01
                                         << -1000 / 1.01 * 0.01;
        // Only one rate is set here. The expected 0.997 = 1.008 - 0.011 holds only if a new
        // NetGrossRates starts with the others at zero.
        NetGrossRates agessaOnly;
        agessaOnly.decagessa = 1.1;
        QTest::newRow("author AGESSA only") << agessaOnly << 100.0 << 100 / 0.997 << 99.7 << 100.0 << 0.0;
        NetGrossRates employerOnly;
        employerOnly.cotisationagessa = 25;
        // 125 includes the employer's 25 %: 125 / 1.25 = 100, and 25 % of that is 25. The
        // deductions stay at zero, so net is 125 × 1.008 = 126.
        QTest::newRow("employer AGESSA only") << employerOnly << 125.0 << 125 / 1.008 << 126.0 << 100.0 << 25.0;
    }
    void amounts()
    {
        QFETCH(NetGrossRates, rates);
        QFETCH(double, amount);
        const NetGross g = ComputeNetGross(amount, rates);
        // QTEST compares doubles with a relative tolerance, which shrinks to nothing at zero: an
        // expected 0.0 must come out exactly.
        QTEST(g.gross, "gross");
        QTEST(g.net, "net");
        QTEST(g.employerGross, "employerGross");
        QTEST(g.employerAgessa, "employerAgessa");
    }

    void zeroDivisorIsRefused_data()
    {
        QTest::addColumn<NetGrossRates>("rates");
        NetGrossRates all;
        all.decagessa = 100.8; // k = 1 + 0.008 - 1.008
        QTest::newRow("deductions of 100.8 %") << all;
        NetGrossRates employer;
        // 1 + (-100 / 100) = 0 for the employer's divisor, while k stays at 1.008, so this row
        // reaches the second divisor alone.
        employer.cotisationagessa = -100;
        QTest::newRow("employer rate of -100 %") << employer;
    }
    void zeroDivisorIsRefused()
    {
        QFETCH(NetGrossRates, rates);
        QVERIFY_THROWS_EXCEPTION(Failure, ComputeNetGross(100, rates));
    }
};

VESK_TEST_MAIN(TestNetGross)
#include "tst_netgross.moc"
