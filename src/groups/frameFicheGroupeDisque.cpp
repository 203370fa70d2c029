#include "frameFicheGroupeDisque.h"

#include "Atelier2.h"
#include "RecordBinder.h"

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
    ETitre = new QLineEdit(this);
    ELabel = new QLineEdit(this);
    EArtiste = new QLineEdit(this);
    EReference = new QLineEdit(this);
    EUPC = new QLineEdit(this);
    cbGenreSCPP = new QComboBox(this);
    cbGenreSCPP->setObjectName(QStringLiteral("cbGenreSCPP"));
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
    EPrefixeISRC = new QLineEdit(box);
    EDateEnregistrement = new QDateEdit(box);
    EDateSortie = new QDateEdit(box);
    bf->addRow(QStringLiteral("Préfixe ISRC"), EPrefixeISRC);
    bf->addRow(QStringLiteral("Date d'enregistrement"), EDateEnregistrement);
    bf->addRow(QStringLiteral("Date de sortie"), EDateSortie);
    v->addWidget(box);
    v->addStretch();
}

void TfrmFicheGroupeDisque::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
    if (m_binder)
        return;
    m_binder = new RecordBinder(&sheet->qGroupe, this);
    m_binder->bindText(ETitre, QStringLiteral("rec_albumtitle"), 200);
    m_binder->bindText(ELabel, QStringLiteral("rec_label"), 50);
    m_binder->bindText(EArtiste, QStringLiteral("rec_performer"), 200);
    m_binder->bindText(EReference, QStringLiteral("rec_albumref"), 30);
    m_binder->bindText(EUPC, QStringLiteral("rec_upc"), 15);
    m_binder->bindChoice(cbGenreSCPP, QStringLiteral("rec_scpp_genre"));
    m_binder->bindText(EPrefixeISRC, QStringLiteral("rec_isrcprefix"), 4);
    m_binder->bindDate(EDateEnregistrement, QStringLiteral("rec_date_record"));
    m_binder->bindDate(EDateSortie, QStringLiteral("rec_date_release"));
}

} // namespace vesk
