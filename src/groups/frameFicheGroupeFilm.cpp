/*
 * Builds the form of film editors and ties them to the group record of the sheet. The constructor
 * only creates and lays out the widgets; they are bound to nothing until FrameEnter hands over the
 * sheet and links each editor to its column of qGroupe. The linking is done once, and later
 * entries merely store the sheet pointer again. Text, whole numbers, the date and the memo are
 * bound in separate steps, after which the bindings are gathered in one pass for what they share.
 */
#include "frameFicheGroupeFilm.h"

#include "Atelier2.h"

#include "platform/grid/PageKit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace vesk {

TfrmFicheGroupeFilm::TfrmFicheGroupeFilm(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFicheGroupeFilm"));
    auto* f = new QFormLayout(this);
    auto line = [this](const char* name) {
        auto* e = new grid::DbEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    ETitreOriginal = line("ETitreOriginal");
    ETitreLocal = line("ETitreLocal");
    EProducteur = line("EProducteur");
    ERealisateur = line("ERealisateur");
    EInterpretes = line("EInterpretes");
    EDateEdition = new grid::DbDateEdit(this);
    EAnneeProduction = line("EAnneeProduction");
    EDureeFilm = line("EDureeFilm");
    EDureeMusique = line("EDureeMusique");
    EMetrage = line("EMetrage");
    EEpisode = line("EEpisode");
    ENumeroEpisode = line("ENumeroEpisode");
    ENumeroEpisode->setMaximumWidth(80);
    cbGenre = new QComboBox(this); // free text, no entries
    cbGenre->setEditable(true);
    cbGenre->setLineEdit(new grid::DbEdit(cbGenre));
    ENotes = new grid::DbMemo(this);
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
    // The editors stay on the qGroupe of the sheet given first, so a page belongs to one sheet.
    // Binding again would also add a second validator to the number fields and connect editFailed
    // twice.
    if (m_bound)
        return;
    m_bound = true;
    db::DataSet* group = &sheet->qGroupe;
    // The static cast holds because the constructor put a DbEdit into the combo.
    auto* genre = static_cast<grid::DbEdit*>(cbGenre->lineEdit());
    for (auto [e, field, width] :
         {std::tuple{ETitreOriginal, "av_titreoriginal", 200}, std::tuple{ETitreLocal, "av_titrelocal", 200},
          std::tuple{EProducteur, "av_producteur", 100}, std::tuple{ERealisateur, "av_realisateur", 100},
          std::tuple{EInterpretes, "av_interpretes", 100}, std::tuple{genre, "av_genre", 30},
          std::tuple{EEpisode, "av_episodetitle", 200}}) {
        e->bindField(group, QLatin1String(field));
        // Typing stops at the width listed beside the field: 30 characters for av_genre, 200 for
        // av_titrelocal.
        e->setMaxLength(width);
    }
    for (auto [e, field] : {std::pair{EAnneeProduction, "av_anneeproduction"}, std::pair{EDureeFilm, "av_dureefilm"},
                            std::pair{EDureeMusique, "av_dureemusique"}, std::pair{EMetrage, "av_metrage"},
                            std::pair{ENumeroEpisode, "av_episodenumber"}}) {
        // Without bounds the validator takes the whole int range, minus sign included. The edit is
        // its parent and deletes it.
        e->setValidator(new QIntValidator(e));
        e->bindField(group, QLatin1String(field), grid::DbEdit::Kind::Integer);
    }
    EDateEdition->bindField(group, QStringLiteral("av_dateedition"));
    ENotes->bindField(group, QStringLiteral("av_notes"));
    // A first value typed in a sheet without a group makes a new one.
    for (grid::FieldBinding* b : findChildren<grid::FieldBinding*>()) {
        // This pass must come after the binds above. The search is recursive, so it also reaches
        // into the genre combo.
        b->insertWhenEmpty();
        connect(b, &grid::FieldBinding::editFailed, this, &kit::showEditError);
    }
}

} // namespace vesk
