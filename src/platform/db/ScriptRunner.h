#pragma once
// Runs SQL script files the way the server's command-line client reads
// them: a statement ends at a semicolon outside literals, quoted names,
// comments, dollar-quoted bodies and parentheses; "COPY ... FROM STDIN"
// takes the lines after it up to "\." as its data; client meta-commands
// (lines starting with a backslash between statements) are skipped.
// Each statement runs on its own; the first failure stops the script and
// the statements before it stay applied.

#include "Connection.h"

#include <QList>
#include <functional>

namespace vesk::db {

struct ScriptStatement {
    QString sql;
    int line = 0;        // line of the script where the statement starts (from 1)
    bool copyIn = false; // COPY ... FROM STDIN, with its data below
    QByteArray copyData;
};

QList<ScriptStatement> splitScript(const QString& script);

class ScriptRunner {
public:
    explicit ScriptRunner(Connection& connection) : m_conn(connection) {}

    // Asked for each failing statement: true goes on with the next one.
    // Without it, the failure is raised.
    std::function<bool(const Error&, const ScriptStatement&)> onError;
    // Percentage of the statements done, after each one.
    std::function<void(int percent)> onProgress;

    void run(const QString& script);
    // Reads the file as UTF-8; a missing or unreadable file raises a FileError.
    void runFile(const QString& path);

    int executed() const { return m_executed; }
    int failed() const { return m_failed; }

private:
    void execute(const ScriptStatement& st);

    Connection& m_conn;
    int m_executed = 0;
    int m_failed = 0;
};

} // namespace vesk::db
