#pragma once
// The tags of a work: the tags linked to it and the work tags still free,
// with a button that links the chosen free tag and one that unlinks.

#include "FicheOeuvreRules.h"

#include "platform/db/Query.h"

#include <QWidget>

class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
}

class TfrmFicheOeuTags : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFicheOeuTags(db::Connection& connection, QWidget* parent = nullptr);
    void Open(int AIdOeu);
    PendingEdit pendingEdit();
    void add();
    void remove();

    int idoeu = -1;
    db::Query qLinked, qAvailable;
    grid::DataGrid *gLinked, *gAvailable;
    QPushButton *bAdd, *bRemove;

private:
    db::Connection& m_conn;
};

} // namespace vesk
