#include "platform/db/Query.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QSignalSpy>

using namespace vesk;
using namespace vesk::db;

// A statement read in pages on a session of its own: the first rows at
// once, the others as they come, the reading stopped on the server when the
// set opens again or goes.
class TestPagedQuery : public QObject {
    Q_OBJECT

    std::unique_ptr<test::ConnectedDatabase> m_db;

    // The pages' statements running now on other sessions of the database.
    int fetching()
    {
        return m_db->c
            ->exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE state = 'active' AND "
                                  "pid <> pg_backend_pid() AND datname = current_database() AND "
                                  "backend_type = 'client backend'"))
            .value(0, 0)
            .toInt();
    }
    // Waits (15 s at most) until a reading's statement runs, seen on two
    // probes in a row and never asked again after: between its first page
    // and the rest the session stands idle for a moment.
    bool reads()
    {
        QElapsedTimer t;
        t.start();
        int seen = 0;
        while (t.elapsed() < 15000) {
            seen = fetching() == 1 ? seen + 1 : 0;
            if (seen == 2)
                return true;
            QTest::qWait(50);
        }
        return false;
    }
    // Waits (a few seconds at most) until none runs.
    bool ends()
    {
        QElapsedTimer t;
        t.start();
        while (fetching() > 0) {
            if (t.elapsed() > 5000)
                return false;
            QTest::qWait(20);
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() { m_db = std::make_unique<test::ConnectedDatabase>(); }

    // Every kind of value comes out of the compact rows as the result gives
    // it: the same type, the same value, nulls typed.
    void compactRowsGiveTheResultsValues()
    {
        const QString sql = QStringLiteral(
            "SELECT * FROM (VALUES "
            "(1::int2, 2::int4, 3::int8, true, 1.5::float4, 2.25::float8, 12.345::numeric, 'é€x'::text, "
            " 'v'::varchar(3), DATE '2024-07-05', TIMESTAMP '2024-07-05 10:11:12.5', TIME '23:59:58', "
            " '\\x00ff'::bytea, '{1,2}'::int[], '{\"a\":1}'::json, 'NaN'::float8, ''::text), "
            "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
            " '-Infinity'::float8, NULL), "
            "('-32768'::int2, 2147483647, '-9223372036854775808'::int8, false, 0, -0.5, -1e-10, repeat('x', 70000), "
            " '', DATE 'infinity', NULL, TIME '00:00', ''::bytea, '{}'::int[], 'null'::json, 0, 'z')) t");
        const Result r = m_db->c->exec(sql);
        const RowBlock b(r);
        QCOMPARE(b.rowCount(), r.rowCount());
        QCOMPARE(b.columnCount(), r.columnCount());
        for (int row = 0; row < r.rowCount(); ++row)
            for (int col = 0; col < r.columnCount(); ++col) {
                const QVariant want = r.value(row, col), got = b.value(row, col);
                const QByteArray where = QByteArray::number(row) + ':' + QByteArray::number(col);
                QVERIFY2(got.metaType() == want.metaType(), where.constData());
                QCOMPARE(got.isNull(), want.isNull());
                if (want.metaType() == QMetaType::fromType<double>() && std::isnan(want.toDouble()))
                    QVERIFY2(std::isnan(got.toDouble()), where.constData());
                else
                    QVERIFY2(got == want, where.constData());
                QCOMPARE(b.isNull(row, col), r.isNull(row, col));
            }
    }

    // The first page when openPaged returns, then every row in its order;
    // the signals tell of each page.
    void firstPageAtOnceThenTheRest()
    {
        Query q(*m_db->c, QStringLiteral("SELECT g AS n, 'ligne ' || g AS label FROM generate_series(1, :last) g "
                                         "ORDER BY g"));
        q.setParam("last", 25000);
        QSignalSpy appended(&q, &DataSet::rowsAppended);
        QSignalSpy finished(&q, &Query::readingFinished);
        q.openPaged(100, 4000);
        QCOMPARE(q.rowCount(), 100);
        QCOMPARE(q.recNo(), 0);
        QCOMPARE(q.fieldNames(), (QStringList{"n", "label"}));
        QVERIFY(q.isReading());
        QVERIFY(finished.wait(10000));
        QVERIFY(!q.isReading());
        QCOMPARE(q.rowCount(), 25000);
        int total = 100;
        for (const QList<QVariant>& a : appended) {
            QCOMPARE(a.at(0).toInt(), total);
            total = a.at(1).toInt() + 1;
        }
        QCOMPARE(total, 25000);
        for (int row : {0, 99, 100, 4099, 24999}) {
            QCOMPARE(q.valueAt(row, "n").toInt(), row + 1);
            QCOMPARE(q.valueAt(row, "label").toString(), QStringLiteral("ligne %1").arg(row + 1));
        }
        QVERIFY(q.readingFailure().isEmpty());
        // a result shorter than a page reads nothing more
        q.setParam("last", 30);
        q.openPaged(100, 4000);
        QCOMPARE(q.rowCount(), 30);
        QVERIFY(!q.isReading());
        // and an empty one has its fields
        q.setParam("last", 0);
        q.openPaged(100, 4000);
        QCOMPARE(q.rowCount(), 0);
        QCOMPARE(q.recNo(), -1);
        QCOMPARE(q.fieldCount(), 2);
    }

    // waitForAllRows takes every page in at once, in order, for the callers
    // that need all rows (totals, exports).
    void waitingForAllRows()
    {
        Query q(*m_db->c, QStringLiteral("SELECT g FROM generate_series(1, 12345) g ORDER BY g"));
        q.openPaged(10, 1000);
        q.waitForAllRows();
        QVERIFY(!q.isReading());
        QCOMPARE(q.rowCount(), 12345);
        QCOMPARE(q.valueAt(12344, "g").toInt(), 12345);
        q.waitForAllRows(); // nothing more to wait for
    }

    // Every row of the statement once, whatever order the reading of the
    // rest gives them in: rows alike in every value, rows sharing the key,
    // nulls; and rows written by another session after the first page never
    // join the reading.
    void everyRowOnce_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("rows");
        QTest::newRow("unique key, no order")
            << QStringLiteral("SELECT n, 'ligne ' || n AS label FROM paged_rows") << QStringLiteral("n") << 5000;
        QTest::newRow("rows alike in every value")
            << QStringLiteral("SELECT n % 7 AS k, n % 3 AS v FROM paged_rows") << QStringLiteral("k") << 5000;
        QTest::newRow("a key joined to many rows")
            << QStringLiteral("SELECT p.n, x.m FROM paged_rows p CROSS JOIN generate_series(1, 3) x(m) WHERE p.n <= "
                              "2000")
            << QStringLiteral("n") << 6000;
        QTest::newRow("nulls, no key named")
            << QStringLiteral("SELECT CASE WHEN n % 2 = 0 THEN n END AS maybe, NULLIF(n % 5, 0) AS other FROM "
                              "paged_rows")
            << QString() << 5000;
        QTest::newRow("ordered, descending")
            << QStringLiteral("SELECT n FROM paged_rows ORDER BY n DESC") << QStringLiteral("n") << 5000;
    }
    void everyRowOnce()
    {
        QFETCH(QString, sql);
        QFETCH(QString, key);
        QFETCH(int, rows);
        m_db->c->exec(QStringLiteral("DROP TABLE IF EXISTS paged_rows; CREATE TABLE paged_rows AS SELECT g AS n FROM "
                                     "generate_series(1, 5000) g ORDER BY random(); ANALYZE paged_rows"));
        Query whole(*m_db->c, sql);
        whole.open();
        QCOMPARE(whole.rowCount(), rows);
        auto rowsOf = [](const Query& q) {
            QStringList all;
            for (int r = 0; r < q.rowCount(); ++r) {
                QString line;
                for (int c = 0; c < q.fieldCount(); ++c)
                    line += (q.valueAt(r, c).isNull() ? QStringLiteral("NULL") : q.valueAt(r, c).toString()) + u'|';
                all << line;
            }
            return all;
        };
        const QStringList want = rowsOf(whole);

        Query q(*m_db->c, sql);
        q.setPagedKeyField(key);
        q.openPaged(50, 700);
        QVERIFY(q.isReading());
        // written after the first page: outside the reading's snapshot
        m_db->c->exec(QStringLiteral("INSERT INTO paged_rows SELECT g FROM generate_series(5001, 5100) g"));
        q.waitForAllRows();
        QVERIFY(q.readingFailure().isEmpty());
        QStringList got = rowsOf(q);
        QCOMPARE(got.size(), rows);
        if (sql.contains(QStringLiteral("ORDER BY"))) {
            QCOMPARE(got, want);
        } else {
            QStringList sortedWant = want;
            sortedWant.sort();
            got.sort();
            QCOMPARE(got, sortedWant);
        }
        m_db->c->exec(QStringLiteral("DROP TABLE paged_rows"));
    }

    // Inside a transaction of the query's connection the rows it changed and
    // has not committed are read as that session sees them.
    void insideATransaction()
    {
        m_db->c->exec(QStringLiteral("CREATE TABLE paged_tx AS SELECT g AS n FROM generate_series(1, 1000) g"));
        Query q(*m_db->c, QStringLiteral("SELECT n FROM paged_tx"));
        m_db->c->startTransaction();
        m_db->c->exec(QStringLiteral("DELETE FROM paged_tx WHERE n > 500"));
        q.openPaged(50, 100);
        q.waitForAllRows();
        QCOMPARE(q.rowCount(), 500);
        m_db->c->rollback();
        q.refresh();
        q.waitForAllRows();
        QCOMPARE(q.rowCount(), 1000);
        m_db->c->exec(QStringLiteral("DROP TABLE paged_tx"));
    }

    // A new opening, close() or the query's end stops the statement on the
    // server; rows of a stopped reading never reach the next one.
    void stoppedOnTheServer()
    {
        const QString slow = QStringLiteral("SELECT g, pg_sleep(0.002) FROM generate_series(1, 100000) g");
        Query q(*m_db->c, slow);
        q.openPaged(20, 500);
        QVERIFY(q.isReading());
        QVERIFY(reads());
        q.setSql(QStringLiteral("SELECT g FROM generate_series(1, 5) g"));
        q.openPaged(20, 500);
        QVERIFY(ends());
        QTest::qWait(50);
        QCOMPARE(q.rowCount(), 5);
        QVERIFY(q.readingFailure().isEmpty());

        q.setSql(slow);
        q.openPaged(20, 500);
        QVERIFY(reads());
        q.close();
        QVERIFY(!q.isReading());
        QVERIFY(ends());

        {
            Query gone(*m_db->c, slow);
            gone.openPaged(20, 500);
            QVERIFY(reads());
        }
        QVERIFY(ends());
    }

    // A failure after the first page ends the reading with its reason; the
    // rows read so far stay.
    void failureAfterTheFirstPage()
    {
        Query q(*m_db->c, QStringLiteral("SELECT 1 / (g - 3000) AS x FROM generate_series(1, 5000) g"));
        QSignalSpy finished(&q, &Query::readingFinished);
        q.openPaged(100, 1000);
        QVERIFY(finished.wait(10000));
        QVERIFY(q.readingFailure().contains(QStringLiteral("division")));
        QVERIFY(q.rowCount() >= 100 && q.rowCount() < 3000);
        // a failure before the first row raises at once
        q.setSql(QStringLiteral("SELECT 1 / 0"));
        QVERIFY_THROWS_EXCEPTION(Error, q.openPaged(100, 1000));
        // and the session is good for the next one
        q.setSql(QStringLiteral("SELECT 1 AS one"));
        q.openPaged(100, 1000);
        QCOMPARE(q.valueAt(0, "one").toInt(), 1);
    }
};

VESK_TEST_MAIN(TestPagedQuery)
#include "tst_pagedquery.moc"
