#pragma once
// The list of disc groups: add, modify (a record window each time), delete
// a group with its links to discs, reload.

#include "platform/db/Query.h"

#include <QWidget>

class QAction;

namespace vesk {
namespace grid {
class DataGrid;
}
class TFGroupesDisques;

class TFListeGroupesDisques : public QWidget {
    Q_OBJECT
public:
    explicit TFListeGroupesDisques(db::Connection& connection, QWidget* parent = nullptr);

    db::Query tGroupes;
    grid::DataGrid* grid;
    QAction *aAjouter, *aModifier, *aSupprimer, *aActualiser;

    TFGroupesDisques* aAjouterExecute();
    TFGroupesDisques* aModifierExecute();
    void aSupprimerExecute();
    void aActualiserExecute();

private:
    db::Connection& m_conn;
};

} // namespace vesk
