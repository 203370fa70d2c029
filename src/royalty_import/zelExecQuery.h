#pragma once
// The small modal dialog "Exécution de la requête" that runs one prepared
// query in the background (QueryTask), shows what runs and for how long,
// and lets the user interrupt it. The run starts by itself once the dialog
// is on screen.

#include "royalty_import/QueryTask.h"

#include <QDateTime>
#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace vesk {

using royalty::TExecQueryResult;

class TfExecQuery : public QDialog {
    Q_OBJECT
public:
    // Raises db::Error when the private connection cannot be made.
    TfExecQuery(QWidget* owner, const QString& caption, db::Query& query);
    ~TfExecQuery() override;

    QLabel* lName;
    QLabel* LTime;
    QPushButton* BStart;
    QPushButton* BInterrupt;
    QPushButton* BViewSQL;
    QPlainTextEdit* mreq;
    QTimer* Timer1;

    int WantedAction = royalty::QueryTask::ExecuteQuery;
    TExecQueryResult FinalResult = TExecQueryResult::eqrUnknown;
    QString FinalMessage;

    void BStartClick();
    void BInterruptClick();
    void BViewSQLClick();
    // "hh:nn:ss:zzz" of the time elapsed since the start.
    static QString ElapsedText(qint64 msecs);

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void taskDone();
    void fitHeight();

    db::Query& m_query;
    // made with the dialog: a failure to connect reaches the caller
    std::unique_ptr<royalty::QueryTask> m_task;
    QDateTime TimeStart;
    bool QueryShown = false;
    bool m_autoStarted = false;
    bool m_started = false;
};

// Runs the query (executed as a statement) behind the dialog; the message
// is the server's for eqrError, "Interruption utilisateur" for eqrAbort.
TExecQueryResult ExecQuery(const QString& ACaption, db::Query& AQuery, QString& AMessage);

} // namespace vesk
