/*
 * Edits the record-related fields of a group, including those used for ISRC codes, directly in the
 * sheet's qGroupe data set. The constructor only builds the editors. The first FrameEnter ties
 * them to their fields, and from then on values pass between editor and data set without further
 * code here.
 */
#include "frameFicheGroupeDisque.h"

#include "Atelier2.h"

#include "platform/grid/PageKit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vesk {

// Values 1 and 8 are not offered.
const ScppGenre ScppGenres[22] = {
    {2, "JAZZ / BLUES"},
    {3, "CLASSIQUE"},
    {4, "LIVRE DISQUE"},
    {5, "RECIT"},
    {6, "MUSIQUE DU MONDE"},
    {7, "MUSIQUE MILITAIRE"},
    {9, "ILLUSTRATION SONORE"},
    {10, "LYRIQUE"},
    {11, "HIP-HOP / RAP"},
    {12, "POP"},
    {13, "ELECTRONIQUE"},
    {14, "ALTERNATIVE"},
    {15, "DANCE"},
    {16, "CHANSON FRANCAISE"},
    {17, "ROCK"},
    {18, "R&B / SOUL"},
    {19, "BANDE ORIGINALE (BOF)"},
    {20, "MUSIQUE POUR ENFANTS"},
    {21, "LIVRES AUDIO"},
    {22, "SONS DE LA NATURE"},
    {23, "MUSIQUE RELIGIEUSE"},
    {24, "CHANSON INTERNATIONALE"},
};

TfrmFicheGroupeDisque::TfrmFicheGroupeDisque(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFicheGroupeDisque"));
    auto* v = new QVBoxLayout(this);
    auto* f = new QFormLayout;
    v->addLayout(f);
    ETitre = new grid::DbEdit(this);
    ELabel = new grid::DbEdit(this);
    EArtiste = new grid::DbEdit(this);
    EReference = new grid::DbEdit(this);
    EUPC = new grid::DbEdit(this);
    cbGenreSCPP = new grid::DbComboBox(this);
    cbGenreSCPP->setObjectName(QStringLiteral("cbGenreSCPP"));
    // Each entry carries its own genre value, which differs from its place in the list: "JAZZ /
    // BLUES" stands at index 0 but carries 2. Rows can thus be reordered without changing what the
    // entries mean.
    for (const ScppGenre& g : ScppGenres)
        cbGenreSCPP->addItem(QString::fromUtf8(g.text), g.value);
    f->addRow(QStringLiteral("Titre"), ETitre);
    f->addRow(QStringLiteral("Label"), ELabel);
    f->addRow(QStringLiteral("Artiste / interprète"), EArtiste);
    f->addRow(QStringLiteral("Référence"), EReference);
    f->addRow(QStringLiteral("UPC"), EUPC);
    f->addRow(QStringLiteral("Genre SCPP"), cbGenreSCPP);
    auto* box = new QGroupBox(QStringLiteral("Génération de codes ISRC"), this);
    auto* bf = new QFormLayout(box);
    EPrefixeISRC = new grid::DbEdit(box);
    EDateEnregistrement = new grid::DbDateEdit(box);
    EDateSortie = new grid::DbDateEdit(box);
    bf->addRow(QStringLiteral("Préfixe ISRC"), EPrefixeISRC);
    bf->addRow(QStringLiteral("Date d'enregistrement"), EDateEnregistrement);
    bf->addRow(QStringLiteral("Date de sortie"), EDateSortie);
    v->addWidget(box);
    v->addStretch();
}

void TfrmFicheGroupeDisque::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
    // Binding happens once. A second pass would connect editFailed again and show each error
    // twice. The editors therefore remain tied to the qGroupe of the first sheet entered, even
    // though FicheGroupe is updated each time.
    if (m_bound)
        return;
    m_bound = true;
    db::DataSet* group = &sheet->qGroupe;
    // Each entry gives an editor, its field and the longest text it accepts, so a UPC stops at 15
    // characters and an ISRC prefix at 4. The genre and the dates have no text length and are
    // bound separately below.
    for (auto [e, field, width] :
         {std::tuple{ETitre, "rec_albumtitle", 200}, std::tuple{ELabel, "rec_label", 50},
          std::tuple{EArtiste, "rec_performer", 200}, std::tuple{EReference, "rec_albumref", 30},
          std::tuple{EUPC, "rec_upc", 15}, std::tuple{EPrefixeISRC, "rec_isrcprefix", 4}}) {
        e->bindField(group, QLatin1String(field));
        e->setMaxLength(width);
    }
    cbGenreSCPP->bindField(group, QStringLiteral("rec_scpp_genre"));
    EDateEnregistrement->bindField(group, QStringLiteral("rec_date_record"));
    EDateSortie->bindField(group, QStringLiteral("rec_date_release"));
    // A first value typed in a sheet without a group makes a new one.
    for (grid::FieldBinding* b : findChildren<grid::FieldBinding*>()) {
        // findChildren searches at every depth, so the editors inside the ISRC box are covered as
        // well as those of the main form.
        b->insertWhenEmpty();
        connect(b, &grid::FieldBinding::editFailed, this, &kit::showEditError);
    }
}

} // namespace vesk
