/*
 * Builds failures through two factories, the constructor being private: each fixes the kind and
 * texts, then fills the fields its side knows, the others staying empty or 0.
 */
#include "Error.h"

namespace vesk::db {

Error::Error(Kind kind, const QString& message, const QString& what) : Failure(message, what), m_kind(kind)
{}

Error Error::server(const QString& sqlState, const QString& message, const QString& detail, const QString& hint,
                    const QString& statement)
{
    // With "23505" and "duplicate key", what() starts "23505: duplicate key"; an empty state adds
    // no prefix.
    Error e(Kind::Server, message, sqlState.isEmpty() ? message : sqlState + QStringLiteral(": ") + message);
    e.m_sqlState = sqlState;
    e.m_detail = detail;
    e.m_hint = hint;
    e.m_statement = statement;
    return e;
}

Error Error::client(ClientCode code, const QString& message, const QString& statement)
{
    Error e(Kind::Client, message, message);
    e.m_code = static_cast<int>(code);
    e.m_statement = statement;
    return e;
}

Error Error::withStatement(const QString& statement) const
{
    Error e = *this;
    e.m_statement = statement;
    return e;
}

} // namespace vesk::db
