#pragma once
// The record of a disc group: its identity, its discs (dropped from the
// list of discs, detached here), a free text on its works and its dated
// follow-up notes. A new group must be saved before its discs are shown.

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QWidget>

class QAction;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vesk {
namespace grid {
class DataGrid;
class DbMemo;
} // namespace grid

class TFGroupesDisques : public QWidget {
    Q_OBJECT
public:
    // id -1: a new group, in insertion.
    TFGroupesDisques(db::Connection& connection, int idGroupe, QWidget* parent = nullptr);

    db::Query tGroupe, qDisques, tSuivi;
    db::MemTable tTypesSuivi;
    QTabWidget* PC;
    grid::DataGrid *gDisquesRattaches, *gSuivi;
    grid::DbMemo* mSuiviNotes;
    QLineEdit *ERepartDe, *ERepartA;
    QPushButton *BEnregistrer, *BEnregistrerSansFermer, *BAnnuler, *BAnalyse;
    QAction *aDisqueDetacher, *aDisquesColonnes, *aSuiviAjouter, *aSuiviSupprimer, *aAfficherCmt, *aSuiviOk,
        *aSuiviAnnuler;

    int groupId() const; // -1 while the group is new
    void BEnregistrerClick();
    void BEnregistrerSansFermerClick();
    void BAnnulerClick();
    void BAnalyseClick();
    void aDisqueDetacherExecute();
    void aSuiviAjouterExecute();
    void aSuiviSupprimerExecute();
    // A drag is welcome from a grid (or a part of one) that shows the field
    // id_disque; a drop links the disc of its current row, once.
    bool acceptsDrag(QObject* source) const;
    void dropFrom(QObject* source);
    void dropDisc(int idDisque);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void saveGroup();
    void openDetails();
    db::Connection& m_conn;
    int m_lastTab = 0;
};

} // namespace vesk
