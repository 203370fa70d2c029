#pragma once
// The royalty-lines list: a search panel above the list frame of the
// royalty-lines catalogue, lines coloured by their tag, and the actions on
// lines (open, create, duplicate, delete, tag, choose or edit the list
// template). One instance at a time, freed when closed.
#include "RightsListRules.h"
#include "frameSmartList.h"

#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QHash>
#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidgetItem;

namespace vesk {

namespace grid {
class VerticalGrid;
}

namespace ListRights {
VESK_DECLARE_RESOURCESTRING(hint_cloneright);
VESK_DECLARE_RESOURCESTRING(title_cloneright);
VESK_DECLARE_RESOURCESTRING(Msg_RightDuplicated);
} // namespace ListRights

class TFRights : public QWidget {
    Q_OBJECT
public:
    explicit TFRights(QWidget* parent = nullptr);
    ~TFRights() override;

    QString Template;             // the active list template of table rights
    QHash<int, QColor> TagColors; // text colour of each coloured tag
    int NavBtn_Duplicate = -1;

    TfrmSmartList* frmSmartList1;
    grid::VerticalGrid* vgSearch;
    QTreeWidgetItem* vgSearchCategoryRow1;
    QTreeWidgetItem* vgSearchCategorySACEM;
    QPushButton* bSearch;
    QLabel* lAdvancedSearch;
    QLabel* LSimpleSearch;
    db::Query qDynConditions;

    QAction *aEditRight, *aNewRight, *aDelRight, *aCloneRight, *aEditListTemplates;
    QMenu* pmList;
    QMenu* mTemplates;
    QMenu* mTags;

    RightsSearch SearchValues() const;
    void bSearchClick();
    void lAdvancedSearchClick();
    void LSimpleSearchClick();
    bool AdvancedMode() const;
    void FitSearchHeight();

    void AddFilterCallback(TfrmSmartList& Sender);
    void NavButtonsCallback(TfrmSmartList& Sender, int AButtonIndex, bool& ADone);
    // The tag colours read again from the tags of royalty lines.
    void RebuildTagColors();

    // The context menu made ready (its tags and templates read again).
    QMenu* ShowListMenu();

    void aEditRightExecute();
    void aNewRightExecute();
    void aDelRightExecute();
    void aCloneRightExecute();
    void aEditListTemplatesExecute();
    // A tag for the selected lines; a null tag clears theirs.
    void TagMenuClick(const QVariant& idtag);

    QList<int> SelectedKeys() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSearchPanel();
    void restorePlacement();
    void TemplateMenuClick(const QString& name);
};

} // namespace vesk
