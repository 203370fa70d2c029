// Producing and closing the statements of the fixture's quarter: the new
// balance of each case, a second closing that replaces the first, one
// transaction for the run (a failure writes nothing), an interruption that
// keeps what was done and says where it stopped, and a run without outputs.
#include "StatementsFixture.h"
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"
#include "statements/StatementProduction.h"

#include "platform/db/Transaction.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <latch>
#include <thread>

using namespace vesk;
using namespace vesk::statements;

class TestStatementsClosing : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<QTemporaryDir> m_dir;
    EstimateTable m_rows;
    QStringList m_journal;

    void estimate()
    {
        db::Query q(*m_conn);
        OpenEstimate(q, {QDate(2024, 1, 1), QDate(2024, 3, 31), false, QStringLiteral("EUR"), ZeroStatements::No});
        m_rows.load(q, QDate(2024, 3, 31));
    }
    int rowOf(int idad)
    {
        for (int r = 0; r < m_rows.rowCount(); ++r)
            if (m_rows.valueAt(r, m_rows.fieldNo(u"idad")).toInt() == idad)
                return r;
        return -1;
    }
    void tick(int idad, bool wepay)
    {
        m_rows.moveTo(rowOf(idad));
        m_rows.edit();
        m_rows.setValue(u"Valider", true);
        m_rows.setValue(u"WePay", wepay);
        UpdatePayAmounts(m_rows);
        m_rows.post();
    }
    RunResult run(bool produce, bool close, const QString& letters = {}, std::function<bool()> keepGoing = {})
    {
        TDMDecomptes dm(*m_conn);
        PrintOptions options;
        options.exportDir = m_dir->path();
        options.DateDecompte = QDate(2024, 4, 15);
        ProductionHooks hooks;
        hooks.journal = [this](const QString& l) { m_journal << l; };
        return RunStatements(*m_conn, dm, m_rows, produce, close, letters, options, StatementPeriod::load(*m_conn, 2),
                             hooks, keepGoing);
    }
    // The closings of the period's end: holder|newbalance|laststatementnet|uc_net|oldbalance.
    QStringList closings()
    {
        const db::Result r = m_conn->exec(QStringLiteral(
            "SELECT idad, newbalance, laststatementnet, uc_net, oldbalance, date_onstatement, date_min, amountrights "
            "FROM soldes WHERE date_closingperiod = '2024-03-31' ORDER BY idad"));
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
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_journal.clear();
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_conn->exec(test::StatementsFixtureSql());
        m_conn->exec(
            QStringLiteral("UPDATE periodes SET subtitle_lo = '1er trimestre 2024', subtitle_lo_short = '2024T1' "
                           "WHERE idperiode = 2"));
        CalculationOptions o = CalculationOptions::allTypes(QDate(2024, 1, 1), QDate(2024, 3, 31));
        o.ignorecp = true;
        RunCalculeDecomptes(*m_conn, o);
    }
    void cleanup()
    {
        m_conn.reset();
        m_db.reset();
        m_dir.reset();
    }

    // Auteur A: gross 95.73, opening balance -4, advances -15, net 85.97.
    void closingCases_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("wepay");
        QTest::addColumn<QString>("expected");
        QTest::newRow("paid: nothing carried, the net counted")
            << QString() << true << "1|0|66.97|66.9700|10|2024-04-15|2024-01-01|80.73";
        QTest::newRow("not paid: the gross carried")
            << QString() << false << "1|95.73|-19|66.9700|10|2024-04-15|2024-01-01|80.73";
        QTest::newRow("negative gross, paid or not: the gross carried")
            << QStringLiteral("INSERT INTO creditsex (idad, idsociete, datecredit, montant, isnet, libelle) "
                              "VALUES (1, 1, '2024-03-03', -200, false, 'Reprise')")
            << true << "1|-104.27|-19|-123.2700|10|2024-04-15|2024-01-01|80.73";
    }
    void closingCases()
    {
        QFETCH(QString, setup);
        QFETCH(bool, wepay);
        QFETCH(QString, expected);
        if (!setup.isEmpty())
            m_conn->exec(setup);
        estimate();
        tick(1, wepay);
        const RunResult r = run(false, true);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.handled, 1);
        QCOMPARE(closings(), QStringList{expected});
        QCOMPARE(m_journal, QStringList({"=== Clôtures/validations ===", "  * Auteur A"}));
    }

    // A second closing of the period replaces the first: the balance the
    // estimate shows afterwards is the same, never counted twice.
    void secondClosing()
    {
        estimate();
        tick(1, false);
        QCOMPARE(run(false, true).error, QString());
        const QStringList first = closings();
        estimate();
        const int r = rowOf(1);
        QCOMPARE(m_rows.valueAt(r, m_rows.fieldNo(u"montantdu")).toDouble(), 95.73);
        QCOMPARE(m_rows.valueAt(r, m_rows.fieldNo(u"closed")).toBool(), true);
        tick(1, false);
        QCOMPARE(run(false, true).error, QString());
        QCOMPARE(closings(), first);
        estimate();
        QCOMPARE(m_rows.valueAt(rowOf(1), m_rows.fieldNo(u"montantdu")).toDouble(), 95.73);
    }

    // Two users close the period at once, trial after trial, each from his
    // own connection and estimate: one closing row per holder, company and
    // date after every trial, with the figures of a single closing.
    void twoClosingsAtOnce()
    {
        // Every statement of the estimate, ticked on a table of its own.
        auto tickAll = [](EstimateTable& rows) {
            for (int r = 0; r < rows.rowCount(); ++r) {
                rows.moveTo(r);
                rows.edit();
                rows.setValue(u"Valider", true);
                rows.setValue(u"WePay", false);
                UpdatePayAmounts(rows);
                rows.post();
            }
        };
        estimate();
        tickAll(m_rows);
        QCOMPARE(run(false, true).error, QString());
        const QStringList single = closings();
        QVERIFY(single.size() >= 5);
        for (int trial = 0; trial < 40; ++trial) {
            m_conn->exec(QStringLiteral("DELETE FROM soldes WHERE date_closingperiod = '2024-03-31'"));
            std::latch ready(2);
            QString errors[2];
            auto user = [&](int i) {
                try {
                    const auto conn = m_db->connect();
                    db::Query q(*conn);
                    OpenEstimate(
                        q, {QDate(2024, 1, 1), QDate(2024, 3, 31), false, QStringLiteral("EUR"), ZeroStatements::No});
                    EstimateTable rows;
                    rows.load(q, QDate(2024, 3, 31));
                    tickAll(rows);
                    TDMDecomptes dm(*conn);
                    PrintOptions options;
                    options.DateDecompte = QDate(2024, 4, 15);
                    const StatementPeriod period = StatementPeriod::load(*conn, 2);
                    ready.arrive_and_wait();
                    errors[i] = RunStatements(*conn, dm, rows, false, true, {}, options, period, {}, {}).error;
                } catch (const std::exception& e) {
                    errors[i] = QString::fromUtf8(e.what());
                    ready.count_down();
                }
            };
            std::thread first(user, 0), second(user, 1);
            first.join();
            second.join();
            QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
            QCOMPARE(m_conn
                         ->exec(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM soldes GROUP BY idad, idsociete, "
                                               "date_closingperiod HAVING count(*) > 1) d"))
                         .text(0, 0),
                     QString("0"));
            QCOMPARE(closings(), single);
        }
    }

    // A database where two closings of one period were both stored: the
    // upgrade keeps the last written of them (the highest idsolde), leaves
    // the other periods alone, and the key then guards every new row.
    void upgradeKeepsOneClosingOfAPeriod()
    {
        m_conn->exec(QStringLiteral(
            "ALTER TABLE soldes DROP CONSTRAINT soldes_idad_idsociete_devise_date_closingperiod_key;"
            "INSERT INTO soldes (idsolde, idad, idsociete, date_closingperiod, newbalance) VALUES "
            "(101, 1, 1, '2024-03-31', 56), (102, 1, 1, '2024-03-31', 57), (103, 2, 1, '2024-03-31', 8), "
            "(104, 1, 1, '2024-06-30', 9), (105, 1, 1, NULL, 1), (106, 1, 1, NULL, 2)"));
        test::runUpgradeScripts(*m_conn, qEnvironmentVariable("VESK_PROGRAM_FOLDER"));
        const db::Result r = m_conn->exec(QStringLiteral(
            "SELECT string_agg(idsolde || ':' || newbalance, ',' ORDER BY idsolde) FROM soldes WHERE idsolde > 100"));
        // rows without a closing date are no closing and stay
        QCOMPARE(r.text(0, 0), QString("102:57,103:8,104:9,105:1,106:2"));
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 m_conn->exec(QStringLiteral("INSERT INTO soldes (idad, idsociete, date_closingperiod) "
                                                             "VALUES (1, 1, '2024-06-30')")));
    }

    // Another user computes between this user's estimate and its production:
    // the run is refused whole, nothing written; a computation that failed
    // in between changes nothing, and a fresh estimate goes through.
    void anotherComputationInBetween()
    {
        const CalculationOptions all = CalculationOptions::allTypes(QDate(2024, 1, 1), QDate(2024, 3, 31));
        estimate();
        tick(1, true);
        const auto other = m_db->connect();
        QVERIFY_THROWS_EXCEPTION(db::Error, RunCalculeDecomptes(*other, CalculationOptions::allTypes(
                                                                            QDate(2024, 3, 31), QDate(2024, 1, 1))));
        RunResult r = run(true, true, QStringLiteral("FV"));
        QCOMPARE(r.error, QString());
        QCOMPARE(closings().size(), 1);
        m_conn->exec(QStringLiteral("DELETE FROM soldes"));
        for (const QString& f : QDir(m_dir->path()).entryList(QDir::Files))
            QVERIFY(QFile::remove(m_dir->filePath(f)));

        estimate();
        tick(1, true);
        other->exec(QStringLiteral("SELECT set_config('myvars.owner', 'Claire', false)"));
        RunCalculeDecomptes(*other, all);
        m_journal.clear();
        for (const bool produce : {true, false}) {
            r = run(produce, true, QStringLiteral("FV"));
            QVERIFY(r.outdated);
            QCOMPARE(r.handled, 0);
            QVERIFY2(
                r.error.startsWith(QStringLiteral("Les décomptes ont été recalculés depuis cette estimation (le ")),
                qPrintable(r.error));
            QVERIFY(r.error.contains(QStringLiteral(" par Claire) : les tables de calcul ne contiennent plus")));
            QCOMPARE(m_journal.last(), r.error);
            QCOMPARE(closings(), QStringList());
            QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
        }

        estimate();
        tick(1, true);
        r = run(true, true, QStringLiteral("FV"));
        QCOMPARE(r.error, QString());
        QCOMPARE(closings().size(), 1);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
    }

    // While a run checks and uses the work tables, another computation waits.
    void computationWaitsForARun()
    {
        estimate();
        db::TransactionGuard transaction(*m_conn);
        QCOMPARE(OutdatedComputation(*m_conn, m_rows), QString());
        const auto other = m_db->connect();
        other->exec(QStringLiteral("SET lock_timeout = '300ms'"));
        QVERIFY_THROWS_EXCEPTION(db::Error, RunCalculeDecomptes(*other, CalculationOptions::allTypes(
                                                                            QDate(2024, 1, 1), QDate(2024, 3, 31))));
    }

    // One transaction: a row that cannot be closed leaves no closing at all.
    void failureWritesNothing()
    {
        estimate();
        tick(1, true);
        tick(3, false);
        const int bad = rowOf(3) > rowOf(1) ? rowOf(3) : rowOf(1);
        m_rows.moveTo(bad);
        m_rows.edit();
        m_rows.setValue(u"netpayable", QVariant());
        m_rows.post();
        const RunResult r = run(false, true);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(closings(), QStringList());
        QVERIFY(
            m_journal.last().startsWith(QStringLiteral("=== Erreur pendant la validation === : Le montant net de")));
    }

    // Interrupted: the rows before it are closed, the journal names the last.
    void interrupted()
    {
        estimate();
        tick(1, true);
        tick(3, false);
        tick(5, false);
        // Asked to stop once the first ticked row is done.
        const RunResult r = run(false, true, {}, [&] { return !m_journal.last().startsWith(QStringLiteral("  * ")); });
        QVERIFY(r.interrupted);
        QCOMPARE(r.handled, 1);
        QCOMPARE(r.error, QString());
        QCOMPARE(closings().size(), 1);
        QCOMPARE(m_journal.size(), 2);
        QVERIFY(m_journal.last().startsWith(QStringLiteral("  * ")));
    }

    // "Exporter" without outputs: every statement prepared, nothing written.
    void produceWithoutOutputs()
    {
        estimate();
        tick(1, true);
        tick(3, false);
        const RunResult r = run(true, false);
        QCOMPARE(r.error, QString());
        QCOMPARE(r.handled, 2);
        QCOMPARE(closings(), QStringList());
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    }

    // Export and close: files and closings, the journal's lines per output.
    void produceAndClose()
    {
        estimate();
        tick(1, true);
        const RunResult r = run(true, true, QStringLiteral("FV"));
        QCOMPARE(r.error, QString());
        QCOMPARE(closings().size(), 1);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(m_journal,
                 QStringList({"=== Clôtures/validations ===", "  * Auteur A", "    Export PDF", "    Export CSV"}));
    }

    void letters()
    {
        ExportOptions o;
        QCOMPARE(ActionLetters(o), QString());
        o.print = o.zepub = o.pdf = o.csv = o.excel = o.excelCounterpoint = o.maestro = true;
        QCOMPARE(ActionLetters(o), QStringLiteral("FVXxYZP"));
    }
};

VESK_PAINT_TEST_MAIN(TestStatementsClosing)
#include "tst_statements_closing.moc"
