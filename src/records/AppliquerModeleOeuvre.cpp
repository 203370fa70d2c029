/*
 * Shows one model work read-only and applies it to a chosen group. The constructor opens four
 * member queries and ties the grids and the group list to them, then DemarrerClick hands the
 * model, the group and the result of Modes() to worktools::ApplyModelToGroup. That run takes place
 * on the GUI thread and processes events from its progress callback, so m_running and the disabled
 * button keep the window from being closed or a second run from starting meanwhile. The window
 * size is read from the registry on opening and written on closing.
 */
#include "AppliquerModeleOeuvre.h"

#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/LookupCombo.h"
#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/ResourceString.h"
#include "shell/FailureMessage.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(AppliquerModeleOeuvre, Err_MustChooseAGroup, "Vous devez choisir un groupe");
VESK_RESOURCESTRING(AppliquerModeleOeuvre, Str_AppliquerLeModele, "Appliquer le modèle ?");
VESK_RESOURCESTRING(AppliquerModeleOeuvre, Str_TemplateHasBeenApplied, "Le modèle a été appliqué");
} // namespace

namespace {

// Appended to RegistryPrefix both when the constructor reads the size and when closeEvent writes
// it.
const QString StorageKey = QStringLiteral("\\AppliquerModeleOeuvre");

grid::GridColumn column(const char* field, const QString& caption, int width = 70)
{
    return grid::ReadOnlyColumn(QString::fromLatin1(field), caption, width);
}

// Builds a choice list owned by parent. The first item is selected, and it is "Pas de changement"
// in all three lists, so a part the user doesn't touch is left alone.
QComboBox* modes(QWidget* parent, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    for (int i = 0; i < items.size(); ++i)
        c->addItem(items[i], i); // the value is the position
    c->setCurrentIndex(0);
    return c;
}

} // namespace

// idModel is the idoeu of the model work. The connection is kept by reference and must outlive the
// window. The LEFT JOINs keep a row whose idsociete or idad has no match; its name is then null.
TFAppliquerModeleOeuvre::TFAppliquerModeleOeuvre(db::Connection& connection, QWidget* owner, int idModel)
    : QWidget(owner), Model(idModel),
      qOeuSrc(
          connection,
          QStringLiteral(
              "SELECT o.idoeu, o.titrelong, o.interprete, o.natsacem, o.idsociete, s.nom as nomsoc, "
              "o.contrattiredufilm, "
              "o.territoire, o.datedepotsacem FROM oeu o LEFT JOIN societes s USING(idsociete) WHERE o.idoeu=:idoeu")),
      qCopyright(connection, QStringLiteral("SELECT a.nom,c.* FROM copyrightad c LEFT JOIN ad a ON c.idad=a.idad "
                                            "WHERE c.idoeu=:idoeu")),
      qRoyalties(connection, QStringLiteral("SELECT a.nom,r.* FROM royaltiesad r LEFT JOIN ad a ON r.idad=a.idad "
                                            "WHERE r.idoeu=:idoeu")),
      qGroupes(connection, QStringLiteral("SELECT g.idgroupe, g.nom FROM groupes g ORDER BY nom")),
      m_connection(connection)
{
    setObjectName(QStringLiteral("FAppliquerModeleOeuvre"));
    setWindowTitle(QStringLiteral("Appliquer un modèle d'oeuvre"));
    // Closing deletes the window, so it must be created with new and not used after it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    // qGroupes is left out because its SQL has no :idoeu parameter.
    for (db::Query* q : {&qOeuSrc, &qCopyright, &qRoyalties})
        q->setParam("idoeu", Model);
    // The first query that fails ends the loop, so those after it are not opened. The error is
    // shown and the window is still built, which gives the destructor its grids to detach.
    try {
        for (db::Query* q : {&qOeuSrc, &qCopyright, &qRoyalties, &qGroupes})
            q->open();
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e));
    }

    auto* root = new QVBoxLayout(this);
    lModel = new QLabel(this);
    // The label is read as rich text because of the bold tag, so a title containing "<" or "&"
    // must be escaped or it would be taken for markup.
    lModel->setText(QStringLiteral("<b>Modèle</b> : ") + qOeuSrc.value("titrelong").toString().toHtmlEscaped());
    root->addWidget(lModel);

    auto* split = new QSplitter(Qt::Vertical, this);
    auto* general = new QGroupBox(QStringLiteral("Généralités"), split);
    auto* gl = new QVBoxLayout(general);
    vgGeneralites = new grid::VerticalGrid(general);
    for (const auto& [field, caption] :
         std::initializer_list<std::pair<const char*, const char*>>{{"nomsoc", "Société"},
                                                                    {"territoire", "Territoire"},
                                                                    {"interprete", "Interprète"},
                                                                    {"contrattiredufilm", "Tirée du film"},
                                                                    {"natsacem", "Nationalité"}}) {
        grid::VerticalRow r;
        r.name = QString::fromLatin1(field);
        r.field = r.name;
        // Captions hold accented letters and are decoded as UTF-8; field names are plain ASCII,
        // for which Latin-1 is enough.
        r.caption = QString::fromUtf8(caption);
        r.readOnly = true;
        vgGeneralites->addRow(r);
    }
    vgGeneralites->setDataSet(&qOeuSrc);
    // Called once the rows are in, since the height depends on them.
    grid::FitVerticalGridHeight(vgGeneralites);
    gl->addWidget(vgGeneralites);

    auto* chain = new QGroupBox(QStringLiteral("Copyright"), split);
    auto* cl = new QVBoxLayout(chain);
    gCopyright = new grid::DataGrid(chain);
    gCopyright->setReadOnly(true);
    // Only part of what c.* returns is shown. CopyChain in ApplyModelWork.cpp also copies fields
    // not listed here, such as idterritoire and droitsreserves.
    std::vector<grid::GridColumn> chainColumns{column("nom", QStringLiteral("Nom"), 180),
                                               column("role", QStringLiteral("Rôle"), 50),
                                               column("iscontrolled", QStringLiteral("Ctrl"), 40),
                                               column("lettrage", QStringLiteral("Lettrage"), 60),
                                               column("qpdepsacem", QStringLiteral("DEP")),
                                               column("qpdrmsacem", QStringLiteral("DRM")),
                                               column("qpphonosacem", QStringLiteral("Phono")),
                                               column("mechowned", QStringLiteral("Mech. owned")),
                                               column("perfowned", QStringLiteral("Perf. owned")),
                                               column("syncowned", QStringLiteral("Sync. owned")),
                                               column("mechcoll", QStringLiteral("Mech. coll.")),
                                               column("perfcoll", QStringLiteral("Perf. coll.")),
                                               column("synccoll", QStringLiteral("Sync. coll.")),
                                               column("qpspecialsplitrate", QStringLiteral("Special split")),
                                               column("avanceinitiale", QStringLiteral("Avance"))};
    gCopyright->setColumns(chainColumns);
    gCopyright->setDataSet(&qCopyright);
    cl->addWidget(gCopyright);

    auto* rates = new QGroupBox(QStringLiteral("Royalties"), split);
    auto* rl = new QVBoxLayout(rates);
    gRoyalties = new grid::DataGrid(rates);
    gRoyalties->setReadOnly(true);
    std::vector<grid::GridColumn> rateColumns{column("nom", QStringLiteral("Nom"), 180),
                                              column("baseredevance", QStringLiteral("Base redevance"), 90)};
    // These rates use the field name itself as the column caption.
    for (const char* c : {"qpdep", "qpdrm", "qpphono", "qpdivers", "qpetranger", "qppartitions", "qprecueils",
                          "qplicences", "qpmaster", "qpvoisins"})
        rateColumns.push_back(column(c, QString::fromLatin1(c)));
    gRoyalties->setColumns(rateColumns);
    gRoyalties->setDataSet(&qRoyalties);
    rl->addWidget(gRoyalties);
    // The stretch of 1 gives spare height to the splitter, not to the choices below it.
    root->addWidget(split, 1);

    auto* choices = new QFormLayout;
    cbGroupe = new grid::LookupCombo(this);
    // The list shows nom, but keyValue returns idgroupe, which DemarrerClick passes on.
    cbGroupe->setSource(&qGroupes, QStringLiteral("idgroupe"), {QStringLiteral("nom")});
    cbGroupe->setDropDownRows(30);
    // Starts without a group, so the user has to pick one; DemarrerClick tests for exactly this
    // invalid value.
    cbGroupe->setKeyValue(QVariant());
    choices->addRow(QStringLiteral("Appliquer au groupe"), cbGroupe);
    // Modes() casts the positions 0, 1 and 2 to GeneralMode, so the items must stay in the order
    // of that enum's values.
    cbgeneralites = modes(this, {QStringLiteral("Pas de changement"), QStringLiteral("Appliquer si vide"),
                                 QStringLiteral("Appliquer toujours")});
    // The same holds for this list and the next with RowsMode: moving an item would silently
    // select another action.
    cbCopyright = modes(
        this, {QStringLiteral("Pas de changement"), QStringLiteral("Ajouter"), QStringLiteral("Effacer et ajouter")});
    cbRoyalties = modes(
        this, {QStringLiteral("Pas de changement"), QStringLiteral("Ajouter"), QStringLiteral("Effacer et ajouter")});
    choices->addRow(QStringLiteral("Généralités"), cbgeneralites);
    choices->addRow(QStringLiteral("Copyright"), cbCopyright);
    choices->addRow(QStringLiteral("Royalties"), cbRoyalties);
    root->addLayout(choices);

    auto* progress = new QGroupBox(QStringLiteral("Progression"), this);
    auto* pl = new QHBoxLayout(progress);
    bDemarrer = new QPushButton(QStringLiteral("Démarrer"), progress);
    pbProgress = new QProgressBar(progress);
    pbProgress->setValue(0);
    pl->addWidget(bDemarrer);
    pl->addWidget(pbProgress, 1);
    root->addWidget(progress);
    connect(bDemarrer, &QPushButton::clicked, this, [this] { DemarrerClick(); });

    resize(900, 700);
    // An empty prefix means that no size is stored, and the default above stays.
    if (!RegistryPrefix.isEmpty())
        if (auto s = OpenRegistryKey(RegistryPrefix + StorageKey)) {
            const int w = s->value(QStringLiteral("Width")).toInt(), h = s->value(QStringLiteral("Height")).toInt();
            // A missing value reads as 0, so on a first opening the window keeps 900 by 700. Both
            // sides must be positive for a stored size to be used.
            if (w > 0 && h > 0)
                resize(w, h);
        }
}

// The member queries are destroyed right after this body, but the grids are child widgets and go
// later, in QWidget's destructor. Without detaching they would hold pointers to dead queries in
// between.
TFAppliquerModeleOeuvre::~TFAppliquerModeleOeuvre()
{
    // The grids read the queries until they go.
    gCopyright->setDataSet(nullptr);
    gRoyalties->setDataSet(nullptr);
    vgGeneralites->setDataSet(nullptr);
}

// Reads the position stored as each item's data by modes(), not its text, so captions can be
// reworded freely.
worktools::ModelModes TFAppliquerModeleOeuvre::Modes() const
{
    worktools::ModelModes m;
    m.general = worktools::GeneralMode(cbgeneralites->currentData().toInt());
    m.copyright = worktools::RowsMode(cbCopyright->currentData().toInt());
    m.royalties = worktools::RowsMode(cbRoyalties->currentData().toInt());
    return m;
}

// Checks the group, asks for confirmation, then runs to the end before returning. Nothing is
// written until both checks have passed.
void TFAppliquerModeleOeuvre::DemarrerClick()
{
    const QVariant group = cbGroupe->keyValue();
    if (!group.isValid() || group.isNull()) {
        ShowMessage(Err_MustChooseAGroup);
        return;
    }
    // An answer other than Yes leaves without touching the data or the progress bar.
    if (Ask(Str_AppliquerLeModele, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    pbProgress->setValue(0);
    // Set before the run starts, because the first progress call already lets events in.
    m_running = true;
    bDemarrer->setEnabled(false);
    // Resets the state on each way out: success, the return after a database error, or another
    // exception. Being destroyed at the end of the function, it keeps the button disabled and the
    // window open until the closing message has returned.
    struct Done {
        TFAppliquerModeleOeuvre* w;
        ~Done()
        {
            w->m_running = false;
            w->bDemarrer->setEnabled(true);
        }
    } done{this};
    try {
        worktools::ApplyModelToGroup(m_connection, Model, group.toInt(), Modes(), [this](int position, int total) {
            // The maximum is set first, because QProgressBar ignores a value outside its range:
            // with 250 works, position 101 would be dropped under the default maximum of 100.
            pbProgress->setMaximum(total);
            pbProgress->setValue(position);
            // Lets the window repaint during the run. It also delivers clicks and close requests,
            // which is why the button is disabled and closeEvent looks at m_running.
            QCoreApplication::processEvents();
        });
    } catch (const db::Error& e) {
        // The bar keeps the position of the work that was being handled, since progress is
        // reported before each work is applied.
        ShowMessage(FailureMessage(e));
        return;
    }
    // Also shown for a group without targets: the callback is then not called and the bar stays at
    // 0.
    ShowMessage(Str_TemplateHasBeenApplied);
}

void TFAppliquerModeleOeuvre::closeEvent(QCloseEvent* event)
{
    // Closing now would delete the window while DemarrerClick is still running on it, so the
    // request is refused.
    if (m_running) {
        event->ignore();
        return;
    }
    // Reached only when the close goes ahead, so a refused close stores nothing.
    if (!RegistryPrefix.isEmpty())
        if (auto s = OpenRegistryKey(RegistryPrefix + StorageKey)) {
            s->setValue(QStringLiteral("Width"), width());
            s->setValue(QStringLiteral("Height"), height());
        }
    QWidget::closeEvent(event);
}

} // namespace vesk
