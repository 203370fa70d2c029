/*
 * Exercises Connection, Query, the array literals and TransactionGuard against a real server. The
 * first tests send values and read them back, then come errors, transactions, notices and
 * cancelling, and the last ones end sessions on purpose and check what the next statement does.
 * Each test starts with a fresh database holding an empty table named victim. Tests that lose or
 * block a session use a clone of m_c, so that m_c stays usable for ending it.
 */
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <limits>

#include <poll.h>

using namespace vesk;
using namespace vesk::db;

class TestConnection : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Has to go before m_db, which the order of declaration and cleanup() both see to.
    std::unique_ptr<Connection> m_c;

    // Ends the session of `victim` from the test's own connection, as an
    // administrator would, and waits until the server's last words reach it.
    QString terminate(Connection& victim)
    {
        // Asked on the victim's own session, as the function returns the process that serves the
        // caller. This also means the victim must still be connected here.
        const QString pid = victim.exec("SELECT pg_backend_pid()").text(0, 0);
        m_c->exec("SELECT pg_terminate_backend(" + pid + ")");
        // The socket turns readable when the server's closing message or the end of the stream
        // arrives. Without the wait, the caller's next statement could leave before the client is
        // able to notice the loss.
        pollfd p{PQsocket(victim.handle()), POLLIN, 0};
        // Waits 10 seconds at most. A timeout only warns, and the calling test then fails on its
        // own checks.
        if (::poll(&p, 1, 10000) != 1)
            qWarning("the terminated session sent nothing");
        return pid;
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_c = m_db->connect();
        m_c->exec("CREATE TABLE victim (id serial PRIMARY KEY, t text)");
    }
    void cleanup()
    {
        m_c.reset();
        m_db.reset();
    }

    void valuesAreBoundNeverPasted_data()
    {
        // Each value would change the statement if it were pasted into it: quotes end a literal,
        // and ":id", "$1" and "&list" look like the marks that Query replaces.
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << "O'Brien \"the\" ''x''";
        QTest::newRow("statement") << "'); DROP TABLE victim; --";
        QTest::newRow("placeholder") << "$1 $2 :id &list";
        QTest::newRow("backslashes") << "C:\\dir\\n\\t";
        QTest::newRow("unicode") << "Œuvre — été ½ 🎵";
    }
    void valuesAreBoundNeverPasted()
    {
        QFETCH(QString, value);
        // The parameter appears twice and is set once, so both places must receive the same value.
        Query q(*m_c, "INSERT INTO victim (t) VALUES (:t) RETURNING t, length(:t) AS n");
        q.setParam("t", value);
        q.open();
        QCOMPARE(q.text(u"t"), value);
        // The server counts characters and QString counts UTF-16 units. The musical note is one
        // character but two units, so the expected length is taken from the UCS-4 form.
        QCOMPARE(q.value(u"n").toInt(), int(value.toUcs4().size()));
        QCOMPARE(m_c->exec("SELECT count(*) FROM victim").text(0, 0), QString("1"));
    }

    void arrayLiteralsReachTheServerAsTheirElements_data()
    {
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("none") << QStringList{} << QList<int>{};
        QTest::newRow("one") << QStringList{"a"} << QList<int>{7};
        QTest::newRow("empty and spaced") << QStringList{"", " x ", "  "} << QList<int>{0, -3};
        // These elements contain the array syntax itself: separator, braces, quotes, the NULL word
        // and a trailing backslash that could escape the closing quote.
        QTest::newRow("syntax of arrays")
            << QStringList{"a,b", "{c}", "\"d\"", "NULL", "C:\\dir\\"} << QList<int>{12, 15, 20};
        QTest::newRow("statement") << QStringList{"'); DROP TABLE victim; --", "$1 :id &list"}
                                   << QList<int>{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};
    }
    void arrayLiteralsReachTheServerAsTheirElements()
    {
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, numbers);
        // WITH ORDINALITY numbers the elements, so the rows can be sorted into list order and
        // compared with the list as a whole.
        const Result t = exec(*m_c, "SELECT x, x IS NULL FROM unnest($1::text[]) WITH ORDINALITY u(x, o) ORDER BY o",
                              {textArrayLiteral(texts)});
        QStringList back;
        for (int r = 0; r < t.rowCount(); ++r) {
            // The text NULL must come back as text; an unquoted element would have been a null and
            // given "t".
            QCOMPARE(t.text(r, 1), QString("f"));
            back << t.text(r, 0);
        }
        QCOMPARE(back, texts);
        Query q(*m_c, "SELECT x FROM unnest(:ids::integer[]) WITH ORDINALITY u(x, o) ORDER BY o");
        q.setParam("ids", intArrayLiteral(numbers));
        q.open();
        QList<int> ids;
        for (int r = 0; r < q.rowCount(); ++r)
            ids << q.valueAt(r, u"x").toInt();
        QCOMPARE(ids, numbers);
        QCOMPARE(m_c->exec("SELECT count(*) FROM victim").text(0, 0), QString("0"));
    }

    void nulCharacterIsRefusedNotCut()
    {
        Query q(*m_c, "INSERT INTO victim (t) VALUES (:t)");
        // libpq takes text parameters as C strings, which end at the first zero. Sent as it is,
        // this value would be stored as "before" with no error.
        q.setParam(u"t", QString(QString("before") + QChar(0) + QString("after")));
        QVERIFY_THROWS_EXCEPTION(Error, q.exec());
        QCOMPARE(m_c->exec("SELECT count(*) FROM victim").text(0, 0), QString("0"));
    }

    void macroTakesProgramText()
    {
        m_c->exec("INSERT INTO victim (t) VALUES ('a'), ('b'), ('c')");
        Query q(*m_c, "SELECT count(*) AS n FROM victim WHERE id IN (&list) AND t <> :t");
        q.setMacro(u"list", "1,3");
        // The value spells the macro's name. Macros are replaced in the statement only, so this
        // one must stay a plain value.
        q.setParam(u"t", "&list");
        QCOMPARE(q.expandedSql(), QString("SELECT count(*) AS n FROM victim WHERE id IN (1,3) AND t <> $1"));
        q.open();
        // Rows 1 and 3 hold 'a' and 'c', and neither equals the text "&list", so both are counted.
        QCOMPARE(q.value(u"n").toInt(), 2);
    }

    void unknownParameterIsRefused()
    {
        Query q(*m_c, "SELECT :a");
        // The refusal comes from setParam() itself, before anything is sent. The second call below
        // repeats it to look at the error's code and statement.
        QVERIFY_THROWS_EXCEPTION(Error, q.setParam(u"b", 1));
        try {
            q.setParam(u"b", 1);
        } catch (const Error& e) {
            QCOMPARE(e.code(), int(ClientCode::UnknownParameter));
            QCOMPARE(e.statement(), QString("SELECT :a"));
        }
    }

    void valueTypesRoundTrip()
    {
        // ":n::int" checks that a cast right after a parameter is not taken for part of its name.
        // The cast also gives the NULL sent for n a type.
        Query q(*m_c, "SELECT :i AS i, :l AS l, :b AS b, :d AS d, :s AS s, :dt AS dt, :ts AS ts, :n::int AS n, "
                      "12.3400::numeric AS num, NULL::date AS nd");
        q.setParam(u"i", 42);
        // 3000000000 is above 2147483647, the largest 32-bit integer, so it must come back as a
        // 64-bit value.
        q.setParam(u"l", qlonglong(3000000000LL));
        q.setParam(u"b", true);
        q.setParam(u"d", 2.5);
        q.setParam(u"s", QString("x"));
        q.setParam(u"dt", QDate(2023, 2, 28));
        q.setParam(u"ts", QDateTime(QDate(2023, 2, 28), QTime(21, 5, 9)));
        q.setParam(u"n", QVariant());
        q.open();
        QCOMPARE(q.value(u"i"), QVariant(42));
        QCOMPARE(q.value(u"l"), QVariant(qlonglong(3000000000LL)));
        QCOMPARE(q.value(u"b"), QVariant(true));
        QCOMPARE(q.value(u"d"), QVariant(2.5));
        QCOMPARE(q.value(u"s"), QVariant(QString("x")));
        QCOMPARE(q.value(u"dt"), QVariant(QDate(2023, 2, 28)));
        QCOMPARE(q.value(u"ts").toDateTime(), QDateTime(QDate(2023, 2, 28), QTime(21, 5, 9)));
        QVERIFY(q.value(u"n").isNull());
        // A NULL keeps the type of its column: the variant is null but still an int here, and a
        // date for nd below.
        QCOMPARE(q.value(u"n").typeId(), QMetaType::Int);
        QCOMPARE(q.value(u"num").toDouble(), 12.34);
        // The trailing zeros of 12.3400 are gone from the text form.
        QCOMPARE(q.text(u"num"), QString("12.34"));
        QVERIFY(q.value(u"nd").isNull());
        QCOMPARE(q.value(u"nd").typeId(), QMetaType::QDate);
    }

    void unsignedValuesKeepTheirSign_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        // These are the values whose top bit is set, with smaller ones for comparison. Read as
        // signed 64-bit, 18446744073709551615 would turn into -1.
        QTest::newRow("largest 64-bit") << QVariant::fromValue(std::numeric_limits<quint64>::max())
                                        << "18446744073709551615";
        // 2 to the power 63, the first value that bigint cannot hold.
        QTest::newRow("one past bigint") << QVariant::fromValue(quint64(1) << 63) << "9223372036854775808";
        QTest::newRow("largest bigint") << QVariant::fromValue(quint64(std::numeric_limits<qint64>::max()))
                                        << "9223372036854775807";
        QTest::newRow("small 64-bit") << QVariant::fromValue(quint64(7)) << "7";
        // Qt gives unsigned long a type id of its own, apart from quint64, so it needs its own row
        // even though it has the same width here.
        QTest::newRow("largest unsigned long")
            << QVariant::fromValue(std::numeric_limits<unsigned long>::max()) << "18446744073709551615";
        // As a signed 32-bit value this would be -1.
        QTest::newRow("largest 32-bit") << QVariant::fromValue(std::numeric_limits<quint32>::max()) << "4294967295";
    }
    void unsignedValuesKeepTheirSign()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        // The text shows the exact digits, and the comparison shows that the server takes the
        // value for a positive number.
        Query q(*m_c, "SELECT (:v)::text AS t, :v > 0 AS positive");
        q.setParam(u"v", value);
        q.open();
        QCOMPARE(q.text(u"t"), text);
        QCOMPARE(q.value(u"positive"), QVariant(true));
    }

    void serverErrorCarriesStateAndStatement()
    {
        m_c->exec("INSERT INTO victim (id, t) VALUES (1, 'x')");
        // The id repeats that of the row just inserted, which breaks the primary key.
        Query q(*m_c, "INSERT INTO victim (id, t) VALUES (:id, 'y')");
        q.setParam(u"id", 1);
        try {
            q.exec();
            QFAIL("no error");
        } catch (const Error& e) {
            QVERIFY(e.isServer());
            // 23505 is the server's code for a unique violation.
            QCOMPARE(e.sqlState(), QString("23505"));
            QVERIFY(e.message().contains("victim_pkey"));
            QVERIFY(e.detail().contains("(id)=(1)"));
            QVERIFY(e.statement().contains("INSERT INTO victim"));
        }
    }

    void transactionGuardRollsBackUnlessCommitted()
    {
        {
            // Left without commit(), so the destructor has to roll back.
            TransactionGuard g(*m_c);
            m_c->exec("INSERT INTO victim (t) VALUES ('lost')");
        }
        QCOMPARE(m_c->exec("SELECT count(*) FROM victim").text(0, 0), QString("0"));
        QVERIFY(!m_c->inTransaction());
        try {
            TransactionGuard g(*m_c);
            m_c->exec("INSERT INTO victim (t) VALUES ('lost too')");
            m_c->exec("INSERT INTO nowhere VALUES (1)");
            // Not reached: the insert into the missing table throws first, and the guard rolls
            // back while the exception leaves the block.
            g.commit();
        } catch (const Error&) {}
        QCOMPARE(m_c->exec("SELECT count(*) FROM victim").text(0, 0), QString("0"));
        {
            TransactionGuard outer(*m_c);
            {
                TransactionGuard inner(*m_c);
                // The transaction was already open when this guard was made, so its commit() below
                // sends nothing and only the outer guard ends it.
                QVERIFY(!inner.ownsTransaction());
                m_c->exec("INSERT INTO victim (t) VALUES ('kept')");
                inner.commit();
            }
            // The inner guard is gone by now and must not have ended the transaction.
            QVERIFY(m_c->inTransaction());
            outer.commit();
        }
        QCOMPARE(m_c->exec("SELECT count(*) FROM victim").text(0, 0), QString("1"));
    }

    void noticesArriveWhileTheStatementRuns()
    {
        auto worker = m_c->clone();
        worker->connect();
        QElapsedTimer clock;
        // Stays at -1 until the first notice arrives, so that the second one does not overwrite
        // the time.
        std::atomic<qint64> firstNotice{-1};
        QStringList texts;
        // The direct connection runs the handler at the moment of the signal, inside exec(). A
        // queued one would wait for the event loop, and the times would say nothing.
        QObject::connect(
            worker.get(), &Connection::notice, worker.get(),
            [&](const Notice& n) {
                if (firstNotice < 0)
                    firstNotice = clock.elapsed();
                texts << n.message;
            },
            Qt::DirectConnection);
        clock.start();
        worker->exec("DO $$ BEGIN RAISE NOTICE 'step 1'; PERFORM pg_sleep(0.6); RAISE NOTICE 'step 2'; END $$");
        const qint64 total = clock.elapsed();
        QCOMPARE(texts, (QStringList{"step 1", "step 2"}));
        // The statement sleeps 600 ms between the notices. The first must come more than 400 ms
        // before the end: with a total of 610 ms, before 210 ms. Notices handed over only at the
        // end would fail this.
        QVERIFY2(firstNotice < total - 400, qPrintable(QString("first %1 total %2").arg(firstNotice).arg(total)));
    }

    void longStatementCancelledFromAnotherThread()
    {
        auto worker = m_c->clone();
        worker->connect();
        std::atomic<bool> started{false};
        QString failure;
        QElapsedTimer clock;
        QThread* t = QThread::create([&] {
            // The error is caught inside the thread, as an exception leaving a thread's function
            // would end the program. The failure text is read only after the thread has been
            // waited for.
            try {
                started = true;
                worker->exec("SELECT pg_sleep(30)");
            } catch (const Error& e) {
                failure = e.sqlState();
            }
        });
        worker->moveToThread(t);
        clock.start();
        t->start();
        // Cancelling before the thread runs would be pointless; the flag shows only that exec() is
        // about to be called.
        while (!started)
            QThread::msleep(5);
        // The request may reach the server before the statement does on a
        // busy machine: ask again until the statement ends.
        bool sent = false;
        // Each round waits 200 ms for the thread and then asks again, for 50 rounds or about 10
        // seconds. cancel() stands before the "||" so that it is called in every round, even after
        // one request was sent.
        for (int i = 0; i < 50 && !t->wait(200); ++i)
            sent = worker->cancel() || sent;
        QVERIFY(sent);
        QVERIFY(t->wait(10000));
        delete t;
        // 57014 is the server's code for a cancelled statement.
        QCOMPARE(failure, QString("57014"));
        // The statement alone would sleep for 30 seconds, so ending within 10 shows that it was
        // cut short.
        QVERIFY(clock.elapsed() < 10000);
    }

    void lostSessionOutsideATransactionComesBack()
    {
        auto victim = m_c->clone();
        int restored = 0;
        // Counts its calls. The test expects one in all, so it must run when a lost session is
        // replaced and not on the first connect() below.
        victim->setSessionRestorer([&](Connection& c) {
            ++restored;
            c.exec("SELECT set_config('myvars.kept', 'again', false)");
        });
        victim->connect();
        // Set in the session alone, so this value dies with it; the restorer writes a different
        // one to show where the value came from.
        victim->exec("SELECT set_config('myvars.kept', 'first', false)");
        // The spies are made after connect(), so they count only what the loss brings about.
        QSignalSpy lost(victim.get(), &Connection::connectionLost);
        QSignalSpy connected(victim.get(), &Connection::connected);
        const QString pid = terminate(*victim);

        // The first statement after the loss goes through without an error: the session is
        // replaced and restored before it runs.
        const Result r = victim->exec("SELECT current_setting('myvars.kept'), pg_backend_pid()");
        QCOMPARE(r.text(0, 0), QString("again"));
        QVERIFY(r.text(0, 1) != pid);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(connected.count(), 1); // the user is told through it
        QCOMPARE(restored, 1);
        QVERIFY(victim->isConnected());
        QCOMPARE(victim->exec("SELECT 2").text(0, 0), QString("2"));
        // The replaced session stays in use; a further statement makes no new one.
        QCOMPARE(connected.count(), 1);
    }

    void sessionSettingsComeBackWithTheSession()
    {
        auto victim = m_c->clone();
        // Writes the same setting as the test does, to show which of the two wins after a
        // reconnection.
        victim->setSessionRestorer(
            [](Connection& c) { c.exec("SELECT set_config('myvars.kept', 'restorer', false)"); });
        victim->connect();
        victim->setSessionSetting("myvars.kept", "first");
        victim->setSessionSetting("myvars.other", "x");
        // Set twice: the later value is the one that must come back.
        victim->setSessionSetting("myvars.kept", "second");
        const auto state = [&] {
            // current_setting() raises an error for a name the session does not know, so a setting
            // that was not brought back would fail here and not go by as an empty text.
            return victim->exec("SELECT current_setting('myvars.kept') || current_setting('myvars.other')").text(0, 0);
        };
        QCOMPARE(state(), QString("secondx"));
        terminate(*victim);
        QCOMPARE(state(), QString("secondx")); // over the restorer's
        // asked for while the session is gone: the new session gets it
        terminate(*victim);
        // The call must not fail although the session has ended, and the value has to reach the
        // next one.
        victim->setSessionSetting("myvars.other", "y");
        QCOMPARE(state(), QString("secondy"));
        // A second loss checks that the value set in between is kept for later sessions too.
        terminate(*victim);
        QCOMPARE(state(), QString("secondy"));
    }

    void lostSessionInsideATransactionIsReported()
    {
        auto victim = m_c->clone();
        victim->connect();
        QSignalSpy lost(victim.get(), &Connection::connectionLost);
        try {
            TransactionGuard g(*victim);
            victim->exec("INSERT INTO victim (t) VALUES ('in the lost transaction')");
            terminate(*victim);
            try {
                // Raises the loss where a statement outside a transaction would have been run in a
                // new session: the first insert is gone, and running this one alone would keep
                // half of the work.
                victim->exec("INSERT INTO victim (t) VALUES ('after the loss')");
                QFAIL("the loss went unnoticed");
            } catch (const Error& e) {
                QCOMPARE(e.code(), int(ClientCode::ConnectionLost));
                QVERIFY(e.message().startsWith("Connexion au serveur perdue : "));
            }
            // Nothing of the transaction goes on outside it.
            QVERIFY(victim->inTransaction());
            // The connection still counts as inside the transaction, so this statement is refused
            // as well and does not commit by itself in a new session.
            QVERIFY_THROWS_EXCEPTION(Error, victim->exec("INSERT INTO victim (t) VALUES ('on its own')"));
            // commit() must raise the loss too. The guard is then not marked as done, so its
            // destructor calls rollback(), after which the connection is out of the transaction.
            g.commit();
            QFAIL("committed");
        } catch (const Error& e) {
            QCOMPARE(e.code(), int(ClientCode::ConnectionLost));
        }
        // Three refused calls, but the loss is announced once.
        QCOMPARE(lost.count(), 1);
        QVERIFY(!victim->inTransaction());
        QCOMPARE(victim->exec("SELECT count(*) FROM victim").text(0, 0), QString("0"));
    }

    void statementUnderWayIsNotSentAgain()
    {
        auto victim = m_c->clone();
        victim->connect();
        QSignalSpy lost(victim.get(), &Connection::connectionLost);
        // The session ends while the statement runs: sent again, it would end the next one too.
        try {
            victim->exec("SELECT pg_terminate_backend(pg_backend_pid())");
            QFAIL("no error");
        } catch (const Error& e) {
            QCOMPARE(e.code(), int(ClientCode::ConnectionLost));
        }
        QCOMPARE(lost.count(), 1);
        // Only the statement that was running is lost; the next one gets a new session without a
        // second signal.
        QCOMPARE(victim->exec("SELECT 1").text(0, 0), QString("1"));
        QCOMPARE(lost.count(), 1);
    }

    void unreachableServerIsTriedAgainByTheNextStatement()
    {
        auto victim = m_c->clone();
        victim->connect();
        const ConnectionParams good = victim->params();
        ConnectionParams away = good;
        // No server is expected to listen on port 1, so a new connection there fails.
        away.port = 1;
        // Changed while the session is still alive: terminate() goes on using it, and the new port
        // counts only for the reconnection.
        victim->setParams(away);
        terminate(*victim);
        // Two rounds, as one failed reconnection must not stop the next statement from trying
        // again or change the error it gives.
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                victim->exec("SELECT 1");
                QFAIL("no error");
            } catch (const Error& e) {
                QCOMPARE(e.code(), int(ClientCode::ConnectionLost));
                QVERIFY(e.message().contains("Nouvelle connexion impossible"));
            }
        }
        victim->setParams(good);
        // With the right port back, a plain statement is enough to reconnect; connect() is not
        // called.
        QCOMPARE(victim->exec("SELECT 1").text(0, 0), QString("1"));
    }

    void unreachableServerFailsToConnect()
    {
        ConnectionParams p = m_db->params();
        p.port = 1;
        Connection c(p);
        try {
            c.connect();
            QFAIL("connected");
        } catch (const Error& e) {
            // A connection that was never made has its own code, apart from ConnectionLost for a
            // session that ended.
            QCOMPARE(e.code(), int(ClientCode::ConnectionFailed));
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(!c.isConnected());
    }

    void clientCertificateWithEncipheredKey()
    {
        const QString dir = qEnvironmentVariable("VESK_TEST_CERTS");
        // Without the variable the test fails and is not skipped, so a run that lacks the
        // certificates cannot pass unnoticed.
        QVERIFY2(!dir.isEmpty(), "VESK_TEST_CERTS names the test certificates (tools/test makes them)");
        QFile pass(QDir(dir).filePath("client.pass"));
        QVERIFY(pass.open(QIODevice::ReadOnly));
        ConnectionParams p = m_db->params();
        // verify-full compares the host with the name in the server's certificate, so the name
        // matters here and not just the address.
        p.host = "localhost";
        p.user = "certuser";
        p.sslMode = "verify-full";
        p.sslRootCert = QDir(dir).filePath("rootca.crt");
        p.sslCert = QDir(dir).filePath("client.crt");
        p.sslKey = QDir(dir).filePath("client.key");
        // trimmed() drops the line end of the file, which would otherwise count as part of the
        // password.
        p.sslPassword = QString::fromLatin1(pass.readAll()).trimmed();
        Connection c(p);
        c.connect();
        // Asks the server about its own side of this session, so the answer does not rest on the
        // client's settings.
        QCOMPARE(c.exec("SELECT ssl::text FROM pg_stat_ssl WHERE pid = pg_backend_pid()").text(0, 0), QString("true"));
        QCOMPARE(c.exec("SELECT current_user").text(0, 0), QString("certuser"));

        // The key cannot be deciphered with this, so connect() has to raise an error and not go on
        // without the certificate.
        p.sslPassword = "wrong";
        Connection bad(p);
        QVERIFY_THROWS_EXCEPTION(Error, bad.connect());
        p.sslMode.clear(); // no TLS: the server refuses this role
        Connection plain(p);
        QVERIFY_THROWS_EXCEPTION(Error, plain.connect());
    }
};

// The moc file is included below because the class with Q_OBJECT is declared in a .cpp file.
VESK_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
