#pragma once
// The workshop page "Actions sur acteurs": which holders of the group an
// action applies to, the conditions that narrow their share-chain rows, the
// thirteen actions with their inputs and the start button, and the block
// that adds one holder to every work of the group. The rules are in
// WorkshopShareholders.h; the page reads its inputs afresh at every run.

#include "WorkshopShareholders.h"
#include "frameFicheGroupeAtelier.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QHash>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vesk {

class TfrmAtelierActionSurActeurs : public TWorkshopPage {
    Q_OBJECT
public:
    explicit TfrmAtelierActionSurActeurs(QWidget* parent = nullptr);
    ~TfrmAtelierActionSurActeurs() override;

    void FrameEnter(TFAtelierCatalogue* sheet) override;
    void LanguageChanged() override;
    void UpdateEnabled();
    // What the page's inputs say now.
    ShareholderActionInputs Inputs() const;
    AddHolderInputs AddInputs() const;
    void BApplyActionClick();
    void BActionOeuAddAdClick();
    void EAddAdAdPropertiesChange();

    // Lookups
    db::Query qAdDuGroupe, qAllRoles, qRolesToSet, qad, qContratsGeneraux, qTerritoires;

    // Which holders
    QRadioButton* rbFilterAll;
    QRadioButton* rbFilterOnlyAD;
    grid::LookupCombo* EFilterAD;
    // Conditions
    QCheckBox* ckConditionHasRole;
    grid::LookupCombo* EConditionRole;
    QCheckBox* ckConditionControlled;
    QCheckBox* tsConditionControlled; // three states: undecided, "Contrôlé", "Non contrôlé"
    QCheckBox* ckConditionLettrage;
    QLineEdit* EConditionLettrage;
    // Actions
    QButtonGroup* gActions;
    QRadioButton* rbAction(ShareholderAction a) const;
    grid::LookupCombo* EActionRole;
    grid::LookupCombo* EActionRole2;
    QComboBox* cbActionADCopyShareFrom;
    QComboBox* cbActionADCopyShareTo;
    grid::LookupCombo* cbActionADContratGeneral;
    grid::LookupCombo* cbActionADAttachTerritory;
    grid::LookupCombo* cbActionADReplaceByThisAd;
    QComboBox* cbDefCollOwnedCollectable;
    QComboBox* cbDefCollMech;
    QCheckBox* ckActionAdTransferShareRespectLettrage;
    grid::LookupCombo* cbActionADCloneToActor;
    grid::LookupCombo* cbActionADCloneToADRole;
    QCheckBox* ckActionOnADCloneToADTransfer;
    QList<QDoubleSpinBox*> ECloneShares; // by CloneShareColumns
    QListWidget* ckcbActionADRaiseShare100percent;
    QList<QLineEdit*> EFixedShares; // by FixedShareColumns
    QLineEdit* EActionADForceChain;
    QCheckBox* tsActionADToggleControlled;
    QPushButton* BApplyAction;
    // Adding a holder
    grid::LookupCombo* EAddAdAd;
    QComboBox* cbAddAdCondition;
    grid::LookupCombo* EAddAdRole;
    QLineEdit* EAddAdLettrage;
    QCheckBox* EAddAdMarkControlled;
    grid::LookupCombo* EAddAdContrat;
    grid::LookupCombo* EAddAdTerritoire;
    QPushButton* BActionOeuAddAd;

private:
    QWidget* buildActions();
    QWidget* buildAddBlock();
    void fillShareTypes();
    void focusInput(ShareholderInput input);
    std::optional<int> territoryOf(const grid::LookupCombo* combo) const;

    QHash<int, QList<QWidget*>> m_actionInputs; // by action
};

} // namespace vesk
