#pragma once
// One prepared query run in a thread of its own on a private copy of its
// connection, so that the user can interrupt it without touching the main
// connection. The statement runs in a transaction of the private
// connection: it is committed when it ends, unless an interrupt came first,
// in which case it is rolled back and nothing of it remains. Every member
// may be called from any thread; the query itself belongs to the task's
// thread while it runs.

#include "platform/db/Query.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <memory>

class QThread;

namespace vesk::royalty {

enum class TExecQueryResult { eqrUnknown = 0, eqrOk = 1, eqrAbort = 2, eqrError = 3 };

// The text an interrupt leaves as the run's message.
extern const QString Msg_UserInterrupt;

class QueryTask : public QObject {
    Q_OBJECT
public:
    // What the task does with the query: open it as a result set, or
    // execute it as a statement; any other value fails the run.
    enum WantedAction { OpenQuery = 0, ExecuteQuery = 1 };

    // Connects a copy of the query's connection (raises db::Error when it
    // cannot) and moves the query onto it.
    QueryTask(db::Query& query, int wantedAction, QObject* parent = nullptr);
    // Interrupts a run still going, waits for its end, and gives the query
    // back its own connection.
    ~QueryTask() override;

    // Before start() only.
    void setWantedAction(int action) { m_wantedAction = action; }
    // Starts the run; once only.
    void start();
    // Asks the run to stop: the statement is cancelled on the server and its
    // transaction rolled back. An interrupt that comes after the commit
    // changes nothing: the run is then a success.
    void interrupt();
    // Waits for the run to end (unbounded when msecs < 0); true when ended.
    bool wait(int msecs = -1);

    bool running() const;
    bool finished() const;
    TExecQueryResult result() const;
    QString message() const;
    db::Connection& privateConnection() { return *m_conn; }

Q_SIGNALS:
    // Emitted from the task's thread once the run ended.
    void done();

private:
    void work();

    db::Query& m_query;
    db::Connection& m_keepConn;
    std::unique_ptr<db::Connection> m_conn;
    int m_wantedAction;
    QThread* m_thread = nullptr;

    mutable QMutex m_lock; // guards the members below
    bool m_started = false;
    bool m_finished = false;
    bool m_aborted = false;
    bool m_committed = false;
    TExecQueryResult m_result = TExecQueryResult::eqrUnknown;
    QString m_message;
};

} // namespace vesk::royalty
