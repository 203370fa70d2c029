#pragma once
// The query editor: the saved queries of one folder, edited (SQL text,
// names, descriptions and categories in French and English, parameters,
// result-column declarations) and saved as query files; run in the
// background on a session of the window's own, after a prompt for the
// parameters, with the elapsed time shown and an interruption that cancels
// the statement on the server. The results are shaped by the declarations,
// can be edited through the one key column into a table that the key's
// declaration names or the user chooses, and exported.

#include "PgSQLquery.h"
#include "zelQueryEditorRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QDateTime>
#include <QDialog>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QThread;
class QTimer;
class QToolButton;
class QTreeWidget;

namespace vesk {

class PivotView;

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

// The prompt for a saved query's parameters: one editor per parameter,
// chosen by its type; a lookup type lists the lookup's rows.
class TzelParamsPrompt : public QDialog {
    Q_OBJECT
public:
    // `notFound` receives the type codes that are neither fixed types nor
    // registered lookups (their parameters get no editor).
    TzelParamsPrompt(const QList<TSQLParam>& params, const TLookupList& lookups, db::Connection& connection,
                     QStringList* notFound, QWidget* parent = nullptr);
    ~TzelParamsPrompt() override;

    // Whether parameter i is bound, its value and its new default.
    bool isBound(int i) const;
    QVariant value(int i) const;
    QVariant newDefault(int i) const;
    QWidget* editor(int i) const { return m_editors.value(i); }

private:
    QList<TSQLParam> m_params;
    QList<QWidget*> m_editors;
    std::vector<std::unique_ptr<db::Query>> m_lookups;
};

class TFzelQueryEditor : public QWidget {
    Q_OBJECT
public:
    // Raises a Failure when `singleQueryFileName` is given and does not
    // exist. Opens the window's own session at once.
    TFzelQueryEditor(db::Connection& connection, TDoubleClickFunc doubleClick, const QString& officialPrefix,
                     const QString& singleQueryFileName, const QString& queriesPath, const QString& defaultExtension,
                     bool inEnglish, QWidget* parent = nullptr);
    ~TFzelQueryEditor() override;

    void AddLookup(const QString& typ, const QString& name, const QString& sql);
    void PrepareTypesCombo();
    void LoadQuery(const QString& fileName);
    void BuildQueryList();
    // Writes the query; false when no file name was given.
    bool Save();
    void NewQuery();
    void bExecuteClick();
    void bInterruptClick();
    // Enters edit mode; false (with the reason shown) when it cannot.
    bool ToggleEditMode();
    void exportCsv(const QString& fileName) const;
    void exportXlsx(const QString& fileName) const;
    void FillStructure();
    bool isModified() const;
    // The names, parameters and declarations below the SQL text (F12).
    void showBottomPanel(bool on);
    bool executing() const { return m_executing; }

    // The save dialog's answer, when a test gives it: returns the chosen
    // path (empty: cancelled). Empty function: the dialog is shown.
    std::function<QString()> askFileName;
    // The prompt to answer while a run starts (given the dialog, answers
    // it); empty: the prompt is modal.
    std::function<void(TzelParamsPrompt*)> answerPrompt;

    // What the window holds, reached by tests as by its own handlers.
    TzelRequete FRequete;
    TLookupList FLookups;
    QList<TSavedQuery> queries;
    QStringList typeCodes; // the types list, codes in order
    QStringList typeNames;
    int FinalResult = 0;
    QString CalculationError;
    QComboBox* cbQueries;
    QTabWidget* tabs; // Résultats, Pivot, Conception
    QPlainTextEdit* msql;
    QLineEdit* eFileName;
    QLineEdit* eName;
    QLineEdit* eNameEn;
    QLineEdit* eDesc;
    QLineEdit* eDescEn;
    QLineEdit* eCategory;
    QLineEdit* eCategoryEn;
    QPushButton* bEnregistrer;
    QPushButton* bStructure;
    QWidget* bottomPanel;
    QTableWidget* paramGrid;
    QTableWidget* fieldGrid;
    QTreeWidget* structure;
    grid::DataGrid* vSql;
    PivotView* pivot;
    QComboBox* cbUpdateTable; // the table edited rows are written to
    QAction* aEditMode;
    QLabel* lStatus;
    QLabel* lElapsed;
    QPushButton* bExecute;
    QPushButton* bInterrupt;
    QToolButton* bExport;
    std::unique_ptr<db::Query> q1; // the result set
    db::Connection& threadConnection() { return *ThreadConnection; }

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The field grid's column headers in the current language.
    void showFieldHeaders();
    void showModel();
    void readEditors();
    void setModified(bool on);
    void updateSaveButton();
    bool askAboutChanges(); // false: the user cancelled
    void resetViews();
    void loadResults();
    void taskEnded();
    void fillTableChooser();
    void addParamRow(const TSQLParam& p);
    void addFieldRow(const TSQLColumn& c);
    QString chooseFile(const QString& initial);

    db::Connection& MyConnection;
    std::unique_ptr<db::Connection> ThreadConnection;
    TDoubleClickFunc DoubleClickFunc;
    QString m_prefix;
    QString QueriesPath;
    QString DefaultExtension;
    bool InEnglish = false;
    bool EditorsModified = false;
    bool m_loading = false; // the editors are being filled from the model
    bool m_executing = false;
    bool m_editMode = false;
    bool m_returnsRows = false;
    std::atomic<bool> m_interrupted{false};
    QDateTime StartTime;
    QTimer* m_timer;
    grid::DataNavigator* m_navigator;
    QThread* m_task = nullptr;
    std::exception_ptr m_failure;
};

void RegisterZelQueryEditor();

} // namespace vesk
