#pragma once
// The groups of a work (table oegroupes): the work's memberships, each with
// its group's type and contract; a double click opens the group or its
// contract.

#include "FicheOeuvreRules.h"
#include "SheetWidgets.h"

namespace vesk {

class TfrmFicheOeuvreGroupe : public ListFrame {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvreGroupe(db::Connection& connection, QWidget* parent = nullptr);
    int idoeu = -1;
    void setMaster(db::DataSet* work);
    void Open(int AIdOeu);
    PendingEdit pendingEdit();
    db::Query& qOeGroupes() { return query(); }
    db::Query Qgroupes;
    // A double click on a cell (a column of the grid): on "Contrat" the
    // contract's sheet, on "Groupes de l'œuvre" the group's, else nothing.
    void cellDoubleClicked(int row, int column);
};

} // namespace vesk
