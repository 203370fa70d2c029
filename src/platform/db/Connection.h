#pragma once
// One PostgreSQL session over libpq: parameters (SSL client certificates
// included), statements with bound values, notices delivered while a
// statement runs, cancelling from another thread, transactions, and private
// copies for background tasks. A connection belongs to the thread that uses
// it; only cancel() may be called from elsewhere.

#include "Error.h"
#include "Result.h"

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace vesk::db {

struct ConnectionParams {
    QString host = QStringLiteral("localhost");
    int port = 0;  // 0: the server's default port
    QString dbname;
    QString user;
    QString password;
    QString applicationName;
    QString searchPath;  // the schema; empty leaves the server's default
    // SSL: empty mode means "disable" (no encryption at all).
    QString sslMode;
    QString sslRootCert, sslCert, sslKey, sslPassword, sslCrl;
    int connectTimeoutSeconds = 0;
};

struct Notice {
    QString severity;  // NOTICE, WARNING, INFO, ...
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

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    explicit Connection(const ConnectionParams& params, QObject* parent = nullptr);
    ~Connection() override;

    void setParams(const ConnectionParams& params) { m_params = params; }
    const ConnectionParams& params() const { return m_params; }

    void connect();     // raises Error (ConnectionFailed) with libpq's reason
    void disconnect();
    bool isConnected() const;

    QString serverVersion() const;   // "15.4"
    int serverVersionNumber() const; // 150004
    QString databaseName() const;
    PGconn* handle() const { return m_conn; }

    // Runs SQL text as it is (several statements allowed, no parameters).
    Result exec(const QString& sql);
    // Runs one statement whose values are given for $1, $2 ...
    Result exec(const QString& sql, const std::vector<WireValue>& values);

    // Asks the server to cancel the statement running on this connection.
    // Safe from any thread; returns false when the request could not be sent.
    bool cancel();

    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    // A private copy for a background task: same parameters, not connected.
    std::unique_ptr<Connection> clone() const;

    // Raises the Error for a failed result or a broken connection.
    void check(const Result& r, const QString& statement);

Q_SIGNALS:
    // Emitted in the thread that runs the statement, as each notice arrives.
    void notice(const vesk::db::Notice& n);
    void connected();
    void connectionLost(int cause);

private:
    static void noticeReceiver(void* arg, const PGresult* res);
    void raiseIfLost(const QString& statement);

    ConnectionParams m_params;
    PGconn* m_conn = nullptr;
    mutable QMutex m_cancelLock;
    PGcancel* m_cancel = nullptr;
};

} // namespace vesk::db

Q_DECLARE_METATYPE(vesk::db::Notice)
