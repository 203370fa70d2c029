// The phonographic check's three merges over hand-worked lines: rows made
// and joined, quantities over- and under-paid, the verdict per beneficiary
// and the error texts.
#include "platform/core/Failure.h"
#include "reports/VerifSupportRules.h"

#include <QTest>

#include <limits>

using namespace vesk;
using namespace vesk::phono;

namespace {
// A line of work `idoeu` (its code "C" + id) for beneficiary `ad`.
Line line(int idoeu, const char* ad, double qp, qint64 qte, double montant, const char* origin = "*Local*")
{
    Line l;
    l.idoeu = idoeu;
    l.cocv = QStringLiteral("C") + QString::number(idoeu);
    l.titrelong = QStringLiteral("Titre ") + QString::number(idoeu);
    l.adapayer = QString::fromLatin1(ad);
    l.qp = qp;
    l.qte = qte;
    l.montant = montant;
    l.iflocal = QString::fromUtf8(origin);
    return l;
}

// Rows as "work/beneficiary/share/quantity/amount", in table order.
QStringList beneficiaries(const Result& r)
{
    QStringList out;
    for (const auto& b : r.perBeneficiary)
        out << QStringLiteral("%1/%2/%3/%4/%5")
                   .arg(QString::number(b.idoeu), b.adapayer, QString::number(b.qp), QString::number(b.qte),
                        QString::number(b.montant));
    return out;
}
QStringList works(const Result& r)
{
    QStringList out;
    for (const auto& w : r.perWork)
        out << QStringLiteral("%1/%2/%3/%4")
                   .arg(QString::number(w.idoeu), w.adapayer, QString::number(w.qte), QString::number(w.montant));
    return out;
}
QStringList verdicts(const Result& r)
{
    QStringList out;
    for (const auto& q : r.quantities)
        out << QStringLiteral("%1/%2/%3/%4").arg(QString::number(q.idoeu), q.codead, QString::number(q.qte), q.tag);
    return out;
}
} // namespace

Q_DECLARE_METATYPE(std::vector<vesk::phono::Line>)

class TestPhonoCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void merges_data()
    {
        QTest::addColumn<std::vector<Line>>("lines");
        QTest::addColumn<QStringList>("perBeneficiary");
        QTest::addColumn<QStringList>("perWork");
        QTest::addColumn<QStringList>("quantities");
        QTest::addColumn<QString>("errors");

        QTest::newRow("no line") << std::vector<Line>{} << QStringList{} << QStringList{} << QStringList{} << QString();
        // The same quantity twice joins one row (quantity doubled); a third
        // line on the first quantity no longer matches the summed row.
        QTest::newRow("same share and quantity, then the first quantity again")
            << std::vector<Line>{line(1, "A", 50, 1000, 10), line(1, "A", 50, 1000, 12), line(1, "A", 50, 1000, 1)}
            << QStringList{"1/A/50/2000/22", "1/A/50/1000/1"} << QStringList{"1/A/3000/23"}
            << QStringList{"1/A/1000/GOOD"} << QString();
        QTest::newRow("another share is another row")
            << std::vector<Line>{line(1, "A", 50, 1000, 10), line(1, "A", 25, 1000, 5)}
            << QStringList{"1/A/50/1000/10", "1/A/25/1000/5"} << QStringList{"1/A/2000/15"}
            << QStringList{"1/A/1000/GOOD"} << QString();
        // Paid on 1200 after 1000: over-paid; then 800: under-paid. One
        // error line per differing line, the row tagged BAD.
        QTest::newRow("over- and under-paid quantities")
            << std::vector<Line>{line(1, "A", 50, 1000, 10), line(1, "A", 50, 1200, 12), line(1, "A", 50, 800, 8),
                                 line(1, "A", 50, 1000, 10)}
            << QStringList{"1/A/50/2000/20", "1/A/50/1200/12", "1/A/50/800/8"} << QStringList{"1/A/4000/40"}
            << QStringList{"1/A/1000/BAD"} << QString("Erreur:C1\nErreur:C1\n");
        // Two beneficiaries of one work on their own quantities are both
        // right; the work's row keeps its first beneficiary.
        QTest::newRow("two beneficiaries, two works")
            << std::vector<Line>{line(1, "A", 50, 1000, 10), line(1, "B", 50, 400, 4), line(2, "A", 100, 7, 1)}
            << QStringList{"1/A/50/1000/10", "1/B/50/400/4", "2/A/100/7/1"} << QStringList{"1/A/1400/14", "2/A/7/1"}
            << QStringList{"1/A/1000/GOOD", "1/B/400/GOOD", "2/A/7/GOOD"} << QString();
        // A line of type 2 comes negated: it lowers every sum, and differs
        // from the quantity first paid.
        QTest::newRow("a reversed line") << std::vector<Line>{line(1, "A", 50, 1000, 10), line(1, "A", 50, -1000, -10)}
                                         << QStringList{"1/A/50/1000/10", "1/A/50/-1000/-10"} << QStringList{"1/A/0/0"}
                                         << QStringList{"1/A/1000/BAD"} << QString("Erreur:C1\n");
    }
    void merges()
    {
        QFETCH(std::vector<Line>, lines);
        const Result r = Check(lines);
        QTEST(beneficiaries(r), "perBeneficiary");
        QTEST(works(r), "perWork");
        QTEST(verdicts(r), "quantities");
        QTEST(r.errors, "errors");
    }

    void groupCheck()
    {
        // 100, 100, 80, 100: one error, at the third line, naming the work by
        // its id; 100 and 100 for another beneficiary: none.
        const Result r = CheckGroup({line(7, "B", 50, 100, 1), line(3, "A", 50, 100, 1), line(3, "A", 50, 100, 1),
                                     line(3, "A", 50, 80, 1), line(3, "A", 50, 100, 1), line(3, "C", 50, 100, 1),
                                     line(3, "C", 50, 100, 1)});
        QCOMPARE(r.errors, QString("Erreur:3\n"));
        // Works by id; beneficiaries by work, beneficiary, share and quantity.
        QCOMPARE(works(r), QStringList({"3/A/580/6", "7/B/100/1"}));
        QCOMPARE(beneficiaries(r),
                 QStringList({"3/A/50/80/1", "3/A/50/100/1", "3/A/50/200/2", "3/C/50/200/2", "7/B/50/100/1"}));
        QCOMPARE(verdicts(r), QStringList({"7/B/100/GOOD", "3/A/100/BAD", "3/C/100/GOOD"}));
    }

    void quantitiesAbove32Bits()
    {
        // Two lines of two thousand million units: the sum holds.
        const qint64 big = 2000000000;
        const Result r = Check({line(1, "A", 50, big, 1), line(1, "A", 50, big, 1)});
        QCOMPARE(r.perWork.at(0).qte, 2 * big);
        QCOMPARE(r.perBeneficiary.at(0).qte, 2 * big);
    }

    void overflowStopsTheCheck()
    {
        const qint64 max = std::numeric_limits<qint64>::max();
        try {
            Check({line(1, "A", 50, max, 1), line(1, "B", 50, 1, 1)});
            QFAIL("no failure");
        } catch (const Failure& e) {
            QVERIFY2(e.message().contains("C1"), qPrintable(e.message()));
        }
    }

    void rowDetails()
    {
        Line l = line(3, "A", 33.5, 10, 2.5, "SOCIETE X");
        l.titrelong = QString(60, QLatin1Char('t'));
        const Result r = Check({l});
        QCOMPARE(r.perBeneficiary.at(0).titrelong.size(), SummaryTitleWidth);
        QCOMPARE(r.perWork.at(0).titrelong.size(), SummaryTitleWidth);
        QCOMPARE(r.perBeneficiary.at(0).iflocal, QString("SOCIETE X"));
        QCOMPARE(r.perBeneficiary.at(0).inc, 1);
        QCOMPARE(r.quantities.at(0).cocv, QString("C3"));
        QCOMPARE(OriginText("000000000", "LOCAL NAME"), QString("*Local*"));
        QCOMPARE(OriginText("123456789", "GEMA"), QString("GEMA"));
    }
};

QTEST_GUILESS_MAIN(TestPhonoCheck)
#include "tst_phonocheck.moc"
