#pragma once
// "Export de catalogue": which works (one work, a group, the groups of a
// tag), to which recipients, in which format, with which chain, from which
// company and into which folder; the run's log, and its report, from which
// a work or holder opens, the report goes to a workbook, or the works of one
// kind of remark become a group. The run itself is CatalogueExportRun.

#include "ExportCatalogueV3Rules.h"

#include "platform/db/MemTable.h"

#include <QMap>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;

namespace vesk {
namespace db {
class Connection;
}
namespace grid {
class DataGrid;
}

class TFExportCatalogueV3 : public QWidget {
    Q_OBJECT
public:
    explicit TFExportCatalogueV3(db::Connection& connection, QWidget* parent = nullptr);
    ~TFExportCatalogueV3() override;

    // The work sheet: one work chosen.
    Q_INVOKABLE void selectOneWork(int idoeu);
    // The group sheet: that group chosen, among groups of every type.
    Q_INVOKABLE void SelectGroup(int idgroupe);

    // "Démarrer".
    void BDemarrerClick();
    // The choices as the controls hold them.
    ExportRunChoices Choices() const;
    // The recipients' rows, ticked or not.
    void SetRecipientChecked(int idthirdparty, bool checked);
    const QList<ExportReportRow>& Reports() const { return m_reports; }
    // The report's rows that the grid shows after its column filters, in
    // the order it shows them.
    QList<ExportReportRow> ShownReports() const;
    // The report's two buttons: the workbook (the rows shown), and a group
    // of the works of a report class (every row; asked for its name).
    void ExportReportToWorkbook(const QString& path);
    int CreateReportGroup(int reportClass);
    QList<int> SeenClasses() const { return m_seen.keys(); }

    QToolButton* BSelOeu;
    QToolButton* BSelGrp;
    QToolButton* BSelTag;
    QComboBox* lcbOeu;
    QComboBox* cbTypeGroupe;
    QComboBox* cbGroupes;
    QComboBox* cbTags;
    QDateEdit* EDateDu;
    QDateEdit* EDateAu;
    QCheckBox* ckHonorDoNotExport;
    QComboBox* cbFormatExportOld;
    QComboBox* cbOptionTypeCopyright;
    QCheckBox* ckHideAdms;
    QComboBox* cbSociete;
    QLineEdit* EDest;
    QTableWidget* vTiers;
    QPushButton* BDemarrer;
    QPlainTextEdit* mDebug;
    QProgressBar* pbThirdParty;
    QProgressBar* pbWork;
    QTabWidget* tabs;
    db::MemTable vtReports;
    grid::DataGrid* vReports;
    QToolButton* bReportGroup;
    QToolButton* bReportWorkbook;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // The captions set in code, in the current language.
    void applyCaptions();
    void UpdateSelectionControls();
    void FillGroups();
    void FillReportGrid();
    void AddReportLine(const TExportReport& report);
    void OpenReportRow(int row);

    db::Connection& m_c;
    std::unique_ptr<CatalogueExportRun> m_run;
    QList<ExportReportRow> m_reports;
    QMap<int, bool> m_seen;
    bool m_running = false;
};

} // namespace vesk
