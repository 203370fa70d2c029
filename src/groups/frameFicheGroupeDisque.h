#pragma once
// The disc page of the group sheet: editors of the disc columns of the
// sheet's group record (with the ISRC prefix and dates of the recording),
// posted with the record.

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace vesk {

class RecordBinder;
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
    QLineEdit *ETitre, *ELabel, *EArtiste, *EReference, *EUPC, *EPrefixeISRC;
    QComboBox* cbGenreSCPP;
    QDateEdit *EDateEnregistrement, *EDateSortie;

private:
    RecordBinder* m_binder = nullptr;
};

} // namespace vesk
