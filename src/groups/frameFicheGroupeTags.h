#pragma once
// The tags panel of the group sheet: the group tags linked to the group and
// those still available, with the buttons that link and unlink them.

#include "platform/db/Query.h"

#include <QWidget>

class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
}

class TfrmFicheGroupeTags : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFicheGroupeTags(db::Connection& connection, QWidget* parent = nullptr);

    int idgroupe = 0;
    void setGroup(int id);
    // Reads both lists again.
    void Refresh();
    void BAddTagClick();
    void BRemoveTagClick();

    db::Query qLinks;
    db::Query qAvailable;
    grid::DataGrid* vLinks;
    grid::DataGrid* vAvailable;
    QPushButton* BAddTag;
    QPushButton* BRemoveTag;

private:
    db::Connection& m_conn;
};

} // namespace vesk
