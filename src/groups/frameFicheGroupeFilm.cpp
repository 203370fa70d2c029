#include "frameFicheGroupeFilm.h"

#include "Atelier2.h"
#include "RecordBinder.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vesk {

TfrmFicheGroupeFilm::TfrmFicheGroupeFilm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFicheGroupeFilm"));
    auto* f = new QFormLayout(this);
    auto line = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    ETitreOriginal = line("ETitreOriginal");
    ETitreLocal = line("ETitreLocal");
    EProducteur = line("EProducteur");
    ERealisateur = line("ERealisateur");
    EInterpretes = line("EInterpretes");
    EDateEdition = new QDateEdit(this);
    EAnneeProduction = line("EAnneeProduction");
    EDureeFilm = line("EDureeFilm");
    EDureeMusique = line("EDureeMusique");
    EMetrage = line("EMetrage");
    EEpisode = line("EEpisode");
    ENumeroEpisode = line("ENumeroEpisode");
    ENumeroEpisode->setMaximumWidth(80);
    cbGenre = new QComboBox(this); // free text, no entries
    cbGenre->setEditable(true);
    ENotes = new QPlainTextEdit(this);
    f->addRow(QStringLiteral("Titre original"), ETitreOriginal);
    f->addRow(QStringLiteral("Titre local"), ETitreLocal);
    f->addRow(QStringLiteral("Producteur"), EProducteur);
    f->addRow(QStringLiteral("Réalisateur"), ERealisateur);
    f->addRow(QStringLiteral("Interprètes"), EInterpretes);
    f->addRow(QStringLiteral("Date d'édition"), EDateEdition);
    f->addRow(QStringLiteral("Année de production"), EAnneeProduction);
    f->addRow(QStringLiteral("Durée du film (en secondes)"), EDureeFilm);
    f->addRow(QStringLiteral("Durée de la musique (en secondes)"), EDureeMusique);
    f->addRow(QStringLiteral("Genre"), cbGenre);
    f->addRow(QStringLiteral("Métrage"), EMetrage);
    auto* episode = new QHBoxLayout;
    episode->addWidget(EEpisode, 1);
    episode->addWidget(new QLabel(QStringLiteral("n°"), this));
    episode->addWidget(ENumeroEpisode);
    f->addRow(QStringLiteral("Épisode"), episode);
    f->addRow(QStringLiteral("Notes"), ENotes);
}

void TfrmFicheGroupeFilm::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
    if (m_binder)
        return;
    m_binder = new RecordBinder(&sheet->qGroupe, this);
    m_binder->bindText(ETitreOriginal, QStringLiteral("av_titreoriginal"), 200);
    m_binder->bindText(ETitreLocal, QStringLiteral("av_titrelocal"), 200);
    m_binder->bindText(EProducteur, QStringLiteral("av_producteur"), 100);
    m_binder->bindText(ERealisateur, QStringLiteral("av_realisateur"), 100);
    m_binder->bindText(EInterpretes, QStringLiteral("av_interpretes"), 100);
    m_binder->bindDate(EDateEdition, QStringLiteral("av_dateedition"));
    m_binder->bindInteger(EAnneeProduction, QStringLiteral("av_anneeproduction"));
    m_binder->bindInteger(EDureeFilm, QStringLiteral("av_dureefilm"));
    m_binder->bindInteger(EDureeMusique, QStringLiteral("av_dureemusique"));
    m_binder->bindText(cbGenre->lineEdit(), QStringLiteral("av_genre"), 30);
    m_binder->bindInteger(EMetrage, QStringLiteral("av_metrage"));
    m_binder->bindText(EEpisode, QStringLiteral("av_episodetitle"), 200);
    m_binder->bindInteger(ENumeroEpisode, QStringLiteral("av_episodenumber"));
    m_binder->bindMemo(ENotes, QStringLiteral("av_notes"));
}

} // namespace vesk
