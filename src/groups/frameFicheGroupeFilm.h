#pragma once
// The film page of the group sheet: editors of the film columns of the
// sheet's group record, posted with the record.

#include "platform/grid/FieldEditors.h"

#include <QWidget>

class QComboBox;

namespace vesk {

class TFAtelierCatalogue;

class TfrmFicheGroupeFilm : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFicheGroupeFilm(QWidget* parent = nullptr);
    // Takes the sheet and binds the editors to its group record.
    void FrameEnter(TFAtelierCatalogue* sheet);

    TFAtelierCatalogue* FicheGroupe = nullptr;
    grid::DbEdit *ETitreOriginal, *ETitreLocal, *EProducteur, *ERealisateur, *EInterpretes;
    grid::DbDateEdit* EDateEdition;
    grid::DbEdit *EAnneeProduction, *EDureeFilm, *EDureeMusique, *EMetrage, *EEpisode, *ENumeroEpisode;
    QComboBox* cbGenre; // free text, in a bound line
    grid::DbMemo* ENotes;

private:
    bool m_bound = false;
};

} // namespace vesk
