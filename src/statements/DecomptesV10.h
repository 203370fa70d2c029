#pragma once
// The statements window: the computation of a period's statements on the
// server in a background task (with its progress, journal and interrupt),
// the estimate of every statement with the boxes that choose whom to handle
// and to pay, its print and workbook, and the verifications of the work
// tables with the groups, workbooks, payout details and moved dates they
// lead to. One window at a time; its rules live in vesk_statements_core.

#include "StatementsRegistration.h"
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"
#include "statements/StatementPayments.h"
#include "statements/StatementProduction.h"

#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QDateEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace vesk {

namespace grid {
class DataGrid;
class LookupCombo;
} // namespace grid

namespace DecomptesV10 {
VESK_DECLARE_RESOURCESTRING(Caption);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseTypeOfRights);
VESK_DECLARE_RESOURCESTRING(Msg_Calculating);
VESK_DECLARE_RESOURCESTRING(Msg_EstimateComputed);
VESK_DECLARE_RESOURCESTRING(Msg_VerificationsComputed);
VESK_DECLARE_RESOURCESTRING(Msg_SeveralCurrencies);
VESK_DECLARE_RESOURCESTRING(button_Clear);
VESK_DECLARE_RESOURCESTRING(button_SACEM);
VESK_DECLARE_RESOURCESTRING(button_Directs);
VESK_DECLARE_RESOURCESTRING(button_Etranger);
VESK_DECLARE_RESOURCESTRING(button_All);
VESK_DECLARE_RESOURCESTRING(Msg_EstimateExported);
VESK_DECLARE_RESOURCESTRING(Msg_FileExported);
VESK_DECLARE_RESOURCESTRING(Msg_FileCreated);
VESK_DECLARE_RESOURCESTRING(Cap_GroupName);
VESK_DECLARE_RESOURCESTRING(Msg_GroupName);
VESK_DECLARE_RESOURCESTRING(Msg_GroupCreation);
VESK_DECLARE_RESOURCESTRING(Msg_GroupCreated);
VESK_DECLARE_RESOURCESTRING(Err_Error);
VESK_DECLARE_RESOURCESTRING(Err_SelectAtLeastOneLine);
VESK_DECLARE_RESOURCESTRING(Cap_ShiftRights);
VESK_DECLARE_RESOURCESTRING(Msg_ShiftRights);
VESK_DECLARE_RESOURCESTRING(Cap_CreateGroup);
VESK_DECLARE_RESOURCESTRING(Msg_NameTheGroup);
VESK_DECLARE_RESOURCESTRING(Err_ExportDirDoesNotExist);
VESK_DECLARE_RESOURCESTRING(Ask_PayAllSelectedActors);
VESK_DECLARE_RESOURCESTRING(Err_ErrorWhileCreatingPayments);
} // namespace DecomptesV10

// A combo box whose list items the user ticks; the box shows the short
// texts of the ticked items joined by ", ", or "Aucun".
class CheckListCombo;

class TFDecomptesV10 : public QWidget {
    Q_OBJECT
public:
    explicit TFDecomptesV10(QWidget* parent = nullptr);
    ~TFDecomptesV10() override;

    // --- the computation ---------------------------------------------------
    db::Query qPeriodes; // newest first; its current row is the chosen period
    QList<statements::TypeOfRightItem> TypesOfRights;
    grid::LookupCombo* ECalculationOptionsPeriod;
    CheckListCombo* ECalculationOptionsTypesOfRights;
    QList<QPushButton*> TypeButtons; // Effacer, SACEM, Directs, Etrangers, Tous
    QCheckBox* ECalculationOptionsIgnorePrivateCopy;
    QComboBox* ECalculationDAZ;
    QLabel *lMoreOptions, *lLessOptions;
    QPushButton *bCalculate, *bInterrupt, *bReload, *bReloadCode;
    QLabel* lCalculationStatus;
    QProgressBar* pbcalcul;
    QTimer* Timer1;
    QTabWidget* Tabs;
    QWidget *tabEstimation, *tabVerifs, *tabJournal;
    QPlainTextEdit* m1;
    std::unique_ptr<statements::CalculationTask> CalculationTask;
    int FinalResult = 0; // 0 running or succeeded, 1 failed, 2 interrupted
    QString CalculationError;
    QDateTime StartTime;
    int Validating = 0; // the closing loop: 0 idle, 1 running, 2 asked to stop

    // The positions ticked in the types list.
    QList<int> TickedTypes() const;
    void SetTypesTicked(const QList<int>& positions, bool on);
    void ShowMoreOptions(bool more);
    void bCalculateClick();
    void bInterruptClick();
    bool IsCalculating() const;
    // A line "elapsed: text" of the journal.
    void AddJournalLine(const QString& text);

    // --- the estimate ------------------------------------------------------
    db::Query qEstim;
    statements::EstimateTable EstimRows;
    grid::DataGrid* vEstim;
    QToolButton *bUncheckAll, *bCheckAll, *bCheckGroup, *bColumns;
    QLabel* lWarningDevises;
    QPushButton *bImprimerEstimation, *bExporterEstimation;
    QMenu* pmEstim;

    void OpenEstimate();
    void bReloadClick();
    // Ticks or unticks Valider on a row of the estimate, with its rules.
    void SetValider(int row, bool on);
    void SetWePay(int row, bool on);
    void BCheckAllClick(bool on); // the rows the filter shows
    void BCheckGroupClick();
    void bImprimerEstimationClick();
    // Writes the estimate's workbook; its path.
    QString bExporterEstimationClick();
    QString EstimateFileName() const;

    // --- the rights detail of a statement ------------------------------------
    QWidget* tabDetail; // hidden until first used
    db::Query qbm;
    grid::DataGrid* vQbm;
    QMenu* pmQbm;
    // Shows the lines of the focused estimate row's statement.
    void dxBarButton2Click();
    // A group of the works of the statement shown, named by the user.
    void BDetailDroitsCreerGroupeClick();

    // --- the verifications -------------------------------------------------
    QRadioButton *rbVerifsAll, *rbVerifsSoc, *rbVerifsGroup;
    grid::LookupCombo *LOsoc, *lcbGroupesOeuvres;
    QCheckBox* ckVerifs_detailbyimport;
    QDoubleSpinBox* EVerifsSeuil;
    QPushButton *bRecalculateVerifs, *bCreateGroup, *bViewVerifDetail, *bExportVerif;
    db::Query qVerifsGlobal;
    db::Query qSocietes;
    grid::DataGrid* GVerifsView;
    QMenu* pmVerifs;
    // The date the faulty lines move to (the date prompt; replaced in tests).
    std::function<std::optional<QDate>()> askShiftDate;

    void bRecalculateVerifsClick();
    QString bExportVerifClick();
    void bCreateGroupClick();
    void bViewVerifDetailClick();
    void bVerifsShiftRightsDateClick();

    // --- production, closing and payments ------------------------------------
    enum class RunKind { Export, Close, ExportAndClose };
    QWidget *tabPrintOptions, *tabExportOptions;
    QDateEdit* EDateDecompte;
    QPlainTextEdit *MMessage = nullptr, *mMessageEn = nullptr;
    QCheckBox *ckSousTotalPays, *ckGroupByFilm, *ckSummaryByFamily, *ckShowLastStatementSection;
    QLineEdit* EDirRoyal;
    QToolButton* bBrowseDirRoyal;
    QCheckBox *ckPDF, *ckPrint, *ckExportMaestro, *ckExportExcel, *ckExportExcelCounterpoint, *ckExportCSV,
        *ckExportZePub;
    QRadioButton *rbMusicMaestro, *rbMaestro400;
    QPushButton *bExporter, *bCloturer, *bValider, *bPayAll, *bPreview, *bPay;
    std::unique_ptr<statements::TDMDecomptes> DMDecomptes;
    // What the window does with a statement shown, printed; the payment's
    // details asked (the amount given may be changed when editable). The
    // program's own by default; tests replace them.
    std::function<void(const report::PreparedReport&)> previewStatement;
    std::function<void(const report::PreparedReport&)> printStatement;
    std::function<std::optional<statements::PaymentDetails>(double& amount, bool amountEditable)> askPayment;
    std::function<QString(const QString& current)> askExportDir;

    statements::PrintOptions CurrentPrintOptions() const;
    statements::ExportOptions CurrentExportOptions() const;
    // The loop over the ticked statements: export, close, or both.
    void bValiderClick(RunKind kind);
    // The focused row's statement on screen.
    void VAdBPreviewPropertiesButtonClick();
    // A payment for the focused row (its WePay ticked).
    void VEstimBoutonPayerPropertiesButtonClick();
    // A payment for every row shown both handled and paid.
    void bPayAllClick();
    bool IsValidating() const { return Validating != 0; }

    // The configuration's multi-currency switch and currency (EUR when none).
    void ConfiguredCurrency(bool& multidevise, QString& defaultdevise) const;
    // The chosen period's fields.
    QDate PeriodMin() const;
    QDate PeriodMax() const;
    QString PeriodSubtitle() const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QWidget* buildOptions();
    QWidget* buildEstimateTab();
    QWidget* buildVerifsTab();
    QWidget* buildDetailTab();
    QWidget* buildPrintOptionsTab();
    QWidget* buildExportOptionsTab();
    QWidget* buildProductionButtons();
    void restoreProductionOptions();
    void saveProductionOptions();
    void updateProductionButtons();
    void fillTypes();
    // The computation's task on its private connection; raises when it cannot connect.
    void ensureTask();
    void OnTaskMessage(int id, const QString& text);
    void OnTaskTerminated();
    void Timer1Timer();
    void EnterCalculatingState();
    void LeaveCalculatingState();
    void ShowCurrencyWarning();
    void estimFieldChanged(int col);
    void postEstimLater();
    QString elapsed(const QString& format) const;

    QFormLayout* m_options = nullptr;
    QList<QWidget*> m_moreRows; // the rows shown with more options
    QWidget *m_estimActive = nullptr, *m_estimInactive = nullptr;
    QWidget *m_verifsActive = nullptr, *m_verifsInactive = nullptr;
    QWidget *m_calculating = nullptr, *m_notCalculating = nullptr;
    bool m_updatingRow = false;
    bool m_postPending = false;
    bool m_layoutRestored = false;
    bool m_closeAfterRun = false;
};

} // namespace vesk
