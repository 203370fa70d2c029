#pragma once
// The workshop page "Association de contrats": the controlled publishers of
// the group's works with the general agreements each assigns, one agreement
// chosen per publisher (preselected when it has exactly one), the
// association of those agreements with the controlled sub-publisher rows of
// their chains, which "Interrompre" can stop (nothing is then kept), and the
// detaching of every agreement. The rules are in WorkshopAgreements.h.
//
// The agreement of the focused publisher is chosen in the box under the
// list, which offers only the active agreements that publisher assigns.

#include "WorkshopAgreements.h"
#include "frameFicheGroupeAtelier.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

class QProgressBar;
class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
}

class TfrmAtelierAssociationDeContrats : public TWorkshopPage {
    Q_OBJECT
public:
    explicit TfrmAtelierAssociationDeContrats(QWidget* parent = nullptr);
    ~TfrmAtelierAssociationDeContrats() override;

    void FrameEnter(TFAtelierCatalogue* sheet) override;
    void RefreshAgreementsList();
    // Whether the focused row may get an agreement, and the choice box's list for it.
    bool vSetAgreementsEditing() const;
    void vSetAgreementsInitEdit();
    // The choice of the focused row.
    void ChooseAgreement(const QVariant& idcg);
    void BCWRFindPROAgreementsClick();
    void BCwrClearPROagreementsClick();
    // The chosen agreement of each publisher.
    QHash<int, int> ChosenAgreements() const;

    db::Query qCtrSearch, qContratsGeneraux;
    db::MemTable vPublishers;    // the list with the choice of each row
    db::MemTable vRowAgreements; // what the focused row may choose
    grid::DataGrid* vSetAgreements;
    grid::LookupCombo* cbContrat;
    QPushButton* BCwrClearPROagreements;
    QPushButton* BRefresh;
    QPushButton* BCWRFindPROAgreements;
    QWidget* pProgress;
    QProgressBar* pb1;
    QPushButton* bInterrupt;
    bool Interrupted = false;

private:
    QString agreementName(int idcg) const;
    bool m_choosing = false;
};

} // namespace vesk
