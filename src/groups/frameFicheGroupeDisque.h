#pragma once
// The disc page of the group sheet: editors of the disc columns of the
// sheet's group record (with the ISRC prefix and dates of the recording),
// posted with the record.

#include "platform/grid/FieldEditors.h"

#include <QWidget>

namespace vesk {

class TFAtelierCatalogue;

// SCPP genres offered for a disc: the stored value and its text.
struct ScppGenre {
    int value;
    const char* text;
};
extern const ScppGenre ScppGenres[22];

class TfrmFicheGroupeDisque : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFicheGroupeDisque(QWidget* parent = nullptr);
    void FrameEnter(TFAtelierCatalogue* sheet);

    TFAtelierCatalogue* FicheGroupe = nullptr;
    grid::DbEdit *ETitre, *ELabel, *EArtiste, *EReference, *EUPC, *EPrefixeISRC;
    grid::DbComboBox* cbGenreSCPP;
    grid::DbDateEdit *EDateEnregistrement, *EDateSortie;

private:
    bool m_bound = false;
};

} // namespace vesk
