// Payments on the estimate of the fixture's quarter: one holder's payment
// with or without its payment date, the date within the period required,
// the payment of every statement handled and paid among the rows shown in
// one transaction, and a failure that writes none and names the holder.
#include "StatementsFixture.h"
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"
#include "statements/StatementPayments.h"

#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;
using namespace vesk::statements;

// Each test gets a fresh database with the quarter computed and its estimate loaded in m_rows, so
// the payments one test writes cannot reach another.
class TestStatementsPayments : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after the database so that it is destroyed before it; cleanup() keeps the same
    // order.
    std::unique_ptr<db::Connection> m_conn;
    EstimateTable m_rows;

    // Row numbers depend on the estimate's order, so tests look a holder up by idad. The result is
    // -1 when the holder has no row.
    int rowOf(int idad)
    {
        for (int r = 0; r < m_rows.rowCount(); ++r)
            if (m_rows.valueAt(r, m_rows.fieldNo(u"idad")).toInt() == idad)
                return r;
        return -1;
    }
    // Sets both boxes as a user would. UpdatePayAmounts runs while the row is still being edited,
    // so the amounts it sets are posted together with the boxes.
    void tick(int idad, bool valider, bool wepay)
    {
        m_rows.moveTo(rowOf(idad));
        m_rows.edit();
        m_rows.setValue(u"Valider", valider);
        m_rows.setValue(u"WePay", wepay);
        UpdatePayAmounts(m_rows);
        m_rows.post();
    }
    // The date condition leaves out payments dated up to the quarter's end, so only those made by
    // the tests are listed. A null date or description shows as "-", an empty description as
    // nothing.
    QStringList payments()
    {
        const db::Result r =
            m_conn->exec(QStringLiteral("SELECT idad, idsociete, COALESCE(paymentdate::text, '-'), dateinperiod, "
                                        "COALESCE(description, '-'), amount "
                                        "FROM payments WHERE dateinperiod > '2024-03-31' ORDER BY idad"));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i) {
            QStringList cells;
            for (int c = 0; c < r.columnCount(); ++c)
                cells << r.text(i, c);
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    QList<int> allRows() const
    {
        QList<int> rows;
        for (int r = 0; r < m_rows.rowCount(); ++r)
            rows << r;
        return rows;
    }

private Q_SLOTS:
    // The order matters: the computation needs the fixture's data, and the estimate reads what the
    // computation has written.
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_conn->exec(test::StatementsFixtureSql());
        CalculationOptions o = CalculationOptions::allTypes(QDate(2024, 1, 1), QDate(2024, 3, 31));
        o.ignorecp = true;
        RunCalculeDecomptes(*m_conn, o);
        db::Query q(*m_conn);
        OpenEstimate(q, {QDate(2024, 1, 1), QDate(2024, 3, 31), false, QStringLiteral("EUR"), ZeroStatements::No});
        m_rows.load(q, QDate(2024, 3, 31));
    }
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
    }

    void dates_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("valid");
        QTest::newRow("date") << QVariant(QDate(2024, 4, 1)) << true;
        QTest::newRow("typed") << QVariant(QStringLiteral("01/04/2024")) << true;
        QTest::newRow("empty") << QVariant() << false;
        QTest::newRow("empty text") << QVariant(QString()) << false;
        QTest::newRow("not a date") << QVariant(QStringLiteral("31/02/2024")) << false;
        // The variant is not null but holds an invalid date; it must be refused like an empty one.
        QTest::newRow("invalid date") << QVariant(QDate()) << false;
    }
    void dates()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, valid);
        QCOMPARE(PaymentDateError(value).isEmpty(), valid);
        if (!valid)
            QCOMPARE(PaymentDateError(value), QStringLiteral("Vous devez indiquer une date pour le règlement"));
        // The proposal is the day after the period's end, so the payment falls in the next period.
        // The second case crosses into a new year.
        QCOMPARE(ProposedDateInPeriod(QDate(2024, 3, 31)), QDate(2024, 4, 1));
        QCOMPARE(ProposedDateInPeriod(QDate(2024, 12, 31)), QDate(2025, 1, 1));
    }

    void single()
    {
        // The payment date may be missing, but the date within the period may not: the third call
        // below fails and leaves the two rows as they were.
        InsertPayment(*m_conn, 1, 1, {QDate(), QDate(2024, 4, 1), QString()}, 66.97);
        InsertPayment(*m_conn, 3, 1, {QDate(2024, 4, 20), QDate(2024, 4, 1), QStringLiteral("Virement")}, 10);
        QCOMPARE(payments(), QStringList({"1|1|-|2024-04-01||66.97", "3|1|2024-04-20|2024-04-01|Virement|10"}));
        QVERIFY_THROWS_EXCEPTION(Failure, InsertPayment(*m_conn, 1, 1, {QDate(2024, 4, 20), QDate(), QString()}, 5));
        QCOMPARE(payments().size(), 2);
    }

    // Only the rows shown that are both handled and paid.
    void payAll()
    {
        tick(1, true, true);  // paid: 66.97
        tick(3, true, false); // handled, not paid
        tick(5, true, true);  // paid, hidden by the grid's filter
        tick(7, false, false);
        QList<int> shown = allRows();
        // PayAll receives the list of rows to consider, as the grid would give it after filtering.
        // Contrat E is ticked and paid, yet stays out because its row is not in the list.
        shown.removeAll(rowOf(5));
        const int n = PayAll(*m_conn, m_rows, shown, {QDate(2024, 4, 20), QDate(2024, 4, 1), QStringLiteral("T1")});
        QCOMPARE(n, 1);
        QCOMPARE(payments(), QStringList({"1|1|2024-04-20|2024-04-01|T1|66.97"}));
    }

    void payNobody()
    {
        QCOMPARE(PayAll(*m_conn, m_rows, allRows(), {QDate(), QDate(2024, 4, 1), QString()}), 0);
        QCOMPARE(payments(), QStringList());
        // Finding nobody to pay must not leave a transaction open on the connection.
        QVERIFY(!m_conn->inTransaction());
    }

    // A failing row: nothing written, the holder named.
    void payAllFailure()
    {
        tick(1, true, true);
        tick(5, true, true);
        // Contrat E's 35.93 is refused by the server.
        m_conn->exec(QStringLiteral("ALTER TABLE payments ADD CONSTRAINT test_amount CHECK (amount > 40) NOT VALID"));
        // The order makes the test meaningful: A's 66.97 passes the constraint and is inserted
        // first, then 35.93 fails. An empty result afterwards shows that A's payment was rolled
        // back too.
        QList<int> order{rowOf(1), rowOf(5)};
        try {
            PayAll(*m_conn, m_rows, order, {QDate(), QDate(2024, 4, 1), QString()});
            QFAIL("no failure");
        } catch (const Failure& e) {
            // Only the beginning is compared, since the rest of the message is the server's own
            // text.
            QVERIFY2(e.message().startsWith(QStringLiteral(
                         "Erreur pendant la création des paiements (acteur=Contrat E), aucun n'a été enregistré : ")),
                     qPrintable(e.message()));
        }
        QCOMPARE(payments(), QStringList());
        QVERIFY(!m_conn->inTransaction());
    }
};

VESK_TEST_MAIN(TestStatementsPayments)
#include "tst_statements_payments.moc"
