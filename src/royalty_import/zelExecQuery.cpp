/*
 * Runs one query on a background task behind a modal dialog and hands its result and message back
 * to the caller. Showing the dialog queues a click on the start button, which starts the clock and
 * the task; the end of the task comes back as a queued signal to taskDone, which stores the result
 * and closes the dialog. Interrupting only asks the task to stop, so the dialog stays until the
 * task has ended. Closing the window takes the other path and waits for the task on the spot. A
 * dialog serves a single run.
 */
#include "zelExecQuery.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace vesk {

// The query is held by reference and must outlive the dialog.
TfExecQuery::TfExecQuery(QWidget* owner, const QString& caption, db::Query& query)
    : QDialog(owner ? owner : QApplication::activeWindow()), m_query(query),
      m_task(std::make_unique<royalty::QueryTask>(query, royalty::QueryTask::ExecuteQuery))
{
    setObjectName(QStringLiteral("fExecQuery"));
    setWindowTitle(QStringLiteral("Exécution de la requête"));
    setModal(true);

    auto* upper = new QGroupBox(this);
    lName = new QLabel(caption, upper);
    QFont bold = lName->font();
    bold.setBold(true);
    lName->setFont(bold);
    LTime = new QLabel(upper);
    LTime->setAlignment(Qt::AlignCenter);
    BStart = new QPushButton(QStringLiteral("Démarrer"), upper);
    BInterrupt = new QPushButton(QStringLiteral("Interrompre"), upper);
    BInterrupt->setEnabled(false);
    BViewSQL = new QPushButton(QStringLiteral("SQL"), upper);
    BViewSQL->setToolTip(QStringLiteral("Voir la requête"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BStart);
    buttons->addWidget(BInterrupt);
    buttons->addStretch();
    buttons->addWidget(BViewSQL);
    auto* ul = new QVBoxLayout(upper);
    ul->addWidget(lName);
    ul->addWidget(LTime);
    ul->addLayout(buttons);

    mreq = new QPlainTextEdit(this);
    mreq->setReadOnly(true);
    mreq->setLineWrapMode(QPlainTextEdit::NoWrap);
    mreq->setVisible(false);
    auto* l = new QVBoxLayout(this);
    l->addWidget(upper);
    l->addWidget(mreq);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);
    // The time is worked out from the start each time, not added up per tick, so late ticks cause
    // no drift.
    connect(Timer1, &QTimer::timeout, this,
            [this] { LTime->setText(ElapsedText(TimeStart.msecsTo(QDateTime::currentDateTime()))); });
    connect(BStart, &QPushButton::clicked, this, &TfExecQuery::BStartClick);
    connect(BInterrupt, &QPushButton::clicked, this, &TfExecQuery::BInterruptClick);
    connect(BViewSQL, &QPushButton::clicked, this, &TfExecQuery::BViewSQLClick);
    LTime->setText(ElapsedText(0));
    setMinimumWidth(420);
    resize(420, sizeHint().height());
}

TfExecQuery::~TfExecQuery() = default; // the task gives the query its connection back

// For example 3723045 ms gives "01:02:03:045". Hours are not wrapped and take a third digit from
// 100 on.
QString TfExecQuery::ElapsedText(qint64 msecs)
{
    // The system clock can be set back during a run, which would make the difference negative.
    if (msecs < 0)
        msecs = 0;
    return QStringLiteral("%1:%2:%3:%4")
        .arg(msecs / 3600000, 2, 10, QLatin1Char('0'))
        .arg(msecs / 60000 % 60, 2, 10, QLatin1Char('0'))
        .arg(msecs / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(msecs % 1000, 3, 10, QLatin1Char('0'));
}

void TfExecQuery::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    fitHeight();
    // A show event can come more than once; the run is launched by the first.
    if (!m_autoStarted) {
        m_autoStarted = true;
        // Deferred to the event loop so that the dialog is shown first. The button is tested again
        // because the user may have clicked it in the meantime.
        QTimer::singleShot(0, this, [this] {
            if (BStart->isEnabled())
                BStart->click();
        });
    }
}

void TfExecQuery::fitHeight()
{
    adjustSize();
}

void TfExecQuery::BStartClick()
{
    if (m_started)
        return; // one dialog serves one run
    m_started = true;
    QueryShown = false;
    FinalResult = TExecQueryResult::eqrUnknown;
    BStart->setEnabled(false);
    BInterrupt->setEnabled(true);
    TimeStart = QDateTime::currentDateTime();
    LTime->setText(ElapsedText(0));
    Timer1->start();
    // Read at the start, not in the constructor, so a caller can still set WantedAction on the
    // finished dialog.
    m_task->setWantedAction(WantedAction);
    // Connected before the start so that a very short run is not missed; queued, so that taskDone
    // runs from the dialog's event loop.
    connect(m_task.get(), &royalty::QueryTask::done, this, &TfExecQuery::taskDone, Qt::QueuedConnection);
    if (mreq->isVisible()) {
        mreq->appendPlainText(m_query.expandedSql());
        QueryShown = true;
    }
    m_task->start();
}

void TfExecQuery::taskDone()
{
    if (!m_task || !m_task->finished())
        return;
    // The thread is joined before its result and message are read.
    m_task->wait();
    BStart->setEnabled(false);
    Timer1->stop();
    BInterrupt->setEnabled(false);
    FinalResult = m_task->result();
    FinalMessage = m_task->message();
    switch (FinalResult) {
    // A run that ended without reporting an error or an abort counts as a success.
    case TExecQueryResult::eqrUnknown:
    case TExecQueryResult::eqrOk:
        FinalResult = TExecQueryResult::eqrOk;
        done(QDialog::Accepted);
        break;
    case TExecQueryResult::eqrAbort: done(QDialog::Rejected); break;
    case TExecQueryResult::eqrError: done(QDialog::Rejected); break;
    }
}

void TfExecQuery::BInterruptClick()
{
    // Provisional: taskDone replaces both values with the task's own, so a query that finished
    // before the request took effect is reported as it really ended.
    FinalResult = TExecQueryResult::eqrAbort;
    FinalMessage = royalty::Msg_UserInterrupt;
    if (m_task)
        m_task->interrupt();
}

void TfExecQuery::BViewSQLClick()
{
    mreq->setVisible(!mreq->isVisible());
    // The text is added once per run. Opened before the start, the box stays empty until
    // BStartClick fills it.
    if (mreq->isVisible() && m_started && !QueryShown) {
        mreq->appendPlainText(m_query.expandedSql());
        QueryShown = true;
    }
    fitHeight();
}

void TfExecQuery::reject()
{
    // Escape or the window's close (QDialog closes through reject) while the run goes on: the statement is
    // cancelled and its end awaited, so that nothing runs behind the caller
    if (m_task && m_task->running()) {
        m_task->interrupt();
        m_task->wait();
        FinalResult = m_task->result();
        FinalMessage = m_task->message();
    }
    // Closed before any run, the dialog leaves FinalResult at eqrUnknown.
    QDialog::reject();
}

TExecQueryResult ExecQuery(const QString& ACaption, db::Query& AQuery, QString& AMessage)
{
    TfExecQuery d(nullptr, ACaption, AQuery);
    d.WantedAction = royalty::QueryTask::ExecuteQuery;
    d.exec();
    AMessage = d.FinalMessage;
    // The run's own result, not the dialog's code: a query that completes while the window is
    // being closed still reports success.
    return d.FinalResult;
}

} // namespace vesk
