/*
 * Builds the window where the user chooses which works go into a printed catalogue, how they are
 * sorted and whether holders and shares appear. The constructor creates the widgets and fills the
 * two lists from the database; toggling a choice then runs UpdateEnabling, which greys out
 * whatever the current choice does not use. The button reads the widgets once through Options, and
 * that one snapshot feeds both the statement put on the clipboard and the report being previewed.
 */
#include "ImpressionCatalogues.h"

#include "ReportBands.h"
#include "SmallReports.h"

#include "shell/Prompter.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vesk {

namespace {

// The parent matters beyond ownership: Qt makes radio buttons with the same parent exclude each
// other. Each group box therefore holds an independent choice, and moving a button to another
// parent changes which buttons it unchecks.
QRadioButton* radio(QWidget* parent, const QString& name, const QString& caption, bool checked = false)
{
    auto* r = new QRadioButton(caption, parent);
    r->setObjectName(name);
    r->setChecked(checked);
    return r;
}

QCheckBox* check(QWidget* parent, const QString& name, const QString& caption, bool checked)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    c->setChecked(checked);
    return c;
}

// The statement must select the id first and the caption second: the caption becomes the visible
// text and the id the item's data, which Options reads back. With no rows the box stays empty.
void fill(QComboBox* box, db::Connection& c, const QString& sql)
{
    ShowFailures([&] {
        db::Query q(c, sql);
        q.open();
        for (q.first(); !q.eof(); q.next())
            box->addItem(q.value(1).toString(), q.value(0));
    });
}

} // namespace

TFImpressionCatalogues::TFImpressionCatalogues(db::Connection& connection, QWidget* parent)
    : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FImpressionCatalogues"));
    setWindowTitle(QStringLiteral("Impression de catalogues"));
    // Qt deletes the window when it is closed, so it must be created with new and not used after
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* works = new QGroupBox(QStringLiteral("Oeuvres concernées"), this);
    works->setObjectName(QStringLiteral("gbOeuvres"));
    rbToutes = radio(works, QStringLiteral("rbToutes"), QStringLiteral("Toute la base"), true);
    rbSociete = radio(works, QStringLiteral("rbSociete"), QStringLiteral("Oeuvres de la société..."));
    rbGroupe = radio(works, QStringLiteral("rbGroupe"), QStringLiteral("Oeuvres du groupe..."));
    rbAyantDroit = radio(works, QStringLiteral("rbAyantDroit"), QStringLiteral("Oeuvres de l'ayant droit..."));
    cbSociete = new QComboBox(works);
    cbSociete->setObjectName(QStringLiteral("cbSociete"));
    fill(cbSociete, connection, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom, idsociete"));
    cbGroupe = new QComboBox(works);
    cbGroupe->setObjectName(QStringLiteral("cbGroupe"));
    fill(cbGroupe, connection, QStringLiteral("SELECT idgroupe, nom FROM groupes ORDER BY nom, idgroupe"));
    ENomAD = new QLineEdit(works);
    ENomAD->setObjectName(QStringLiteral("ENomAD"));
    ENomAD->setToolTip(QStringLiteral("Indiquez le début du nom de l'ayant droit"));
    auto* wf = new QFormLayout(works);
    wf->addRow(rbToutes);
    wf->addRow(rbSociete, cbSociete);
    wf->addRow(rbGroupe, cbGroupe);
    wf->addRow(rbAyantDroit, ENomAD);

    auto* sort = new QGroupBox(QStringLiteral("Trier par..."), this);
    sort->setObjectName(QStringLiteral("gbTri"));
    rbTriCocv = radio(sort, QStringLiteral("rbTriCocv"), QStringLiteral("Code oeuvre SACEM (cocv)"));
    rbTriTitre = radio(sort, QStringLiteral("rbTriTitre"), QStringLiteral("Titre de l'oeuvre"), true);
    auto* sl = new QVBoxLayout(sort);
    sl->addWidget(rbTriCocv);
    sl->addWidget(rbTriTitre);

    auto* options = new QGroupBox(QStringLiteral("Options"), this);
    options->setObjectName(QStringLiteral("gbOptions"));
    cbVoirAD = check(options, QStringLiteral("cbVoirAD"), QStringLiteral("Voir les ayants droit"), true);
    rbAuteurs = radio(options, QStringLiteral("rbAuteurs"), QStringLiteral("Seulement les auteurs/compositeurs"));
    rbEditeurs = radio(options, QStringLiteral("rbEditeurs"), QStringLiteral("Seulement les éditeurs"));
    rbTous = radio(options, QStringLiteral("rbTous"), QStringLiteral("Tous"), true);
    cbPourcentages =
        check(options, QStringLiteral("cbPourcentages"), QStringLiteral("Indiquer les pourcentages"), true);
    cbGrouperParAD = check(options, QStringLiteral("cbGrouperParAD"), QStringLiteral("Grouper par ayant droit"), false);
    auto* ol = new QVBoxLayout(options);
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbVoirAD, rbAuteurs, rbEditeurs, rbTous, cbPourcentages, cbGrouperParAD})
        ol->addWidget(w);

    bVisualiser = new QPushButton(QStringLiteral("Visualiser"), this);
    bVisualiser->setObjectName(QStringLiteral("bVisualiser"));
    bVisualiser->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(works);
    layout->addWidget(sort);
    layout->addWidget(options);
    layout->addWidget(bVisualiser, 0, Qt::AlignRight);

    // Connected only now because UpdateEnabling reads widgets from all over the window, and the
    // buttons above were already given their initial checks.
    for (QRadioButton* r : {rbToutes, rbSociete, rbGroupe, rbAyantDroit})
        connect(r, &QRadioButton::toggled, this, &TFImpressionCatalogues::UpdateEnabling);
    connect(cbVoirAD, &QCheckBox::toggled, this, &TFImpressionCatalogues::UpdateEnabling);
    connect(bVisualiser, &QPushButton::clicked, this, [this] {
        // Taken by value, so changing a widget later does not alter the options the report builder
        // captured.
        const CatalogueOptions o = Options();
        QVariantMap params;
        // The copied text keeps its :id or :prefix marker; params is filled by the call but not
        // used here, since CatalogueReport builds its own.
        if (QClipboard* clip = QGuiApplication::clipboard())
            clip->setText(CatalogueWorksSql(o, params));
        PreviewSmallReport([this, o] { return CatalogueReport(m_conn, o); });
    });
    // No toggle has fired yet, so this call sets the initial state: with the whole base selected,
    // both lists and the name field start disabled.
    UpdateEnabling();
}

void TFImpressionCatalogues::UpdateEnabling()
{
    cbSociete->setEnabled(rbSociete->isChecked());
    cbGroupe->setEnabled(rbGroupe->isChecked());
    ENomAD->setEnabled(rbAyantDroit->isChecked());
    // A catalogue by holder is laid out per holder in any case, so the box is ticked and locked to
    // show it. Going back to another choice unlocks the box but leaves it ticked.
    if (rbAyantDroit->isChecked())
        cbGrouperParAD->setChecked(true);
    cbGrouperParAD->setEnabled(!rbAyantDroit->isChecked());
    for (QRadioButton* r : {rbAuteurs, rbEditeurs, rbTous})
        r->setEnabled(cbVoirAD->isChecked());
}

CatalogueOptions TFImpressionCatalogues::Options() const
{
    // When rbToutes is checked no branch below runs, so the whole base relies on the default value
    // of CatalogueOptions::works.
    CatalogueOptions o;
    if (rbSociete->isChecked()) {
        o.works = CatalogueOptions::Works::Company;
        // An empty list has no current data, and toInt then gives 0, so the statement looks for
        // company 0.
        o.id = cbSociete->currentData().toInt();
    } else if (rbGroupe->isChecked()) {
        o.works = CatalogueOptions::Works::Group;
        o.id = cbGroupe->currentData().toInt();
    } else if (rbAyantDroit->isChecked()) {
        o.works = CatalogueOptions::Works::Holder;
        // Passed as typed, without trimming: a leading space is part of the prefix, and an empty
        // field matches every holder that has a name.
        o.holderPrefix = ENomAD->text();
    }
    o.byCocv = rbTriCocv->isChecked();
    o.showHolders = cbVoirAD->isChecked();
    // Read even while the three buttons are disabled; the choice then has no effect, because the
    // holders query is not opened when holders are hidden.
    o.roles = rbAuteurs->isChecked()    ? CatalogueOptions::Roles::Authors
              : rbEditeurs->isChecked() ? CatalogueOptions::Roles::Publishers
                                        : CatalogueOptions::Roles::All;
    o.showPct = cbPourcentages->isChecked();
    o.groupByHolder = cbGrouperParAD->isChecked();
    return o;
}

} // namespace vesk
