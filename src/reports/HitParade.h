#pragma once
// The hit parade of works: the user's choices become the options of one
// ranking statement (HitParadeRules.h); the rows are previewed as a report
// or written to a workbook.

#include "HitParadeRules.h"

#include "platform/db/Query.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace vesk {

class TfrmUtilPeriodSelector;
namespace grid {
class LookupCombo;
}

class TFHitParade : public QWidget {
    Q_OBJECT
public:
    // `groups`: the shared list of work groups (key idgroupe, name nom);
    // `folder`: where a workbook goes when no file is named.
    TFHitParade(db::Connection& connection, db::DataSet* groups, QString folder, QWidget* parent = nullptr);

    QRadioButton *RBToutes, *RBSociete, *RBGroupe, *RBTags, *RBCompte;
    grid::LookupCombo *LOsoc, *lcbGroupesOeuvres, *cbTags;
    QLineEdit* ECompteSacem;
    TfrmUtilPeriodSelector* frmUtilPeriodSelector1;
    QComboBox *cbRectifs, *cbRemboursements;
    QCheckBox *ckDEP, *ckDRM, *ckPhono, *ckDD;
    QLineEdit* EFiltreDevise;
    QComboBox* cbRubriques;
    grid::LookupCombo *ERub, *EGroupeRub;
    QComboBox* EGenre;
    QCheckBox *ckSepProd, *ckSepPays;
    QComboBox* CBTri;
    QDoubleSpinBox* ESeuil;
    QLineEdit* ELimite;
    QRadioButton *RBPrint, *RBExcel;
    QLineEdit* EXlsFileName;
    QToolButton* BXlsFileName;
    QPushButton *BApercu, *BAnnuler1;

    db::Query qSocietes, TRubs, qTags, TGroupesRubriques;
    // The ranking; stays open after a preview, which reads it.
    db::Query q1;

    // The options the controls stand for.
    hitparade::WorksOptions options() const;
    // Runs the ranking; false when it was refused or failed (the user told).
    bool BApercuClick();
    void RBSocieteClick();
    void cbRubriquesPropertiesChange();

    // The last file written (for tests and the message).
    QString lastFileName;

private:
    void EXlsFileNamePropertiesButtonClick();
    void run();

    QString m_folder;
};

} // namespace vesk
