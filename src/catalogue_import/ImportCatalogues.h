#pragma once
// "Import de catalogues": the wizard with which a whole catalogue is read
// under a catalogue filter, reviewed, and prepared for its validation into
// the database. Its pages: the filter and the file, the reading with its
// log, the preview of what was read, the validation options (company,
// provider, group, tag, kept fields, forced work-code types), the matching
// options, the territories and share columns, the validation and its end.
// The window keeps no rule of its own: the reading, the matching, the
// share-chain rows and the page checks are those of the catalogue import's
// core.

#include "CatalogueImportRegistration.h"
#include "catalogue_import/CatalogueLayout.h"
#include "catalogue_import/CatalogueMatching.h"
#include "catalogue_import/CataloguePreImport.h"
#include "catalogue_import/CatalogueShares.h"
#include "catalogue_import/CatalogueTables.h"
#include "catalogue_import/CatalogueValidation.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QTimer>
#include <QWidget>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace vesk {

namespace grid {
class DataGrid;
class LookupCombo;
class VerticalGrid;
} // namespace grid

namespace ImportCatalogues {
VESK_DECLARE_RESOURCESTRING(Msg_PreimportIsDone);
VESK_DECLARE_RESOURCESTRING(Ask_CreateThisTag);
} // namespace ImportCatalogues

class TFImportCatalogues : public QWidget {
    Q_OBJECT
public:
    enum Page {
        pgWelcome,
        pgProgress,
        pgPreview,
        pgValidationOptions,
        pgMatchingOptions,
        pgTerrAndShares,
        pgValidationProgress,
        pgFinished,
        PageCount
    };
    enum class WizardButton { Back, Next, Cancel, Finish };

    explicit TFImportCatalogues(QWidget* parent = nullptr);
    ~TFImportCatalogues() override;

    // --- navigation
    Page currentPage() const;
    // A button of the wizard: checks the page, then moves (or closes).
    void WizardButtonClick(WizardButton button);
    void BRefreshFilterListClick();
    void EFileNamePropertiesButtonClick();
    void BInterruptClick() { AskUserAbort = true; }
    void BInterruptValidationClick() { ValidationInterrupted = true; }
    void BChooseKeepFieldsClick(bool down);
    void lgForceWorkCodeTypesButton0Click();
    // A tag name typed in the tag box that no tag has: created on the
    // user's word, else the box is emptied.
    void ETagPropertiesNewLookupDisplayText(const QString& text);
    void DropFiles(const QStringList& paths);

    // --- the reading and the preview
    void RunPreImport();
    void Timer1Timer();
    void SetBooleanColumnForAllWorks(int column, bool value);
    // A click in the works grid's header, at a point of its viewport: only
    // the glyph of the "Imp" column counts.
    bool tvOeuColumnHeaderClick(const QPoint& at);
    QRect importGlyphRect() const;
    bool previewReady() const { return m_previewReady; }
    bool running() const { return m_running; }

    // --- what the options say
    WorkMatchOptions matchOptions() const;
    int updateWorksOption() const;
    int updateHoldersOption() const;
    ShareChainOptions shareOptions() const;
    QVariant provider() const;
    QString chosenFilterName() const;
    QString chosenFilterFile() const;
    // The manual match dialog on a row of the imported works; an
    // interruption sets ValidationInterrupted.
    int AskWorkManually(int workRow, int suggested);
    // Writes the catalogue into the database (one transaction); false after
    // the failure message.
    bool ValidateCatalogue();
    ValidationOptions validationOptions() const;
    int idimport = 0;

    // --- state
    CatalogueLayout layout;
    CatalogueTables tables;
    CataloguePreImport pre{layout, tables};
    CatalogueMatcher matcher;
    QHash<int, int> DictIdoeu;
    bool AskUserAbort = false;
    bool ValidationInterrupted = false;
    QList<ShareSourceEntry> availableShareSources;

    // --- the wizard
    QStackedWidget* Wizard;
    QLabel *lTitle, *lDescription;
    QPushButton *bBack, *bNext, *bCancel, *bFinish;

    // pgWelcome
    db::MemTable vtFiltres;
    grid::DataGrid* vFiltres;
    QLineEdit* EFileName;
    QPushButton* BRefreshFilterList;
    QCheckBox* ckDebug;
    QLineEdit* EDebugMaxLines;
    QCheckBox* ckActivateFilterOptions;

    // pgProgress
    QLabel *LLine, *LTime, *LStatus, *LTab;
    QProgressBar* pb;
    QPushButton* BInterrupt;
    QPlainTextEdit* mLog;
    QTimer Timer1;

    // pgPreview: the tables as the grids show them
    db::MemTable mtOeu, mtAd, mtPhono, mtAdInTerr, mtMessages, mtAdChains;
    grid::DataGrid *tvOeu, *tvAd, *tvPhono, *tvAdInTerr, *tvMessages, *tvAdChains;
    QScrollArea* lcPreview;
    QWidget *liActeurs, *liMessages, *liDirtyChains;

    // pgValidationOptions
    db::Query qSocietes, qThirdParty, qTypesGroupes, qTags;
    grid::LookupCombo *CBSociete, *CBTiers, *ETypeGroupe;
    QToolButton* bRefreshTiers;
    std::array<grid::LookupCombo*, 9> lcbWorkCode{};
    std::array<QWidget*, 9> liWorkCode{};
    QToolButton* lgForceWorkCodeTypesButton0;
    QCheckBox *ckOnlyNewWorksAddedToGroup, *ckAddTagToNewWorksOnly;
    QLineEdit* EGroupName;
    QComboBox* ETag;
    QPushButton* BChooseKeepFields;
    grid::VerticalGrid* vgKeepFields;

    // pgMatchingOptions
    db::Query qStratGroupes, qStratTags, qStratSocietes;
    QComboBox* cbWorksStrategyUseTitle;
    grid::LookupCombo *cbWorksStrategySocietes, *cbWorksStrategyGroups, *cbWorksStrategyTags;
    QWidget *liStrategySociete, *liStrategyGroupe, *liStrategyTag;
    QCheckBox* ckIgnoreCase;
    QComboBox *cbWorksStrategyManualMatch, *cbUpdateWorks, *cbUpdateAD;
    QCheckBox* ckDontCreateNewWorks;

    // pgTerrAndShares
    QCheckBox* ckIgnoreTerritories;
    db::MemTable vtAvailCopFields;
    std::array<grid::LookupCombo*, 10> shareBoxes{};
    std::array<QLabel*, 10> shareLabels{};

    // pgValidationProgress and pgFinished
    QLabel* LTransferToServer;
    QProgressBar *pbOeu, *pbAd, *pbAdInOeu, *pbPhono, *pbMessages;
    QPushButton* BInterruptValidation;
    QLabel* lTimeValidation;
    QLabel* lFinished; // what the validation stored, counted
    QPlainTextEdit* mValidationErrors;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildWelcome();
    QWidget* buildProgress();
    QWidget* buildPreview();
    QWidget* buildValidationOptions();
    QWidget* buildMatchingOptions();
    QWidget* buildTerrAndShares();
    QWidget* buildValidationProgress();
    QWidget* buildFinished();
    void goTo(Page page);
    void WizardPageChanged();
    void cbWorksStrategyUseTitlePropertiesChange();
    void plsController1LanguageChanged();

    // After a successful read
    void showPreview();
    void BuildKeepFieldsGrid();
    void preparePreviewColumns();
    void prepareWorkCodeBoxes();
    void FillAvailableShareFields();
    void followWork();
    void followHolder();
    void setImportGlyph(bool ticked);

    void openLookups();
    void restorePlacement();
    void savePlacement();

    std::array<QString, PageCount> m_titles, m_descriptions;
    std::array<bool, PageCount> m_pageShown{};
    bool m_previewReady = false;
    bool m_running = false;
    bool m_shown = false;
    bool m_importTicked = true; // the "Imp" header's glyph
};

} // namespace vesk
