/*
 * Shows the contracts in a read-only grid over one query and carries out the actions of its
 * navigator, double click and context menu. Actions take their keys from the grid's rows, call the
 * contract rules or open a sheet, and refresh the query after a change; database failures are
 * shown through ShowFailures. Deleting and marking work on the whole selection, opening and
 * duplicating on the current row. Sheets opened for new or duplicated contracts are remembered,
 * and closing the list closes them first. Grid layout and window size are read at the first show
 * and written at an accepted close.
 */
#include "ListeContrats.h"

#include "ContractListRules.h"
#include "GlobalResourceStrings.h"

#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/ui/ImageList.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QMenu>
#include <QSettings>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace ListeContrats {
VESK_RESOURCESTRING(ListeContrats, Caption, "Liste des contrats");
VESK_RESOURCESTRING(ListeContrats, Ask_DeleteSelectedContracts,
                    "Voulez-vous vraiment supprimer le(s) contrat(s) sélectionné(s) ?");
VESK_RESOURCESTRING(ListeContrats, Hint_NewContract, "Créer un nouveau contrat");
VESK_RESOURCESTRING(ListeContrats, Hint_DeleteContract, "Supprimer le contrat sélectionné");
VESK_RESOURCESTRING(ListeContrats, Hint_Refresh, "Actualiser la liste");
VESK_RESOURCESTRING(ListeContrats, Hint_DuplicateContract, "Dupliquer le contrat sélectionné");
VESK_RESOURCESTRING(GlobalResourceStrings, info_processcompleted, "Opération terminée");
} // namespace ListeContrats

using namespace ListeContrats;
using Nav = grid::DataNavigator;

namespace {
// Field names are plain Latin-1, but captions hold accents and must be decoded as UTF-8.
grid::GridColumn column(const char* field, const char* caption, int width = 90)
{
    return grid::ReadOnlyColumn(QLatin1String(field), QString::fromUtf8(caption), width);
}
// Builds a column that shows a name in place of a stored key: key is matched in list and the shown
// field is displayed. The grid keeps the pointer to list, so the data set must outlive the grid;
// the callers pass data sets of DM.
grid::GridColumn lookup(const char* field, const char* caption, db::DataSet* list, const char* key, const char* shown,
                        int width = 140)
{
    grid::GridColumn c = column(field, caption, width);
    c.lookup = grid::LookupSpec{list, QLatin1String(key), {QLatin1String(shown)}};
    return c;
}
} // namespace

TFListeContrats::TFListeContrats(QWidget* parent) : QWidget(parent), qContrats(DM->PgConnection1)
{
    setObjectName(QStringLiteral("FListeContrats"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    qContrats.setSql(QString::fromLatin1(ContractListSql::List));
    qContrats.setUpdateTable({}, {QStringLiteral("idcontrat")});

    auto* root = new QVBoxLayout(this);
    VContrats = new grid::DataGrid(this);
    VContrats->setObjectName(QStringLiteral("VContrats"));
    grid::GridColumn active = column("isactive", "Actif", 50);
    active.alignment = Qt::AlignCenter;
    VContrats->setColumns({column("idcontrat", "N°", 60), active, column("libelle", "Libellé", 240),
                           column("codezp", "Sous-titre", 140),
                           lookup("idtypecontrat", "Type", &DM->qTypesContrats, "idtypecontrat", "name"),
                           lookup("idadcedant", "Cédant", &DM->qluAdRoy, "idad", "nom"),
                           lookup("idadcess", "Cessionnaire", &DM->qluAdRoy, "idad", "nom"),
                           lookup("idcountrygroup", "Territoire", &DM->qCountryGroups, "idcountrygroup", "name"),
                           lookup("idsociete", "Société", &DM->qSocietes, "idsociete", "nom"),
                           column("nivdec", "ND", 40), column("etage", "Étage", 50)});
    VContrats->setReadOnly(true);
    VContrats->setKeyField(QStringLiteral("idcontrat"));
    // Several rows can be selected because deleting and marking take the whole selection.
    VContrats->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VContrats->setFilterRowVisible(true);
    VContrats->setIncrementalSearch(true);
    VContrats->setColumnAutoWidth(true);
    VContrats->setGroupByBoxVisible(false);
    VContrats->view()->header()->setDefaultAlignment(Qt::AlignCenter);
    root->addWidget(VContrats, 1);

    navContrats = new grid::DataNavigator(this);
    navContrats->setDataSet(&qContrats);
    navContrats->setButtons({Nav::Insert, Nav::Delete, Nav::Refresh});
    const ui::ImageList& glyphs = ui::ImageList::general();
    navContrats->setHint(Nav::Insert, Hint_NewContract);
    navContrats->setIcon(Nav::Insert, glyphs.icon(ui::ImageList::Add));
    navContrats->setHint(Nav::Delete, Hint_DeleteContract);
    navContrats->setIcon(Nav::Delete, glyphs.icon(ui::ImageList::Delete));
    navContrats->setHint(Nav::Refresh, Hint_Refresh);
    navContrats->setIcon(Nav::Refresh, glyphs.icon(ui::ImageList::Refresh));
    navContrats->addButton(Hint_DuplicateContract, glyphs.icon(ui::ImageList::Duplicate));
    // Setting handled takes the button over from the navigator. Insert and Delete need it because
    // they go through a sheet and the contract rules instead of the grid's data set. Refresh is
    // left to the navigator. The one added button arrives as Nav::Custom.
    navContrats->setHandler([this](int b, bool& handled) {
        if (b == Nav::Insert) {
            handled = true;
            NewContract();
        } else if (b == Nav::Delete) {
            handled = true;
            DeleteSelected();
        } else if (b == Nav::Custom) {
            handled = true;
            DuplicateCurrent();
        }
    });
    connect(navContrats, &Nav::failed, this, [](const QString& m) { ShowMessage(m, MessageKind::Error); });
    root->addWidget(navContrats);
    connect(VContrats, &grid::DataGrid::cellDoubleClicked, this, [this] { OpenCurrent(); });

    pmContrats = new QMenu(this);
    aMarkInactive =
        pmContrats->addAction(QStringLiteral("Marquer comme inactif(s)"), this, [this] { MarkSelected(false); });
    aMarkActive = pmContrats->addAction(QStringLiteral("Marquer comme actif(s)"), this, [this] { MarkSelected(true); });
    aMarkInactive->setObjectName(QStringLiteral("aMarkInactive"));
    aMarkActive->setObjectName(QStringLiteral("aMarkActive"));
    VContrats->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area Qt gives the position in viewport coordinates, so it is mapped through the
    // viewport and not the view, which would be off by the header's height.
    connect(VContrats->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmContrats->popup(VContrats->view()->viewport()->mapToGlobal(at)); });

    // The window opens on the active contracts.
    ShowFailures([this] { qContrats.open(); });
    VContrats->setDataSet(&qContrats);
    // The restriction is a filter of the grid, so the query's SQL does not depend on it.
    VContrats->setColumnFilter(QStringLiteral("isactive"),
                               grid::ColumnFilter{grid::FilterOp::Equals, QStringLiteral("Vrai"), {}});
    resize(1000, 600);
}

TFListeContrats::~TFListeContrats()
{
    // qContrats is a member and is destroyed before the child widgets, which the QWidget base
    // deletes later. Detaching it here keeps the grid from reading a query that is gone.
    VContrats->setDataSet(nullptr);
}

// Empty when the query is not open or nothing is selected. Source rows are used because filtering
// and sorting shift the visible ones: the first visible row may be row 5 of the query, and valueAt
// expects the latter.
QList<int> TFListeContrats::selectedKeys() const
{
    QList<int> keys;
    if (!qContrats.isActive())
        return keys;
    for (int row : VContrats->selectedSourceRows())
        keys << qContrats.valueAt(row, qContrats.fieldNo(u"idcontrat")).toInt();
    return keys;
}

// The new sheet is found by comparing the open forms before and after the call. A sheet that was
// already open is therefore not adopted and stays open when the list closes; a failed opening adds
// nothing.
void TFListeContrats::openOwned(int idcontrat)
{
    const QList<QWidget*> before = FormHost::current().forms();
    ShowFailures([idcontrat] { OpenRecordByKey(QStringLiteral("idcontrat"), idcontrat); });
    for (QWidget* w : FormHost::current().forms())
        if (!before.contains(w))
            m_ownedSheets << w;
}

void TFListeContrats::NewContract()
{
    // -1 is no existing key and asks for a new contract.
    openOwned(-1);
}

// The sheet opened here is not recorded as owned, so it outlives the list.
void TFListeContrats::OpenCurrent()
{
    if (qContrats.isActive() && VContrats->currentSourceRow() >= 0)
        ShowFailures([this] {
            OpenRecordByKey(QStringLiteral("idcontrat"),
                            qContrats.valueAt(VContrats->currentSourceRow(), qContrats.fieldNo(u"idcontrat")));
        });
}

void TFListeContrats::DeleteSelected()
{
    const QList<int> keys = selectedKeys();
    if (keys.isEmpty())
        return;
    if (Ask(Ask_DeleteSelectedContracts, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    // Each contract goes on its own: those deleted before a failure stay deleted.
    ShowFailures([&] {
        // An exception ends the loop: with keys 4, 7 and 9 and a failure on 7, contract 4 is gone
        // and 9 is not tried.
        for (int id : keys)
            DeleteContract(DM->PgConnection1, id);
    });
    // Refreshed even after a failure, since some of the contracts may already be deleted.
    ShowFailures([this] { qContrats.refresh(); });
}

// Works on the current row alone, whatever else is selected.
void TFListeContrats::DuplicateCurrent()
{
    if (!qContrats.isActive() || VContrats->currentSourceRow() < 0)
        return;
    const int id = qContrats.valueAt(VContrats->currentSourceRow(), qContrats.fieldNo(u"idcontrat")).toInt();
    if (id <= 0)
        return;
    // Stays -1 when the copy fails, and then no sheet is opened below.
    int created = -1;
    ShowFailures([&] { created = DuplicateContract(DM->PgConnection1, id, GlobalResourceStrings::glob_copy.text()); });
    ShowFailures([this] { qContrats.refresh(); });
    if (created > 0)
        openOwned(created);
}

// All keys go in one call. On failure the method stops before the refresh and the completion
// notice, so the user sees just the error.
void TFListeContrats::MarkSelected(bool active)
{
    const QList<int> keys = selectedKeys();
    if (keys.isEmpty())
        return;
    if (!ShowFailures([&] { MarkContractsActive(DM->PgConnection1, keys, active); }))
        return;
    ShowFailures([this] { qContrats.refresh(); });
    Prompter::current().notify(QString(), info_processcompleted);
}

void TFListeContrats::showEvent(QShowEvent* e)
{
    // Restores once; a later show, after hiding for instance, must not undo the size and columns
    // the user has set since.
    if (!m_layoutRestored) {
        m_layoutRestored = true;
        if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\ListeContrats\\gContrats")))
            VContrats->restoreLayout(*s);
        if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\ListeContrats"))) {
            // Width stands for both values, as closeEvent writes the two together. Without it the
            // constructor's 1000 by 600 stays.
            if (s->contains(QStringLiteral("Width")))
                resize(s->value(QStringLiteral("Width")).toInt(), s->value(QStringLiteral("Height")).toInt());
        }
    }
    QWidget::showEvent(e);
}

void TFListeContrats::closeEvent(QCloseEvent* e)
{
    // The sheets opened for a new or duplicated contract close with the
    // list; one that keeps itself open (its questions answered so) keeps
    // the list open too.
    for (const QPointer<QWidget>& sheet : std::as_const(m_ownedSheets))
        if (sheet && sheet->isVisible() && !sheet->close()) {
            e->ignore();
            return;
        }
    m_ownedSheets.clear();
    // The layout without its totals (the filter is never part of it).
    grid::GridLayout layout = VContrats->layout();
    // Cleared in a copy, so the grid itself keeps its totals.
    layout.footerSummaries.clear();
    layout.groupSummaries.clear();
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\ListeContrats\\gContrats")))
        layout.save(*s);
    if (auto s = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\ListeContrats"))) {
        s->setValue(QStringLiteral("Width"), width());
        s->setValue(QStringLiteral("Height"), height());
    }
    e->accept();
}

// Registers a factory. The window it makes has no parent and is freed by the WA_DeleteOnClose set
// in the constructor.
void RegisterListeContrats()
{
    RegisterFormClass(QStringLiteral("TFListeContrats"), [] { return new TFListeContrats; });
}

} // namespace vesk
