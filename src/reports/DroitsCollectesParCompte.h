#pragma once
// "Droits collectés par compte": the rights of the society's distribution
// lines per payee account, for all works, a company's or a group's, as a
// report or an Excel 97 workbook.

#include "DroitsCollectesParCompteRules.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace vesk {

class TFDroitsCollectesParCompte : public QWidget {
    Q_OBJECT
public:
    // `currentFolder` is where a workbook without a typed name goes.
    TFDroitsCollectesParCompte(db::Connection& connection, QString currentFolder, QWidget* parent = nullptr);

    QRadioButton* rbToutes;
    QRadioButton* rbSociete;
    QRadioButton* rbGroupe;
    QComboBox* cbSociete;
    QComboBox* cbGroupe;
    QSpinBox* ERepartDe;
    QSpinBox* ERepartA;
    QComboBox* cbRectificatifs; // none chosen: everything counts
    QRadioButton* rbPeriodeReelle;
    QRadioButton* rbPeriodeComptable;
    QComboBox* cbTypesDroits;
    QComboBox* cbRubrique; // headings by code
    QRadioButton* rbApercu;
    QRadioButton* rbExcel;
    QLineEdit* EFichier;
    QToolButton* bParcourir;
    QPushButton* bVisualiser;
    QPushButton* bAnnuler;

    // The options as the inputs give them.
    PayeeAccountOptions Options() const;
    void UpdateEnabling();
    void Visualiser();

private:
    db::Connection& m_conn;
    QString m_folder;
};

} // namespace vesk
