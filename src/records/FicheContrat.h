#pragma once
// The contract sheet: one row of `contrats` with, by its type, its royalty
// rates and the groups that use it (type 1), or its parties, linked
// publishers and society restrictions (the other types). One window per
// call; it frees itself when closed.

#include "records/ContractRules.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
class DbCheckBox;
class LookupCombo;
class VerticalGrid;
} // namespace grid
namespace kit {
class Form;
}

namespace FicheContrat {
VESK_DECLARE_RESOURCESTRING(Caption);
VESK_DECLARE_RESOURCESTRING(Q_RatesNotSaved);
VESK_DECLARE_RESOURCESTRING(Q_PartiesNotSaved);
VESK_DECLARE_RESOURCESTRING(Q_ContractNotSaved);
VESK_DECLARE_RESOURCESTRING(Txt_TotalRates);
VESK_DECLARE_RESOURCESTRING(Txt_TotalWeightedRates);
} // namespace FicheContrat

class TFFicheContrat : public QWidget {
    Q_OBJECT
public:
    // -1 for a new contract: then call Insert on qContrat (NewContract() does both).
    explicit TFFicheContrat(int idcontrat, QWidget* parent = nullptr);
    ~TFFicheContrat() override;
    static TFFicheContrat* NewContract(QWidget* parent = nullptr);

    db::Query qContrat, qRoyalties, qCtrAct, qCtrActSpec, qCtrActorsPros, qGroupes, qStyles, qDynConditions;
    // The holders the holder columns offer: no grouping holder.
    db::Query qluAdChoice;
    // The ten share types a rate row's split key names.
    db::MemTable vtSplitKeys;

    QTabWidget *PC, *PCInner;
    QWidget *tsGeneral, *tsEditeursLies, *tsGroupes, *tsCedCess, *tsRoyalties;
    grid::DataGrid *GRoyalties, *vCedCess, *vEditeursLies, *vCtrActorsPros, *vGroupes;
    grid::DataNavigator *navRoyalties, *navCedCess, *navEditeursLies, *navCtrActorsPros;
    grid::VerticalGrid* VRoyalties;
    QPushButton *bCreate, *BCancel, *BSave, *bHideVG, *bShowVG;
    QLabel* lIdContrat;
    bool RoyaltiesVGVisible = true;

    // The editors whose rows the type shows or hides.
    QWidget *ETerritoire, *luIdCountryGroup, *EEtage, *luIdSociete, *luIdAdGest, *ckAlsoGlobal, *ckCollect,
        *ckPreferredForUsa;
    bool isShown(QWidget* editor) const;

    void ApplyTypeRules();
    bool BSaveClick();
    bool BCancelClick();
    bool bCreateClick();
    void DuplicateRateRow();
    // Holders dropped on the linked publishers; true when the drop was taken.
    bool DropPublishers(const QList<int>& idads);
    void OpenFocusedGroup();
    void SetVerticalGridVisible(bool on);
    void FillSplitKeys();
    // A rate column's total: the plain sum or the sum weighted by the base.
    QVariant RateTotal(const QString& field, bool weighted) const;
    FooterTone RateTotalTone(const QString& field, bool weighted) const;
    bool FormCloseQuery();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildGeneral();
    QWidget* buildParties();
    QWidget* buildRoyalties();
    QWidget* buildPublishers();
    QWidget* buildGroups();
    void applyState();
    void holderChosen();
    void refreshFooter();
    void reopenDetails(int idcontrat);
    int contractId() const;

    kit::Form* m_form = nullptr;
    bool m_applyingDefaults = false;
    bool m_layoutRestored = false;
};

// Makes the sheet known to the record opener for `idcontrat` (-1 opens a
// new contract).
void RegisterFicheContrat();

} // namespace vesk
