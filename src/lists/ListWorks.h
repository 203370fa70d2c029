#pragma once
// The works list: a search panel above the list frame of the works
// catalogue, and the actions on works (open, create, duplicate, delete,
// merge two, apply a model, check payouts, make a static group, choose or
// edit the list template). One instance at a time, a child window of the
// main window that frees itself when closed.
#include "WorksListRules.h"
#include "frameSmartList.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace vesk {

namespace grid {
class VerticalGrid;
}

namespace ListWorks {
VESK_DECLARE_RESOURCESTRING(hint_clonework);
VESK_DECLARE_RESOURCESTRING(Str_CreateGroupWithSelectedWorks);
VESK_DECLARE_RESOURCESTRING(ask_OpenSeveralWorks);
VESK_DECLARE_RESOURCESTRING(Msg_YouMustSelectExactlyTwoWorks);
VESK_DECLARE_RESOURCESTRING(title_clonework);
VESK_DECLARE_RESOURCESTRING(ask_inputtitles);
VESK_DECLARE_RESOURCESTRING(str_cloneofwork);
VESK_DECLARE_RESOURCESTRING(msg_CountWorksCreated);
VESK_DECLARE_RESOURCESTRING(Str_DefaultGroupName);
VESK_DECLARE_RESOURCESTRING(Warn_WorkDeletion);
VESK_DECLARE_RESOURCESTRING(Ask_ReallyWantToDeleteThisWork);
} // namespace ListWorks

class TFAskMemo;

class TFListWorks : public QWidget {
    Q_OBJECT
public:
    explicit TFListWorks(QWidget* parent = nullptr);
    ~TFListWorks() override;

    QString Template; // the active list template of table oeu
    int NavBtn_Duplicate = -1;

    TfrmSmartList* frmSmartList1;
    grid::VerticalGrid* vgFilters;
    QPushButton* bSearch;
    QLabel* lAdvancedSearch;
    QLabel* LSimpleSearch;
    QToolButton* dxLayoutGroup1Button0; // the menu of the "Liste" group
    db::Query qSoc, qTags;
    db::MemTable mtProblems;

    QAction *aNewWork, *aEditWork, *aDeleteWorks, *aCloneWork, *aMergeWorks, *aApplyTemplate, *aCreateGroup,
        *aVerifyPayouts, *aEditListTemplates;
    QMenu* pmList;
    QMenu* mTemplates;

    // The panel's values, hidden rows included.
    WorksSearch SearchValues() const;
    void bSearchClick();
    void lAdvancedSearchClick();
    void LSimpleSearchClick();
    bool AdvancedMode() const;

    void AddFilterCallback(TfrmSmartList& Sender);
    void NavButtonsCallback(TfrmSmartList& Sender, int AButtonIndex, bool& ADone);

    // The context menu made ready (templates rebuilt, actions enabled for
    // the selection); dxLayoutGroup1Button0Click pops it at the cursor.
    QMenu* PrepareListMenu();
    void dxLayoutGroup1Button0Click();

    void aNewWorkExecute();
    void aEditWorkExecute();
    void aDeleteWorksExecute();
    void aCloneWorkExecute();
    void aMergeWorksExecute();
    void aApplyTemplateExecute();
    void aCreateGroupExecute();
    void aVerifyPayoutsExecute();
    void aEditListTemplatesExecute();

    // The keys of the selected rows, in the grid's order.
    QList<int> SelectedKeys() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearchPanel();
    void vListSelectionChanged();
    void TemplateMenuClick(const QString& name);
    void restorePlacement();
    void savePlacement();
};

} // namespace vesk
