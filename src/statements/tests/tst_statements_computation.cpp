// The statement computation on a real database, against statements worked
// out by hand (StatementsFixture.h): the shares calculedecomptes leaves in
// the work tables, the estimate's every figure for each holder, the net
// amount's deductions for every kind of holder, and the background task's
// notices and cancel.
#include "StatementsFixture.h"
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"

#include "platform/core/Failure.h"
#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace vesk;
using namespace vesk::statements;

namespace {

const QDate kFrom(2024, 1, 1), kTo(2024, 3, 31);

CalculationOptions quarter()
{
    CalculationOptions o = CalculationOptions::allTypes(kFrom, kTo);
    o.ignorecp = true;
    return o;
}

} // namespace

class TestStatementsComputation : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;

    QStringList rows(const QString& sql)
    {
        const db::Result r = m_conn->exec(sql);
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < r.columnCount(); ++c)
                cells << (r.isNull(i, c) ? QStringLiteral("-") : r.text(i, c));
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QString scalar(const QString& sql) { return m_conn->exec(sql).text(0, 0); }
    // The shares as "line|holder|company|share|base|origin|weight".
    QStringList shares()
    {
        return rows(QStringLiteral(
            "SELECT d.idright, q.idad, q.idsoc, round(q.selectedqp::numeric, 6), q.baseredevance, q.comesfrom, "
            "q.poids2 "
            "FROM zdroits d JOIN zquoteparts q ON q.idzdroits = d.idzdroits ORDER BY d.idright, q.idad"));
    }
    // The estimate's row of a holder: field -> text of the value.
    QHash<QString, QString> estimateRow(db::Query& q, int idad)
    {
        QHash<QString, QString> out;
        for (int r = 0; r < q.rowCount(); ++r) {
            if (q.valueAt(r, q.fieldNo(u"idad")).toInt() != idad)
                continue;
            for (int f = 0; f < q.fieldCount(); ++f) {
                const QVariant v = q.valueAt(r, f);
                out.insert(q.field(f).name,
                           v.isNull() ? QStringLiteral("-")
                                      : (v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 4)
                                                                         : v.toString()));
            }
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_conn->exec(test::StatementsFixtureSql());
    }
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    // Every share of the quarter: the rates of each type on each line, the
    // base, the most specific rate (70 % for Sony's line), the contract of
    // the highest level only (E, not D), the special split among the
    // controlled authors and composers in proportion 2 : 1, companies and
    // origins; the line before the quarter, the unmatched line and the
    // private-copy line are left out.
    void sharesOfTheQuarter()
    {
        RunCalculeDecomptes(*m_conn, quarter());
        QCOMPARE(rows(QStringLiteral("SELECT idright, montant, devise, typedroits FROM zdroits ORDER BY idright")),
                 QStringList({"1|100|EUR|1", "2|33.33|EUR|2", "3|10|USD|4", "4|200|EUR|1", "5|50|EUR|1", "6|7.77|EUR|3",
                              "10|100|EUR|1", "11|30|EUR|1"}));
        QCOMPARE(shares(), QStringList({
                               "1|1|1|50.000000|100|Œuvre|1",
                               "1|2|1|25.000000|80|Œuvre|1",
                               "2|1|1|40.000000|100|Œuvre|1",
                               "2|2|1|30.000000|80|Œuvre|1",
                               "3|1|1|60.000000|100|Œuvre|1",
                               "4|3|1|30.000000|100|Œuvre|1",
                               "5|3|1|70.000000|100|Œuvre|5",
                               "6|3|1|50.000000|100|Œuvre|1",
                               "10|5|1|40.000000|100|Contrat 2 K2|1",
                               "11|1|1|40.000000|100|Œuvre partage spécial|1",
                               "11|7|1|20.000000|100|Œuvre partage spécial|1",
                           }));
        // The rate row that gave each share.
        QCOMPARE(rows(QStringLiteral("SELECT DISTINCT q.idad, q.idroy FROM zquoteparts q ORDER BY 1, 2")),
                 QStringList({"1|1", "1|7", "2|2", "3|3", "3|4", "5|6", "7|7"}));
    }

    // Which lines a choice of types and of private copying takes.
    void typesAndPrivateCopy_data()
    {
        QTest::addColumn<QList<int>>("ticked"); // positions of the list; empty: all
        QTest::addColumn<bool>("ignorecp");
        QTest::addColumn<QString>("lines");
        QTest::newRow("all, private copy kept") << QList<int>{} << false << "1,2,3,4,5,6,9,10,11";
        QTest::newRow("all, private copy ignored") << QList<int>{} << true << "1,2,3,4,5,6,10,11";
        QTest::newRow("DEP only") << QList<int>{0} << true << "1,4,5,10,11";
        QTest::newRow("DRM and PHONO") << QList<int>{1, 2} << false << "2,6";
        QTest::newRow("direct: miscellaneous") << QList<int>{3} << false << "3";
        QTest::newRow("foreign only") << QList<int>{7, 8, 9} << false << "";
    }
    void typesAndPrivateCopy()
    {
        QFETCH(QList<int>, ticked);
        QFETCH(bool, ignorecp);
        QFETCH(QString, lines);
        CalculationOptions o = CalculationOptions::allTypes(kFrom, kTo);
        if (!ticked.isEmpty())
            o.flags = FlagsOfTicked(kCalculationFlagCount, ticked);
        o.ignorecp = ignorecp;
        RunCalculeDecomptes(*m_conn, o);
        QCOMPARE(
            scalar(QStringLiteral("SELECT COALESCE(string_agg(idright::text, ',' ORDER BY idright), '') FROM zdroits")),
            lines);
    }

    // Type 5, the undivided foreign rights, goes with the foreign flags;
    // the list of 21 flags maps to the types 1-4 and 6-22.
    void typeFiveAndFlagPositions()
    {
        QCOMPARE(TypeOfFlag(0), 1);
        QCOMPARE(TypeOfFlag(3), 4);
        QCOMPARE(TypeOfFlag(4), 6);
        QCOMPARE(TypeOfFlag(20), 22);
        m_conn->exec(QStringLiteral("INSERT INTO rights (idoeu, idtypeofright, amountpaid, date_paid) "
                                    "VALUES (1, 5, 12, '2024-02-02'); "
                                    "UPDATE royaltiesad SET qpetranger = 10 WHERE idroyalty = 1"));
        CalculationOptions o = CalculationOptions::allTypes(kFrom, kTo);
        o.flags = FlagsOfTicked(kCalculationFlagCount, {0});
        RunCalculeDecomptes(*m_conn, o);
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM zdroits WHERE typedroits = 5")), QStringLiteral("0"));
        o.flags = FlagsOfTicked(kCalculationFlagCount, {7});
        RunCalculeDecomptes(*m_conn, o);
        QCOMPARE(rows(QStringLiteral("SELECT d.typedroits, q.idad, q.selectedqp FROM zdroits d "
                                     "JOIN zquoteparts q USING (idzdroits) WHERE d.typedroits = 5")),
                 QStringList({"5|1|10"}));
        // A list that is too short to give the 21 flags.
        QVERIFY_THROWS_EXCEPTION(Failure, FlagsOfTicked(20, {0}));
        const QList<TypeOfRightItem> types = LoadCalculationTypes(*m_conn, QStringLiteral("fr"));
        QCOMPARE(types.size(), 21);
        QCOMPARE(types.at(4).id, 6);
        QCOMPARE(types.at(4).shortText, QStringLiteral("PAP"));
    }

    // One work replaces the whole tables with that work's statements, and
    // the ids start again.
    void oneWorkReplacesEverything()
    {
        RunCalculeDecomptes(*m_conn, quarter());
        RunCalculeDecomptes(*m_conn, CalculationOptions::allTypes(kFrom, kTo, 2));
        QCOMPARE(scalar(QStringLiteral("SELECT string_agg(DISTINCT idoeu::text, ',') FROM zdroits")),
                 QStringLiteral("2"));
        QCOMPARE(scalar(QStringLiteral("SELECT min(idzdroits) FROM zdroits")), QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM zquoteparts WHERE idoeu <> 2")), QStringLiteral("0"));
    }

    // The conditions of a rate: each one it carries adds its weight; on a
    // line the rates of the greatest weight among those that hold count.
    void rateConditions_data()
    {
        QTest::addColumn<QString>("condition"); // SQL setting the conditional rate row 4
        QTest::addColumn<QString>("expected");  // line 4 and 5: holder's share
        QTest::newRow("payer") << "idthirdparty = 2"
                               << "4|30|1;5|70|5";
        QTest::newRow("another payer") << "idthirdparty = 1, qpdep = 10"
                                       << "4|10|5;5|30|1";
        QTest::newRow("holder to pay") << "idthirdparty = NULL, adapayer = '000000042'"
                                       << "4|70|17;5|30|1";
        QTest::newRow("country of origin") << "idthirdparty = NULL, paysorigine = 250"
                                           << "4|30|1;5|70|33";
        QTest::newRow("share received, bounds") << "idthirdparty = NULL, tauxmin = 40, tauxmax = 60"
                                                << "4|70|65;5|30|1";
        QTest::newRow("dynamic condition") << "idthirdparty = NULL, iddyncondition = 1"
                                           << "4|30|1;5|70|3";
        QTest::newRow("dynamic condition inverted") << "idthirdparty = NULL, iddyncondition = 1, negatecondition = true"
                                                    << "4|70|3;5|30|1";
    }
    void rateConditions()
    {
        QFETCH(QString, condition);
        QFETCH(QString, expected);
        m_conn->exec(
            QStringLiteral("UPDATE rights SET sacem_adapayer = '000000042', sharecollected = 50 WHERE idright = 4; "
                           "UPDATE rights SET sacem_paysorigine = 250 WHERE idright = 5; "
                           "INSERT INTO dynconditions (iddyncondition, name) VALUES (1, 'Montant sous 100'); "
                           "INSERT INTO dyncondfields (iddyncondition, fieldname, condop, value1) VALUES (1, "
                           "'amountpaid', '<', '100'); "
                           "UPDATE royaltiesad SET ")
            + condition + QStringLiteral(" WHERE idroyalty = 4"));
        RunCalculeDecomptes(*m_conn, quarter());
        QCOMPARE(rows(QStringLiteral("SELECT d.idright, q.selectedqp, q.poids2 FROM zdroits d "
                                     "JOIN zquoteparts q USING (idzdroits) WHERE d.idright IN (4, 5) ORDER BY 1"))
                     .join(QLatin1Char(';')),
                 expected);
    }

    // The country condition of direct rights.
    void countryOfDirectRights_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<bool>("applies");
        QTest::newRow("listed") << "250, 56" << true;
        QTest::newRow("not listed") << "56;40" << false;
        QTest::newRow("excluded") << "!250" << false;
        QTest::newRow("others excluded") << "-56 40" << true;
    }
    void countryOfDirectRights()
    {
        QFETCH(QString, condition);
        QFETCH(bool, applies);
        m_conn->exec(QStringLiteral("INSERT INTO territoires (idterritoire, tisn, nom) VALUES (1, 250, 'France'); "
                                    "UPDATE rights SET idterritoire = 1 WHERE idright = 3"));
        m_conn->exec(
            QStringLiteral("INSERT INTO royaltiesad (idoeu, idad, qpdivers, condition_pays_dd) VALUES (1, 7, 15, $1)"),
            {db::toWire(condition)});
        RunCalculeDecomptes(*m_conn, quarter());
        QCOMPARE(rows(QStringLiteral("SELECT q.idad, q.selectedqp FROM zdroits d JOIN zquoteparts q USING (idzdroits) "
                                     "WHERE d.idright = 3 ORDER BY 1")),
                 applies ? QStringList({"7|15"}) : QStringList({"1|60"}));
    }

    // The estimate of the quarter, every figure of every holder by hand.
    void estimateOfTheQuarter()
    {
        RunCalculeDecomptes(*m_conn, quarter());
        db::Query q(*m_conn);
        OpenEstimate(q, {kFrom, kTo, false, QStringLiteral("EUR"), ZeroStatements::No});
        QCOMPARE(q.rowCount(), 5); // A, B, C, E, F (D's contract is below K2's level)

        // A: 50 + 13.332 + 9 x 0.6 (10 $ at 0.9) + 12 (two thirds of 60 % of 30)
        // = 80.732; gross due 10 + 80.732 + 5 = 95.732 -> 95.73.
        // AGESSA 1.1 % 1.05; CSG 98.25 % x 6.8 % 6.40; 98.25 % x 2.4 % 2.26;
        // RDS 0.47; training 0.34; VAT +9.57 -8.81: deductions 9.76, net
        // 85.97; net after the 4 paid since the closing: 81.97 >= 50.
        const auto a = estimateRow(q, 1);
        QCOMPARE(a.value("droits"), "80.7300");
        QCOMPARE(a.value("droitsdep"), "62.0000");
        QCOMPARE(a.value("droitsdrm"), "13.3300");
        QCOMPARE(a.value("collecte"), "172.3300");
        QCOMPARE(a.value("collectepondere"), "172.3300");
        QCOMPARE(a.value("credex"), "5.0000");
        QCOMPARE(a.value("avances"), "-15.0000");
        QCOMPARE(a.value("newbalance"), "10.0000");
        QCOMPARE(a.value("montantdu"), "95.7300");
        QCOMPARE(a.value("montantdumaster"), "0.0000");
        QCOMPARE(a.value("agessa"), "1.0500");
        QCOMPARE(a.value("csgi"), "6.4000");
        QCOMPARE(a.value("csgni"), "2.2600");
        QCOMPARE(a.value("rds"), "0.4700");
        QCOMPARE(a.value("formpro"), "0.3400");
        QCOMPARE(a.value("tvaplus"), "9.5700");
        QCOMPARE(a.value("tvamoins"), "8.8100");
        QCOMPARE(a.value("deductions"), "9.7600");
        QCOMPARE(a.value("netpayable"), "85.9700");
        QCOMPARE(a.value("paymentthreshold"), "50.0000");
        QCOMPARE(a.value("totpayments"), "-4.0000");
        QCOMPARE(a.value("openingbalance"), "-4.0000");
        QCOMPARE(a.value("laststatementnet"), "0.0000");
        QCOMPARE(a.value("apayer"), "81.9700");
        QCOMPARE(a.value("areporter"), "0.0000");
        QCOMPARE(a.value("date_closingperiod"), "2023-12-31");
        QCOMPARE(a.value("nomsociete"), "Zel Music");
        QCOMPARE(a.value("devise"), "EUR");

        // B, a company: 20 + 7.9992 -> 28.00, nothing deducted, under the
        // threshold of 50: carried over.
        const auto b = estimateRow(q, 2);
        QCOMPARE(b.value("droits"), "28.0000");
        QCOMPARE(b.value("collectepondere"), "106.6640"); // 80 % of 100 + 33.33
        QCOMPARE(b.value("deductions"), "0.0000");
        QCOMPARE(b.value("netpayable"), "28.0000");
        QCOMPARE(b.value("apayer"), "0.0000");
        QCOMPARE(b.value("areporter"), "28.0000");

        // C, abroad: 60 + 35 + 3.885 = 98.885 -> 98.89 (half away from
        // zero); 15 % withheld on the 95 of DEP, 10 % on the 3.89 left;
        // 84.25 is under the foreign threshold of 100.
        const auto c = estimateRow(q, 3);
        QCOMPARE(c.value("droits"), "98.8900");
        QCOMPARE(c.value("droitsdep"), "95.0000");
        QCOMPARE(c.value("witholdingtaxdep"), "14.2500");
        QCOMPARE(c.value("assiettewtdep"), "95.0000");
        QCOMPARE(c.value("witholdingtaxrest"), "0.3900");
        QCOMPARE(c.value("assiettewtrest"), "3.8900");
        QCOMPARE(c.value("agessa"), "0.0000");
        QCOMPARE(c.value("tvaplus"), "0.0000");
        QCOMPARE(c.value("netpayable"), "84.2500");
        QCOMPARE(c.value("paymentthreshold"), "100.0000");
        QCOMPARE(c.value("apayer"), "0.0000");
        QCOMPARE(c.value("areporter"), "98.8900");

        // E: 40; RDS 0.1965 -> 0.20; net 35.93, carried over.
        const auto e = estimateRow(q, 5);
        QCOMPARE(e.value("montantdu"), "40.0000");
        QCOMPARE(e.value("rds"), "0.2000");
        QCOMPARE(e.value("deductions"), "4.0700");
        QCOMPARE(e.value("netpayable"), "35.9300");
        QCOMPARE(e.value("areporter"), "40.0000");

        // F: a third of the special split, 6.00.
        const auto f = estimateRow(q, 7);
        QCOMPARE(f.value("montantdu"), "6.0000");
        QCOMPARE(f.value("netpayable"), "5.3900");
    }

    // With several currencies: converted to the configuration's currency,
    // or one statement per currency in multi-currency mode.
    void currencies()
    {
        RunCalculeDecomptes(*m_conn, quarter());
        QCOMPARE(CurrencyCount(*m_conn), 2);
        db::Query q(*m_conn);
        OpenEstimate(q, {kFrom, kTo, true, QStringLiteral("EUR"), ZeroStatements::No});
        QStringList a;
        for (int r = 0; r < q.rowCount(); ++r)
            if (q.valueAt(r, q.fieldNo(u"idad")).toInt() == 1)
                a << q.valueAt(r, q.fieldNo(u"devise")).toString() + QLatin1Char('=')
                         + QString::number(q.valueAt(r, q.fieldNo(u"droits")).toDouble(), 'f', 2);
        a.sort();
        QCOMPARE(a, QStringList({"EUR=75.33", "USD=6.00"}));
    }

    // The net amount's deductions by kind of holder and the rules' table.
    void netAmount_data()
    {
        QTest::addColumn<QString>("holder");    // SQL of the holder's flags
        QTest::addColumn<QString>("arguments"); // holder, company, brut, dep, drm, master, external, heir
        QTest::addColumn<QString>("expected");  // agessa csgi csgni rds formpro vieillesse tva+ tva- wt master... net
        // Gross 1000: AGESSA 11.00, CSG 66.81 and 23.58, RDS 4.91, training
        // 3.50, VAT 100.00 and 92.00.
        QTest::newRow("person") << ""
                                << "1, 1, 1000, 0, 0, 0, NULL, false"
                                << "11.00 66.81 23.58 4.91 3.50 4.00 100.00 92.00 0.00 0.00 | 105.80 894.20";
        QTest::newRow("heir: AGESSA and VAT only")
            << ""
            << "1, 1, 1000, 0, 0, 0, NULL, true"
            << "11.00 0.00 0.00 0.00 0.00 0.00 100.00 92.00 0.00 0.00 | 3.00 997.00";
        QTest::newRow("company: nothing") << "issociete = true"
                                          << "1, 1, 1000, 0, 0, 0, NULL, false"
                                          << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 | 0.00 1000.00";
        QTest::newRow("deceased: VAT only") << "decede = true"
                                            << "1, 1, 1000, 0, 0, 0, NULL, false"
                                            << "0.00 0.00 0.00 0.00 0.00 0.00 100.00 92.00 0.00 0.00 | -8.00 1008.00";
        QTest::newRow("dispensed from contributions")
            << "stmt_dispenseprecompteagessa = true"
            << "1, 1, 1000, 0, 0, 500, NULL, false"
            << "0.00 0.00 0.00 0.00 0.00 0.00 100.00 92.00 0.00 0.00 | -8.00 1508.00";
        QTest::newRow("no French VAT") << "stmt_showfrenchvat = false"
                                       << "1, 1, 1000, 0, 0, 0, NULL, false"
                                       << "11.00 66.81 23.58 4.91 3.50 4.00 0.00 0.00 0.00 0.00 | 113.80 886.20";
        QTest::newRow("VAT not withheld") << "stmt_dispenseretenuetva = true"
                                          << "1, 1, 1000, 0, 0, 0, NULL, false"
                                          << "11.00 66.81 23.58 4.91 3.50 4.00 100.00 0.00 0.00 0.00 | 13.80 986.20";
        QTest::newRow("debit: nothing deducted") << ""
                                                 << "1, 1, -50, 0, 0, 0, NULL, false"
                                                 << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 | 0.00 -50.00";
        // Old-age insurance 0.4 % up to a ceiling of 1200 less 900 earned
        // elsewhere: 300 x 0.4 % = 1.20.
        QTest::newRow("old-age ceiling") << ""
                                         << "1, 1, 1000, 0, 0, 0, 900, false"
                                         << "11.00 66.81 23.58 4.91 3.50 1.20 100.00 92.00 0.00 0.00 | 103.00 897.00";
        // Master gross 200: CSG 13.60 and 4.80, RDS 1.00, levy 2 % 4.00.
        QTest::newRow("master") << ""
                                << "1, 1, 0, 0, 0, 200, NULL, false"
                                << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 23.40 | 23.40 176.60";
        // Foreign: 15 % on 400 of DEP, 20 % on 100 of DRM, 10 % on the 500 left.
        QTest::newRow("foreign withholding")
            << "etranger = true, retenuesource = 10, retenuesourcedep = 15, retenuesourcedrm = 20"
            << "1, 1, 1000, 400, 100, 0, NULL, false"
            << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 130.00 0.00 | 130.00 870.00";
        // No DRM rate: 15 % on 400 of DEP, 10 % on the 600 left.
        QTest::newRow("withholding on DEP only")
            << "etranger = true, retenuesource = 10, retenuesourcedep = 15"
            << "1, 1, 1000, 400, 100, 0, NULL, false"
            << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 120.00 0.00 | 120.00 880.00";
        // Gross 500: 15 % on 400 of DEP, 20 % on the 100 the DEP leaves of
        // the 300 of DRM, nothing left.
        QTest::newRow("DRM base within what DEP leaves")
            << "etranger = true, retenuesource = 10, retenuesourcedep = 15, retenuesourcedrm = 20"
            << "1, 1, 500, 400, 300, 0, NULL, false"
            << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 80.00 0.00 | 80.00 420.00";
        QTest::newRow("DEP below zero counts as none")
            << "etranger = true, retenuesource = 10, retenuesourcedep = 15"
            << "1, 1, 1000, -50, 0, 0, NULL, false"
            << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 100.00 0.00 | 100.00 900.00";
        QTest::newRow("heir: master contributions")
            << ""
            << "1, 1, 0, 0, 0, 200, NULL, true"
            << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 23.40 | 23.40 176.60";
        QTest::newRow("unknown holder") << ""
                                        << "99, 1, 1000, 0, 0, 0, NULL, false"
                                        << "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 | 0.00 1000.00";
    }
    void netAmount()
    {
        QFETCH(QString, holder);
        QFETCH(QString, arguments);
        QFETCH(QString, expected);
        m_conn->exec(QStringLiteral("UPDATE config SET decvieillesse = 0.4, decplafondvieillesse = 1200, "
                                    "decmasterpreluniquesolidarite = 2"));
        if (!holder.isEmpty())
            m_conn->exec(QStringLiteral("UPDATE ad SET %1 WHERE idad = 1").arg(holder));
        const QStringList got =
            rows(QStringLiteral("SELECT agessa, csgi, csgni, rds, formpro, vieillesse, tvaplus, tvamoins, "
                                "witholdingtaxdep + witholdingtaxdrm + witholdingtaxrest, "
                                "csgimaster + csgnimaster + rdsmaster + pusmaster, deductions, netpayable "
                                "FROM calculate_net(%1)")
                     .arg(arguments));
        QCOMPARE(got.size(), 1);
        QStringList cells = got.first().split(QLatin1Char('|'));
        for (QString& c : cells)
            c = QString::number(c.toDouble(), 'f', 2);
        QCOMPARE(cells.mid(0, 10).join(QLatin1Char(' ')) + QStringLiteral(" | ") + cells.mid(10).join(QLatin1Char(' ')),
                 expected);
    }

    // The rules' table decides which deductions a kind of holder pays.
    void netRulesAreParameters()
    {
        m_conn->exec(QStringLiteral("UPDATE stmt_netrules SET forcompany = true WHERE deduction = 'tva'"));
        m_conn->exec(QStringLiteral("UPDATE ad SET issociete = true WHERE idad = 1"));
        QCOMPARE(scalar(QStringLiteral("SELECT tvaplus FROM calculate_net(1, 1, 1000, 0, 0, 0, NULL, false)")),
                 QStringLiteral("100.00"));
        QCOMPARE(scalar(QStringLiteral("SELECT paymentthreshold FROM calculate_net(3, 1, 1000, 0, 0, 0, NULL, false)")),
                 QStringLiteral("100"));
        QCOMPARE(
            scalar(QStringLiteral("SELECT paymentthreshold FROM calculate_net(1, NULL, 1000, 0, 0, 0, NULL, false)")),
            QStringLiteral("0"));
        QCOMPARE(scalar(QStringLiteral("SELECT date2repartsacem('1983-02-01')")), QStringLiteral("501"));
        QCOMPARE(scalar(QStringLiteral("SELECT date2repartsacem('2024-12-31')")), QStringLiteral("668"));
    }

    // The task: every progress notice comes, in order, then the end; the
    // work tables hold the new computation.
    void taskNotices()
    {
        CalculationTask task(m_db->connect(), QStringLiteral("ci"), QStringLiteral("public"));
        QSignalSpy messages(&task, &CalculationTask::message);
        QSignalSpy ended(&task, &CalculationTask::terminated);
        QVERIFY(task.start(quarter()));
        QVERIFY(!task.start(quarter())); // one at a time
        QVERIFY(ended.wait(30000));
        QStringList progress, others;
        for (const QList<QVariant>& m : std::as_const(messages)) {
            QCOMPARE(m.at(0).toInt(), int(CalculationTask::NoticeMessage));
            const QString text = m.at(1).toString();
            if (NoticeProgress(text))
                progress << QString::number(*NoticeProgress(text));
            else
                others << text;
        }
        QCOMPARE(progress, QStringList({"1", "2", "3", "4", "5", "6", "7"}));
        QCOMPARE(others, QStringList({"8 lignes de droits, 11 quotes-parts"}));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM zquoteparts")), QStringLiteral("11"));
        // The session variables of its own connection.
        QCOMPARE(task.connection().exec(QStringLiteral("SELECT current_setting('myvars.owner')")).text(0, 0),
                 QStringLiteral("ci"));
    }

    // Cancelled while it writes, the computation leaves the work tables as
    // the previous one left them.
    void cancelLeavesThePreviousComputation()
    {
        RunCalculeDecomptes(*m_conn, CalculationOptions::allTypes(kFrom, kTo, 2));
        const QStringList before = shares();
        // Another session holds a table the computation reads once it has
        // replaced the amounts: it waits there until cancelled.
        auto blocker = m_db->connect();
        blocker->exec(QStringLiteral("BEGIN; LOCK TABLE stmt_conditionweights IN ACCESS EXCLUSIVE MODE"));
        CalculationTask task(m_db->connect(), QStringLiteral("ci"), QStringLiteral("public"));
        QSignalSpy messages(&task, &CalculationTask::message);
        QSignalSpy ended(&task, &CalculationTask::terminated);
        QVERIFY(task.start(quarter()));
        QTRY_VERIFY_WITH_TIMEOUT(
            std::any_of(messages.begin(), messages.end(),
                        [](const QList<QVariant>& m) { return m.at(1).toString() == QLatin1String("progress: 3"); }),
            20000);
        QVERIFY(task.interrupt());
        QVERIFY(ended.wait(20000));
        blocker->exec(QStringLiteral("ROLLBACK"));
        const QList<QVariant> last = messages.last();
        QCOMPARE(last.at(0).toInt(), int(CalculationTask::ErrorMessage));
        QVERIFY2(last.at(1).toString().contains(QLatin1String("cancel")), qPrintable(last.at(1).toString()));
        QCOMPARE(shares(), before);
        QCOMPARE(scalar(QStringLiteral("SELECT string_agg(DISTINCT idoeu::text, ',') FROM zdroits")),
                 QStringLiteral("2"));
    }

    // The work tables are filled, then indexed: computed again on the same
    // session, and on a period without lines, they keep the keys and indexes
    // the schema gives them, their rows numbered from 1 without a gap and
    // their sequences just after the last number.
    void workTablesKeepKeysAndNumbers()
    {
        const QString indexes =
            QStringLiteral("SELECT string_agg(indexdef, ' / ' ORDER BY indexname) FROM pg_indexes "
                           "WHERE schemaname = 'public' AND tablename IN ('zdroits', 'zquoteparts')");
        const QString made = scalar(indexes);
        QVERIFY2(made.contains(QLatin1String("zdroits_pkey")) && made.contains(QLatin1String("(idad)")),
                 qPrintable(made));
        const QString lines = QStringLiteral("SELECT count(*), min(idzdroits), max(idzdroits) FROM zdroits");
        const QString shareNumbers = QStringLiteral(
            "SELECT count(DISTINCT idzquotepart), min(idzquotepart), max(idzquotepart) FROM zquoteparts");
        for (int run = 0; run < 2; ++run) {
            RunCalculeDecomptes(*m_conn, quarter());
            QCOMPARE(scalar(indexes), made);
            QCOMPARE(rows(lines), QStringList({"8|1|8"}));
            QCOMPARE(rows(shareNumbers), QStringList({"11|1|11"}));
        }
        QCOMPARE(
            scalar(QStringLiteral("SELECT count(*) FROM zdroits d JOIN zquoteparts q ON q.idzdroits = d.idzdroits")),
            QStringLiteral("11"));
        QCOMPARE(scalar(QStringLiteral("SELECT nextval(pg_get_serial_sequence('zdroits', 'idzdroits'))")),
                 QStringLiteral("9"));
        QCOMPARE(scalar(QStringLiteral("SELECT nextval('zquoteparts_idzquotepart_seq')")), QStringLiteral("12"));

        RunCalculeDecomptes(*m_conn, CalculationOptions::allTypes(QDate(2030, 1, 1), QDate(2030, 3, 31)));
        QCOMPARE(scalar(indexes), made);
        QCOMPARE(rows(lines), QStringList({"0|-|-"}));
        QCOMPARE(scalar(QStringLiteral("SELECT nextval(pg_get_serial_sequence('zdroits', 'idzdroits'))")),
                 QStringLiteral("1"));
        QCOMPARE(scalar(QStringLiteral("SELECT nextval('zquoteparts_idzquotepart_seq')")), QStringLiteral("1"));
    }

    // Two computations never mix: one waits while another holds the work
    // tables, and runs once they are free.
    void waitsForAnotherComputation()
    {
        CalculationTask task(m_db->connect(), QStringLiteral("ci"), QStringLiteral("public"));
        auto other = m_db->connect();
        other->exec(QStringLiteral("BEGIN; LOCK TABLE zdroits IN EXCLUSIVE MODE"));
        QSignalSpy messages(&task, &CalculationTask::message);
        QSignalSpy ended(&task, &CalculationTask::terminated);
        QVERIFY(task.start(quarter()));
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isEmpty(), 20000);
        QTest::qWait(200);
        QCOMPARE(messages.size(), 1); // still at its first step
        QVERIFY(ended.isEmpty());
        other->exec(QStringLiteral("ROLLBACK"));
        QVERIFY(ended.wait(20000));
        QCOMPARE(messages.last().at(0).toInt(), int(CalculationTask::NoticeMessage));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM zdroits")), QStringLiteral("8"));
    }

    // The progress of a notice.
    void noticeProgress_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("position"); // -1: not a progress notice
        QTest::newRow("four") << "progress: 4" << 4;
        QTest::newRow("a letter") << "progress: x" << 0;
        QTest::newRow("another notice") << "8 lignes de droits" << -1;
        QTest::newRow("no blank") << "progress:4" << -1;
    }
    void noticeProgress()
    {
        QFETCH(QString, notice);
        QFETCH(int, position);
        const std::optional<int> p = NoticeProgress(notice);
        QCOMPARE(p ? *p : -1, position);
    }
};

VESK_TEST_MAIN(TestStatementsComputation)
#include "tst_statements_computation.moc"
