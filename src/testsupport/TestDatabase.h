#pragma once
// Fresh databases for `db` tests. The test server is named by the usual
// libpq variables (PGHOST, PGPORT, PGUSER); every database a test gets is a
// copy of the template that the program's own scripts built. A test that
// cannot reach the server fails: it never skips.

#include "platform/db/Connection.h"

#include <memory>

namespace vesk::test {

// The template every fresh database is copied from.
QString templateName();
// Connection parameters of the test server, for one database.
db::ConnectionParams serverParams(const QString& dbname);

class FreshDatabase {
public:
    enum class Content { Schema, Empty };
    // A copy of the template, or an empty database (Content::Empty).
    // Raises db::Error when the server is unreachable.
    explicit FreshDatabase(Content content = Content::Schema);
    ~FreshDatabase(); // drops the database
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    const QString& name() const { return m_name; }
    db::ConnectionParams params() const { return serverParams(m_name); }
    std::unique_ptr<db::Connection> connect() const;

private:
    QString m_name;
};

// A fresh database with one connection to it, for one test function.
struct ConnectedDatabase {
    FreshDatabase db;
    std::unique_ptr<db::Connection> c = db.connect();

    // The first value of the statement's first row, as text.
    QString scalar(const QString& sql) { return c->exec(sql).text(0, 0); }
};

// Builds the template from the SQL scripts beside the program (replacing an
// older one). Used by the test fixture that runs before every `db` test.
void buildTemplate(const QString& programFolder);

// The scripts beside the program as a new database gets them: the empty
// database's dump, then the upgrade scripts in the order of the start.
void runStartupScripts(db::Connection& c, const QString& programFolder);
// A database of that name made anew (dropped first when it exists) from the
// scripts beside the program, connected; for the benches, which keep their
// database between the steps they time.
std::unique_ptr<db::Connection> databaseFromScripts(const QString& dbname, const QString& programFolder);
// Drops that database (its connections closed first).
void dropDatabase(const QString& dbname);
// The upgrade scripts alone, in the order of the start (as an existing
// database gets them when the program is newer).
void runUpgradeScripts(db::Connection& c, const QString& programFolder);

} // namespace vesk::test
