#pragma once
// The list of films: films made from the imported royalty lines, a work
// group per film, the printed list and the check of a film.

#include "platform/db/Query.h"

#include <QWidget>

class QAction;
class QSpinBox;

namespace vesk {
namespace grid {
class DataGrid;
}

class TFListeFilms : public QWidget {
    Q_OBJECT
public:
    explicit TFListeFilms(db::Connection& connection, QWidget* parent = nullptr);
    ~TFListeFilms() override;

    db::Query qFilms;
    grid::DataGrid* grid;
    QSpinBox *ERepartde, *Ereparta;
    QAction *aRefresh, *aVerifier, *aCreateGroup, *aCreateFilms, *aPrintList, *aModifier;

    int currentFilm() const;

private:
    db::Connection& m_conn;
};

} // namespace vesk
