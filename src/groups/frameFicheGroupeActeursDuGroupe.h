#pragma once
// The holders page of the group sheet: every holder with rows in the share
// chains of the group's works, with the counts of those rows and the kinds
// of its roles; names and society affiliations edited in place; bulk marks
// and name actions on the selected holders; three buttons that rearrange
// the focused holder's names; and the works page steered to a holder's
// works. The works page may limit the list to the holders a rule found
// (LimitToHolders). The rules are in GroupHolders.h.

#include "Atelier2.h"
#include "GroupHolders.h"

#include "platform/db/Query.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace vesk {

namespace grid {
class DataGrid;
}

class TfrmFicheGroupeActeursDuGroupe : public QWidget, public TGroupHoldersPage {
    Q_OBJECT
public:
    explicit TfrmFicheGroupeActeursDuGroupe(QWidget* parent = nullptr);
    ~TfrmFicheGroupeActeursDuGroupe() override;

    void FrameEnter(TFAtelierCatalogue* sheet) override;
    void LimitToHolders(const QString& querybotcte, const QString& querybotjoin) override;

    TFAtelierCatalogue* FicheGroupe = nullptr;
    void aRefreshActorsListExecute();
    // The selected holders, in selection order.
    QList<int> SelectedHolders() const;
    int FocusedHolder() const; // 0 when none
    void aMarkAllControlledExecute();
    void aMarkAllUncontrolledExecute();
    void aSetCoedManagerExecute();
    void aUnsetCoedManagerExecute();
    void aSplitNameExecute();
    void aRegenNameExecute();
    void aADForceCapsExecute();
    void aAdShowThisSHworksExecute();
    void bsiADViewWorksOfActorRolesPopup();
    // The row buttons: 1 swap, 2 first first name to the last name, 3 last name to the first name.
    void vAdDuGroupeColumn1PropertiesButtonClick(int button);
    void vAdDuGroupeDblClick();
    void BClearSpecialFilterOnActorsClick();

    db::Query qAdDuGroupe;
    db::Query qSocietesDE, qSocietesDR;
    grid::DataGrid* vAdDuGroupe;
    QWidget* pSpecialFilter;
    QPushButton* BClearSpecialFilterOnActors;
    QToolButton* bSwapNames;
    QToolButton* bFirstNameToLastName;
    QToolButton* bLastNameToFirstName;
    QMenu* pmActors;
    QMenu* bsiADViewWorksOfActorRoles;
    QAction *aMarkAllControlled, *aMarkAllUncontrolled, *aSplitName, *aRegenName, *aADForceCaps, *aSetCoedManager,
        *aUnsetCoedManager, *aAdShowThisSHworks;

private:
    void setColumns();
    void bulk(const std::function<void(const QList<int>&)>& action);
    void showWorks(const QString& key, int idad);
};

} // namespace vesk
