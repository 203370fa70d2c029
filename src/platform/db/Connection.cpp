/*
 * Runs SQL over one libpq session and opens a new one when the server has ended the old.
 * Statements sent here pass through session(), which refuses threads other than the borrower
 * during a loan, looks for an end the server announced and, outside a transaction, reconnects
 * before the send; check() then turns a failed result into an Error. QVariant values become text
 * with a type number in toWire(). The flags m_lost, m_transactionLost and m_serverEnded carry the
 * state between calls, and a loss inside a transaction blocks statements until rollback(). The
 * cancel handle has its own mutex, since cancel() may run in another thread.
 */
#include "Connection.h"

#include "SqlText.h"

#include "platform/core/Currency.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vesk::db {

namespace {
// Fixed numbers of PostgreSQL's built-in types; toWire() puts one beside a value so that the
// server does not have to infer the type.
constexpr Oid BOOLOID = 16, BYTEAOID = 17, INT8OID = 20, INT4OID = 23, FLOAT8OID = 701, DATEOID = 1082, TIMEOID = 1083,
              TIMESTAMPOID = 1114, NUMERICOID = 1700;

// Spells the special values as PostgreSQL reads them, and other doubles with std::to_chars, which
// ignores the locale and gives the shortest text that reads back to the same double: 0.1 becomes
// "0.1".
QByteArray number(double d)
{
    if (std::isnan(d))
        return "NaN";
    if (std::isinf(d))
        return d < 0 ? "-Infinity" : "Infinity";
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return QByteArray(buf, r.ptr - buf);
}

// Registers Notice when the program starts, so that the notice() signal can also cross threads
// through a queued connection.
const int noticeTypeId = qRegisterMetaType<vesk::db::Notice>();
} // namespace

Result exec(Connection& c, const QString& sql, const QVariantList& values)
{
    // Owns the converted texts until the call returns; the session's exec() hands libpq bare
    // pointers into them.
    std::vector<WireValue> wire;
    wire.reserve(size_t(values.size()));
    for (const QVariant& v : values)
        wire.push_back(toWire(v));
    return c.exec(sql, wire);
}

// The type stays 0 for nulls and strings, so the server infers it from where the parameter stands.
// The name serves the error messages alone.
WireValue toWire(const QVariant& v, const QString& name)
{
    WireValue w;
    if (!v.isValid() || v.isNull()) {
        w.isNull = true;
        return w;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        w.text = QByteArray::number(v.toInt());
        w.type = INT4OID;
        return w;
    // Unsigned 32-bit values go out as bigint because their upper half, from 2147483648 on, does
    // not fit the server's integer.
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        w.text = QByteArray::number(v.toLongLong());
        w.type = INT8OID;
        return w;
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        // Above the largest bigint only numeric holds them.
        const quint64 u = v.toULongLong();
        w.text = QByteArray::number(u);
        // 9223372036854775807 still goes out as bigint; 9223372036854775808 is the first value
        // sent as numeric.
        w.type = u > quint64(std::numeric_limits<qint64>::max()) ? NUMERICOID : INT8OID;
        return w;
    }
    case QMetaType::Bool:
        w.text = v.toBool() ? "t" : "f";
        w.type = BOOLOID;
        return w;
    case QMetaType::Double:
    case QMetaType::Float:
        w.text = number(v.toDouble());
        w.type = FLOAT8OID;
        return w;
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::Char:
        w.text = v.toString().toUtf8();
        // The server's texts cannot hold it, and the wire would cut the value there.
        if (w.text.contains('\0'))
            throw Error::client(ClientCode::UnsupportedValue,
                                QStringLiteral("Caractère nul dans la valeur de %1").arg(name));
        return w;
    case QMetaType::QByteArray: {
        const QByteArray raw = v.toByteArray();
        // The hex input form of bytea: the bytes 01 and FF become \x01ff. An empty array becomes
        // \x, an empty value rather than a null.
        w.text = "\\x" + raw.toHex();
        w.type = BYTEAOID;
        return w;
    }
    case QMetaType::QDate:
        w.text = v.toDate().toString(Qt::ISODate).toLatin1();
        w.type = DATEOID;
        return w;
    case QMetaType::QTime:
        w.text = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        w.type = TIMEOID;
        return w;
    case QMetaType::QDateTime:
        // Writes the date and clock reading as the value holds them, without an offset: the type
        // sent is timestamp without time zone.
        w.text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        w.type = TIMESTAMPOID;
        return w;
    default: break;
    }
    if (v.metaType() == QMetaType::fromType<Currency>()) {
        w.text = v.value<Currency>().toString().toLatin1();
        w.type = NUMERICOID;
        return w;
    }
    throw Error::client(
        ClientCode::UnsupportedValue,
        QStringLiteral("Type de valeur non géré (%1) pour %2").arg(QString::fromLatin1(v.typeName()), name));
}

Connection::Connection(QObject* parent) : QObject(parent)
{}
Connection::Connection(const ConnectionParams& params, QObject* parent) : QObject(parent), m_params(params)
{}

Connection::~Connection()
{
    disconnect();
}

void Connection::connect()
{
    close();
    // Cleared before open(), whose search_path statement goes through session() and would be
    // refused while m_transactionLost stands.
    m_lost = m_transactionLost = false;
    m_lostWhy.clear();
    open();
}

void Connection::disconnect()
{
    close();
    // With the loss forgotten, the next statement raises NotConnected in session() instead of
    // opening a new session. The kept session settings stay in place.
    m_lost = m_transactionLost = false;
    m_lostWhy.clear();
}

// Opens the session from m_params and emits connected() once the search path is set. Called by
// connect() and reestablish(), which both close the old session first, since m_conn and m_cancel
// are overwritten here.
void Connection::open()
{
    // These two vectors own the bytes that k and v point to, so they must outlive the
    // PQconnectdbParams() call. Empty parameters are left out, which lets libpq apply its own
    // defaults.
    std::vector<QByteArray> keys, vals;
    auto add = [&](const char* k, const QString& v) {
        if (!v.isEmpty()) {
            keys.emplace_back(k);
            vals.push_back(v.toUtf8());
        }
    };
    add("host", m_params.host);
    if (m_params.port > 0)
        add("port", QString::number(m_params.port));
    add("dbname", m_params.dbname);
    add("user", m_params.user);
    add("password", m_params.password);
    add("application_name", m_params.applicationName);
    add("client_encoding", QStringLiteral("UTF8"));
    add("sslmode", m_params.sslMode.isEmpty() ? QStringLiteral("disable") : m_params.sslMode);
    add("sslrootcert", m_params.sslRootCert);
    add("sslcert", m_params.sslCert);
    add("sslkey", m_params.sslKey);
    add("sslpassword", m_params.sslPassword);
    add("sslcrl", m_params.sslCrl);
    if (m_params.connectTimeoutSeconds > 0)
        add("connect_timeout", QString::number(m_params.connectTimeoutSeconds));
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(vals[i].constData());
    }
    // libpq finds the end of both lists by the null keyword.
    k.push_back(nullptr);
    v.push_back(nullptr);

    // The final 0 keeps libpq from expanding dbname: a name that looks like a connection string is
    // taken as a plain name.
    m_conn = PQconnectdbParams(k.data(), v.data(), 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        // A failed attempt still returns an object to be freed; its message is copied out above
        // because PQfinish() destroys it.
        PQfinish(m_conn);
        m_conn = nullptr;
        throw Error::client(ClientCode::ConnectionFailed, why);
    }
    PQsetNoticeReceiver(m_conn, &Connection::noticeReceiver, this);
    {
        // cancel() may read the handle from another thread at this moment.
        QMutexLocker lock(&m_cancelLock);
        m_cancel = PQgetCancel(m_conn);
    }
    // The false makes the setting last for the whole session instead of the current transaction.
    if (!m_params.searchPath.isEmpty())
        exec(QStringLiteral("SELECT set_config('search_path', $1, false)"),
             {toWire(quoteIdentifier(m_params.searchPath))});
    Q_EMIT connected();
}

// Frees the session but leaves m_lost, m_transactionLost and m_lostWhy alone, because
// reestablish() still needs the reason after closing. Does nothing harmful when no session is
// open.
void Connection::close()
{
    {
        // Waits for a cancel() in progress, which holds this lock while it uses the handle.
        QMutexLocker lock(&m_cancelLock);
        if (m_cancel) {
            PQfreeCancel(m_cancel);
            m_cancel = nullptr;
        }
    }
    if (m_conn) {
        PQfinish(m_conn);
        m_conn = nullptr;
    }
    m_serverEnded = false;
}

bool Connection::isConnected() const
{
    return (m_conn && PQstatus(m_conn) == CONNECTION_OK) || m_lost;
}

QString Connection::serverVersion() const
{
    if (!m_conn)
        return {};
    return QString::fromUtf8(PQparameterStatus(m_conn, "server_version"));
}

int Connection::serverVersionNumber() const
{
    return m_conn ? PQserverVersion(m_conn) : 0;
}

QString Connection::databaseName() const
{
    // Without a session, the name asked for stands in for the one the server reports.
    return m_conn ? QString::fromUtf8(PQdb(m_conn)) : m_params.dbname;
}

// The flags are set before the signal, so that a slot already sees the loss. Outside a transaction
// it returns, and the caller decides: session() goes on to reconnect, raiseIfLost() raises.
void Connection::lose(const QString& why, bool inTransaction, const QString& statement)
{
    m_lost = true;
    m_transactionLost = inTransaction;
    m_lostWhy = why;
    Q_EMIT connectionLost(static_cast<int>(ClientCode::ConnectionLost));
    if (inTransaction)
        raiseLost(statement);
}

void Connection::raiseLost(const QString& statement) const
{
    throw Error::client(ClientCode::ConnectionLost, QStringLiteral("Connexion au serveur perdue : %1").arg(m_lostWhy),
                        statement);
}

// Called after a send or a failed result. Unlike session(), it raises outside a transaction too,
// leaving m_lost set so that the next statement reconnects.
void Connection::raiseIfLost(const QString& statement)
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_BAD) {
        // The statement may have run: it is not sent again.
        if (!m_lost)
            lose(QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), m_inTransaction, statement);
        raiseLost(statement);
    }
}

void Connection::lendTo(std::thread::id worker)
{
    m_lentTo.store(worker);
}

void Connection::endLoan()
{
    // A default id belongs to no running thread, which is how session() and isLent() recognise
    // that there is no loan.
    m_lentTo.store(std::thread::id());
}

PGconn* Connection::session(const QString& statement)
{
    // Tested before anything touches m_conn, since the borrowing thread may be using it.
    if (const std::thread::id worker = m_lentTo.load();
        worker != std::thread::id() && worker != std::this_thread::get_id())
        throw Error::client(ClientCode::Busy,
                            QStringLiteral("La base de données est occupée par un traitement en cours ; réessayez "
                                           "quand il sera terminé."),
                            statement);
    if (m_transactionLost)
        raiseLost(statement);
    if (m_conn && !m_lost) {
        const PGTransactionStatusType t = PQtransactionStatus(m_conn);
        // While a command is active, as in a COPY, pending input belongs to that command and is
        // left to it; m_inTransaction then keeps its last value.
        if (PQstatus(m_conn) == CONNECTION_OK && t != PQTRANS_ACTIVE) {
            // Noted before the send because libpq reports the transaction state as unknown once
            // the connection is bad.
            m_inTransaction = t == PQTRANS_INTRANS || t == PQTRANS_INERROR;
            // A session the server ended while waiting shows as input: its
            // last message (read as a notice of severity FATAL when parsed)
            // and the end of the stream.
            if (PQconsumeInput(m_conn))
                PQisBusy(m_conn);
        }
        if (PQstatus(m_conn) == CONNECTION_BAD || m_serverEnded) {
            QString why = m_serverEnded ? m_lostWhy : QString();
            if (why.isEmpty())
                why = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            lose(why, m_inTransaction, statement);
        }
    }
    if (m_lost) {
        // Statements run by open(), the restorer or the settings loop come back through here; a
        // second loss among them is raised instead of starting a reconnection inside the first.
        if (m_reestablishing)
            raiseLost(statement);
        reestablish(statement);
    }
    if (!m_conn)
        throw Error::client(ClientCode::NotConnected, QStringLiteral("Pas de connexion au serveur"), statement);
    return m_conn;
}

// Replaces a session lost outside a transaction: open(), then the restorer, then the kept
// settings, which therefore win where both set the same thing. A failure at any of these steps
// closes the new session and leaves m_lost set.
void Connection::reestablish(const QString& statement)
{
    close();
    // Cleared before open(): with m_reestablishing set, session() would refuse the statements of
    // the reconnection itself.
    m_lost = false;
    m_reestablishing = true;
    try {
        open();
        if (m_restore)
            m_restore(*this);
        for (const auto& [name, value] : m_sessionSettings)
            exec(QStringLiteral("SELECT set_config($1, $2, false)"), {toWire(name), toWire(value)});
    } catch (const Error& e) {
        m_reestablishing = false;
        close();
        m_lost = true; // the next statement tries again
        // Both texts are filled in by one arg() call, so a %2 inside the server's message is not
        // taken for a placeholder.
        throw Error::client(ClientCode::ConnectionLost,
                            QStringLiteral("Connexion au serveur perdue : %1\nNouvelle connexion impossible : %2")
                                .arg(m_lostWhy, e.message()),
                            statement);
    } catch (...) {
        m_reestablishing = false;
        close();
        m_lost = true;
        throw;
    }
    m_reestablishing = false;
    m_lostWhy.clear();
}

void Connection::setSessionSetting(const QString& name, const QString& value)
{
    auto kept = std::find_if(m_sessionSettings.begin(), m_sessionSettings.end(),
                             [&](const auto& s) { return s.first == name; });
    // Replacing the value in place keeps the order in which the settings were first made, the
    // order reestablish() follows.
    if (kept == m_sessionSettings.end())
        m_sessionSettings.emplace_back(name, value);
    else
        kept->second = value;
    exec(QStringLiteral("SELECT set_config($1, $2, false)"), {toWire(name), toWire(value)});
}

// Lets any status pass that is not an error, COPY states included. A missing result counts as
// fatal, and a broken connection is reported as a loss before the server's own error is looked at.
void Connection::check(const Result& r, const QString& statement)
{
    const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (st != PGRES_FATAL_ERROR && st != PGRES_NONFATAL_ERROR && st != PGRES_BAD_RESPONSE)
        return;
    raiseIfLost(statement);
    if (!r)
        throw Error::client(ClientCode::ConnectionLost, QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(), statement);
    auto field = [&](int code) { return QString::fromUtf8(PQresultErrorField(r.get(), code)); };
    QString msg = field(PG_DIAG_MESSAGE_PRIMARY);
    // Errors made by libpq itself carry no separate fields, so the whole message is used instead.
    if (msg.isEmpty())
        msg = QString::fromUtf8(PQresultErrorMessage(r.get())).trimmed();
    throw Error::server(field(PG_DIAG_SQLSTATE), msg, field(PG_DIAG_MESSAGE_DETAIL), field(PG_DIAG_MESSAGE_HINT),
                        statement);
}

// With several statements in the text, the result returned is that of the last one run.
Result Connection::exec(const QString& sql)
{
    PGconn* conn = session(sql);
    Result r(PQexec(conn, sql.toUtf8().constData()));
    check(r, sql);
    return r;
}

Result Connection::exec(const QString& sql, const std::vector<WireValue>& values)
{
    PGconn* conn = session(sql);
    std::vector<const char*> texts;
    std::vector<Oid> types;
    texts.reserve(values.size());
    for (const WireValue& w : values) {
        // A null pointer is how libpq takes an SQL null; an empty string keeps a valid pointer and
        // stays an empty string. The pointers borrow from values.
        texts.push_back(w.isNull ? nullptr : w.text.constData());
        types.push_back(w.type);
    }
    // No lengths are passed: text parameters end at their first zero byte, the reason toWire()
    // refuses that character. The last 0 asks for results as text.
    Result r(PQexecParams(conn, sql.toUtf8().constData(), int(values.size()), types.data(), texts.data(), nullptr,
                          nullptr, 0));
    check(r, sql);
    return r;
}

void Connection::execRowByRow(const QString& sql, const std::vector<WireValue>& values,
                              const std::function<bool(const Result&)>& onRow)
{
    PGconn* conn = session(sql);
    std::vector<const char*> texts;
    std::vector<Oid> types;
    texts.reserve(values.size());
    for (const WireValue& w : values) {
        texts.push_back(w.isNull ? nullptr : w.text.constData());
        types.push_back(w.type);
    }
    if (!PQsendQueryParams(conn, sql.toUtf8().constData(), int(values.size()), types.data(), texts.data(), nullptr,
                           nullptr, 0)) {
        raiseIfLost(sql);
        throw Error::client(ClientCode::ConnectionLost, QString::fromUtf8(PQerrorMessage(conn)).trimmed(), sql);
    }
    // Has to come straight after the send, before the first PQgetResult(), or libpq gathers the
    // whole result.
    PQsetSingleRowMode(conn);
    bool wanted = true;
    Result failure;
    // every result up to the end, also after a stop or a failure: the
    // session is then ready for the next statement
    while (PGresult* raw = PQgetResult(conn)) {
        Result r(raw);
        const ExecStatusType st = PQresultStatus(raw);
        // The rows end with an empty PGRES_TUPLES_OK result, which is not passed on, so a query
        // without rows does not call onRow at all.
        if (st == PGRES_SINGLE_TUPLE) {
            if (wanted && !onRow(r)) {
                wanted = false;
                cancel();
            }
        } else if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK && !failure) {
            failure = std::move(r);
        }
    }
    // After an early stop the failure is usually the cancellation asked for above, so it is
    // dropped. A lost connection is still raised below.
    if (failure && wanted)
        check(failure, sql);
    raiseIfLost(sql);
}

bool Connection::cancel()
{
    QMutexLocker lock(&m_cancelLock);
    if (!m_cancel)
        return false;
    char err[256];
    // Success means that the request was sent, not that the statement stopped: it may finish
    // first. The lock is held throughout so that close() cannot free the handle.
    return PQcancel(m_cancel, err, sizeof err) == 1;
}

void Connection::startTransaction()
{
    m_rollbackActions.clear();
    exec(QStringLiteral("BEGIN"));
}
void Connection::commit()
{
    exec(QStringLiteral("COMMIT"));
    // Reached when COMMIT succeeds; if it raises, the actions remain for the rollback() that
    // follows.
    m_rollbackActions.clear();
}
void Connection::rollback()
{
    // Whatever the server answers, the work is gone: what was asked to
    // follow a rollback runs in every case.
    struct RunActions {
        // Running the actions in the destructor places them after the ROLLBACK on every way out, a
        // throw included. The catch inside is needed because an exception leaving a destructor
        // ends the program.
        std::vector<std::function<void()>> actions;
        ~RunActions()
        {
            for (auto it = actions.rbegin(); it != actions.rend(); ++it) {
                try {
                    (*it)();
                } catch (...) {
                    // one that fails keeps the others from being skipped
                }
            }
        }
    } run{std::exchange(m_rollbackActions, {})};
    // With the session gone there is nothing to roll back, and sending ROLLBACK would raise or
    // open a new session just for it.
    if (!m_transactionLost && !m_lost && m_conn && PQstatus(m_conn) == CONNECTION_OK) {
        try {
            exec(QStringLiteral("ROLLBACK"));
        } catch (const Error&) {
            // A session lost with the transaction took the work with it.
            if (!m_transactionLost)
                throw;
        }
    }
    // Statements are accepted again from here. The actions run after this line, when the function
    // returns, so they may use the connection.
    m_transactionLost = false;
}

bool Connection::inTransaction() const
{
    // A lost transaction counts as open until rollback(), so that code which asks first still
    // calls it.
    if (m_transactionLost)
        return true;
    if (!m_conn || m_lost)
        return false;
    const PGTransactionStatusType t = PQtransactionStatus(m_conn);
    return t == PQTRANS_INTRANS || t == PQTRANS_INERROR || t == PQTRANS_ACTIVE;
}

std::unique_ptr<Connection> Connection::clone() const
{
    return std::make_unique<Connection>(m_params);
}

std::unique_ptr<Connection> Connection::openCopy() const
{
    auto copy = clone();
    copy->connect();
    if (m_restore)
        m_restore(*copy);
    // Going through setSessionSetting() also records the settings in the copy, which can then put
    // them back after a loss of its own.
    for (const auto& [name, value] : m_sessionSettings)
        copy->setSessionSetting(name, value);
    return copy;
}

// libpq calls this in the thread that is reading from the connection. The fields are copied into
// the Notice because libpq frees the result afterwards.
void Connection::noticeReceiver(void* arg, const PGresult* res)
{
    auto* self = static_cast<Connection*>(arg);
    auto field = [&](int code) { return QString::fromUtf8(PQresultErrorField(res, code)); };
    Notice n;
    // The untranslated severity is preferred since the test below compares with English words; the
    // fallback may be in the server's language.
    n.severity = field(PG_DIAG_SEVERITY_NONLOCALIZED);
    if (n.severity.isEmpty())
        n.severity = field(PG_DIAG_SEVERITY);
    n.sqlState = field(PG_DIAG_SQLSTATE);
    n.message = field(PG_DIAG_MESSAGE_PRIMARY);
    n.detail = field(PG_DIAG_MESSAGE_DETAIL);
    n.hint = field(PG_DIAG_MESSAGE_HINT);
    // Outside a statement the server's reason for ending the session comes as a notice.
    if (n.severity == u"FATAL" || n.severity == u"PANIC") {
        // Only noted here, as libpq is still reading; session() acts on it before the next
        // statement and uses the message as the reason.
        self->m_serverEnded = true;
        self->m_lostWhy = n.message;
    }
    Q_EMIT self->notice(n);
}

} // namespace vesk::db
