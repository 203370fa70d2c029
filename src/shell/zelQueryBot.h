#pragma once
// Lists of data checks read from an XML file: each check counts defects with
// a query, and its actions either run a correcting statement after a
// confirmation or hand an SQL text to the host window.

#include "platform/db/Query.h"

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vesk {

struct QueryBotCheck {
    int TestID = 0;
    int TestIcon = -1; // -1 not run, 0 no defect, 1 defects
    QString QueryName; // 100 characters at most
    QString Hint;      // 200
    QString querySQL;
    int TestResult = 0;
};

struct QueryBotAction {
    int id = 0;
    int testid = 0;
    QString caption; // 30
    QString hint;    // 200
    QString sql;
    QString type;  // "exec" or "cte"
    QString param; // 200
};

// Receives the "cte" actions: the action's param and its SQL.
using TQueryBot_CteCallback = std::function<void(QObject* sender, const QString& param, const QString& sql)>;

class TfrmQueryBot : public QWidget {
    Q_OBJECT
public:
    explicit TfrmQueryBot(QWidget* parent = nullptr);

    void Setup(db::Connection& connection, const QString& fileName, const QString& keyFieldName, int keyValue,
               TQueryBot_CteCallback callback);
    // (Re)reads the file in the current interface language. Raises when the
    // file cannot be opened.
    void LoadTests();
    void bTesterClick();
    void RunAction(int actionId);

    const QList<QueryBotCheck>& checks() const { return m_checks; }
    const QList<QueryBotAction>& actions() const { return m_actions; }

    QTableWidget* vTests;
    QLabel* lErrors;
    QPushButton* BReload;
    QPushButton* bTester;

private:
    // The frame's own captions in the current language.
    void applyCaptions();
    void showChecks();
    void bindKey(db::Query& q) const;

    db::Connection* PgCnx = nullptr;
    QString RuleFilesName, KeyFieldName;
    int KeyValue = 0;
    TQueryBot_CteCallback OnQueryBotCte;
    bool initialized = false;
    bool m_promptShown = false; // the label shows the prompt to test
    QList<QueryBotCheck> m_checks;
    QList<QueryBotAction> m_actions;
};

} // namespace vesk
