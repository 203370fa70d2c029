#pragma once
// One PostgreSQL session over libpq: parameters (SSL client certificates
// included), statements with bound values, notices delivered while a
// statement runs, cancelling from another thread, transactions, and private
// copies for background tasks. A connection belongs to the thread that uses
// it; only cancel() may be called from elsewhere.
//
// A session the server ends (a restart, an administrator, a time-out) is
// reported once by connectionLost(). Outside a transaction the connection
// then opens a new session before its next statement, once a statement:
// connected() is emitted and the session restorer puts back the state the
// program gave the lost one. A statement that was under way when the
// session went is never sent again (it may have run). Inside a
// transaction the failure is raised and every statement is refused until
// rollback(): the server has rolled the work back, and nothing of it may
// go on outside the transaction.

#include "Error.h"
#include "Result.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace vesk::db {

struct ConnectionParams {
    QString host = QStringLiteral("localhost");
    int port = 0; // 0: the server's default port
    QString dbname;
    QString user;
    QString password;
    QString applicationName;
    QString searchPath; // the schema; empty leaves the server's default
    // SSL: empty mode means "disable" (no encryption at all).
    QString sslMode;
    QString sslRootCert, sslCert, sslKey, sslPassword, sslCrl;
    int connectTimeoutSeconds = 0;
};

struct Notice {
    QString severity; // NOTICE, WARNING, INFO, ...
    QString sqlState;
    QString message;
    QString detail;
    QString hint;
};

// A value ready for the wire: text format, with the type the server should
// give it (0 lets the server infer it, as for strings).
struct WireValue {
    QByteArray text;
    Oid type = 0;
    bool isNull = false;
};
// Converts a QVariant into its wire form; raises for types the layer does
// not send (a pointer, a list, an object ...).
WireValue toWire(const QVariant& v, const QString& name = {});

class Connection;
// Runs one statement whose values are given for $1, $2 ... in their order.
Result exec(Connection& c, const QString& sql, const QVariantList& values = {});

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    explicit Connection(const ConnectionParams& params, QObject* parent = nullptr);
    ~Connection() override;

    void setParams(const ConnectionParams& params) { m_params = params; }
    const ConnectionParams& params() const { return m_params; }

    void connect(); // raises Error (ConnectionFailed) with libpq's reason
    void disconnect();
    // True when connected, also while a lost session waits to be opened
    // again by the next statement.
    bool isConnected() const;

    // Run on each session opened again after a loss, after connected():
    // statements that restore what the program set on the lost one (its
    // role, its settings). A failure leaves the session lost.
    void setSessionRestorer(std::function<void(Connection&)> restore) { m_restore = std::move(restore); }
    // Sets a run-time setting of the session (set_config) and keeps it: a
    // session opened again after a loss gets it back, after the restorer.
    // The value is kept even when the statement fails (a lost session, a
    // refused transaction): the next session gets what was asked for.
    void setSessionSetting(const QString& name, const QString& value);

    QString serverVersion() const;   // "15.4"
    int serverVersionNumber() const; // 150004
    QString databaseName() const;
    PGconn* handle() const { return m_conn; }
    // The session for a statement sent through handle() rather than exec():
    // a lost one is opened again first (or the loss raised, as for exec()).
    PGconn* session(const QString& statement);

    // Runs SQL text as it is (several statements allowed, no parameters).
    Result exec(const QString& sql);
    // Runs one statement whose values are given for $1, $2 ...
    Result exec(const QString& sql, const std::vector<WireValue>& values);
    // Runs one statement and hands its rows one at a time as they come (a
    // result of one row each), without the whole result held; onRow returns
    // false to stop early (the statement is then cancelled on the server).
    // Raises the statement's failure, as exec() does, unless stopped.
    void execRowByRow(const QString& sql, const std::vector<WireValue>& values,
                      const std::function<bool(const Result&)>& onRow);

    // Asks the server to cancel the statement running on this connection.
    // Safe from any thread; returns false when the request could not be sent.
    bool cancel();

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;
    // What to run, the latest first, when the transaction open now rolls
    // back through rollback(); a commit forgets it.
    void onRollback(std::function<void()> action) { m_rollbackActions.push_back(std::move(action)); }

    // Lends the session to one thread's work (a load that holds it in a
    // COPY, say): until the loan ends, a statement from any other thread
    // raises Error (Busy) instead of breaking into that work. The thread
    // that lends may still cancel().
    void lendTo(std::thread::id worker);
    void endLoan();
    bool isLent() const { return m_lentTo.load() != std::thread::id(); }

    // A private copy for a background task: same parameters, not connected.
    std::unique_ptr<Connection> clone() const;
    // The same, connected, with this session's restorer run and its kept
    // settings applied (its role, its variables): a second session that
    // sees what this one is allowed to see.
    std::unique_ptr<Connection> openCopy() const;

    // Raises the Error for a failed result or a broken connection.
    void check(const Result& r, const QString& statement);

Q_SIGNALS:
    // Emitted in the thread that runs the statement, as each notice arrives.
    void notice(const vesk::db::Notice& n);
    void connected();
    void connectionLost(int cause);

private:
    static void noticeReceiver(void* arg, const PGresult* res);
    void open();
    void close();
    void raiseIfLost(const QString& statement);
    // Notes a loss (reported once) and raises it when a transaction was open.
    void lose(const QString& why, bool inTransaction, const QString& statement);
    [[noreturn]] void raiseLost(const QString& statement) const;
    void reestablish(const QString& statement);

    ConnectionParams m_params;
    PGconn* m_conn = nullptr;
    mutable QMutex m_cancelLock;
    PGcancel* m_cancel = nullptr;
    std::function<void(Connection&)> m_restore;
    std::vector<std::pair<QString, QString>> m_sessionSettings; // kept in the order first set
    bool m_lost = false;                                        // the session ended; the next statement opens a new one
    bool m_transactionLost = false;                             // ended inside a transaction: refused until rollback()
    bool m_serverEnded = false;                                 // the server announced the end of the session
    bool m_inTransaction = false;                               // the state when the running statement was sent
    bool m_reestablishing = false;
    QString m_lostWhy;
    std::atomic<std::thread::id> m_lentTo{};
    std::vector<std::function<void()>> m_rollbackActions;
};

} // namespace vesk::db

Q_DECLARE_METATYPE(vesk::db::Notice)
