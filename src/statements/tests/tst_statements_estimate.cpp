// The estimate's statements, amounts to pay and to carry over, case by case
// on a real database: thresholds, balances brought forward and closings on
// the period's first day, payments since the last closing, credits and
// advances without rights, statements at zero, forced companies, groups,
// heirs, duplicated closings, unknown companies.
//
// Every case starts from one company (threshold 50), one work whose rates
// give Alpha and Beta half each of its DEP, and no deduction configured, so
// that the net amount is the gross.
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"

#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;
using namespace vesk::statements;

namespace {

const QDate kFrom(2024, 1, 1), kTo(2024, 3, 31);

const char* const kBase = R"SQL(
INSERT INTO config (idconfig, monnaie, multidevise) VALUES (1, 'EUR', false);
INSERT INTO societes (idsociete, nom, seuillocal, seuiletranger) VALUES (1, 'Zel Music', 50, 100), (2, 'Autre', 0, 0);
INSERT INTO ad (idad, nom) VALUES (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma');
INSERT INTO oeu (idoeu, titrelong, idsociete) VALUES (1, 'Titre', 1), (2, 'Autre titre', 1);
INSERT INTO royaltiesad (idoeu, idad, qpdep) VALUES (1, 1, 50), (1, 2, 50);
)SQL";

QString line(int amount, int type = 1, int work = 1)
{
    return QStringLiteral(
               "INSERT INTO rights (idoeu, idtypeofright, amountpaid, date_paid) VALUES (%1, %2, %3, '2024-02-01');")
        .arg(work)
        .arg(type)
        .arg(amount);
}

} // namespace

class TestStatementsEstimate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cases_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("zero");
        // Each row: holder|company|gross due|to pay|to carry over|gross balance|
        // last closing|opening balance|credits|advances|group, heir, heir's contributions
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("above the threshold")
            << line(200) << 0 << QStringList{"1|1|100|100|0|-|-|0|0|0|fff", "2|1|100|100|0|-|-|0|0|0|fff"};
        QTest::newRow("below the threshold")
            << line(60) << 0 << QStringList{"1|1|30|0|30|-|-|0|0|0|fff", "2|1|30|0|30|-|-|0|0|0|fff"};
        QTest::newRow("on the threshold")
            << line(100) << 0 << QStringList{"1|1|50|50|0|-|-|0|0|0|fff", "2|1|50|50|0|-|-|0|0|0|fff"};
        // A closing on the period's first day is not brought forward, but it
        // is the last closing, and the payments after it count.
        QTest::newRow("closing on the first day")
            << line(20)
                   + QStringLiteral(
                       "INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet) "
                       "VALUES (1, 1, '2024-01-01', 40, 5);"
                       "INSERT INTO payments (idad, idsociete, dateinperiod, amount) VALUES (1, 1, '2024-02-01', 3);")
            << 0 << QStringList{"1|1|10|0|10|-|2024-01-01|-3|0|0|fff", "2|1|10|0|10|-|-|0|0|0|fff"};
        QTest::newRow("closing the day before")
            << line(20)
                   + QStringLiteral(
                       "INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet) "
                       "VALUES (1, 1, '2023-12-31', 40, 5);")
            << 0 << QStringList{"1|1|50|55|0|40|2023-12-31|5|0|0|fff", "2|1|10|0|10|-|-|0|0|0|fff"};
        // Payments of a holder who was never closed are not counted; those
        // after the period are not either.
        QTest::newRow("payments since the last closing")
            << line(200)
                   + QStringLiteral(
                       "INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet) "
                       "VALUES (1, 1, '2023-12-31', 0, 30);"
                       "INSERT INTO payments (idad, idsociete, dateinperiod, amount) VALUES "
                       "(1, 1, '2023-12-31', 100), (1, 1, '2024-01-10', 30), (1, 1, '2024-04-01', 7), "
                       "(2, 1, '2024-01-10', 9);")
            << 0 << QStringList{"1|1|100|100|0|0|2023-12-31|0|0|0|fff", "2|1|100|100|0|-|-|0|0|0|fff"};
        QTest::newRow("negative last net balance")
            << line(200)
                   + QStringLiteral(
                       "INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet) "
                       "VALUES (1, 1, '2023-12-31', 0, -20);")
            << 0 << QStringList{"1|1|100|80|0|0|2023-12-31|-20|0|0|fff", "2|1|100|100|0|-|-|0|0|0|fff"};
        // Credits alone give a statement: the credits that are not net are
        // due, the net ones are advances; those outside the period do not count.
        QTest::newRow("only credits, below")
            << QStringLiteral("INSERT INTO creditsex (idad, idsociete, datecredit, montant, isnet) VALUES "
                              "(3, 1, '2024-02-01', 30, false), (3, 1, '2024-02-02', 12, true), "
                              "(3, 1, '2024-02-03', 1, NULL), (3, 1, '2024-04-01', 500, false);")
            << 0 << QStringList{"3|1|31|0|31|-|-|0|31|12|fff"};
        QTest::newRow("only credits, above")
            << QStringLiteral("INSERT INTO creditsex (idad, idsociete, datecredit, montant, isnet) VALUES "
                              "(3, 1, '2024-03-31', 80, false);")
            << 0 << QStringList{"3|1|80|80|0|-|-|0|80|0|fff"};
        // Statements at zero: the holders with rates on a work.
        QTest::newRow("zero statements: no") << QString() << 0 << QStringList{};
        QTest::newRow("zero statements: only them")
            << line(200) + QStringLiteral("INSERT INTO royaltiesad (idoeu, idad, qpdrm) VALUES (2, 3, 10);") << 1
            << QStringList{"3|1|0|0|0|-|-|0|0|0|fff"};
        QTest::newRow("zero statements: all")
            << line(200) + QStringLiteral("INSERT INTO royaltiesad (idoeu, idad, qpdrm) VALUES (2, 3, 10);") << 2
            << QStringList{"1|1|100|100|0|-|-|0|0|0|fff", "2|1|100|100|0|-|-|0|0|0|fff", "3|1|0|0|0|-|-|0|0|0|fff"};
        // ... per holder and company: amounts from one company leave the
        // holder's zero statement for another, his heirs' too.
        const QString twoCompanies =
            line(200)
            + QStringLiteral("UPDATE oeu SET idsociete = 2 WHERE idoeu = 2;"
                             "INSERT INTO royaltiesad (idoeu, idad, qpdrm) VALUES (2, 1, 10);");
        QTest::newRow("zero statements of another company: only them")
            << twoCompanies << 1 << QStringList{"1|2|0|0|0|-|-|0|0|0|fff"};
        QTest::newRow("zero statements of another company: all")
            << twoCompanies << 2
            << QStringList{"1|1|100|100|0|-|-|0|0|0|fff", "1|2|0|0|0|-|-|0|0|0|fff", "2|1|100|100|0|-|-|0|0|0|fff"};
        QTest::newRow("zero statements of another company: heirs")
            << twoCompanies
                   + QStringLiteral("INSERT INTO ad (idad, nom, isheritier) VALUES (5, 'Héritier X', true);"
                                    "INSERT INTO deceasedadlinks (idaddeceased, idadalive, share, is_heir) VALUES (1, "
                                    "5, 100, true);")
            << 2
            << QStringList{"1|1|100|100|0|-|-|0|0|0|fff", "1|2|0|0|0|-|-|0|0|0|fff", "2|1|100|100|0|-|-|0|0|0|fff",
                           "5|1|100|100|0|-|-|0|0|0|ftt", "5|2|0|0|0|-|-|0|0|0|ftt"};
        QTest::newRow("balance carried, no rights")
            << QStringLiteral("INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet) "
                              "VALUES (2, 1, '2023-12-31', 25, 0);")
            << 0 << QStringList{"2|1|25|0|25|25|2023-12-31|0|0|0|fff"};
        QTest::newRow("forced company") << QStringLiteral("UPDATE ad SET forcedecomptesoc = 2 WHERE idad = 3;") << 0
                                        << QStringList{"3|2|0|0|0|-|-|0|0|0|fff"};
        // A group's statement sums its members' rights and adds its own
        // credits; the members keep their own.
        QTest::newRow("group") << line(200)
                                      + QStringLiteral(
                                          "INSERT INTO ad (idad, nom, isgroupead) VALUES (4, 'Groupe', true);"
                                          "INSERT INTO groupesadlink (idadgroupe, idadmembre) VALUES (4, 1), (4, 2);"
                                          "INSERT INTO creditsex (idad, idsociete, datecredit, montant, isnet) VALUES "
                                          "(4, 1, '2024-02-01', 7, false);")
                               << 0
                               << QStringList{"1|1|100|100|0|-|-|0|0|0|fff", "2|1|100|100|0|-|-|0|0|0|fff",
                                              "4|1|207|207|0|-|-|0|7|0|tff"};
        // A deceased holder's rights go to the living heirs by their shares;
        // the deceased's own statement stays, an heir has no ordinary one.
        QTest::newRow("heirs")
            << line(200)
                   + QStringLiteral(
                       "UPDATE ad SET decede = true WHERE idad = 1;"
                       "INSERT INTO ad (idad, nom, isheritier) VALUES (5, 'Héritier X', true), (6, 'Héritier Y', true);"
                       "INSERT INTO deceasedadlinks (idaddeceased, idadalive, share, is_heir) VALUES "
                       "(1, 5, 60, true), (1, 6, 40, false);"
                       "INSERT INTO creditsex (idad, idsociete, datecredit, montant, isnet) VALUES "
                       "(5, 1, '2024-02-01', 4, false);")
            << 0
            << QStringList{"1|1|100|100|0|-|-|0|0|0|fff", "2|1|100|100|0|-|-|0|0|0|fff", "5|1|64|64|0|-|-|0|4|0|ftt",
                           "6|1|40|0|40|-|-|0|0|0|ftf"};
        // Two closings of one date (as earlier versions could store them;
        // the key now forbids them): the statement is not repeated; the one
        // written last is the balance.
        QTest::newRow("two closings of one date")
            << line(200)
                   + QStringLiteral(
                       "ALTER TABLE soldes DROP CONSTRAINT soldes_idad_idsociete_date_closingperiod_key;"
                       "INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet) "
                       "VALUES (1, 1, '2023-12-31', 10, 0), (1, 1, '2023-12-31', 30, 0);")
            << 0 << QStringList{"1|1|130|130|0|30|2023-12-31|0|0|0|fff", "2|1|100|100|0|-|-|0|0|0|fff"};
        QTest::newRow("unknown company")
            << line(100, 2)
                   + QStringLiteral(
                       "INSERT INTO royaltiesad (idoeu, idad, qpdrm, controllingsoc) VALUES (1, 3, 50, 99);")
            << 0 << QStringList{"3|99|50|50|0|-|-|0|0|0|fff"};
        QTest::newRow("holder without statements")
            << line(200) + QStringLiteral("UPDATE ad SET calculatestatements = false WHERE idad = 2;") << 0
            << QStringList{"1|1|100|100|0|-|-|0|0|0|fff"};
    }
    void cases()
    {
        QFETCH(QString, setup);
        QFETCH(int, zero);
        QFETCH(QStringList, expected);
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        c->exec(QString::fromUtf8(kBase) + setup);
        RunCalculeDecomptes(*c, CalculationOptions::allTypes(kFrom, kTo));
        db::Query q(*c);
        OpenEstimate(q, {kFrom, kTo, false, QStringLiteral("EUR"), ZeroStatements(zero)});
        QStringList got;
        auto text = [&](int r, const char* field) {
            const QVariant v = q.valueAt(r, q.fieldNo(QLatin1String(field)));
            if (v.isNull())
                return QStringLiteral("-");
            if (v.typeId() == QMetaType::Double)
                return QString::number(v.toDouble(), 'g', 12);
            if (v.typeId() == QMetaType::Bool)
                return QString(v.toBool() ? QLatin1Char('t') : QLatin1Char('f'));
            return v.toString();
        };
        for (int r = 0; r < q.rowCount(); ++r) {
            QStringList cells;
            for (const char* f : {"idad", "idsoc", "montantdu", "apayer", "areporter", "newbalance",
                                  "date_closingperiod", "openingbalance", "credex", "avances"})
                cells << text(r, f);
            cells << text(r, "isgroup") + text(r, "isheritier") + text(r, "cotisationsheritier");
            got << cells.join(QLatin1Char('|'));
        }
        got.sort();
        QCOMPARE(got, expected);
        // The session has its compiler back.
        QCOMPARE(c->exec(QStringLiteral("SHOW jit")).text(0, 0), QStringLiteral("on"));
    }

    // A failing estimate leaves the session's compiler as it was.
    void failureKeepsJit()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        c->exec(QStringLiteral("DROP FUNCTION calculate_net"));
        db::Query q(*c);
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 OpenEstimate(q, {kFrom, kTo, false, QStringLiteral("EUR"), ZeroStatements::No}));
        QCOMPARE(c->exec(QStringLiteral("SHOW jit")).text(0, 0), QStringLiteral("on"));
    }
};

VESK_TEST_MAIN(TestStatementsEstimate)
#include "tst_statements_estimate.moc"
