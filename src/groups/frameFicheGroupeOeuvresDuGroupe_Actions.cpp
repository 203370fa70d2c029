// What the user does with the works of the works page: the navigator
// buttons, the context menu, works dropped from another list, and the
// chain tree that follows the focused work.
#include "frameFicheGroupeOeuvresDuGroupe.h"

#include "Atelier2.h"
#include "GroupsUi.h"

#include "lists/dbWorks.h"
#include "platform/grid/DataGrid.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"
#include "shell/SmallDialogs.h"
#include "shell/Utils.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QTimer>
#include <QTreeView>

namespace vesk {

namespace frameFicheGroupeOeuvresDuGroupe {
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, askDetacherCetteOeuvre,
                    "Détacher cette/ces oeuvre(s) du groupe ?");
VESK_RESOURCESTRING(GlobalResourceStrings, caption_newgroup, "Nouveau groupe");
VESK_RESOURCESTRING(GlobalResourceStrings, ask_newgroupname, "Nom du nouveau groupe");
VESK_RESOURCESTRING(frameFicheGroupeOeuvresDuGroupe, Msg_ChooseWorkForContract,
                    "Choisissez d'abord dans la liste l'œuvre dont le contrat reprendra les royalties.");
} // namespace frameFicheGroupeOeuvresDuGroupe

using namespace frameFicheGroupeOeuvresDuGroupe;

namespace {

// The navigator reports a custom button as NavCustom plus the index kept in its NavBtn_ field, so
// index 2 arrives here as 18. The numbers below NavCustom belong to the built-in buttons.
constexpr int NavDelete = 8, NavEdit = 9, NavRefresh = 12, NavCustom = 16;

// Starts at the widget itself and climbs through its parents, because a drag usually names the
// inner viewport as its source and not the grid around it. A null widget, or one outside a grid,
// gives nullptr.
grid::DataGrid* gridOf(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* g = qobject_cast<grid::DataGrid*>(w))
            return g;
    return nullptr;
}

// The integer keys of a column in some rows of a grid; nulls are skipped.
QList<int> keysOf(grid::DataGrid* g, const QList<int>& rows, const QString& field)
{
    QList<int> ids;
    db::DataSet* ds = g ? g->dataSet() : nullptr;
    const int col = ds ? ds->fieldIndex(field) : -1;
    // A null grid, a grid without a data set and a missing column all end here with an empty list,
    // so callers need to test only for emptiness.
    if (col < 0)
        return ids;
    for (int r : rows) {
        if (r < 0 || r >= ds->rowCount())
            continue; // no row in focus
        const QVariant v = ds->valueAt(r, col);
        // Null is tested apart from ok, since a null of a numeric type can still convert to 0 and
        // would then pass for a key. The order of the rows is kept, and so are repeated keys.
        bool ok = false;
        const int id = v.toInt(&ok);
        if (!v.isNull() && ok)
            ids << id;
    }
    return ids;
}

} // namespace

void TfrmFicheGroupeOeuvresDuGroupe::WorksNavButtonClick(TfrmSmartList&, int button, bool& done)
{
    // Set before the guarded block, so it holds even when an action fails, returns early or
    // matches no branch.
    done = true; // no standard action runs on the works
    RunGuarded([&] {
        if (button == NavDelete) {
            DetachSelectedWorks();
        } else if (button == NavEdit) {
            // Edit opens the focused work, whatever else is selected. Without a focused row or an
            // idoeu column it does nothing.
            grid::DataGrid* g = frmSmartList1->grid();
            const int row = g->currentSourceRow();
            if (row >= 0 && g->columnOfField(QStringLiteral("idoeu")) >= 0)
                OpenRecordByKey(QStringLiteral("idoeu"),
                                frmSmartList1->qList().valueAt(row, frmSmartList1->qList().fieldIndex("idoeu")));
        } else if (button == NavRefresh) {
            aRefreshWorksListExecute();
            SetupSecondaryList();
        } else if (button == NavCustom + NavBtn_ExpandAll) {
            aManualExpandAllExecute();
        } else if (button == NavCustom + NavBtn_CollapseAll) {
            aManualCollapseAllExecute();
        } else if (button == NavCustom + NavBtn_FilterWorksList) {
            pmFilterWorksList->popup(QCursor::pos());
        } else if (button == NavCustom + NavBtn_CreateContractFromWork) {
            // The focused row goes through keysOf as a list of one, which drops row -1, a null key
            // and a missing column alike. An empty result therefore means that there is no usable
            // work.
            const QList<int> one =
                keysOf(frmSmartList1->grid(), {frmSmartList1->grid()->currentSourceRow()}, QStringLiteral("idoeu"));
            if (one.isEmpty()) {
                ShowMessage(Msg_ChooseWorkForContract.text(), MessageKind::Information,
                            QStringLiteral("Créer un contrat à partir de l'oeuvre"));
                // Leaves the lambda only; the navigator has already been told that the click is
                // handled.
                return;
            }
            const int contract = CreateContractFromWork(DM->PgConnection1, one.first());
            // A negative number means that there is no contract to show.
            if (contract >= 0)
                OpenRecordByKey(QStringLiteral("idcontrat"), contract);
        }
    });
}

QList<int> TfrmFicheGroupeOeuvresDuGroupe::SelectedWorks() const
{
    grid::DataGrid* g = frmSmartList1->grid();
    // The template decides which columns the grid has, and one without idoeu offers no works to
    // act on. keysOf would look in the data set alone, so the grid's column is tested first.
    if (g->columnOfField(QStringLiteral("idoeu")) < 0)
        return {};
    return keysOf(g, g->selectedSourceRows(), QStringLiteral("idoeu"));
}

void TfrmFicheGroupeOeuvresDuGroupe::DetachSelectedWorks()
{
    // Asked before the selection is read; any answer other than Yes leaves the group as it is.
    if (Ask(askDetacherCetteOeuvre.text(), {Answer::Yes, Answer::No}, MessageKind::Warning) != Answer::Yes)
        return;
    // The list's keys, each read back as an integer.
    QList<int> ids;
    for (const QVariant& k : frmSmartList1->grid()->selectedKeys()) {
        bool ok = false;
        const int id = k.toInt(&ok);
        if (ok && !k.isNull())
            ids << id;
    }
    // The result tells whether the block ran through, and the list is read again only in that
    // case.
    const bool done = RunGuarded(
        [&] {
            WaitCursor wait;
            DetachWorks(DM->PgConnection1, FicheGroupe->IdGroupe, ids);
        },
        true);
    if (done)
        aRefreshWorksListExecute();
}

void TfrmFicheGroupeOeuvresDuGroupe::aInsertRegistrationMilestoneExecute()
{
    const QList<int> ids = SelectedWorks();
    // Nothing selected ends the action silently, as in the two group actions below.
    if (ids.isEmpty())
        return;
    RunGuarded(
        [&] {
            WaitCursor wait;
            InsertRegistrationMilestones(DM->PgConnection1, ids);
        },
        true);
}

void TfrmFicheGroupeOeuvresDuGroupe::aWorksCreateTempGroupExecute()
{
    const QList<int> ids = SelectedWorks();
    if (ids.isEmpty())
        return;
    int id = -1;
    // A closed qGroupe has no row to read a name from, so the name is then built from an empty
    // text.
    const QString name = TempGroupName(FicheGroupe->qGroupe.isActive() ? FicheGroupe->qGroupe.text("nom") : QString());
    // The new number comes out through the captured id. A failure returns here, so OpenGroupSheet
    // never receives the initial -1.
    if (!RunGuarded([&] { id = CreateGroupWithWorks(DM->PgConnection1, name, true, ids); }, true))
        return;
    // Guarded on its own: the group exists by now, and its sheet should open even if the list of
    // groups can't be refreshed.
    RunGuarded([] { DM->RefreshViewListeGroupesOeuvres(); });
    OpenGroupSheet(id);
}

void TfrmFicheGroupeOeuvresDuGroupe::aWorkExtractWorksToAnotherGroupExecute()
{
    const QList<int> ids = SelectedWorks();
    if (ids.isEmpty())
        return;
    const QString current = FicheGroupe->qGroupe.isActive() ? FicheGroupe->qGroupe.text("nom") : QString();
    // The current name serves only to propose one, which the user may change. An empty answer ends
    // the action before the database is touched.
    const QString name = AskText(caption_newgroup.text(), ask_newgroupname.text(), ExtractGroupName(current));
    if (name.isEmpty())
        return;
    int id = -1;
    if (!RunGuarded([&] { id = ExtractWorksToNewGroup(DM->PgConnection1, FicheGroupe->IdGroupe, name, ids); }, true))
        return;
    // Extraction also works on the group shown here, so this list is read again, which the
    // temporary group doesn't need. The separate guard lets the new sheet open even if a refresh
    // fails.
    RunGuarded([this] {
        aRefreshWorksListExecute();
        DM->RefreshViewListeGroupesOeuvres();
    });
    OpenGroupSheet(id);
}

void TfrmFicheGroupeOeuvresDuGroupe::aManualExpandAllExecute()
{
    grid::DataGrid* g = frmSmartList1->grid();
    // The loop counts the grid's displayed rows, while setDetailExpanded takes a row of the data.
    // Under a sort or filter the two differ, so each index is translated through sourceRowAt.
    for (int i = 0; i < g->rowCount(); ++i)
        g->setDetailExpanded(g->sourceRowAt(i), true);
}

void TfrmFicheGroupeOeuvresDuGroupe::aManualCollapseAllExecute()
{
    grid::DataGrid* g = frmSmartList1->grid();
    // Needs the same translation from displayed row to data row as expanding.
    for (int i = 0; i < g->rowCount(); ++i)
        g->setDetailExpanded(g->sourceRowAt(i), false);
}

// --- works dropped from another list -------------------------------------------

bool TfrmFicheGroupeOeuvresDuGroupe::CanDropFrom(QWidget* source)
{
    // The column is looked up in the data and not among the grid's columns, so a list that hides
    // idoeu can still be a source. A drag from another application has no source widget and is
    // refused.
    grid::DataGrid* g = gridOf(source);
    return g && g->dataSet() && g->dataSet()->fieldIndex(QStringLiteral("idoeu")) >= 0;
}

int TfrmFicheGroupeOeuvresDuGroupe::DropWorksFrom(QWidget* source)
{
    if (!CanDropFrom(source))
        return 0;
    grid::DataGrid* g = gridOf(source);
    WaitCursor wait;
    // With a multiple selection mode the selected rows are taken, otherwise the focused row alone.
    // An extended selection of three rows gives three keys; a single-selection grid gives at most
    // one.
    const bool many = g->view()->selectionMode() == QAbstractItemView::ExtendedSelection
                      || g->view()->selectionMode() == QAbstractItemView::MultiSelection;
    QList<int> rows = many ? g->selectedSourceRows() : QList<int>{};
    if (!many && g->currentSourceRow() >= 0)
        rows << g->currentSourceRow();
    const QList<int> ids = keysOf(g, rows, QStringLiteral("idoeu"));
    // Rows without a usable key end here, before anything is written or refreshed.
    if (ids.isEmpty())
        return 0;
    const int added = AddWorksToGroup(DM->PgConnection1, FicheGroupe->IdGroupe, ids);
    // An unopened list has nothing to refresh; the works are added to the group all the same.
    if (frmSmartList1->qList().isActive())
        frmSmartList1->qList().refresh();
    return added;
}

bool TfrmFicheGroupeOeuvresDuGroupe::eventFilter(QObject* watched, QEvent* event)
{
    // Qt delivers the drag events of a scroll area to its viewport, so that is the widget to
    // watch. Returning true below keeps the view's own drag handling from running as well.
    if (watched == frmSmartList1->grid()->view()->viewport()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
            auto* e = static_cast<QDragMoveEvent*>(event);
            auto* source = qobject_cast<QWidget*>(e->source());
            if (CanDropFrom(source)) {
                // Copy, because a drop adds the works to this group and removes nothing from the
                // list they come from.
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            auto* source = qobject_cast<QWidget*>(e->source());
            // The guard keeps an exception from escaping into Qt's event loop. DropWorksFrom tests
            // the source again, so an unsuitable one simply adds nothing.
            RunGuarded([&] { DropWorksFrom(source); });
            e->acceptProposedAction();
            return true;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- chain tree ------------------------------------------------------------------

void TfrmFicheGroupeOeuvresDuGroupe::restartTimer()
{
    // Each call starts the full interval anew, so calls in quick succession lead to one tick after
    // the last of them.
    Timer1->stop();
    Timer1->start();
}

bool TfrmFicheGroupeOeuvresDuGroupe::hasChainTree() const
{
    // The tree is known here only as a QWidget, so its methods are looked up by name at run time.
    // The signatures must stay in Qt's normalized form, without spaces or parameter names, or the
    // lookup returns -1. The notice shown in place of a tree has neither method.
    const QMetaObject* m = frmArboOeuvre1->metaObject();
    return m->indexOfMethod("initializeWork(int,int)") >= 0 && m->indexOfMethod("Fill()") >= 0;
}

int TfrmFicheGroupeOeuvresDuGroupe::ChainTreeChoice() const
{
    // Stays 0 when the widget offers no such method.
    int tp = 0;
    if (frmArboOeuvre1->metaObject()->indexOfMethod("thirdParty()") >= 0)
        QMetaObject::invokeMethod(frmArboOeuvre1, "thirdParty", Q_RETURN_ARG(int, tp));
    return tp;
}

void TfrmFicheGroupeOeuvresDuGroupe::Timer1Timer()
{
    // Stopped first, so a tick leads to one pass; only the waiting case below starts it again.
    Timer1->stop();
    // A deferred refresh: while another work holds the session (an import's
    // load), it waits for the next tick rather than failing.
    if (DM->PgConnection1.isLent()) {
        Timer1->start();
        return;
    }
    TfrmSmartList& list = *frmSmartList1;
    if (!list.qList().isActive())
        return;
    // Stays unset when no setting is stored, which keeps that case distinct from a stored empty
    // text.
    std::optional<QString> setting;
    const QString token = DefaultThirdPartyToken(DM->WorkstationId);
    if (SettingExists(token))
        setting = GetSetting(token);
    // 0 stands for no third party when the query is closed or has no rows.
    int first = 0;
    if (DM->qThirdParty.isActive() && !DM->qThirdParty.isEmpty())
        first = DM->qThirdParty.value("idthirdparty").toInt();
    // The tree's present choice is among the candidates, so it has to be read before
    // initializeWork is called on the tree.
    const int tp = ChainTreeThirdParty(ChainTreeChoice(), setting, first);
    const int row = list.grid()->currentSourceRow();
    if (list.grid()->columnOfField(QStringLiteral("idoeu")) < 0 || row < 0)
        return;
    const QVariant work = list.qList().valueAt(row, list.qList().fieldIndex("idoeu"));
    // Without a work number the tree keeps what it shows.
    if (work.isNull())
        return;
    if (!hasChainTree())
        return;
    // Counts only the passes that reach the tree, not the ticks that waited or returned early.
    ++m_treeRefreshes;
    // Fill takes no arguments, so the work and third party must be handed over first.
    QMetaObject::invokeMethod(frmArboOeuvre1, "initializeWork", Q_ARG(int, work.toInt()), Q_ARG(int, tp));
    QMetaObject::invokeMethod(frmArboOeuvre1, "Fill");
}

} // namespace vesk
