/*
 * Runs SQL scripts through a ScriptRunner on a fresh test database and checks what is left behind:
 * the error raised, the counters, the callbacks and the rows. Each test makes its own database,
 * connection and runner, so no state passes between them. Without an onError callback a failing
 * statement ends the run with an Error; with one that returns true the run goes on to the next
 * statement.
 */
#include "platform/db/ScriptRunner.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;
using namespace vesk::db;

class TestScriptRunner : public QObject {
    Q_OBJECT

    static QString writeFile(const QTemporaryDir& dir, const QString& text)
    {
        // The script lives inside dir, so the caller must keep dir alive until it has been run. f
        // is closed, and so flushed, when the function returns.
        const QString path = dir.filePath("script.sql");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        return path;
    }

private Q_SLOTS:
    void firstFailureStopsTheFile()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        QTemporaryDir dir;
        const QString path =
            writeFile(dir, "/* a script as the program ships them */\n"
                           "CREATE TABLE s (v text);\n"
                           "INSERT INTO s VALUES ('semi;colon'), ($$dollar ; quoted$$); -- trailing ; comment\n"
                           "CREATE OR REPLACE FUNCTION twice(x int) RETURNS int LANGUAGE plpgsql AS $fn$\n"
                           "DECLARE r int;\nBEGIN\n  r := x * 2; -- inside the body ;\n  RETURN r;\nEND;\n$fn$;\n"
                           "COPY s (v) FROM stdin;\n"
                           "from copy\n"
                           "\\.\n"
                           "INSERT INTO s VALUES (twice(21)::text);\n"
                           "INSERT INTO nowhere VALUES (1);\n"
                           "INSERT INTO s VALUES ('never');\n");
        ScriptRunner runner(*c);
        try {
            runner.runFile(path);
            QFAIL("the failing statement went unnoticed");
        } catch (const Error& e) {
            QCOMPARE(e.sqlState(), QString("42P01"));
            QCOMPARE(e.statement(), QString("INSERT INTO nowhere VALUES (1)"));
        }
        // The five are CREATE TABLE, the first INSERT, CREATE FUNCTION, COPY and the INSERT of
        // twice(21); the statement that failed is not counted.
        QCOMPARE(runner.executed(), 5);
        // The rows written before the failure are still there, and 'never' is missing because the
        // run stopped ahead of it.
        const Result r = c->exec("SELECT string_agg(v, '|' ORDER BY v) FROM s");
        QCOMPARE(r.text(0, 0), QString("42|dollar ; quoted|from copy|semi;colon"));
    }

    void goesOnWhenAsked()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        ScriptRunner runner(*c);
        QStringList failures;
        QList<int> progress;
        runner.onError = [&](const Error& e, const ScriptStatement& st) {
            failures << QString("%1:%2").arg(st.line).arg(e.sqlState());
            return true;
        };
        runner.onProgress = [&](int p) { progress << p; };
        runner.run("CREATE TABLE a (x int);\nSELEC 1;\nINSERT INTO a VALUES (1);\nSELECT 1/0;\n");
        QCOMPARE(failures, (QStringList{"2:42601", "4:22012"}));
        QCOMPARE(runner.failed(), 2);
        QCOMPARE(c->exec("SELECT count(*) FROM a").text(0, 0), QString("1"));
        // Four statements make 25 per cent each, and a failed one moves the progress on as well.
        QCOMPARE(progress, (QList<int>{25, 50, 75, 100}));
    }

    void unreadableFiles()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        ScriptRunner runner(*c);
        QTemporaryDir dir; // a folder where a file is expected cannot be read
        for (const QString& path : {QString("/nonexistent/sql-extensions.sql"), dir.path()}) {
            try {
                runner.runFile(path);
                QFAIL("no error");
            } catch (const Error& e) {
                QCOMPARE(e.code(), int(ClientCode::FileError));
                QVERIFY(e.message().contains(path));
            }
        }
    }
};

VESK_TEST_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"
