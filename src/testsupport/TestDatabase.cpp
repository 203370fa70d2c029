/*
 * Creates and drops PostgreSQL databases for tests. buildTemplate() runs the program's scripts
 * once into a template database, and each FreshDatabase then copies it under its own name and
 * drops the copy when destroyed. Creating and dropping go through short-lived connections to the
 * "postgres" database, since a server session cannot drop the database it is connected to. The
 * server's address and user come from the environment each time parameters are built.
 */
#include "TestDatabase.h"

#include "platform/db/ScriptRunner.h"
#include "platform/db/SqlText.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QThread>

namespace vesk::test {

namespace {
// A variable that is set but empty counts as unset and gives the fallback.
QString env(const char* name, const QString& fallback = {})
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

std::unique_ptr<db::Connection> adminConnection()
{
    auto c = std::make_unique<db::Connection>(serverParams(QStringLiteral("postgres")));
    c->connect();
    return c;
}
} // namespace

QString templateName()
{
    return env("VESK_TEST_TEMPLATE", QStringLiteral("vesk_test_template"));
}

db::ConnectionParams serverParams(const QString& dbname)
{
    db::ConnectionParams p;
    p.host = env("PGHOST", QStringLiteral("localhost"));
    p.port = env("PGPORT", QStringLiteral("5432")).toInt();
    p.user = env("PGUSER", QStringLiteral("postgres"));
    p.password = env("PGPASSWORD");
    p.dbname = dbname;
    p.applicationName = QStringLiteral("vesk tests");
    return p;
}

FreshDatabase::FreshDatabase(Content content)
{
    static QAtomicInt counter;
    // The process id separates tests running in parallel, the counter separates databases within
    // one process, and the random part avoids a leftover from an earlier process with the same id:
    // for example vt_4121_0_83311.
    m_name = QStringLiteral("vt_%1_%2_%3")
                 .arg(QCoreApplication::applicationPid())
                 .arg(counter.fetchAndAddRelaxed(1))
                 .arg(QRandomGenerator::global()->bounded(1000000));
    auto admin = adminConnection();
    const QString sql =
        QStringLiteral("CREATE DATABASE %1 TEMPLATE %2")
            .arg(db::quoteIdentifier(m_name),
                 content == Content::Empty ? QStringLiteral("template0") : db::quoteIdentifier(templateName()));
    // Copies made at the same moment by parallel tests may find the
    // template busy for an instant: try again a few times.
    for (int attempt = 0;; ++attempt) {
        try {
            admin->exec(sql);
            break;
        } catch (const db::Error& e) {
            // 55006 is PostgreSQL's "object in use". Attempts 0 to 19 each sleep 100 ms and
            // attempt 20 rethrows, so a busy template gets 21 tries over at least 2 s; other
            // errors are rethrown at once.
            if (e.sqlState() != QLatin1String("55006") || attempt >= 20)
                throw;
            QThread::msleep(100);
        }
    }
}

FreshDatabase::~FreshDatabase()
{
    // An exception leaving a destructor would end the test program, so all are swallowed. FORCE
    // disconnects sessions a test still holds, which would otherwise make the drop fail.
    try {
        auto admin = adminConnection();
        admin->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(m_name)));
    } catch (...) {
        // The server is thrown away after the run; a database left behind harms nothing.
    }
}

std::unique_ptr<db::Connection> FreshDatabase::connect() const
{
    auto c = std::make_unique<db::Connection>(params());
    c->connect();
    return c;
}

namespace {
void runScript(db::Connection& c, const QString& programFolder, const char* name)
{
    db::ScriptRunner runner(c);
    runner.runFile(QDir(programFolder).filePath(QString::fromLatin1(name)));
}
} // namespace

void runStartupScripts(db::Connection& c, const QString& programFolder)
{
    // The empty database's dump, then the upgrade in the order of the start.
    runScript(c, programFolder, "vesk11.sql");
    runUpgradeScripts(c, programFolder);
}

std::unique_ptr<db::Connection> databaseFromScripts(const QString& dbname, const QString& programFolder)
{
    dropDatabase(dbname);
    adminConnection()->exec(
        QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(db::quoteIdentifier(dbname)));
    auto c = std::make_unique<db::Connection>(serverParams(dbname));
    c->connect();
    runStartupScripts(*c, programFolder);
    return c;
}

void dropDatabase(const QString& dbname)
{
    adminConnection()->exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(db::quoteIdentifier(dbname)));
}

// The order matters: the two SELECT calls run between the files, on the database as the scripts
// before them left it.
void runUpgradeScripts(db::Connection& c, const QString& programFolder)
{
    auto file = [&](const char* name) { runScript(c, programFolder, name); };
    file("zelCommonFunctions.sql");
    file("sql-extensions.sql");
    file("sql-functions.sql");
    file("upgradedb.sql");
    file("zelaudittrail.sql");
    c.exec(QStringLiteral("SELECT addaudittrailsupport()"));
    c.exec(QStringLiteral("SELECT upgradedb()"));
    file("sql-functions2.sql");
    file("decomptes-vesk.sql");
}

void buildTemplate(const QString& programFolder)
{
    const QString name = templateName();
    {
        auto admin = adminConnection();
        const QString q = db::quoteIdentifier(name);
        admin->exec(QStringLiteral("SELECT 1"));
        // Here the name is compared as a value, so it is sent as a parameter; in the statements
        // below it is an identifier, which cannot be a parameter and has to be quoted.
        db::Result r = admin->exec(QStringLiteral("SELECT 1 FROM pg_database WHERE datname=$1"), {db::toWire(name)});
        if (r.rowCount() > 0) {
            // PostgreSQL refuses to drop a database marked as a template, so the mark is cleared
            // first.
            admin->exec(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE false").arg(q));
            admin->exec(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(q));
        }
        admin->exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'").arg(q));
    }
    {
        // The block ends this connection before the template is announced as ready: PostgreSQL
        // will not copy a database while other sessions are connected to it.
        db::Connection c(serverParams(name));
        c.connect();
        runStartupScripts(c, programFolder);
    }
    // Marked last, so a build that throws midway leaves an unmarked database, which the next build
    // finds by name and replaces.
    auto admin = adminConnection();
    admin->exec(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE true").arg(db::quoteIdentifier(name)));
}

} // namespace vesk::test
