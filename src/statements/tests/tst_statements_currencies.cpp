// Balances, payments and openings of a holder paid in euros and in dollars,
// over three quarters closed in a chain with payments between them. With
// statements in several currencies each currency keeps its own balance and
// is paid once; with one currency the estimate is the one it always was.
// Also: currency codes in any case, rows written without a currency, and
// the upgrade of a database whose balances and payments had none.
//
// The fixture: one company without threshold, no deduction configured (the
// net is the gross), one work whose DEP gives Auteur A half, a dollar rate
// of 0.5, a balance of 20 brought forward from a closing that names no
// currency, and the lines of each quarter:
//   Q1 2024  EUR 100, usd 40      (A: EUR 50, USD 20)
//   Q2 2024  EUR 60, USD 80       (A: EUR 30, USD 40)
//   Q3 2024  EUR 20, Usd 10       (A: EUR 10, USD 5)
//   Q4 2024  nothing
// Q1 is closed and paid, Q2 closed and carried over, Q3 closed and paid;
// each payment is dated the day after its quarter.
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"
#include "statements/StatementData.h"
#include "statements/StatementPayments.h"
#include "statements/StatementProduction.h"

#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::statements;

namespace {

// Run as one batch by init(), so the tests start from these same rows. The dollar lines are
// written 'usd', 'USD' and 'Usd' and have to fall into one currency. The insert into soldes leaves
// the currency column out, so the 20 brought forward depends on the schema to give it one. The ids
// in periodes are the quarter numbers, which lets period(q) and the loops use 1 to 4 directly. The
// configuration starts with multidevise false, and a test that closes statements in several
// currencies has to switch it on first.
const char* const kFixture = R"SQL(
INSERT INTO config (idconfig, monnaie, multidevise) VALUES (1, 'EUR', false);
INSERT INTO societes (idsociete, nom, seuillocal, seuiletranger) VALUES (1, 'Zel Music', 0, 0);
INSERT INTO parites (code, codedest, taux) VALUES ('USD', 'EUR', 0.5);
INSERT INTO ad (idad, nom) VALUES (1, 'Auteur A'), (2, 'Editions B');
INSERT INTO oeu (idoeu, titrelong, idsociete) VALUES (1, 'Titre', 1);
INSERT INTO royaltiesad (idoeu, idad, qpdep) VALUES (1, 1, 50), (1, 2, 50);
INSERT INTO rights (idoeu, idtypeofright, amountpaid, currency, date_paid) VALUES
 (1, 1, 100, 'EUR', '2024-02-01'), (1, 1, 40, 'usd', '2024-03-01'),
 (1, 1, 60, 'EUR', '2024-05-01'), (1, 1, 80, 'USD', '2024-06-01'),
 (1, 1, 20, 'EUR', '2024-08-01'), (1, 1, 10, 'Usd', '2024-09-01');
INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet)
VALUES (1, 1, '2023-12-31', 20, 0);
INSERT INTO periodes (idperiode, datemin, datemax, subtitle_lo) VALUES
 (1, '2024-01-01', '2024-03-31', '1er trimestre 2024'), (2, '2024-04-01', '2024-06-30', '2e trimestre 2024'),
 (3, '2024-07-01', '2024-09-30', '3e trimestre 2024'), (4, '2024-10-01', '2024-12-31', '4e trimestre 2024');
)SQL";

// A value of the estimate as text: amounts with four decimals, empty as "-".
QString cell(const QVariant& v)
{
    // Null is tested before the type, because a null double would otherwise print as 0.0000. The
    // expected rows rely on the difference: in Q1 the dollar balance is "-" (no earlier closing),
    // while in Q2 it is 0.0000 (a closing that left nothing).
    if (v.isNull())
        return QStringLiteral("-");
    // Only doubles get a fixed format, so 12.5 becomes 12.5000. Integers, booleans and dates go
    // through toString(), which gives 1, false and 2024-03-31 as the expected rows spell them.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'f', 4);
    return v.toString();
}

} // namespace

// Works through one shared table, m_rows: estimate() fills it for a quarter, holderRows() and
// wholeEstimate() read it as text, and closeAndPay() ticks its rows, closes them and pays them.
// What passes from one quarter to the next is in the database, as closings in soldes and rows in
// payments, so the quarters have to be run in order. Each test function gets its own database
// through init() and cleanup(), and none depends on another having run.
class TestStatementsCurrencies : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db so that, if cleanup() has not reset it, it is still destroyed before the
    // database it was opened on.
    std::unique_ptr<db::Connection> m_conn;
    // Receives what RunStatements exports. It belongs to the test object, so it is shared by all
    // the test functions and removed when the object is destroyed.
    QTemporaryDir m_dir;
    // The estimate last loaded. Ticking changes it in place, so anything that checks the estimate
    // as computed has to read it before closeAndPay().
    EstimateTable m_rows;

    // Takes the idperiode of the fixture, 1 to 4, and reads the dates from the database, so the
    // connection must be open.
    StatementPeriod period(int q) { return StatementPeriod::load(*m_conn, q); }

    // Computes the quarter, then loads its estimate into m_rows. The multidevise argument reaches
    // OpenEstimate only; it does not change the configuration row, which a test has to set itself
    // when closings must agree with it.
    void estimate(int q, bool multidevise)
    {
        const StatementPeriod p = period(q);
        CalculationOptions o = CalculationOptions::allTypes(p.datemin, p.datemax);
        // Must come before OpenEstimate: the new lines of the quarter reach the estimate through
        // what this computation leaves on the connection.
        RunCalculeDecomptes(*m_conn, o);
        db::Query query(*m_conn);
        // EUR is the currency the estimate is asked for. With ZeroStatements::No, Q4 is still
        // expected to list holders whose amounts are all zero but who have an earlier closing.
        OpenEstimate(query, {p.datemin, p.datemax, multidevise, QStringLiteral("EUR"), ZeroStatements::No});
        // The query is local and ends with this function, while the callers go on reading and
        // editing m_rows, so the table has to hold the rows itself.
        m_rows.load(query, p.datemax);
    }
    // Every row ticked; paid now or carried over.
    void tickAll(bool wepay)
    {
        // Each row is edited and posted on its own. UpdatePayAmounts runs between edit() and
        // post(), once both flags are set, so that the amounts are worked out from the new choice
        // and saved with it. Called before the flags, it would see the row's earlier state.
        for (int r = 0; r < m_rows.rowCount(); ++r) {
            m_rows.moveTo(r);
            m_rows.edit();
            m_rows.setValue(u"Valider", true);
            m_rows.setValue(u"WePay", wepay);
            UpdatePayAmounts(m_rows);
            m_rows.post();
        }
    }
    // Closes the quarter's ticked rows, then pays those paid now.
    void closeAndPay(int q, bool wepay)
    {
        // Works on the rows of the last estimate(), which must therefore be for the same quarter
        // q. A QCOMPARE that fails in here marks the test as failed but returns from this helper
        // only, so the calling test function carries on and later mismatches may be consequences
        // of the first.
        tickAll(wepay);
        TDMDecomptes dm(*m_conn);
        PrintOptions options;
        options.exportDir = m_dir.path();
        // Ten days after the end of the quarter, for example 2024-04-10 for Q1. This is the
        // statement's date; the closing itself is stored under the last day of the quarter,
        // 2024-03-31.
        options.DateDecompte = period(q).datemax.addDays(10);
        const RunResult r = RunStatements(*m_conn, dm, m_rows, false, true, {}, options, period(q), {}, {});
        // The error text is compared first, so a failed run shows its message instead of just a
        // wrong count. The count then makes sure that no ticked row was passed over.
        QCOMPARE(r.error, QString());
        QCOMPARE(r.handled, m_rows.rowCount());
        // A quarter carried over stops here: its closing is written but no payment. Q2 thus leaves
        // newbalance 30 and laststatementnet 0 in euros, and Q3 starts from that 30.
        if (!wepay)
            return;
        // PayAll takes the row numbers to consider; all of them are given, so the number of
        // payments must equal the number of rows.
        QList<int> shown;
        for (int i = 0; i < m_rows.rowCount(); ++i)
            shown << i;
        PaymentDetails details;
        // The proposed date falls in the next quarter: 2024-04-01 for Q1, which ends on
        // 2024-03-31. That is why a payment for Q1 appears in the totpayments of Q2, where it
        // cancels the last net, and not in Q1.
        details.dateinperiod = ProposedDateInPeriod(period(q).datemax);
        details.paymentdate = details.dateinperiod;
        QCOMPARE(PayAll(*m_conn, m_rows, shown, details), m_rows.rowCount());
    }
    // The rows of Auteur A: the columns asked for, "|"-separated, by currency.
    QStringList holderRows(const QStringList& columns)
    {
        // Cells keep the order of the columns asked for, and the rows are sorted as text. The
        // order is therefore by currency only if devise comes first or follows a column that is
        // equal in all rows, such as idad.
        QStringList out;
        for (int r = 0; r < m_rows.rowCount(); ++r) {
            if (m_rows.valueAt(r, m_rows.fieldNo(u"idad")).toInt() != 1)
                continue;
            QStringList cells;
            for (const QString& c : columns)
                cells << cell(m_rows.valueAt(r, m_rows.fieldNo(c)));
            out << cells.join(QLatin1Char('|'));
        }
        out.sort();
        return out;
    }
    // Every column of every row but the computation's number, as
    // "column=value" separated by ";", rows in the estimate's order.
    QStringList wholeEstimate()
    {
        // The rows are not sorted, so a change in the estimate's order fails the comparison. The
        // loop goes over the fields the table really has, so a column added, renamed or moved
        // shows up too, and the expected rows must then be changed with it.
        QStringList out;
        for (int r = 0; r < m_rows.rowCount(); ++r) {
            QStringList cells;
            for (int f = 0; f < m_rows.fieldCount(); ++f)
                if (m_rows.field(f).name != u"computation")
                    cells << m_rows.field(f).name + QLatin1Char('=') + cell(m_rows.valueAt(r, f));
            out << cells.join(QLatin1Char(';'));
        }
        return out;
    }
    // Gives the result's own text without passing through cell(), so amounts keep the scale they
    // are stored with: the same closing shows 70 for laststatementnet and 70.0000 for uc_net. Rows
    // come in the order of the query, hence the ORDER BY in queries whose rows could otherwise
    // come in any order.
    QStringList table(const QString& sql)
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

private Q_SLOTS:
    // Qt Test calls this before every test function, so the closings and payments made by one test
    // never reach the next.
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_conn->exec(QString::fromUtf8(kFixture));
    }
    void cleanup()
    {
        // Releases in the reverse order of init(): the rows first, then the connection, then the
        // database. PostgreSQL does not drop a database while a session is still connected to it.
        m_rows.reset();
        m_conn.reset();
        m_db.reset();
    }

    // Statements in several currencies: each currency of Auteur A has its
    // own balance, payment and opening, worked out by hand. Q1: the 20
    // brought forward are euros (the closing named no currency): EUR 20 + 50
    // = 70 paid, USD 20 paid. Q2: each opening is its last net less its own
    // payment (70 - 70, 20 - 20), 30 and 40 carried. Q3: EUR 30 + 10 = 40,
    // USD 40 + 5 = 45 paid. Q4 opens at 0 in both: paid once (EUR 110 = 20
    // + 50 + 30 + 10, USD 65 = 20 + 40 + 5), nothing clawed back.
    void twoCurrenciesChain()
    {
        // RunStatements and TDMDecomptes are not passed the multidevise flag, so the configuration
        // is made to agree with the true given to estimate() below. It has to be set before the
        // first quarter is computed.
        m_conn->exec(QStringLiteral("UPDATE config SET multidevise = true"));
        const QStringList columns = {"devise",      "newbalance",     "droits",     "montantdu", "laststatementnet",
                                     "totpayments", "openingbalance", "netpayable", "apayer",    "areporter"};
        // One list per quarter, one row per currency, taken before the quarter is closed. The
        // opening is the sum of two columns: in Q2, euros give 70 + (-70) = 0. The amount due is
        // the balance brought forward plus the new rights: in Q3, 30 + 10 = 40 in euros and 40 + 5
        // = 45 in dollars. Column areporter stays at 0 even in Q2, because the choice to carry
        // over is only made afterwards by tickAll().
        const QList<QStringList> expected = {
            {"EUR|20.0000|50.0000|70.0000|0.0000|0.0000|0.0000|70.0000|70.0000|0.0000",
             "USD|-|20.0000|20.0000|0.0000|0.0000|0.0000|20.0000|20.0000|0.0000"},
            {"EUR|0.0000|30.0000|30.0000|70.0000|-70.0000|0.0000|30.0000|30.0000|0.0000",
             "USD|0.0000|40.0000|40.0000|20.0000|-20.0000|0.0000|40.0000|40.0000|0.0000"},
            {"EUR|30.0000|10.0000|40.0000|0.0000|0.0000|0.0000|40.0000|40.0000|0.0000",
             "USD|40.0000|5.0000|45.0000|0.0000|0.0000|0.0000|45.0000|45.0000|0.0000"},
            {"EUR|0.0000|0.0000|0.0000|40.0000|-40.0000|0.0000|0.0000|0.0000|0.0000",
             "USD|0.0000|0.0000|0.0000|45.0000|-45.0000|0.0000|0.0000|0.0000|0.0000"},
        };
        // Each turn reads what the previous ones closed and paid, so no quarter can be skipped or
        // run alone.
        for (int q = 1; q <= 4; ++q) {
            estimate(q, true);
            QCOMPARE(holderRows(columns), expected[q - 1]);
            // Q2 is the quarter that has both a last net and a payment to show, since Q1 was paid.
            // The statements are read before Q2 itself is closed.
            if (q == 2) {
                // each currency's statement: its last net and its payments
                for (const auto& [devise, figures] :
                     {std::pair{"EUR", "70|70"}, std::pair{"usd", "20|20"}, std::pair{"USD", "20|20"}}) {
                    TDMDecomptes dm(*m_conn);
                    StatementRequest r;
                    r.idad = 1;
                    r.idsoc = 1;
                    // Asked for as "usd" and as "USD": both must find the same dollar account.
                    r.wanteddevise = QString::fromLatin1(devise);
                    dm.InitializeReport(r, period(2));
                    // One account row for the currency wanted. Two would mean that the other
                    // currency of the same holder and company had come in.
                    QCOMPARE(dm.qCompte.rowCount(), 1);
                    QStringList paid;
                    for (int i = 0; i < dm.qPayments.rowCount(); ++i)
                        paid << QString::number(dm.qPayments.valueAt(i, dm.qPayments.fieldNo(u"amount")).toDouble());
                    // The payments are joined with commas, so a payment from the other currency
                    // would be seen at once: euros would read 70|70,20 instead of 70|70.
                    QCOMPARE(QString::number(dm.qCompte.value(u"laststatementnet").toDouble()) + QLatin1Char('|')
                                 + paid.join(QLatin1Char(',')),
                             QString::fromLatin1(figures));
                }
            }
            // Q4 is only estimated. The second argument is false for q = 2 alone, which makes Q2
            // the quarter carried over between two paid ones.
            if (q < 4)
                closeAndPay(q, q != 2);
        }
        // one closing per currency and date; the payments in their currency
        QCOMPARE(table(QStringLiteral("SELECT date_closingperiod, devise, newbalance, laststatementnet, uc_net "
                                      "FROM soldes WHERE idad = 1 ORDER BY date_closingperiod, devise")),
                 QStringList({"2023-12-31|EUR|20|0|-", "2024-03-31|EUR|0|70|70.0000", "2024-03-31|USD|0|20|20.0000",
                              "2024-06-30|EUR|30|0|30.0000", "2024-06-30|USD|40|0|40.0000",
                              "2024-09-30|EUR|0|40|40.0000", "2024-09-30|USD|0|45|45.0000"}));
        // There is no payment dated 2024-07-01, since Q2 was not paid. Its amounts are inside
        // those of 2024-10-01: 30 + 10 = 40 in euros and 40 + 5 = 45 in dollars.
        QCOMPARE(table(QStringLiteral("SELECT dateinperiod, devise, amount FROM payments WHERE idad = 1 "
                                      "ORDER BY dateinperiod, devise")),
                 QStringList({"2024-04-01|EUR|70", "2024-04-01|USD|20", "2024-10-01|EUR|40", "2024-10-01|USD|45"}));
    }

    // Currency codes in any case are one currency; a balance or payment
    // written without one is in the configuration's.
    void currencyCodesWithoutCase()
    {
        // The codes come in with a leading space, in mixed case and as NULL, and the holder of the
        // dollar balance also gets a payment in euros, so the two currencies have to be kept apart
        // for one holder.
        m_conn->exec(QStringLiteral(
            "INSERT INTO soldes (idad, idsociete, date_closingperiod, newbalance, laststatementnet, devise) "
            "VALUES (2, 1, '2023-12-31', 8, 5, ' usd');"
            "INSERT INTO payments (idad, idsociete, dateinperiod, amount, devise) VALUES "
            "(2, 1, '2024-01-10', 2, 'Usd'), (2, 1, '2024-01-11', 1, NULL), (1, 1, '2024-01-12', 4, '');"));
        // Nothing has been computed yet, so these comparisons show that the codes are already put
        // in order when the rows are stored: ' usd' is held as USD, and the fixture's balance
        // without a currency as EUR.
        QCOMPARE(table(QStringLiteral("SELECT idad, devise FROM soldes ORDER BY idad")),
                 QStringList({"1|EUR", "2|USD"}));
        QCOMPARE(table(QStringLiteral("SELECT idad, amount, devise FROM payments ORDER BY dateinperiod")),
                 QStringList({"2|2|USD", "2|1|EUR", "1|4|EUR"}));
        // The configuration still has multidevise false here; only the estimate is asked for by
        // currency, and nothing is closed.
        estimate(1, true);
        // Editions B in dollars: 8 + 20 due; opening 5 - 2; Auteur A in euros:
        // opening 0 - 4 (the payment without currency is in euros)
        QCOMPARE(holderRows({"idad", "devise", "montantdu", "openingbalance"}),
                 QStringList({"1|EUR|70.0000|-4.0000", "1|USD|20.0000|0.0000"}));
        // holderRows() keeps Auteur A only, so the rows of Editions B are picked out here, in the
        // same text form.
        QStringList b;
        for (int r = 0; r < m_rows.rowCount(); ++r)
            if (m_rows.valueAt(r, m_rows.fieldNo(u"idad")).toInt() == 2)
                b << cell(m_rows.valueAt(r, m_rows.fieldNo(u"devise"))) + QLatin1Char('|')
                         + cell(m_rows.valueAt(r, m_rows.fieldNo(u"montantdu"))) + QLatin1Char('|')
                         + cell(m_rows.valueAt(r, m_rows.fieldNo(u"openingbalance")));
        b.sort();
        // In dollars, the due is 8 + 40 / 2 = 28 and the opening 5 - 2 = 3. In euros, the due is
        // 100 / 2 = 50; Editions B has no earlier closing in that currency, and the opening
        // expected is 0.
        QCOMPARE(b, QStringList({"EUR|50.0000|0.0000", "USD|28.0000|3.0000"}));
    }

    // A database of the versions without currencies: its balances and
    // payments take the configuration's currency, the key of one closing
    // per holder, company and date becomes one per currency too, and the
    // estimate reads them as before.
    void upgradeGivesEarlierRowsTheirCurrency()
    {
        // Takes the currency out of the two tables and puts back the three-column key. The payment
        // is inserted last, once its column and trigger are gone, so that only the upgrade can
        // give it a currency. The rest of the schema stays as FreshDatabase made it.
        m_conn->exec(QStringLiteral(
            "DROP TRIGGER soldes_currency ON soldes; DROP TRIGGER payments_currency ON payments;"
            "ALTER TABLE soldes DROP CONSTRAINT soldes_idad_idsociete_devise_date_closingperiod_key;"
            "ALTER TABLE soldes DROP COLUMN devise; ALTER TABLE payments DROP COLUMN devise;"
            "ALTER TABLE soldes ADD CONSTRAINT soldes_idad_idsociete_date_closingperiod_key "
            "UNIQUE (idad, idsociete, date_closingperiod);"
            "INSERT INTO payments (idad, idsociete, dateinperiod, amount) VALUES (1, 1, '2024-01-12', 4);"));
        // The scripts are looked for from VESK_PROGRAM_FOLDER, so this variable must be set in the
        // environment that runs the test.
        test::runUpgradeScripts(*m_conn, qEnvironmentVariable("VESK_PROGRAM_FOLDER"));
        // UNION ALL keeps both rows; a plain UNION would merge the two equal "1|EUR" into one and
        // no longer show that each table was filled.
        QCOMPARE(table(QStringLiteral("SELECT idad, devise FROM soldes UNION ALL SELECT idad, devise FROM payments")),
                 QStringList({"1|EUR", "1|EUR"}));
        // Lists all the unique constraints of soldes and expects just one. If the three-column key
        // were still there, it would refuse a second closing of the same holder, company and date
        // in another currency.
        QCOMPARE(table(QStringLiteral("SELECT conname FROM pg_constraint WHERE conrelid = 'soldes'::regclass "
                                      "AND contype = 'u'")),
                 QStringList{"soldes_idad_idsociete_devise_date_closingperiod_key"});
        // The dollars are converted: (100 + 40 x 0.5) / 2 = 60, and with the 20 brought forward 80
        // is due. The payment of 4 makes the opening 0 - 4 = -4, which leaves 80 - 4 = 76 to pay.
        estimate(1, false);
        QCOMPARE(holderRows({"devise", "newbalance", "montantdu", "totpayments", "openingbalance", "apayer"}),
                 QStringList{"EUR|20.0000|80.0000|-4.0000|-4.0000|76.0000"});
    }

    // With one currency the dollars are converted (0.5) and the whole
    // estimate of each quarter, column by column, is the one the program
    // has always given.
    void oneCurrencyUnchanged()
    {
        // Every estimate is taken as text before closeAndPay(), which would change Valider, WePay
        // and the pay amounts. The comparison waits until the whole chain has run.
        QList<QStringList> got;
        for (int q = 1; q <= 4; ++q) {
            estimate(q, false);
            got << wholeEstimate();
            if (q < 4)
                closeAndPay(q, q != 2);
        }
        // Each holder's half is 60 in Q1, (60 + 80 x 0.5) / 2 = 50 in Q2 and (20 + 10 x 0.5) / 2 =
        // 12.5 in Q3, where the 50 carried over makes 62.5 due. In Q4 the payment of 62.5 cancels
        // the last net. Only Auteur A has a balance in Q1, so newbalance and date_closingperiod
        // are "-" for Editions B. The string pieces are joined by the compiler: each must end with
        // its ";" except the last one of a row.
        const QList<QStringList> expected = {
            // Q1
            {
                QStringLiteral(
                    "idad=1;collecte=120.0000;collectepondere=120.0000;droits=60.0000;droitsmaster=-;"
                    "droitsdep=60.0000;droitsdrm=-;credex=0.0000;avances=0.0000;montantdu=80.0000;"
                    "montantdumaster=0.0000;idsoc=1;nomsociete=Zel Music;devise=EUR;isgroup=false;"
                    "isheritier=false;cotisationsheritier=false;nomad=Auteur A;email=-;hasemail=false;"
                    "newbalance=20.0000;postponed_gross_master=-;tvaplus=0.0000;tvamoins=0.0000;agessa=0.0000;"
                    "csgi=0.0000;csgni=0.0000;rds=0.0000;formpro=0.0000;vieillesse=0.0000;csgimaster=0.0000;"
                    "csgnimaster=0.0000;rdsmaster=0.0000;pusmaster=0.0000;witholdingtaxdep=0.0000;"
                    "witholdingtaxdrm=0.0000;witholdingtaxrest=0.0000;assiettewtdep=0.0000;"
                    "assiettewtdrm=0.0000;assiettewtrest=80.0000;deductions=0.0000;netpayable=80.0000;"
                    "paymentthreshold=0.0000;position=2;apayer=80.0000;areporter=0.0000;"
                    "date_closingperiod=2023-12-31;idclient=-;clientname=-;totpayments=0.0000;"
                    "openingbalance=0.0000;laststatementnet=0.0000;ispayable=true;Valider=false;WePay=false;"
                    "PayAmount=-;PostponeAmount=-;nosoc=false;closed=false"),
                QStringLiteral(
                    "idad=2;collecte=120.0000;collectepondere=120.0000;droits=60.0000;droitsmaster=-;"
                    "droitsdep=60.0000;droitsdrm=-;credex=0.0000;avances=0.0000;montantdu=60.0000;"
                    "montantdumaster=0.0000;idsoc=1;nomsociete=Zel Music;devise=EUR;isgroup=false;"
                    "isheritier=false;cotisationsheritier=false;nomad=Editions B;email=-;hasemail=false;"
                    "newbalance=-;postponed_gross_master=-;tvaplus=0.0000;tvamoins=0.0000;agessa=0.0000;"
                    "csgi=0.0000;csgni=0.0000;rds=0.0000;formpro=0.0000;vieillesse=0.0000;csgimaster=0.0000;"
                    "csgnimaster=0.0000;rdsmaster=0.0000;pusmaster=0.0000;witholdingtaxdep=0.0000;"
                    "witholdingtaxdrm=0.0000;witholdingtaxrest=0.0000;assiettewtdep=0.0000;"
                    "assiettewtdrm=0.0000;assiettewtrest=60.0000;deductions=0.0000;netpayable=60.0000;"
                    "paymentthreshold=0.0000;position=1;apayer=60.0000;areporter=0.0000;date_closingperiod=-;"
                    "idclient=-;clientname=-;totpayments=0.0000;openingbalance=0.0000;laststatementnet=0.0000;"
                    "ispayable=true;Valider=false;WePay=false;PayAmount=-;PostponeAmount=-;nosoc=false;"
                    "closed=false"),
            },
            // Q2
            {
                QStringLiteral(
                    "idad=1;collecte=100.0000;collectepondere=100.0000;droits=50.0000;droitsmaster=-;"
                    "droitsdep=50.0000;droitsdrm=-;credex=0.0000;avances=0.0000;montantdu=50.0000;"
                    "montantdumaster=0.0000;idsoc=1;nomsociete=Zel Music;devise=EUR;isgroup=false;"
                    "isheritier=false;cotisationsheritier=false;nomad=Auteur A;email=-;hasemail=false;"
                    "newbalance=0.0000;postponed_gross_master=-;tvaplus=0.0000;tvamoins=0.0000;agessa=0.0000;"
                    "csgi=0.0000;csgni=0.0000;rds=0.0000;formpro=0.0000;vieillesse=0.0000;csgimaster=0.0000;"
                    "csgnimaster=0.0000;rdsmaster=0.0000;pusmaster=0.0000;witholdingtaxdep=0.0000;"
                    "witholdingtaxdrm=0.0000;witholdingtaxrest=0.0000;assiettewtdep=0.0000;"
                    "assiettewtdrm=0.0000;assiettewtrest=50.0000;deductions=0.0000;netpayable=50.0000;"
                    "paymentthreshold=0.0000;position=2;apayer=50.0000;areporter=0.0000;"
                    "date_closingperiod=2024-03-31;idclient=-;clientname=-;totpayments=-80.0000;"
                    "openingbalance=0.0000;laststatementnet=80.0000;ispayable=true;Valider=false;WePay=false;"
                    "PayAmount=-;PostponeAmount=-;nosoc=false;closed=false"),
                QStringLiteral(
                    "idad=2;collecte=100.0000;collectepondere=100.0000;droits=50.0000;droitsmaster=-;"
                    "droitsdep=50.0000;droitsdrm=-;credex=0.0000;avances=0.0000;montantdu=50.0000;"
                    "montantdumaster=0.0000;idsoc=1;nomsociete=Zel Music;devise=EUR;isgroup=false;"
                    "isheritier=false;cotisationsheritier=false;nomad=Editions B;email=-;hasemail=false;"
                    "newbalance=0.0000;postponed_gross_master=-;tvaplus=0.0000;tvamoins=0.0000;agessa=0.0000;"
                    "csgi=0.0000;csgni=0.0000;rds=0.0000;formpro=0.0000;vieillesse=0.0000;csgimaster=0.0000;"
                    "csgnimaster=0.0000;rdsmaster=0.0000;pusmaster=0.0000;witholdingtaxdep=0.0000;"
                    "witholdingtaxdrm=0.0000;witholdingtaxrest=0.0000;assiettewtdep=0.0000;"
                    "assiettewtdrm=0.0000;assiettewtrest=50.0000;deductions=0.0000;netpayable=50.0000;"
                    "paymentthreshold=0.0000;position=1;apayer=50.0000;areporter=0.0000;"
                    "date_closingperiod=2024-03-31;idclient=-;clientname=-;totpayments=-60.0000;"
                    "openingbalance=0.0000;laststatementnet=60.0000;ispayable=true;Valider=false;WePay=false;"
                    "PayAmount=-;PostponeAmount=-;nosoc=false;closed=false"),
            },
            // Q3
            {
                QStringLiteral(
                    "idad=1;collecte=25.0000;collectepondere=25.0000;droits=12.5000;droitsmaster=-;"
                    "droitsdep=12.5000;droitsdrm=-;credex=0.0000;avances=0.0000;montantdu=62.5000;"
                    "montantdumaster=0.0000;idsoc=1;nomsociete=Zel Music;devise=EUR;isgroup=false;"
                    "isheritier=false;cotisationsheritier=false;nomad=Auteur A;email=-;hasemail=false;"
                    "newbalance=50.0000;postponed_gross_master=-;tvaplus=0.0000;tvamoins=0.0000;agessa=0.0000;"
                    "csgi=0.0000;csgni=0.0000;rds=0.0000;formpro=0.0000;vieillesse=0.0000;csgimaster=0.0000;"
                    "csgnimaster=0.0000;rdsmaster=0.0000;pusmaster=0.0000;witholdingtaxdep=0.0000;"
                    "witholdingtaxdrm=0.0000;witholdingtaxrest=0.0000;assiettewtdep=0.0000;"
                    "assiettewtdrm=0.0000;assiettewtrest=62.5000;deductions=0.0000;netpayable=62.5000;"
                    "paymentthreshold=0.0000;position=1;apayer=62.5000;areporter=0.0000;"
                    "date_closingperiod=2024-06-30;idclient=-;clientname=-;totpayments=0.0000;"
                    "openingbalance=0.0000;laststatementnet=0.0000;ispayable=true;Valider=false;WePay=false;"
                    "PayAmount=-;PostponeAmount=-;nosoc=false;closed=false"),
                QStringLiteral(
                    "idad=2;collecte=25.0000;collectepondere=25.0000;droits=12.5000;droitsmaster=-;"
                    "droitsdep=12.5000;droitsdrm=-;credex=0.0000;avances=0.0000;montantdu=62.5000;"
                    "montantdumaster=0.0000;idsoc=1;nomsociete=Zel Music;devise=EUR;isgroup=false;"
                    "isheritier=false;cotisationsheritier=false;nomad=Editions B;email=-;hasemail=false;"
                    "newbalance=50.0000;postponed_gross_master=-;tvaplus=0.0000;tvamoins=0.0000;agessa=0.0000;"
                    "csgi=0.0000;csgni=0.0000;rds=0.0000;formpro=0.0000;vieillesse=0.0000;csgimaster=0.0000;"
                    "csgnimaster=0.0000;rdsmaster=0.0000;pusmaster=0.0000;witholdingtaxdep=0.0000;"
                    "witholdingtaxdrm=0.0000;witholdingtaxrest=0.0000;assiettewtdep=0.0000;"
                    "assiettewtdrm=0.0000;assiettewtrest=62.5000;deductions=0.0000;netpayable=62.5000;"
                    "paymentthreshold=0.0000;position=2;apayer=62.5000;areporter=0.0000;"
                    "date_closingperiod=2024-06-30;idclient=-;clientname=-;totpayments=0.0000;"
                    "openingbalance=0.0000;laststatementnet=0.0000;ispayable=true;Valider=false;WePay=false;"
                    "PayAmount=-;PostponeAmount=-;nosoc=false;closed=false"),
            },
            // Q4
            {
                QStringLiteral(
                    "idad=1;collecte=0.0000;collectepondere=0.0000;droits=0.0000;droitsmaster=0.0000;"
                    "droitsdep=0.0000;droitsdrm=0.0000;credex=0.0000;avances=0.0000;montantdu=0.0000;"
                    "montantdumaster=0.0000;idsoc=1;nomsociete=Zel Music;devise=EUR;isgroup=false;"
                    "isheritier=false;cotisationsheritier=false;nomad=Auteur A;email=-;hasemail=false;"
                    "newbalance=0.0000;postponed_gross_master=-;tvaplus=0.0000;tvamoins=0.0000;agessa=0.0000;"
                    "csgi=0.0000;csgni=0.0000;rds=0.0000;formpro=0.0000;vieillesse=0.0000;csgimaster=0.0000;"
                    "csgnimaster=0.0000;rdsmaster=0.0000;pusmaster=0.0000;witholdingtaxdep=0.0000;"
                    "witholdingtaxdrm=0.0000;witholdingtaxrest=0.0000;assiettewtdep=0.0000;"
                    "assiettewtdrm=0.0000;assiettewtrest=0.0000;deductions=0.0000;netpayable=0.0000;"
                    "paymentthreshold=0.0000;position=1;apayer=0.0000;areporter=0.0000;"
                    "date_closingperiod=2024-09-30;idclient=-;clientname=-;totpayments=-62.5000;"
                    "openingbalance=0.0000;laststatementnet=62.5000;ispayable=true;Valider=false;WePay=false;"
                    "PayAmount=-;PostponeAmount=-;nosoc=false;closed=false"),
                QStringLiteral(
                    "idad=2;collecte=0.0000;collectepondere=0.0000;droits=0.0000;droitsmaster=0.0000;"
                    "droitsdep=0.0000;droitsdrm=0.0000;credex=0.0000;avances=0.0000;montantdu=0.0000;"
                    "montantdumaster=0.0000;idsoc=1;nomsociete=Zel Music;devise=EUR;isgroup=false;"
                    "isheritier=false;cotisationsheritier=false;nomad=Editions B;email=-;hasemail=false;"
                    "newbalance=0.0000;postponed_gross_master=-;tvaplus=0.0000;tvamoins=0.0000;agessa=0.0000;"
                    "csgi=0.0000;csgni=0.0000;rds=0.0000;formpro=0.0000;vieillesse=0.0000;csgimaster=0.0000;"
                    "csgnimaster=0.0000;rdsmaster=0.0000;pusmaster=0.0000;witholdingtaxdep=0.0000;"
                    "witholdingtaxdrm=0.0000;witholdingtaxrest=0.0000;assiettewtdep=0.0000;"
                    "assiettewtdrm=0.0000;assiettewtrest=0.0000;deductions=0.0000;netpayable=0.0000;"
                    "paymentthreshold=0.0000;position=2;apayer=0.0000;areporter=0.0000;"
                    "date_closingperiod=2024-09-30;idclient=-;clientname=-;totpayments=-62.5000;"
                    "openingbalance=0.0000;laststatementnet=62.5000;ispayable=true;Valider=false;WePay=false;"
                    "PayAmount=-;PostponeAmount=-;nosoc=false;closed=false"),
            },
        };
        // The sizes are compared at each level before indexing. A QCOMPARE that fails returns from
        // the test function, so the loops never read past the shorter list.
        QCOMPARE(got.size(), expected.size());
        for (int q = 0; q < got.size(); ++q) {
            QCOMPARE(got[q].size(), expected[q].size());
            for (int r = 0; r < got[q].size(); ++r) {
                // Split back into columns so that a failure shows the one that differs and not two
                // very long lines. This holds as long as no value in the fixture contains a ";".
                const QStringList g = got[q][r].split(QLatin1Char(';')), e = expected[q][r].split(QLatin1Char(';'));
                QCOMPARE(g.size(), e.size());
                // The prefix is the same on both sides and only serves the failure message, for
                // example "Q2 row 0 totpayments=-80.0000". Quarters are counted from 1 there and
                // rows from 0.
                for (int c = 0; c < g.size(); ++c)
                    QCOMPARE(QStringLiteral("Q%1 row %2 ").arg(q + 1).arg(r) + g[c],
                             QStringLiteral("Q%1 row %2 ").arg(q + 1).arg(r) + e[c]);
            }
        }
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file
// and not in a header; the generated code needs the full class definition above it.
VESK_PAINT_TEST_MAIN(TestStatementsCurrencies)
#include "tst_statements_currencies.moc"
