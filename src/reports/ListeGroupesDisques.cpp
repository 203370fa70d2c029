/*
 * Lists the disc groups in a read-only grid and opens a record window to add or modify one. The
 * record windows work on their own through the shared connection; the list learns that one is
 * finished from its destruction and then refreshes tGroupes. Deletion asks first, then removes the
 * group and reloads. Modification and deletion both depend on the current row of tGroupes and do
 * nothing without one.
 */
#include "ListeGroupesDisques.h"

#include "DiscRules.h"
#include "GroupesDisques.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(ListeGroupesDisques, Ask_DeleteGroup,
                    "Voulez-vous supprimer ce groupe ainsi que les liens vers les disques ?");
} // namespace

TFListeGroupesDisques::TFListeGroupesDisques(db::Connection& connection, QWidget* parent)
    : QWidget(parent), tGroupes(connection, QStringLiteral("SELECT * FROM groupesdisques ORDER BY id_groupesdisques")),
      m_conn(connection)
{
    setObjectName(QStringLiteral("FListeGroupesDisques"));
    setWindowTitle(QStringLiteral("Liste des groupes de disques"));
    resize(1000, 560);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QToolBar(QStringLiteral("Fiches"), this);
    bar->setObjectName(QStringLiteral("tbFiches"));
    root->addWidget(bar);
    aAjouter = bar->addAction(QStringLiteral("Ajouter"));
    aAjouter->setObjectName(QStringLiteral("aAjouter"));
    aModifier = bar->addAction(QStringLiteral("Modifier"));
    aModifier->setObjectName(QStringLiteral("aModifier"));
    aSupprimer = bar->addAction(QStringLiteral("Supprimer"));
    aSupprimer->setObjectName(QStringLiteral("aSupprimer"));
    aActualiser = bar->addAction(QStringLiteral("Actualiser"));
    aActualiser->setObjectName(QStringLiteral("aActualiser"));
    // The lambdas let methods with different return types serve as slots: adding and modifying
    // return the window they opened, which the toolbar drops.
    connect(aAjouter, &QAction::triggered, this, [this] { ShowFailures([this] { aAjouterExecute(); }); });
    connect(aModifier, &QAction::triggered, this, [this] { ShowFailures([this] { aModifierExecute(); }); });
    connect(aSupprimer, &QAction::triggered, this, [this] { ShowFailures([this] { aSupprimerExecute(); }); });
    connect(aActualiser, &QAction::triggered, this, [this] { ShowFailures([this] { aActualiserExecute(); }); });

    grid = new grid::DataGrid(this);
    grid->setObjectName(QStringLiteral("gGroupes"));
    grid->setReadOnly(true);
    grid->setDataSet(&tGroupes);
    grid->setKeyField(QStringLiteral("id_groupesdisques"));
    grid->setColumns({kit::column(QStringLiteral("id_groupesdisques"), QStringLiteral("N°"), 50),
                      kit::column(QStringLiteral("nom"), QStringLiteral("Nom"), 220),
                      kit::column(QStringLiteral("interprete"), QStringLiteral("Interprète"), 160),
                      kit::column(QStringLiteral("label"), QStringLiteral("Label"), 120),
                      kit::column(QStringLiteral("reference"), QStringLiteral("Référence"), 110),
                      kit::column(QStringLiteral("datesortie"), QStringLiteral("Sortie"), 90),
                      kit::column(QStringLiteral("annee"), QStringLiteral("Année"), 60),
                      kit::column(QStringLiteral("typesupport"), QStringLiteral("Type de support"), 100),
                      kit::column(QStringLiteral("categorie"), QStringLiteral("Catégorie"), 110)});
    root->addWidget(grid);
    // Goes through the action and not straight to the method, so the double-click and the toolbar
    // button take the same path, failure display included.
    connect(grid, &grid::DataGrid::cellDoubleClicked, this, [this] { aModifier->trigger(); });
    // Comes after the grid has its data set. The statement orders the rows by id, so groups appear
    // in that order until the user sorts them otherwise.
    ShowFailures([this] { tGroupes.open(); });
}

// The id -1 stands for a group that does not exist yet, where aModifierExecute passes the id of
// the current row. The new window is returned so that a caller can go on working with it.
TFGroupesDisques* TFListeGroupesDisques::aAjouterExecute()
{
    auto* w = new TFGroupesDisques(m_conn, -1);
    FormHost::current().addForm(w);
    // The list is the context object, so Qt drops the connection if the list is destroyed before
    // the record window. The refresh runs whether or not anything was saved. At this signal the
    // window is already being torn down, so the lambda must not use w.
    connect(w, &QObject::destroyed, this, [this] { ShowFailures([this] { tGroupes.refresh(); }); });
    return w;
}

// Returns null when the query is closed or no row is current, so a direct caller has to test the
// result.
TFGroupesDisques* TFListeGroupesDisques::aModifierExecute()
{
    if (!tGroupes.isActive() || tGroupes.recNo() < 0)
        return nullptr;
    auto* w = new TFGroupesDisques(m_conn, tGroupes.value(u"id_groupesdisques").toInt());
    FormHost::current().addForm(w);
    connect(w, &QObject::destroyed, this, [this] { ShowFailures([this] { tGroupes.refresh(); }); });
    return w;
}

void TFListeGroupesDisques::aSupprimerExecute()
{
    if (!tGroupes.isActive() || tGroupes.recNo() < 0)
        return;
    // Any answer other than Yes leaves the group alone.
    if (Ask(Ask_DeleteGroup.text(), {Answer::Yes, Answer::No}, MessageKind::Warning) != Answer::Yes)
        return;
    // The id is read from the current row after the answer and before the reload, which closes the
    // query and with it the row.
    discgroups::DeleteGroup(m_conn, tGroupes.value(u"id_groupesdisques").toInt());
    aActualiserExecute();
}

void TFListeGroupesDisques::aActualiserExecute()
{
    // Closing and opening runs the statement anew. The former row is not looked for afterwards.
    tGroupes.close();
    tGroupes.open();
}

} // namespace vesk
