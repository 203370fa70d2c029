#pragma once
// The list of work groups: the group tags on the left (headed by all
// groups, the ten latest groups and the groups without tag), the groups of
// the chosen entry on the right, edited in place. From it groups are
// added, duplicated, deleted, emptied of their works, tagged (by menu or by
// dragging them onto a tag), rebuilt from their condition and opened; tags
// are created and renamed, and a tag becomes a dynamic group.
//
// The profitability of a group and the hit parade of groups belong to the
// analyses; they are found in the form registry: "TFCalculDeRentabilite"
// offers the invokable CalculateGroup(int idgroupe, QString subtitle),
// "TFHitParadeGroupes" is opened as a single window. Their commands stay
// disabled until they are registered.
//
// Documents are filled from the templates of groups, works and tags for
// the current group, each work of the current group, each group left
// visible by the filter, or the current tag, through the shell's document
// generator; their entries stay disabled until a generator is registered.

#include "GroupsRegistration.h"
#include "platform/db/Query.h"

#include <QList>
#include <QWidget>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;

namespace vesk {

namespace grid {
class DataGrid;
}

class TFListeGroupesOeuvres : public QWidget {
    Q_OBJECT
public:
    static inline const QString ProfitabilityClass = QStringLiteral("TFCalculDeRentabilite");
    static inline const QString HitParadeClass = QStringLiteral("TFHitParadeGroupes");

    explicit TFListeGroupesOeuvres(QWidget* parent = nullptr);
    ~TFListeGroupesOeuvres() override;

    db::Query qTags;
    db::Query qGroupes;
    db::Query qTypesGroupes;
    db::Query qContrats;
    grid::DataGrid* vTags;
    grid::DataGrid* vGroupes;
    QToolBar* toolbar;
    QLineEdit* EFiltre;
    QMenu* pm;     // the groups' menu
    QMenu* pmTags; // the tags' menu
    QMenu* siTags; // "Associer le tag"
    // The templates' submenus: of the current group, of each of its works,
    // of each visible group (in the toolbar's documents menu), of the tag.
    QMenu *siGenDocs, *siGenMultiDocs, *barGenOneDocPerGroup, *barGenOneDocForTag;
    QList<QAction*> pmButtons;
    QAction *aAjouter, *aModifier, *aDupliquer, *aRefresh, *aRentabilite, *aHitParade, *aSupprimer, *aRebuildAll,
        *aDeleteWorks, *aVoirContrat, *aRebuildSelected, *aRenameTag, *aTagToGroup, *aNewTag, *aRefreshTags;

    // The current group (-1 when none) and the selected ones.
    int currentGroup() const;
    QList<int> selectedGroups() const;
    int currentTag() const;

    void BuildTagsMenu();
    void Refresh();
    void FilterChanged();
    void OpenCurrentGroup();
    void AddGroup();
    void DuplicateGroup();
    void DeleteGroups();
    void DeleteWorksOfGroup();
    void RebuildSelected();
    void RebuildAll();
    void TagButtonClick(int idtag, const QString& caption);
    void CreateTag();
    void RenameTag();
    void DynamicGroupFromTag();
    void VoirContrat();
    void Profitability();
    void HitParade();
    // Links the groups dragged from a grid to the tag of that row; the
    // number of links added.
    int DropGroupsOnTag(QWidget* source, int tagRow);
    static bool CanDropGroupsFrom(QWidget* source);
    void pmPopup();

    // The document commands, each with the id of the chosen template.
    void GenDoc(int iddocumenttemplate);
    void GenMultiDoc(int iddocumenttemplate);
    void GenOneDocPerGroup(int iddocumenttemplate);
    void GenOneDocPerTag(int iddocumenttemplate);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void openLists();
    void applyTagColours();
    // Fills a templates' submenu with the templates of a kind of object,
    // each entry bound to the command.
    void fillTemplatesMenu(QMenu* menu, const QString& objectType, void (TFListeGroupesOeuvres::*command)(int));

    bool m_opened = false;
    QList<QPair<int, qint64>> m_colours; // the tags' colours by idtag
};

} // namespace vesk
