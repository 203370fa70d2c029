// An import that does not end: its process killed, or its connection
// dropped, while its lines go to the server and while the validation
// stores them. Nothing of that import remains, and a new run succeeds.
#include "RunFixture.h"

#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

using namespace vesk;
using namespace vesk::test;

namespace {

// Size of the generated statement and also the row count newRunSucceeds expects, so the two stay
// equal when it changes.
constexpr int Lines = 25000;

// Nothing of an import: no import, no line, no staging table left.
void nothingRemains(ConnectedDatabase& d)
{
    // Counts come back from scalar as text, hence the comparison with "0".
    QCOMPARE(d.scalar("SELECT count(*) FROM imports"), QStringLiteral("0"));
    QCOMPARE(d.scalar("SELECT count(*) FROM rights"), QStringLiteral("0"));
    // pg_class lists the temporary tables of every session, so a staging table still held by a
    // dying session would be counted here too.
    QCOMPARE(d.scalar("SELECT count(*) FROM pg_class WHERE relname IN ('tmpdd', 'tmpdd2')"), QStringLiteral("0"));
}

// Waits until the server has let the other sessions of the database go.
bool othersGone(ConnectedDatabase& d)
{
    // The server ends a session some time after its client has gone, and only then are its
    // rollback and the removal of its temporary tables complete. The state is therefore polled
    // every 50 ms, for at most 20 seconds; false means a session was still there at the end.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000) {
        if (d.scalar(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                    "AND pid <> pg_backend_pid()"))
            == u"0")
            return true;
        QThread::msleep(50);
    }
    return false;
}

// A new run of the same statement, stored whole.
void newRunSucceeds(RunFixture& f, const QString& file)
{
    // The run object still holds the files of the broken import; only the given one may be
    // imported now.
    f.run.files.clear();
    f.addFile(file);
    QVERIFY(f.run.Run());
    f.run.Validate();
    // Exact counts: a leftover of the broken import would push the lines above 25000 or the
    // imports above 1.
    QCOMPARE(f.scalar("SELECT count(*) FROM rights"), QString::number(Lines));
    QCOMPARE(f.scalar("SELECT count(*) FROM imports"), QStringLiteral("1"));
}

} // namespace

class TestRoyaltyRunKill : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void processKilled_data();
    void processKilled();
    void connectionDroppedDuringCopy();
    void connectionDroppedDuringValidation();
};

void TestRoyaltyRunKill::processKilled_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("said");
    // Compared as a prefix of "state:first 18 characters of the query". "INSERT INTO rights" is
    // exactly 18 characters long; an idle session still shows its last statement.
    QTest::addColumn<QString>("state"); // of the import's session when it is killed
    QTest::newRow("during the COPY") << "copy"
                                     << "COPYING"
                                     << "active:COPY";
    QTest::newRow("during the validation") << "validate"
                                           << "VALIDATING"
                                           << "idle in transaction:INSERT INTO rights";
}

void TestRoyaltyRunKill::processKilled()
{
    QFETCH(QString, mode);
    QFETCH(QString, said);
    QFETCH(QString, state);
    RunFixture f;
    const QString file = f.dir.filePath(QStringLiteral("big.csv"));
    WriteStatement(file, Lines, VariedLine);
    // The import runs in a process of its own, because killing it must not take the test down.
    QProcess victim;
    victim.start(QStringLiteral(VESK_VICTIM), {f.db.name(), file, QStringLiteral(VESK_FILTERS_DIR), mode});
    QVERIFY(victim.waitForStarted());
    QElapsedTimer t;
    t.start();
    // Waits for the word the victim prints on reaching the wanted stage. A victim that ends early
    // fails the test with its error output, and 120 seconds is the limit for one that stays
    // silent.
    while (!victim.readAllStandardOutput().contains(said.toUtf8())) {
        QVERIFY2(victim.state() == QProcess::Running, victim.readAllStandardError().constData());
        QVERIFY(t.elapsed() < 120000);
        victim.waitForReadyRead(100);
    }
    // the import's session is there, in the middle of its work
    QCOMPARE(f.scalar("SELECT state || ':' || left(query, 18) FROM pg_stat_activity WHERE datname = current_database() "
                      "AND pid <> pg_backend_pid()")
                 .left(state.size()),
             state);
    QCOMPARE(f.scalar("SELECT count(*) FROM imports"), QStringLiteral("0")); // nothing seen from outside
    // A forced end: no destructor and no rollback runs in the victim, so the cleanup is left to
    // the server.
    victim.kill();
    QVERIFY(victim.waitForFinished());
    // Must come before the counts, which could otherwise be taken while the server is still
    // undoing the work.
    QVERIFY(othersGone(f));
    nothingRemains(f);
    newRunSucceeds(f, file);
}

void TestRoyaltyRunKill::connectionDroppedDuringCopy()
{
    RunFixture f;
    const QString file = f.dir.filePath(QStringLiteral("big.csv"));
    WriteStatement(file, Lines, VariedLine);
    f.addFile(file);
    const QString pid = f.scalar("SELECT pg_backend_pid()");
    // A second session is needed both to end the first and to look at the tables once that one is
    // gone.
    auto admin = f.db.connect();
    // Makes the termination happen once however often linesLoaded is called, and proves below that
    // the exception came after it.
    bool dropped = false;
    f.run.reloadWindow = 100;
    f.run.events.linesLoaded = [&](qint64) {
        if (!dropped) {
            dropped = true;
            admin->exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        }
    };
    QVERIFY_THROWS_EXCEPTION(std::exception, f.run.Run());
    QVERIFY(dropped);
    QVERIFY(!f.c->isConnected());
    QCOMPARE(admin->exec(QStringLiteral("SELECT count(*) FROM imports")).text(0, 0), QStringLiteral("0"));
    QCOMPARE(admin->exec(QStringLiteral("SELECT count(*) FROM rights")).text(0, 0), QStringLiteral("0"));
    // the next run connects again
    f.run.events.linesLoaded = {};
    newRunSucceeds(f, file);
}

void TestRoyaltyRunKill::connectionDroppedDuringValidation()
{
    RunFixture f;
    const QString file = f.dir.filePath(QStringLiteral("big.csv"));
    WriteStatement(file, Lines, VariedLine);
    // A second file leaves the validation something to do after the first one is reported.
    f.statement(QStringLiteral("second.csv"), {StatementLine{}});
    f.addFile(file);
    f.addFile(f.dir.filePath(QStringLiteral("second.csv")));
    QVERIFY(f.run.Run());
    const QString pid = f.scalar("SELECT pg_backend_pid()");
    auto admin = f.db.connect();
    f.run.events.fileValidated = [&](int, const royalty::ImportFile&) {
        admin->exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
    };
    QVERIFY_THROWS_EXCEPTION(std::exception, f.run.Validate());
    // The rows of the file already validated must be gone as well, not just those of the file in
    // progress.
    QCOMPARE(admin->exec(QStringLiteral("SELECT count(*) FROM imports")).text(0, 0), QStringLiteral("0"));
    QCOMPARE(admin->exec(QStringLiteral("SELECT count(*) FROM rights")).text(0, 0), QStringLiteral("0"));
    f.run.events.fileValidated = {};
    f.run.files.pop_back();
    newRunSucceeds(f, file);
}

VESK_TEST_MAIN(TestRoyaltyRunKill)
#include "tst_royaltyrun_kill.moc"
