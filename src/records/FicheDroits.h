#pragma once
// The royalty-line sheet: one line of table rights in a vertical grid, its
// rows captioned by the royalty-lines catalogue.

#include "platform/db/Query.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace vesk {

namespace grid {
class VerticalGrid;
}

class TFFicheDroit : public QWidget {
    Q_OBJECT
public:
    // id -1: no row (the caller inserts one).
    TFFicheDroit(db::Connection& connection, int idright, QWidget* parent = nullptr);
    db::Query qRights, qWorks, qFamilies, qSongbooks;
    grid::VerticalGrid* vgRights;
    QLabel* lId;
    QPushButton* bOk;
    void bOkClick();
    // The rows' captions from the catalogue (at each language change).
    void applyCaptions();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildRows();
};

} // namespace vesk
