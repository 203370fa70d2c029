#pragma once
// The record of a film: its fields (code, title and marker editable) and
// its linked works.

#include "platform/db/Query.h"

#include <QWidget>

class QTabWidget;

namespace vesk {
namespace grid {
class DataGrid;
}

class TFSaisieFilm : public QWidget {
    Q_OBJECT
public:
    TFSaisieFilm(db::Connection& connection, int idFilm, QWidget* parent = nullptr);

    db::Query qFilm, qOeuvres;
    QTabWidget* PageControl;
    grid::DataGrid* gOeuvres;

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace vesk
