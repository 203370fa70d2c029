/*
 * Edits the list of clients and shows beside it the holders attached to the current one. The
 * holder list is a detail query that follows the client's idclient, and rows dragged from another
 * grid onto it are attached by updating their idclient in the ad table. Drag events reach the page
 * through an event filter on the list's viewport, which hands a drop to DropHolders. Saved changes
 * to clients are announced through the clientsChanged service.
 */
#include "frameConfigClients.h"

#include "ConfigPageSteps.h"
#include "platform/i18n/ResourceString.h"

#include "platform/db/Connection.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "shell/Prompter.h"

#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMimeData>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(frameConfigClients, Ask_SaveThisClient, "Enregistrer les modifications apportées à ce client ?");
const QString DragAHolderHere = QStringLiteral("Vous devez faire glisser un acteur ici");

// A drag's source is a widget inside the grid, so the parents are climbed until a grid is met. A
// null source, as with a drag from another program, gives null.
grid::DataGrid* gridOf(QObject* o)
{
    for (; o; o = o->parent())
        if (auto* g = qobject_cast<grid::DataGrid*>(o))
            return g;
    return nullptr;
}

// Both the grid's columns and its data must have idad, since the drop reads that field from each
// row. A null grid or one without data gives false.
bool showsHolders(const grid::DataGrid* g)
{
    return g && g->dataSet() && g->columnOfField(QStringLiteral("idad")) >= 0 && g->dataSet()->fieldIndex(u"idad") >= 0;
}
} // namespace

TfrmConfigClients::TfrmConfigClients(db::Connection& connection, ClientsServices services, QWidget* parent)
    : QWidget(parent), qClients(connection), qLinkedAds(connection), m_connection(connection),
      m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmConfigClients"));
    qClients.setSql(QStringLiteral("SELECT * FROM clients ORDER BY name"));
    qClients.setUpdateTable(QStringLiteral("clients"), {QStringLiteral("idclient")});
    qClients.setRequired({QStringLiteral("name")});
    qLinkedAds.setSql(QStringLiteral("SELECT idad, nom, idclient FROM ad WHERE idclient = :idclient ORDER BY nom"));
    // The client's idclient feeds the :idclient parameter of the detail query.
    qLinkedAds.setMaster(&qClients, {QStringLiteral("idclient")}, {QStringLiteral("idclient")});

    auto* h = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    std::vector<grid::GridColumn> columns{kit::column(QStringLiteral("idclient"), QStringLiteral("idClient"), 60),
                                          kit::column(QStringLiteral("name"), QStringLiteral("Name"), 200),
                                          kit::lookupColumn(QStringLiteral("idsociete"), QStringLiteral("Société"),
                                                            m_services.companies, QStringLiteral("idsociete"),
                                                            {QStringLiteral("nom")}, 160),
                                          kit::column(QStringLiteral("is_us"), QStringLiteral("C'est nous !"), 80)};
    // The key is shown but cannot be typed in, as the holders' rows refer to it.
    columns[0].readOnly = true;
    gClients = kit::editableGrid(this, &qClients, std::move(columns));
    gClients->setObjectName(QStringLiteral("gClients"));
    navClients = kit::navigator(this, &qClients);
    using Nav = grid::DataNavigator;
    navClients->setHint(Nav::Insert, QStringLiteral("Create a new client"));
    navClients->setHint(Nav::Delete, QStringLiteral("Delete this client"));
    navClients->setHint(Nav::Post, QStringLiteral("Save"));
    navClients->setHint(Nav::Cancel, QStringLiteral("Cancel"));
    navClients->setHint(Nav::Refresh, QStringLiteral("Refresh list"));
    left->addWidget(gClients, 1);
    left->addWidget(navClients);
    h->addLayout(left, 3);

    auto* box = new QGroupBox(QStringLiteral("Acteurs rattachés"), this);
    box->setObjectName(QStringLiteral("gbLinkedAds"));
    auto* v = new QVBoxLayout(box);
    gLinkedAds = new grid::DataGrid(box);
    gLinkedAds->setObjectName(QStringLiteral("gLinkedAds"));
    gLinkedAds->setColumns({kit::hidden(QStringLiteral("idad")),
                            grid::ReadOnlyColumn(QStringLiteral("nom"), QStringLiteral("Nom"), 220),
                            kit::hidden(QStringLiteral("idclient"))});
    gLinkedAds->setDataSet(&qLinkedAds);
    gLinkedAds->view()->setAcceptDrops(true);
    gLinkedAds->view()->viewport()->setAcceptDrops(true);
    // Qt delivers drag events to the viewport and not to the view around it, so the filter has to
    // sit there.
    gLinkedAds->view()->viewport()->installEventFilter(this);
    v->addWidget(gLinkedAds);
    h->addWidget(box, 2);

    // The program's list of clients follows what is saved here.
    for (auto signal : {&db::DataSet::rowInserted, &db::DataSet::rowUpdated, &db::DataSet::rowRemoved})
        connect(&qClients, signal, this, [this] {
            // The service is optional, and an empty function must not be called.
            if (m_services.clientsChanged)
                ShowFailures(m_services.clientsChanged);
        });
    // A client saved for the first time shows its holders (none yet).
    connect(&qClients, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
        // Browse is reached after a save as well as after a cancelled insertion; while a row is
        // being edited or inserted the list is left alone.
        if (s == db::DataSet::State::Browse)
            ShowFailures([this] { readLinkedAds(); });
    });
}

void TfrmConfigClients::readLinkedAds()
{
    // Without a current client the parameter is NULL. In SQL "idclient = NULL" is true for no row,
    // so the list comes out empty instead of showing the unattached holders.
    const QVariant id = qClients.recNo() >= 0 ? qClients.value(u"idclient") : QVariant();
    qLinkedAds.setParam(u"idclient", id);
    qLinkedAds.open();
}

void TfrmConfigClients::OpenFrame()
{
    if (!qClients.isActive())
        qClients.open();
    // The clients are opened first, because the holders are read for the current client.
    if (!qLinkedAds.isActive())
        readLinkedAds();
}

void TfrmConfigClients::Post()
{
    PostIfEditing(qClients);
}

void TfrmConfigClients::Cancel()
{
    CancelIfEditing(qClients);
}

void TfrmConfigClients::OnCloseQuery(bool& canClose)
{
    AskToSave(qClients, Ask_SaveThisClient, canClose);
}

// Answers without any message, unlike DropHolders, which tells the user when the source is not
// suitable.
bool TfrmConfigClients::CanDropFrom(const grid::DataGrid* source) const
{
    return qClients.isActive() && !qClients.isEmpty() && qClients.state() != db::DataSet::State::Insert
           && showsHolders(source);
}

int TfrmConfigClients::DropHolders(grid::DataGrid* source)
{
    // A client still being inserted has no saved row that the holders could refer to. These cases
    // return 0 silently.
    if (!qClients.isActive() || qClients.isEmpty() || qClients.state() == db::DataSet::State::Insert)
        return 0;
    if (!showsHolders(source)) {
        ShowMessage(DragAHolderHere);
        return 0;
    }
    db::DataSet* rows = source->dataSet();
    QList<int> selected = source->selectedSourceRows();
    // With nothing selected, the current row is the one dropped; with no current row either, the
    // loop does not run and 0 is returned.
    if (selected.isEmpty() && source->currentSourceRow() >= 0)
        selected << source->currentSourceRow();
    // Read once before the loop, so all the holders of one drop go to the same client.
    const QVariant client = qClients.value(u"idclient");
    int updated = 0;
    // One statement per holder: those attached before a failure stay attached.
    try {
        for (int r : std::as_const(selected)) {
            const QVariant idad = rows->valueAt(r, u"idad");
            // A row without a key, such as one not saved yet, is skipped and not counted.
            if (idad.isNull())
                continue;
            // The update goes straight to the table: neither the source grid's data nor the list
            // here knows of it, hence the rereading below.
            db::exec(m_connection, QStringLiteral("UPDATE ad SET idclient = $1 WHERE idad = $2"), {client, idad});
            ++updated;
        }
    } catch (...) {
        // The holders attached before the failure are shown before the error goes on to the
        // caller.
        if (updated)
            readLinkedAds();
        throw;
    }
    if (updated)
        readLinkedAds();
    return updated;
}

bool TfrmConfigClients::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gLinkedAds->view()->viewport()
        && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
        // Drag enter and drag move events derive from QDropEvent in Qt, so one cast serves the
        // three types.
        auto* e = static_cast<QDropEvent*>(event);
        grid::DataGrid* source = gridOf(e->source());
        const bool fromGrid = source && e->mimeData()->hasFormat(QString::fromLatin1(grid::DataGrid::KeysMimeType));
        // Returning true even when the event is ignored keeps the viewport from handling it
        // itself. The format check leaves out drags that start in a grid but do not carry row
        // keys.
        if (!fromGrid || !qClients.isActive() || qClients.isEmpty()) {
            e->ignore();
            return true;
        }
        // While the mouse moves, only acceptance is decided, which sets the cursor the user sees;
        // nothing is written before the drop.
        if (event->type() != QEvent::Drop) {
            if (showsHolders(source))
                e->acceptProposedAction();
            else
                e->ignore();
            return true;
        }
        // DropHolders may throw, and an exception must not travel through Qt's event loop, so it
        // is run inside ShowFailures.
        ShowFailures([this, source] { DropHolders(source); });
        e->acceptProposedAction();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vesk
