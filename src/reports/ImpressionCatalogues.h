#pragma once
// "Impression de catalogues": which works, in which order, with or without
// their holders and shares, one catalogue per holder or one in all.

#include "ImpressionCataloguesRules.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vesk {

class TFImpressionCatalogues : public QWidget {
    Q_OBJECT
public:
    explicit TFImpressionCatalogues(db::Connection& connection, QWidget* parent = nullptr);

    QRadioButton* rbToutes;
    QRadioButton* rbSociete;
    QRadioButton* rbGroupe;
    QRadioButton* rbAyantDroit;
    QComboBox* cbSociete;
    QComboBox* cbGroupe;
    QLineEdit* ENomAD;
    QRadioButton* rbTriCocv;
    QRadioButton* rbTriTitre;
    QCheckBox* cbVoirAD;
    QRadioButton* rbAuteurs;
    QRadioButton* rbEditeurs;
    QRadioButton* rbTous;
    QCheckBox* cbPourcentages;
    QCheckBox* cbGrouperParAD;
    QPushButton* bVisualiser;

    CatalogueOptions Options() const;
    void UpdateEnabling();

private:
    db::Connection& m_conn;
};

} // namespace vesk
