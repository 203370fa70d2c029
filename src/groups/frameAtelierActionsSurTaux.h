#pragma once
// The workshop page "Actions sur taux": owned shares deduced from the
// society's rates, owned shares copied into collected ones, sub-publishers'
// shares carried over, a new split of one share between creators and
// publishers, the normalisation of the shares, and the deletion of the
// works' royalty rates. The rules are in WorkshopRates.h.

#include "WorkshopRates.h"
#include "frameFicheGroupeAtelier.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;

namespace vesk {

class TfrmAtelierActionsSurTaux : public TWorkshopPage {
    Q_OBJECT
public:
    explicit TfrmAtelierActionsSurTaux(QWidget* parent = nullptr);

    void FrameEnter(TFAtelierCatalogue* sheet) override;
    void LanguageChanged() override;

    void BActionOeuOwnedCollClick();
    void BActionOeuCopyOwnedToCollectableClick();
    void BActionOeuCopyOwnedToCollectableIfEmptyClick();
    void bCopyOwnedToCollectableForNotControlledClick();
    void BReporterPartsSEClick();
    void BActionOeuModifierRepartCreateursEditeursClick();
    void cbActionOeuModifRepartSrcPropertiesCloseUp();
    void BNormalizeClick();
    void bDeleteAllRoyaltiesClick();

    QPushButton* BActionOeuOwnedColl;
    QPushButton* BActionOeuCopyOwnedToCollectable;
    QPushButton* BActionOeuCopyOwnedToCollectableIfEmpty;
    QPushButton* bCopyOwnedToCollectableForNotControlled;
    QPushButton* BReporterPartsSE;
    QCheckBox* togActionOeuModifRepartControlled;
    QComboBox* cbActionOeuModifRepartSrc;
    QComboBox* cbActionOeuModifRepartDest;
    QDoubleSpinBox* EActionOeuModifRepartShareCreators;
    QPushButton* BActionOeuModifierRepartCreateursEditeurs;
    QRadioButton* rbNormOwnedColl;
    QRadioButton* rbNormDepDrmPhono;
    QRadioButton* rbNormAll;
    QPushButton* BNormalize;
    QPushButton* bDeleteAllRoyalties;

private:
    void fillChoosers();
    void run(qint64 (*action)(db::Connection&, int, const ActionLog&));
};

} // namespace vesk
