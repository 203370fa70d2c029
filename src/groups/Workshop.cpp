/*
 * Runs the workshop's SQL statements and words the outcome for the action log. LoggedStatement()
 * writes the title, calls ExecStatement(), then logs either the row count or the error text.
 */
#include "Workshop.h"

#include "platform/core/Failure.h"
#include "platform/db/Query.h"

namespace vesk {

namespace Atelier2 {
VESK_RESOURCESTRING(Atelier2, Msg_LinesModified, "  Lignes modifiées : %d");
VESK_RESOURCESTRING(Atelier2, Err_ErrorMessage, "Erreur: %s");
} // namespace Atelier2

QString LinesModifiedLine(qint64 rows)
{
    return Atelier2::Msg_LinesModified.format({QString::number(rows)});
}

QString ErrorLine(const QString& message)
{
    return Atelier2::Err_ErrorMessage.format({message});
}

qint64 ExecStatement(db::Connection& c, const QString& sql, const SqlParams& params)
{
    db::Query q(c, sql);
    // Parameters the statement doesn't mention are skipped, so one set can serve several
    // statements.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (q.hasParam(it.key()))
            q.setParam(it.key(), it.value());
    return q.exec();
}

qint64 LoggedStatement(db::Connection& c, const ActionLog& log, const QString& title, const QString& sql,
                       const SqlParams& params, bool blankLine)
{
    if (blankLine)
        log(QString());
    log(title);
    try {
        const qint64 rows = ExecStatement(c, sql, params);
        log(LinesModifiedLine(rows));
        return rows;
    } catch (const std::exception& e) {
        log(ErrorLine(FailureText(e)));
        // -1 keeps a failure distinct from a statement that succeeded and changed 0 rows.
        return -1;
    }
}

// For n = 3 this gives "C" or "3"; 27 gives "AA" in neither mode, but an empty string or "27".
QString ChainLetter(int n, bool alpha)
{
    if (alpha)
        return n >= 1 && n <= 26 ? QString(QChar(u'A' + (n - 1))) : QString();
    return n >= 1 && n <= 99 ? QString::number(n) : QString();
}

} // namespace vesk
