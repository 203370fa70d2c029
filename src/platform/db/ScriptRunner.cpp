/*
 * Runs a SQL script one statement at a time on a single connection. splitScript cuts the whole
 * text first, noting each statement's line and pulling out the data lines that follow a COPY FROM
 * STDIN. run then executes the pieces in order, counts successes and failures, and lets onError
 * decide whether a failure ends the script. It opens no transaction of its own, so what earlier
 * statements did is not undone here when a later one fails.
 */
#include "ScriptRunner.h"

#include "SqlText.h"

#include <QFile>
#include <QRegularExpression>

namespace vesk::db {

namespace {
// True when the text holds nothing but blanks and comments.
bool onlyComments(const QString& s)
{
    // skipNonCode returns its own index when there is nothing to skip. It also steps over runs
    // that are not comments, so the two opening characters are checked as well.
    for (qsizetype i = 0; i < s.size();) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype j = skipNonCode(s, i);
        const bool comment = j != i && (s.mid(i, 2) == QLatin1String("--") || s.mid(i, 2) == QLatin1String("/*"));
        if (!comment)
            return false;
        i = j;
    }
    return true;
}

// The statement without its leading blanks and comments.
QString withoutLeadingComments(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size()) {
        if (s[i].isSpace()) {
            ++i;
            continue;
        }
        const qsizetype j = skipNonCode(s, i);
        if (j != i && (s.mid(i, 2) == QLatin1String("--") || s.mid(i, 2) == QLatin1String("/*"))) {
            i = j;
            continue;
        }
        break;
    }
    return s.mid(i);
}

// Expects the leading comments to be gone already, as the pattern is anchored at the start. The
// dot matches line breaks, so a column list may span several lines.
bool isCopyFromStdin(const QString& sql)
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*COPY\b.*\bFROM\s+STDIN\b)"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    return re.match(sql).hasMatch();
}
} // namespace

// Scans once from left to right. start marks where the current statement begins, and a semicolon
// outside parentheses and outside text passed over by skipNonCode ends it; the semicolon is not
// part of the statement.
QList<ScriptStatement> splitScript(const QString& script)
{
    QList<ScriptStatement> out;
    const qsizetype n = script.size();
    qsizetype start = 0;
    int depth = 0;
    bool code = false; // something other than blanks and comments since start
    // Statements come in order: the line count goes on from the last one.
    qsizetype counted = 0;
    int line = 1;
    // Counts only the line breaks since the previous call, so positions must never go backwards.
    // COPY data and skipped lines are included when the next statement is located.
    auto lineOf = [&](qsizetype pos) {
        line += int(QStringView(script).mid(counted, pos - counted).count(u'\n'));
        counted = pos;
        return line;
    };

    // Stores the statement that ends at `end`, unless it holds no code, and returns where scanning
    // goes on: `resume`, or the position after the data for a COPY. A doubled semicolon therefore
    // adds nothing.
    auto emitStatement = [&](qsizetype end, qsizetype resume) -> qsizetype {
        const QString raw = script.mid(start, end - start);
        qsizetype next = resume;
        if (!onlyComments(raw)) {
            ScriptStatement st;
            const QString body = withoutLeadingComments(raw);
            st.sql = body.trimmed();
            st.line = lineOf(start + raw.size() - body.size());
            if (isCopyFromStdin(st.sql)) {
                // Data begins on the line after the statement and ends at "\.".
                st.copyIn = true;
                // The search starts at the semicolon itself, so anything else on that line is
                // passed over; with no line break left, there is no data.
                qsizetype lineStart = script.indexOf(u'\n', resume - 1);
                lineStart = lineStart < 0 ? n : lineStart + 1;
                QString data;
                while (lineStart < n) {
                    qsizetype lineEnd = script.indexOf(u'\n', lineStart);
                    if (lineEnd < 0)
                        lineEnd = n;
                    QStringView line = QStringView(script).mid(lineStart, lineEnd - lineStart);
                    // Lets scripts with CRLF line ends match the end mark, and keeps the carriage
                    // return out of the data.
                    if (line.endsWith(u'\r'))
                        line.chop(1);
                    lineStart = lineEnd + 1;
                    if (line == QLatin1String("\\."))
                        break;
                    data += line;
                    data += u'\n';
                }
                st.copyData = data.toUtf8();
                // lineStart can be n + 1 when the last line has no line break. Without an end
                // mark, the data runs to the end of the script.
                next = std::min(lineStart, n);
            }
            out << st;
        }
        start = next;
        depth = 0;
        code = false;
        return next;
    };

    qsizetype i = 0;
    while (i < n) {
        const QChar c = script[i];
        // A meta-command: a backslash first on a line, between statements.
        if (c == u'\\' && !code && (i == 0 || script[i - 1] == u'\n')) {
            // The whole line is dropped, and start moves past it so that it does not become part
            // of the next statement. Only blanks and comments can be lost with it, as no code has
            // been seen since start.
            qsizetype e = script.indexOf(u'\n', i);
            i = e < 0 ? n : e + 1;
            start = i;
            continue;
        }
        const qsizetype j = skipNonCode(script, i);
        if (j != i) {
            const QStringView skipped = QStringView(script).mid(i, 2);
            // A skipped run that is not a comment counts as code, so a later line starting with a
            // backslash is not taken for a meta-command.
            code = code || (skipped != QLatin1String("--") && skipped != QLatin1String("/*"));
            i = j;
            continue;
        }
        if (!c.isSpace())
            code = true;
        if (c == u'(')
            ++depth;
        else if (c == u')') {
            // A stray closing parenthesis must not take the depth below zero, or the following
            // semicolons would no longer end statements.
            if (depth > 0)
                --depth;
        } else if (c == u';' && depth == 0) {
            i = emitStatement(i, i + 1);
            continue;
        }
        ++i;
    }
    // The last statement may lack its semicolon.
    if (start < n)
        emitStatement(n, n);
    return out;
}

// Plain statements go through the connection's exec. A COPY needs libpq directly: start it, send
// the data, end it, then read the outcome.
void ScriptRunner::execute(const ScriptStatement& st)
{
    if (!st.copyIn) {
        m_conn.exec(st.sql);
        return;
    }
    PGconn* pg = m_conn.session(st.sql);
    Result r(PQexec(pg, st.sql.toUtf8().constData()));
    if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN) {
        // check raises the server's own error if it finds one; the throw below covers a result
        // that passes check but did not start a COPY.
        m_conn.check(r, st.sql);
        throw Error::client(ClientCode::CopyFailed, QStringLiteral("COPY refusé par le serveur"), st.sql);
    }
    if ((!st.copyData.isEmpty() && PQputCopyData(pg, st.copyData.constData(), int(st.copyData.size())) != 1)
        || PQputCopyEnd(pg, nullptr) != 1)
        throw Error::client(ClientCode::CopyFailed, QString::fromUtf8(PQerrorMessage(pg)).trimmed(), st.sql);
    std::optional<Error> failure;
    // libpq accepts no new command until PQgetResult has returned null. The first failure is
    // therefore kept and thrown only after the loop, leaving the connection ready for the next
    // statement.
    while (PGresult* raw = PQgetResult(pg)) {
        Result res(raw);
        if (!failure) {
            try {
                m_conn.check(res, st.sql);
            } catch (const Error& e) {
                failure = e;
            }
        }
    }
    if (failure)
        throw *failure;
}

// A failed statement is counted before onError is asked. When the handler returns true the script
// goes on; when it returns false or is not set, the error leaves run and the remaining statements
// are not executed.
void ScriptRunner::run(const QString& script)
{
    const QList<ScriptStatement> statements = splitScript(script);
    m_executed = m_failed = 0;
    int done = 0;
    int lastPercent = -1;
    for (const ScriptStatement& st : statements) {
        try {
            execute(st);
            ++m_executed;
        } catch (const Error& e) {
            ++m_failed;
            const Error located = e.withStatement(st.sql);
            if (!onError || !onError(located, st))
                throw located;
        }
        ++done;
        // Three statements report 33, 66 and 100. The product is computed in 64 bits so that a
        // long script cannot overflow it, and an unchanged percentage is not reported again.
        const int percent = int(qint64(done) * 100 / statements.size());
        if (onProgress && percent != lastPercent) {
            lastPercent = percent;
            onProgress(percent);
        }
    }
}

// Loads the whole file and decodes it as UTF-8 before anything runs, so a missing or unreadable
// file raises FileError with no statement executed.
void ScriptRunner::runFile(const QString& path)
{
    QFile f(path);
    if (!f.exists())
        throw Error::client(ClientCode::FileError, QStringLiteral("Fichier introuvable : %1").arg(path));
    if (!f.open(QIODevice::ReadOnly))
        throw Error::client(ClientCode::FileError,
                            QStringLiteral("Lecture impossible de %1 : %2").arg(path, f.errorString()));
    run(QString::fromUtf8(f.readAll()));
}

} // namespace vesk::db
