#pragma once
// Failures of the database layer. A server failure carries the SQLSTATE and
// the server's texts; a client failure (no connection, lost connection,
// misuse of the layer) carries a numeric code. Both carry the statement.

#include "platform/core/Failure.h"

#include <QString>

namespace vesk::db {

enum class ClientCode : int {
    ConnectionFailed = 1,
    ConnectionLost = 2,
    NotConnected = 3,
    CopyFailed = 4,
    UnknownParameter = 5,
    UnsupportedValue = 6,
    InvalidState = 7,
    NoSuchField = 8,
    ReadOnly = 9,
    FileError = 10,
    Busy = 11, // the session is lent to another thread's work
};

class Error : public Failure {
public:
    enum class Kind { Server, Client };

    // A failure reported by the PostgreSQL server.
    static Error server(const QString& sqlState, const QString& message, const QString& detail, const QString& hint,
                        const QString& statement);
    // A failure found on this side of the wire.
    static Error client(ClientCode code, const QString& message, const QString& statement = {});

    Kind kind() const { return m_kind; }
    bool isServer() const { return m_kind == Kind::Server; }
    const QString& sqlState() const { return m_sqlState; }
    // message(): the server's or the layer's text, without the SQLSTATE that
    // what() begins with.
    const QString& detail() const { return m_detail; }
    const QString& hint() const { return m_hint; }
    const QString& statement() const { return m_statement; }
    int code() const { return m_code; }

    Error withStatement(const QString& statement) const;

private:
    Error(Kind kind, const QString& message, const QString& what);

    Kind m_kind;
    int m_code = 0;
    QString m_sqlState, m_detail, m_hint, m_statement;
};

} // namespace vesk::db
