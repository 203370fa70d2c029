#pragma once
// The works page of the group sheet: the works of the group in the list
// frame under a chosen template, with a secondary list under each work
// (share-chain rows, royalty rates or registration feedback), the special
// filters of the works, the query-bot panel, the chain tree of the focused
// work, and the actions on the selected works (detach, milestones,
// temporary group, extraction, works dropped from another list).
//
// The chain tree belongs to the work records: it is made through the form
// registry under "TfrmArboOeuvre" and offers the invokable methods
// initializeWork(int idoeu, int idthirdparty), Fill(), selectThirdParty(int)
// and int thirdParty() (0 while none is chosen). Until it is registered the
// tab says so.

#include "GroupWorks.h"

#include "lists/frameSmartList.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;

namespace vesk {

class TFAtelierCatalogue;
class TfrmQueryBot;

class TfrmFicheGroupeOeuvresDuGroupe : public QWidget {
    Q_OBJECT
public:
    static inline const QString ChainTreeClass = QStringLiteral("TfrmArboOeuvre");
    static inline const QString NoSecondary = QStringLiteral("---");

    explicit TfrmFicheGroupeOeuvresDuGroupe(TFAtelierCatalogue* sheet, QWidget* parent = nullptr);
    ~TfrmFicheGroupeOeuvresDuGroupe() override;

    TFAtelierCatalogue* FicheGroupe;
    QString TemplateOeu;
    QString TemplateAct;
    int NavBtn_ExpandAll = -1, NavBtn_CollapseAll = -1, NavBtn_FilterWorksList = -1, NavBtn_CreateContractFromWork = -1;

    TfrmSmartList* frmSmartList1;
    TfrmQueryBot* frmQueryBot1;
    QWidget* frmArboOeuvre1; // the registered chain tree, or a notice
    QTabWidget* pcRight;
    QComboBox* cbChooseWorkListTemplate;
    QComboBox* cbChooseSecondaryListTemplate;
    QToolButton* bEditWorkListTemplate;
    QToolButton* bEditSecondaryListTemplate;
    QWidget* pFilterWarning;
    QLabel* lFilterWarning;
    QPushButton* BClearSpecialFilterOnWorks;
    QMenu* pmFilterWorksList;
    QMenu* pmFilterByStatus;
    QMenu* pmFilterByMessage;
    QMenu* pmWorks;
    QTimer* Timer1;

    // Entry step, run by the sheet at every activation of the works tile.
    void FrameEnter();
    void aRefreshWorksListExecute();
    void SetupSecondaryList();
    void AddWorksFilter(TfrmSmartList& sender);
    void WorksNavButtonClick(TfrmSmartList& sender, int button, bool& done);

    // Filter menu
    void SetSpecialFilter(const QString& key);
    void FilterByAck(const QString& key, const FeedbackEntry& entry);
    void BClearSpecialFilterOnWorksClick();
    void pmFilterWorksListPopup();
    void OnQueryBotCte(const QString& param, const QString& sql);

    // Templates
    void cbChooseWorkListTemplatePropertiesCloseUp();
    void cbChooseSecondaryListTemplatePropertiesCloseUp();
    void EditWorkListTemplateClick();
    void EditSecondaryListTemplateClick();

    // Actions on the works
    QList<int> SelectedWorks() const;
    void DetachSelectedWorks();
    void aInsertRegistrationMilestoneExecute();
    void aWorksCreateTempGroupExecute();
    void aWorkExtractWorksToAnotherGroupExecute();
    void aManualExpandAllExecute();
    void aManualCollapseAllExecute();
    // Adds the works of another list (a grid whose data has idoeu); the number added.
    int DropWorksFrom(QWidget* source);
    static bool CanDropFrom(QWidget* source);

    // Chain tree
    void Timer1Timer();
    // The third party the tree has chosen, 0 for none.
    int ChainTreeChoice() const;
    bool hasChainTree() const;
    int chainTreeRefreshes() const { return m_treeRefreshes; }
    void LanguageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFilterMenu();
    void fillTemplates();
    void restartTimer();
    void followDetailGrids();
    int secondaryTag() const;
    QString secondaryMainTable() const;

    int m_treeRefreshes = 0;
    QString m_queryBotError;
};

} // namespace vesk
