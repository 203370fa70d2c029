#pragma once
// The workshop page "Actions sur groupes": every group with the works and
// titles it shares with the sheet's group (A), the common works and the
// pairs of works with the same title of the focused group (B), and the
// creation of a new group from A and B by union, intersection, difference,
// symmetric difference or same title. The rules are in GroupSetOperations.h.

#include "GroupSetOperations.h"
#include "frameFicheGroupeAtelier.h"

#include "platform/db/Query.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vesk {

namespace grid {
class DataGrid;
}

class TfrmAtelierActionSurGroupes : public TWorkshopPage {
    Q_OBJECT
public:
    // The merge dialog of two works, a command of the work records (the
    // work to drop, then the one to keep).
    static inline const QString MergeWorksCommand = QStringLiteral("TFFusionOeuvres");

    explicit TfrmAtelierActionSurGroupes(QWidget* parent = nullptr);
    ~TfrmAtelierActionSurGroupes() override;

    void FrameEnter(TFAtelierCatalogue* sheet) override;
    // The focused group B; nothing while no group is focused.
    std::optional<int> FocusedGroup() const;
    GroupSetOperation ChosenOperation() const;
    void BActionGroupStartClick();
    void GMatchGroupsViewDblClick();
    void GMemeIdoeuViewDblClick();
    void GMemeTitreViewDblClick();
    void MergeFocusedPair();

    db::Query qMatchGroups, qMatchId, qMatchTitre;
    grid::DataGrid* GMatchGroups;
    grid::DataGrid* GMemeIdoeu;
    grid::DataGrid* GMemeTitre;
    QLabel* lMemeTitreCount;
    QToolButton* bMergePair;
    QRadioButton* rbUnion;
    QRadioButton* rbIntersection;
    QRadioButton* rbDifference;
    QRadioButton* rbSymmetricDifference;
    QRadioButton* rbSameTitle;
    QLineEdit* ENomGroupe;
    QCheckBox* ckOpenInWorkshop;
    QPushButton* BActionGroupStart;

private:
    void followFocusedGroup();
    void showTitleCount();
};

} // namespace vesk
