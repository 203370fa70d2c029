/*
 * Runs a borrowed query in a worker thread on a cloned connection and ends its transaction by
 * commit or rollback. work() takes that decision and sets the outcome under m_lock, the same lock
 * interrupt() takes to ask for a stop; the statement itself runs without it, so an interrupt can
 * get in. The query has its own connection again only once the task is destroyed.
 */
#include "QueryTask.h"

#include "platform/core/Failure.h"

#include <QMutexLocker>
#include <QThread>

namespace vesk::royalty {

const QString Msg_UserInterrupt = QStringLiteral("Interruption utilisateur");

QueryTask::QueryTask(db::Query& query, int wantedAction, QObject* parent)
    : QObject(parent), m_query(query), m_keepConn(query.connection()), m_conn(query.connection().clone()),
      m_wantedAction(wantedAction)
{
    // Connected before the query is moved: if connect() throws, the query still has its own
    // connection.
    m_conn->connect();
    m_query.setConnection(*m_conn);
}

QueryTask::~QueryTask()
{
    // The thread uses the query and the private connection, so it must have ended before the query
    // goes back and the members die.
    if (m_thread) {
        if (running())
            interrupt();
        m_thread->wait();
        delete m_thread;
    }
    m_query.setConnection(m_keepConn);
}

void QueryTask::start()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_started)
            return;
        m_started = true;
        m_result = TExecQueryResult::eqrUnknown;
    }
    m_thread = QThread::create([this] { work(); });
    m_thread->start();
}

void QueryTask::work()
{
    QString failure;
    bool failed = false;
    try {
        {
            QMutexLocker lock(&m_lock);
            // An interrupt that comes before the statement starts has nothing to cancel on the
            // server; the flag stops the run here.
            if (m_aborted)
                throw Failure(Msg_UserInterrupt);
        }
        m_conn->startTransaction();
        if (m_wantedAction == OpenQuery)
            m_query.open();
        else if (m_wantedAction == ExecuteQuery)
            m_query.exec();
        else
            throw Failure(QStringLiteral("WantedAction inconnue"));
        // the decision to keep the statement's work is taken under the lock:
        // an interrupt is either before it (rolled back) or after (too late)
        QMutexLocker lock(&m_lock);
        if (m_aborted) {
            lock.unlock();
            m_conn->rollback();
        } else {
            m_conn->commit();
            m_committed = true;
        }
    } catch (...) {
        failed = true;
        failure = FailureText();
        try {
            if (m_conn->inTransaction())
                m_conn->rollback();
        } catch (...) {}
    }
    {
        QMutexLocker lock(&m_lock);
        // A cancelled statement can also arrive as an exception, so m_aborted is tested before
        // failed: the run ends as eqrAbort, not eqrError.
        if (m_committed) {
            m_result = TExecQueryResult::eqrOk;
            m_message.clear();
        } else if (m_aborted) {
            m_result = TExecQueryResult::eqrAbort;
            m_message = Msg_UserInterrupt;
        } else if (failed) {
            m_result = TExecQueryResult::eqrError;
            m_message = failure;
        } else {
            m_result = TExecQueryResult::eqrOk;
        }
        m_finished = true;
    }
    Q_EMIT done();
}

void QueryTask::interrupt()
{
    {
        QMutexLocker lock(&m_lock);
        if (m_finished || m_committed)
            return;
        m_aborted = true;
    }
    m_conn->cancel();
}

bool QueryTask::wait(int msecs)
{
    // Before start() there is no thread to wait for, and the answer is false.
    if (!m_thread)
        return finished();
    return msecs < 0 ? m_thread->wait() : m_thread->wait(QDeadlineTimer(msecs));
}

bool QueryTask::running() const
{
    QMutexLocker lock(&m_lock);
    return m_started && !m_finished;
}

bool QueryTask::finished() const
{
    QMutexLocker lock(&m_lock);
    return m_finished;
}

TExecQueryResult QueryTask::result() const
{
    QMutexLocker lock(&m_lock);
    return m_result;
}

QString QueryTask::message() const
{
    QMutexLocker lock(&m_lock);
    return m_message;
}

} // namespace vesk::royalty
