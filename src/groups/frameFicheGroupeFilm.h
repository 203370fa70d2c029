#pragma once
// The film page of the group sheet: editors of the film columns of the
// sheet's group record, posted with the record.

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;

namespace vesk {

class RecordBinder;
class TFAtelierCatalogue;

class TfrmFicheGroupeFilm : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFicheGroupeFilm(QWidget* parent = nullptr);
    // Takes the sheet and binds the editors to its group record.
    void FrameEnter(TFAtelierCatalogue* sheet);

    TFAtelierCatalogue* FicheGroupe = nullptr;
    QLineEdit *ETitreOriginal, *ETitreLocal, *EProducteur, *ERealisateur, *EInterpretes;
    QDateEdit* EDateEdition;
    QLineEdit *EAnneeProduction, *EDureeFilm, *EDureeMusique, *EMetrage, *EEpisode, *ENumeroEpisode;
    QComboBox* cbGenre;
    QPlainTextEdit* ENotes;

private:
    RecordBinder* m_binder = nullptr;
};

} // namespace vesk
