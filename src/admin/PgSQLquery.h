#pragma once
// The SQL query window: a query typed or loaded from a saved query file of
// the "Requetes" folder, run with its parameters on a database session of
// the window's own (whatever the user's SQL sets or leaves open stays
// there and ends with the window), shown as a grid with the file's
// captions, formats, totals, counts and grouping, or as a chart; exported,
// printed, and its key columns opening record sheets on a double click.
// A run goes on in the background and can be interrupted on the server.

#include "zelQueryEditorRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDialog>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;
class QToolBar;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace vesk {

class PivotView;

namespace grid {
class DataGrid;
}

using TDoubleClickFunc = std::function<void(const QString& keyName, const QVariant& value)>;
using TLookupQueriesFunc = std::function<QString(const QString& kind)>;

// One saved query of the folder, as the chooser lists it.
struct TRequete {
    QString name;
    QString desc;
    QString filename; // without folder
    bool IsOfficial = false;
    QString category;
};

// The queries of the folder's "*.sql" files, one per `query` element,
// sorted by name. A file that cannot be read adds its file name and the
// reason to `unreadable` and the others are still listed.
QList<TRequete> ListQueryFiles(const QString& folder, const QString& officialPrefix, QStringList* unreadable);

// The parameters' prompt. Editors follow each parameter's kind; a kind the
// dialog does not know shows its label alone.
class TParamsDialog : public QDialog {
    Q_OBJECT
public:
    TParamsDialog(const QList<TSQLParam>& params, db::Connection& connection, const TLookupQueriesFunc& lookups,
                  QWidget* parent = nullptr);
    ~TParamsDialog() override;

    // The value to bind for parameter i, and whether it has one (kinds the
    // dialog does not know have none). A lookup left empty is a NULL.
    bool hasValue(int i) const;
    QVariant value(int i) const;
    // The editor of parameter i (nullptr for an unknown kind).
    QWidget* editor(int i) const { return m_editors.value(i); }

private:
    QList<TSQLParam> m_params;
    QList<QWidget*> m_editors;
    std::vector<std::unique_ptr<db::Query>> m_lookups;
};

class TFRequeteSQL : public QWidget {
    Q_OBJECT
public:
    // `connection` gives the database and the user the window's own
    // session is opened with; nothing of it is used afterwards.
    TFRequeteSQL(db::Connection& connection, TDoubleClickFunc doubleClick, TLookupQueriesFunc lookups,
                 const QString& officialPrefix, const QString& programFolder, QWidget* parent = nullptr);
    ~TFRequeteSQL() override;

    // The query list of the folder, read again.
    void RefreshQueryList();
    // Reads a query file of the folder into the editor, the parameters and
    // the column declarations.
    void LoadQueryFile(const QString& fileName);
    // Runs the editor's text (with the parameters' prompt when the file
    // declares some) and shows the result.
    void BExecuterClick();
    void BExecuteScriptClick();
    void BEffacerClick();
    // Interrupts a run under way: the statement is cancelled on the server.
    void interrupt();
    bool running() const { return m_running; }
    // Builds the chart from the three lists; false when it cannot.
    bool BGraphClick();
    // Shows the result as a pivot; false when there is none.
    bool showPivot();
    void FillTablesPanel();
    // Counts the rows of a table of the panel.
    void countTable(QTreeWidgetItem* item);
    void exportCsv(const QString& fileName) const;
    void exportXlsx(const QString& fileName) const;
    void VSqlDblClick(int sourceRow);

    // The prompt to answer while Execute runs: the test drives it through
    // this hook (given the dialog, answers it); empty: the dialog is modal.
    std::function<void(TParamsDialog*)> answerParams;

    QPlainTextEdit* msql;
    QComboBox* cbQueries;
    grid::DataGrid* vSql;
    QStackedWidget* levels; // the data, the chart
    QTabBar* levelTabs;     // shown once a chart is built
    QChartView* chartView;
    PivotView* pivot;
    QComboBox* cbCategorie;
    QComboBox* cbSerie1;
    QComboBox* cbSerie2;
    QComboBox* cbDiagram; // columns, lines, sectors
    QTreeWidget* tablesPanel;
    QAction* aVoirTables;
    QAction* aInterrompre;
    QLabel* status1;
    QLabel* status2;
    QLabel* status3;
    QList<TRequete> TRequetes;
    QList<TSQLParam> SQLparams;
    QList<TSQLColumn> SQLcolumns;
    std::unique_ptr<db::Query> q1; // the result shown
    db::Connection& session() { return *MyConnection; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // "Requête SQL", with the loaded query's title after it.
    void showTitle();
    void ResetResultViews();
    QChart* clearChart();
    void shapeResult();
    void runInBackground(db::Query& q);

    std::unique_ptr<db::Connection> MyConnection;
    TDoubleClickFunc m_doubleClick;
    TLookupQueriesFunc m_lookups;
    QString m_prefix;
    QString m_folder; // the Requetes folder
    bool m_running = false;
    std::atomic<bool> m_interrupted{false};
    QString m_title;
    QString m_description;
};

void RegisterRequeteSQL();

} // namespace vesk
