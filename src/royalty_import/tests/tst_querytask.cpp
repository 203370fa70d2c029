// The background query runner on a real database: success, failure, an
// unknown action, an interrupt in the middle of a long update (cancelled on
// the server, nothing of it kept), an interrupt before the start, and its
// shared state read and written from several threads while it runs.
#include "royalty_import/QueryTask.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <vector>

using namespace vesk;
using namespace vesk::royalty;

namespace {

// Each test function builds its own Db and so starts from 400 rows with v = 0. The sum of v then
// tells what was kept: 0 when nothing was committed, 400 after v = 1 on all rows, 2000 after v =
// 5.
struct Db : test::ConnectedDatabase {
    Db()
    {
        c->exec(QStringLiteral(
            "CREATE TABLE t (id integer, v integer); INSERT INTO t SELECT g, 0 FROM generate_series(1, 400) g"));
    }
    int sum() { return scalar(QStringLiteral("SELECT sum(v) FROM t")).toInt(); }
    // running statements of the other sessions that touch t
    int activeOnT()
    {
        // A session that has finished still shows its last statement in pg_stat_activity, so the
        // state filter is what lets the count fall to 0 after a cancel. The database filter leaves
        // out the same statement running in another database of the server.
        return scalar(
                   QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                                  "AND datname = current_database() AND state = 'active' AND query LIKE 'UPDATE t %'"))
            .toInt();
    }
};

// An update of every row that takes 400 × 20 ms unless it is cancelled.
const QString SlowUpdate = QStringLiteral("UPDATE t SET v = v + 1 WHERE pg_sleep(0.02) IS NOT NULL");

} // namespace

class TestQueryTask : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void statementsAndTheirResults_data();
    void statementsAndTheirResults();
    void interruptedUpdateLeavesNothing();
    void interruptBeforeTheStart();
    void interruptAfterTheEndIsTooLate();
    void sharedStateFromSeveralThreads();
};

void TestQueryTask::statementsAndTheirResults_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message"); // a part of it
    QTest::addColumn<int>("sum");
    QTest::newRow("update") << QStringLiteral("UPDATE t SET v = :v") << 1 << int(TExecQueryResult::eqrOk) << QString()
                            << 2000;
    // With v at 0 everywhere, v <> 5 matches all 400 rows, which the row count check at the end of
    // the test relies on.
    QTest::newRow("open") << QStringLiteral("SELECT * FROM t WHERE v <> :v") << 0 << int(TExecQueryResult::eqrOk)
                          << QString() << 0;
    QTest::newRow("failing") << QStringLiteral("UPDATE t SET v = :v / 0") << 1 << int(TExecQueryResult::eqrError)
                             << QStringLiteral("division by zero") << 0;
    QTest::newRow("no such table") << QStringLiteral("UPDATE nothere SET v = :v") << 1
                                   << int(TExecQueryResult::eqrError) << QStringLiteral("nothere") << 0;
    // The statement is valid by itself, so the unchanged sum of 0 shows that action 2 leaves no
    // update behind.
    QTest::newRow("unknown action") << QStringLiteral("UPDATE t SET v = :v") << 2 << int(TExecQueryResult::eqrError)
                                    << QStringLiteral("WantedAction inconnue") << 0;
}

void TestQueryTask::statementsAndTheirResults()
{
    QFETCH(QString, sql);
    QFETCH(int, action);
    QFETCH(int, result);
    QFETCH(QString, message);
    QFETCH(int, sum);
    Db d;
    db::Query q(*d.c, sql);
    q.setParam(u"v", 5);
    {
        // While the task lives, the query sits on another connection. The inner block ends that
        // life, so that the check after it can see the query back on d.c.
        QueryTask task(q, action);
        QVERIFY(&q.connection() != d.c.get());
        // Connected before start(), since a quick statement could finish before a later spy is in
        // place.
        QSignalSpy done(&task, &QueryTask::done);
        task.start();
        QVERIFY(task.wait(10000));
        QCOMPARE(int(task.result()), result);
        if (message.isEmpty())
            QCOMPARE(task.message(), QString());
        else
            QVERIFY2(task.message().contains(message), qPrintable(task.message()));
        QCOMPARE(done.size(), 1);
    }
    QCOMPARE(&q.connection(), d.c.get()); // given back
    // Read through d.c, a different session from the one that ran the statement, so it sees just
    // what was committed.
    QCOMPARE(d.sum(), sum);
    if (action == 0)
        QCOMPARE(q.rowCount(), 400);
}

void TestQueryTask::interruptedUpdateLeavesNothing()
{
    Db d;
    db::Query q(*d.c, SlowUpdate);
    QueryTask task(q, QueryTask::ExecuteQuery);
    QElapsedTimer t;
    t.start();
    task.start();
    // wait until the server runs it
    while (d.activeOnT() == 0 && t.elapsed() < 5000)
        QThread::msleep(20);
    QCOMPARE(d.activeOnT(), 1);
    QVERIFY(task.running());
    task.interrupt();
    QVERIFY(task.wait(5000));
    // Left alone, the update needs about 400 × 20 ms = 8 s. Ending within 6 s, counted from before
    // start(), therefore cannot be a normal finish.
    QVERIFY2(t.elapsed() < 6000, "the statement was not cancelled");
    QCOMPARE(task.result(), TExecQueryResult::eqrAbort);
    QCOMPARE(task.message(), Msg_UserInterrupt);
    // Looks at the server too: an abort reported by the client would not prove that the statement
    // had stopped there.
    QCOMPARE(d.activeOnT(), 0);
    QCOMPARE(d.sum(), 0);
    // the private connection is usable again and nothing is left open on it
    QVERIFY(!task.privateConnection().inTransaction());
    // PostgreSQL refuses further statements in a failed transaction until it is rolled back, so
    // this plain SELECT would throw if the cancelled one were still open.
    QCOMPARE(task.privateConnection().exec(QStringLiteral("SELECT sum(v) FROM t")).text(0, 0).toInt(), 0);
}

void TestQueryTask::interruptBeforeTheStart()
{
    Db d;
    db::Query q(*d.c, QStringLiteral("UPDATE t SET v = 1"));
    QueryTask task(q, QueryTask::ExecuteQuery);
    // The request has to outlast start(). If it were dropped there, this quick update would commit
    // and give eqrOk and a sum of 400.
    task.interrupt();
    task.start();
    QVERIFY(task.wait(5000));
    QCOMPARE(task.result(), TExecQueryResult::eqrAbort);
    QCOMPARE(d.sum(), 0);
}

void TestQueryTask::interruptAfterTheEndIsTooLate()
{
    Db d;
    db::Query q(*d.c, QStringLiteral("UPDATE t SET v = 1"));
    QueryTask task(q, QueryTask::ExecuteQuery);
    task.start();
    QVERIFY(task.wait(5000));
    task.interrupt();
    // the update was committed: the run says so
    QCOMPARE(task.result(), TExecQueryResult::eqrOk);
    QCOMPARE(d.sum(), 400);
}

void TestQueryTask::sharedStateFromSeveralThreads()
{
    Db d;
    db::Query q(*d.c, SlowUpdate);
    QueryTask task(q, QueryTask::ExecuteQuery);
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::vector<QThread*> readers;
    for (int i = 0; i < 4; ++i) {
        // The lambda works on task, stop and reads by reference, so the readers have to be joined
        // before these locals go away.
        readers.push_back(QThread::create([&] {
            while (!stop) {
                (void)task.running();
                (void)task.result();
                (void)task.message();
                ++reads;
            }
        }));
        readers.back()->start();
    }
    task.start();
    // Gives the update time to get under way, yet is far short of its 8 s, so the interrupts are
    // what ends it.
    QThread::msleep(150);
    // interrupts from two threads at once
    QThread* a = QThread::create([&] { task.interrupt(); });
    QThread* b = QThread::create([&] { task.interrupt(); });
    a->start();
    b->start();
    QVERIFY(task.wait(5000));
    a->wait();
    b->wait();
    // The readers loop until this is set, so it comes before their wait(); wait() in turn comes
    // before delete, because a QThread must not be destroyed while it runs.
    stop = true;
    for (QThread* r : readers) {
        r->wait();
        delete r;
    }
    delete a;
    delete b;
    QVERIFY(reads > 0);
    QCOMPARE(task.result(), TExecQueryResult::eqrAbort);
    QCOMPARE(d.sum(), 0);
}

VESK_TEST_MAIN(TestQueryTask)
#include "tst_querytask.moc"
