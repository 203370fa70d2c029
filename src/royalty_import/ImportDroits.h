#pragma once
// The royalty-import wizard: the payer, its rights filter and the statement
// files; the options; the run with its progress and log; the report per
// file and sheet, from which the staged lines are previewed; the
// validation, which stores one import per file. One instance at a time,
// freed when closed. The work itself is the royalty run (RoyaltyRun.h).

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "royalty_import/RoyaltyRun.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace vesk {

namespace grid {
class DataGrid;
}

VESK_DECLARE_RESOURCESTRING(Err_MustChooseFilter);
VESK_DECLARE_RESOURCESTRING(Err_EmptyFileName);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseProvider);

class TFImportDroits : public QWidget {
    Q_OBJECT
public:
    enum Page { pgWelcome, pgOptions, pgProgress, pgCompteRendu, pgFinished, pgPreview };
    static inline const QString LastFilterValue = QStringLiteral("ImportsDroits_Last_Filter");

    explicit TFImportDroits(QWidget* parent = nullptr);
    ~TFImportDroits() override;

    // The frame of the wizard.
    QLabel* lTitle;
    QLabel* lDescription;
    QStackedWidget* pages;
    QPushButton *bLogs, *bPrevious, *bNext, *bCancel, *bFinish;
    // Selection page.
    QComboBox* ETiers;
    QToolButton* bRefreshThirdParty;
    grid::DataGrid* vFiltres;
    QPushButton* bRefreshFilters;
    grid::DataGrid* vFiles;
    QToolButton *bAddFiles, *bDeleteFile;
    db::MemTable vtFiles, vtTabs;
    // Options page.
    QLineEdit* EContreValeur;
    QDoubleSpinBox* ETauxAGarder;
    QLineEdit* EDevise;
    QLineEdit* ERightsDate;
    QComboBox* cbCondition;
    QComboBox* cbRightsTags;
    QCheckBox* ckDebug;
    QLineEdit* EDebugMaxLines;
    // Progress page.
    QLabel *lFichier, *lOnglet, *lLigne, *lDuree, *lEtat;
    QProgressBar* pbProgress;
    QPushButton* bInterrompre;
    QPlainTextEdit* mLog;
    QTimer* tProgress;
    // Report and preview pages.
    grid::DataGrid* vReport;
    db::Query qPreview;
    grid::DataGrid* vPreview;

    royalty::RoyaltyRun run;

    Page currentPage() const;
    bool previewVisible() const { return m_previewShown; }
    void Next();
    void Previous();
    // Adds a file, or the files of a folder and its sub-folders.
    void AddPath(const QString& path);
    void DeleteCurrentFile();
    // The payer's default filter and share to keep.
    void ProviderChanged();
    void RefreshFilters();
    void RefreshThirdParties();
    // The staged lines of a file of the report, or of one of its sheets.
    void PreviewFile(int idfile);
    void PreviewSheet(int filenumber, const QString& sheet);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    QWidget* buildSelectionPage();
    QWidget* buildOptionsPage();
    QWidget* buildProgressPage();
    QWidget* buildReportPage();
    QWidget* buildPreviewPage();
    void showPage(Page page);
    void pageChanged();
    bool checkSelection();
    void startRun();
    void validate();
    void fillFiles();
    void fillTabs();
    void readOptions();
    void showProgress();
    void showPreview(const QString& pattern);
    void focusFilter(const QString& key, const QString& value);

    bool m_running = false;
    bool m_runSucceeded = false;
    QString m_runFailure;   // why the last run failed, shown on the progress page
    QString m_finishedText; // the counts of what the validation stored
    bool m_previewShown = false;
    bool m_shownOnce = false;
    QString m_previewDescription;
};

} // namespace vesk
