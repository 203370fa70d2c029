#pragma once
// The list of discs: a reference filter, the discs made from the imported
// royalty lines, their deletion, a work group per disc, the hit parade and
// the phonographic check of a disc. Its rows are dragged out as their
// disc ids (the disc groups take them).

#include "platform/db/Query.h"

#include <QWidget>

class QAction;
class QLineEdit;
class QSpinBox;

namespace vesk {
namespace grid {
class DataGrid;
}

class TFListeDis : public QWidget {
    Q_OBJECT
public:
    explicit TFListeDis(db::Connection& connection, QWidget* parent = nullptr);
    ~TFListeDis() override;

    db::Query qListe;
    grid::DataGrid* grid;
    QLineEdit* ERefContient;
    QSpinBox *ERepartDe, *ERepartA;
    QAction *aSupprimer, *aActualiser, *aVerifier, *aHitParade, *aCreerGroupe, *aCreerNouveauxDisques, *aModifier;

    // Reloads the list, back on the disc that was current.
    void Actualiser();
    int currentDisc() const;

private:
    void aSupprimerExecute();
    void aVerifierExecute();
    void aHitParadeExecute();
    void aCreerGroupeExecute();
    void aCreerNouveauxDisquesExecute();
    void aModifierExecute();
    db::Connection& m_conn;
};

} // namespace vesk
