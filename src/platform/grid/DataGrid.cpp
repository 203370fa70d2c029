/*
 * Shows the rows of a data set in a tree view with grouping, filters, totals, check boxes and
 * detail grids. The view reads a GridModel laid over a DataSetModel; selections and mouse moves
 * speak in view indexes, and sourceRowOf and indexOfSourceRow translate them to and from rows of
 * the data set. The current row is kept equal on both sides: a move in the view moves the set at
 * once, a move of the set reaches the view at the next pass of the event loop, and m_syncing stops
 * either from echoing back. Changes of grouping, sorting or filter end in onRowsRebuilt, which
 * brings the view, the cached counts and the group box up to date. The detail grid under a row is
 * another DataGrid, built when the row is expanded and dropped when it is collapsed.
 */
#include "DataGrid.h"

#include "ColumnAutoWidth.h"
#include "GridBars.h"
#include "GridDelegate.h"
#include "GridHeader.h"
#include "platform/i18n/ResourceString.h"

#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace vesk::grid {

namespace {
VESK_RESOURCESTRING(DataGrid, Txt_FilterAll, "(Tous)");
VESK_RESOURCESTRING(DataGrid, Txt_FilterBlank, "(vide)");
VESK_RESOURCESTRING(DataGrid, Cap_Columns, "Colonnes");
VESK_RESOURCESTRING(DataGrid, Btn_Close, "Fermer");
} // namespace

using Kind = GridModel::NodeKind;

namespace {
// Rows dragged out leave as their keys, which the grid knows.
class GridTreeView : public QTreeView {
public:
    using QTreeView::QTreeView;
    // Set by the grid's constructor and emptied by its destructor, because the view can outlive
    // the grid's own members for a moment.
    std::function<void()> dragRows;
    bool isEditing() const { return state() == EditingState; }

protected:
    // Qt's own drag is replaced altogether: with no callback set, nothing is dragged. The allowed
    // actions passed in are not used, since startRowDrag offers a copy only.
    void startDrag(Qt::DropActions) override
    {
        if (dragRows)
            dragRows();
    }
};

constexpr int SearchPauseMs = 1000;
constexpr int MaxFilterValues = 1000;
} // namespace

// The order matters in places: the header is put on the view before the model, and the connections
// to selectionModel() come after setModel, which is what creates the selection model. Giving the
// view another model later would leave those connections on the old selection model.
DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    m_data = new DataSetModel(this);
    m_grid = new GridModel(m_data, this);
    auto* view = new GridTreeView(this);
    view->dragRows = [this] { startRowDrag(); };
    m_view = view;
    m_header = new GridHeader(m_view);
    m_view->setHeader(m_header);
    m_view->setModel(m_grid);
    auto* delegate = new GridDelegate(m_data, m_view);
    // The delegate holds no check state; it asks rowCheckState for each cell, which answers from
    // the selection. The lambda keeps a bare pointer to the grid, hence its removal in the
    // destructor.
    delegate->setCheckStateOf([this](const QModelIndex& index) { return rowCheckState(index); });
    m_view->setItemDelegate(delegate);
    m_view->setUniformRowHeights(true);
    m_view->setRootIsDecorated(false);
    m_view->setAllColumnsShowFocus(true);
    m_view->setAlternatingRowColors(false);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    setIncrementalSearch(false);
    // Dragging is allowed press by press: only from a row already selected,
    // so that a drag from any other row still selects rows.
    m_view->setDragDropMode(QAbstractItemView::DragOnly);
    // Off until a press says otherwise: eventFilter decides it again at each left press on the
    // viewport.
    m_view->setDragEnabled(false);
    m_view->setExpandsOnDoubleClick(false);
    QHeaderView* h = m_view->header();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    h->setStretchLastSection(false);
    h->setFirstSectionMovable(true);
    h->setContextMenuPolicy(Qt::CustomContextMenu);

    m_groupBox = new GroupByBox(this);
    m_groupBox->hide();
    m_bands = new GridBands(m_view, m_data, this);
    m_pinned = new PinnedGroupRows(m_view);
    m_autoWidth = new ColumnAutoWidth(m_view);
    m_searchPause = new QTimer(this);
    m_searchPause->setSingleShot(true);
    m_searchPause->setInterval(SearchPauseMs);
    // Each key the search handles restarts the timer, so the typed text is forgotten one second
    // after the last of them and the next letter begins a new search.
    connect(m_searchPause, &QTimer::timeout, this, [this] { m_search.clear(); });
    m_filterRow = new FilterRow(m_view, this);
    m_footer = new GridFooter(
        m_view, this, [this] { return footerLineCount(); },
        [this](int line, int col) { return footerCell(line, col); });
    m_filterRow->hide();
    m_footer->hide();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_groupBox);
    lay->addWidget(m_bands);
    lay->addWidget(m_filterRow);
    lay->addWidget(m_view, 1);
    lay->addWidget(m_footer);

    // A click on another column sorts it ascending; further clicks on the same column turn the
    // order round. With column 2 ascending, a click gives descending and the next one ascending
    // again. The header does not sort by itself here, so its indicator is set by hand to match the
    // model.
    connect(h, &QHeaderView::sectionClicked, this, [this](int col) {
        const bool same = m_grid->rows().sortColumn() == col;
        const Qt::SortOrder order =
            same && m_grid->rows().sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        m_grid->sort(col, order);
        m_view->header()->setSortIndicatorShown(true);
        m_view->header()->setSortIndicator(col, order);
    });
    connect(m_grid, &GridModel::rowsRebuilt, this, &DataGrid::onRowsRebuilt);
    connect(m_grid, &GridModel::summariesChanged, m_footer, qOverload<>(&QWidget::update));
    // A reset may bring columns of another count, so widths, visibility and the filter row are
    // laid out again from the column definitions.
    connect(m_grid, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnWidths);
    connect(m_data, &DataSetModel::editFailed, this, &DataGrid::editFailed);
    connect(m_filterRow, &FilterRow::filterChanged, this,
            [this](int col, const ColumnFilter& f) { m_grid->setFilter(col, f); });
    connect(m_footer, &GridFooter::menuRequested, this,
            [this](int, int col, const QPoint& at) { popSummaryMenu(col, false, at); });
    connect(m_grid, &GridModel::summariesChanged, m_footer, &QWidget::updateGeometry);
    connect(m_grid, &GridModel::styleRulesChanged, m_view->viewport(), qOverload<>(&QWidget::update));
    // Keeps the data set rows in the order they were selected. Rows deselected are taken out
    // before the new ones are appended, so a row dropped and picked again moves to the end: 7, 3,
    // 5, then 3 off and on, gives 7, 5, 3. Indexes without a data set row, such as group rows, are
    // passed over.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                QSet<int> gone;
                for (const QItemSelectionRange& r : deselected)
                    for (int i = r.top(); i <= r.bottom(); ++i)
                        if (const int row = m_grid->sourceRowOf(m_grid->index(i, 0, r.parent())); row >= 0)
                            gone.insert(row);
                if (!gone.isEmpty())
                    m_selectionOrder.removeIf([&](int row) { return gone.contains(row); });
                for (const QItemSelectionRange& r : selected)
                    for (int i = r.top(); i <= r.bottom(); ++i)
                        if (const int row = m_grid->sourceRowOf(m_grid->index(i, 0, r.parent())); row >= 0)
                            m_selectionOrder.append(row);
            });
    // The selection model empties itself at a reset without emitting selectionChanged, so the
    // handler above never hears of it and the list would keep rows no longer selected.
    connect(m_grid, &QAbstractItemModel::modelReset, this, [this] { m_selectionOrder.clear(); });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (m_focusedBold)
                    m_grid->setBoldSourceRow(m_grid->sourceRowOf(current));
                onViewCurrentChanged(current);
            });
    connect(m_view, &QTreeView::expanded, this, &DataGrid::onExpanded);
    connect(m_view, &QTreeView::collapsed, this, &DataGrid::onCollapsed);
    connect(m_view, &QTreeView::expanded, m_pinned, &PinnedGroupRows::refresh);
    connect(m_view, &QTreeView::collapsed, m_pinned, &PinnedGroupRows::refresh);
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, m_pinned, &PinnedGroupRows::refresh);
    connect(h, &QHeaderView::sectionResized, m_pinned, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_pinned, qOverload<>(&QWidget::update));
    // The cached counts per group are valid for one selection only. They are dropped before
    // headerCheckState asks for them, otherwise the header's box would show the state before the
    // change.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_selectedPerGroup.clear();
        if (m_checkBoxes) {
            m_header->setCheckState(headerCheckState());
            m_view->viewport()->update();
        }
    });
    // A search belongs to one column, so moving sideways ends it; moving up or down, as the search
    // itself does, leaves the typed text alone.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (m_filterButtons)
                    m_header->setFilterButtonColumn(current.column());
                if (current.column() != previous.column())
                    m_search.clear();
            });
    connect(h, &QHeaderView::customContextMenuRequested, this, [this](const QPoint& at) {
        const int col = m_header->logicalIndexAt(at);
        if (col >= 0)
            Q_EMIT headerMenuRequested(col, m_header->viewport()->mapToGlobal(at));
    });
    connect(m_header, &GridHeader::checkBoxClicked, this, [this] { toggleChecks({}); });
    connect(m_header, &GridHeader::sectionDropped, this, &DataGrid::onSectionDropped);
    connect(m_header, &GridHeader::filterButtonClicked, this, [this](int col) {
        QMenu* menu = createValueFilterMenu(col, this);
        // The menu is a child of the grid; without this attribute one more would stay behind at
        // each click until the grid itself goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_header->viewport()->mapToGlobal(m_header->filterButtonRect().bottomLeft()));
    });
    connect(m_groupBox, &GroupByBox::removeRequested, this, [this](int item) {
        QStringList fields = groupFields();
        fields.removeAt(item);
        setGroupFields(fields);
    });
    connect(m_groupBox, &GroupByBox::moveRequested, this, &DataGrid::moveGroup);
    // Keys arrive at the view and mouse events at its viewport, so both are watched; eventFilter
    // tells them apart by the watched object.
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
}

DataGrid::~DataGrid()
{
    // QWidget takes the view down after this part of the grid is gone, and
    // the view still works then (a window that closes hides its children):
    // nothing of it may reach the grid any more.
    m_view->removeEventFilter(this);
    m_view->viewport()->removeEventFilter(this);
    static_cast<GridTreeView*>(m_view)->dragRows = nullptr;
    if (auto* delegate = qobject_cast<GridDelegate*>(m_view->itemDelegate()))
        delegate->setCheckStateOf(nullptr);
    // Qt cuts connections to a receiver in the QObject destructor, which runs after the QWidget
    // one has deleted the children. A signal sent by a child on its way out would otherwise still
    // run lambdas that use members already destroyed.
    for (QObject* sender : std::initializer_list<QObject*>{m_view, m_view->selectionModel(), m_header, m_grid, m_data,
                                                           m_filterRow, m_footer, m_groupBox})
        if (sender)
            disconnect(sender, nullptr, this, nullptr);
}

void DataGrid::setDataSet(db::DataSet* dataSet)
{
    // The set already shown told the model of its new rows and fields when
    // it was opened again: laying out every row once more would be waste.
    if (dataSet && dataSet == m_data->dataSet()) {
        // A move still waiting to be shown is overtaken by the direct showRow below.
        m_pendingRow = NoPendingRow;
        showRow(dataSet->recNo());
        return;
    }
    // The set left behind may live on and move; its signals must no longer steer this grid.
    if (db::DataSet* old = m_data->dataSet())
        disconnect(old, nullptr, this, nullptr);
    m_data->setDataSet(dataSet);
    if (dataSet) {
        connect(dataSet, &db::DataSet::currentRowChanged, this, &DataGrid::onDataSetRowChanged);
        connect(dataSet, &db::DataSet::stateChanged, this, [this](db::DataSet::State s) {
            if (s == db::DataSet::State::Insert) {
                // A pending move would be carried out at the next pass of the event loop and take
                // the view off the new row again.
                m_pendingRow = NoPendingRow;
                showRow(m_data->newRow()); // the user types into the new row
            }
        });
        // the footer's totals were those of the rows read so far
        if (auto* q = qobject_cast<db::Query*>(dataSet))
            connect(q, &db::Query::readingFinished, m_footer, qOverload<>(&QWidget::update));
    }
    // Columns of another count come with the model's reset (applyColumnWidths);
    // the same columns keep what the user made of them, filters included.
    m_pendingRow = NoPendingRow;
    showRow(dataSet ? dataSet->recNo() : -1);
}

db::DataSet* DataGrid::dataSet() const
{
    return m_data->dataSet();
}

// Starts over with another set of columns: the old ones are forgotten first, then the sections go
// back to their natural order and take the widths of the new definitions.
void DataGrid::setColumns(std::vector<GridColumn> columns)
{
    m_grid->forgetColumns();
    m_view->header()->setSortIndicatorShown(false);
    m_data->setColumns(std::move(columns));
    QHeaderView* h = m_view->header();
    // Sections keep their places when the columns change, so any order the user dragged is undone
    // from the left. With logical columns 2, 0, 1 on screen, moving 0 to place 0 gives 0, 2, 1,
    // and moving 1 to place 1 gives 0, 1, 2; places already done are not disturbed.
    for (int c = 0; c < h->count(); ++c)
        h->moveSection(h->visualIndex(c), c);
    applyColumnWidths();
}

void DataGrid::setBands(QList<GridBand> bands)
{
    m_bands->setBands(std::move(bands));
}

// The bold row then follows the current row through the currentRowChanged handler; -1 stands for
// no bold row.
void DataGrid::setFocusedRowBold(bool on)
{
    m_focusedBold = on;
    m_grid->setBoldSourceRow(on ? m_grid->sourceRowOf(m_view->currentIndex()) : -1);
}

void DataGrid::setColumnCaption(const QString& field, const QString& caption)
{
    m_data->setColumnCaption(field, caption);
}

const std::vector<GridColumn>& DataGrid::columns() const
{
    return m_data->columns();
}

int DataGrid::columnOfField(const QString& field) const
{
    return m_data->columnOfField(field);
}

void DataGrid::setReadOnly(bool readOnly)
{
    m_data->setReadOnly(readOnly);
}

// Takes width and visibility from the column definitions, so what the user resized or hid is
// overwritten each time this runs. The loop stops at the shorter of the model's and the header's
// count, as the two may differ for a moment.
void DataGrid::applyColumnWidths()
{
    QHeaderView* h = m_view->header();
    for (int c = 0; c < m_data->columnCount() && c < h->count(); ++c) {
        const GridColumn& col = m_data->column(c);
        h->resizeSection(c, col.width);
        h->setSectionHidden(c, !col.visible);
    }
    m_filterRow->rebuild(m_data->columnCount());
}

// --- current row

void DataGrid::onViewCurrentChanged(const QModelIndex& current)
{
    if (m_syncing)
        return;
    m_pendingRow = NoPendingRow; // the user's choice wins over a move not yet shown
    const int row = m_grid->sourceRowOf(current);
    // Nothing is moved when the index has no data set row (a group row, for instance), when the
    // set is closed or stands there already, or when the row is the one being inserted.
    db::DataSet* ds = m_data->dataSet();
    if (row < 0 || !ds || !ds->isActive() || ds->recNo() == row || row == m_data->newRow())
        return;
    // moveTo makes the set report its new row; with the flag up, onDataSetRowChanged ignores that
    // echo.
    m_syncing = true;
    try {
        ds->moveTo(row); // posts a pending edit of the row left
    } catch (const db::Error& e) {
        // Must come before showRow, which does nothing while the flag is up; the view would then
        // stay on a row the set never reached.
        m_syncing = false;
        Q_EMIT editFailed(e.message());
        showRow(ds->recNo()); // back to the row that could not be left
        return;
    }
    m_syncing = false;
}

// A program walking a data set moves it thousands of times; the view goes
// to the row where it stops, at the next pass of the event loop.
void DataGrid::onDataSetRowChanged(int row)
{
    if (m_syncing)
        return;
    // Only the first move of a series starts a timer; later ones just replace the row. Moves to 5,
    // 6 and 7 within one pass of the event loop lead to a single showRow(7).
    const bool queued = m_pendingRow != NoPendingRow;
    m_pendingRow = row;
    if (!queued)
        QTimer::singleShot(0, this, &DataGrid::syncCurrentRow);
}

void DataGrid::syncCurrentRow()
{
    // The timer cannot be called back, so it may find nothing left to do: a click, a rebuild, or a
    // caller asking for the current row may have settled the pending move first.
    if (m_pendingRow == NoPendingRow)
        return;
    const int row = m_pendingRow;
    m_pendingRow = NoPendingRow;
    showRow(row);
}

// Moves the view without moving the data set: m_syncing keeps onViewCurrentChanged quiet. The
// current column is kept, or column 0 taken when there is no current cell yet. A row the grid does
// not hold gives an invalid index, and the view stays where it is.
void DataGrid::showRow(int row)
{
    if (m_syncing)
        return;
    const QModelIndex index = m_grid->indexOfSourceRow(row, std::max(0, m_view->currentIndex().column()));
    if (!index.isValid() || index == m_view->currentIndex())
        return;
    m_syncing = true;
    m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(index);
    m_syncing = false;
}

// A pending move is carried out first, so a caller who has just moved the data set gets the new
// row and not the one the view still shows.
int DataGrid::currentSourceRow() const
{
    const_cast<DataGrid*>(this)->syncCurrentRow();
    return m_grid->sourceRowOf(m_view->currentIndex());
}

// Unlike showRow this does not raise m_syncing, so the data set follows to the row through
// onViewCurrentChanged, posting a pending edit on the way. A row the grid does not hold is
// ignored.
void DataGrid::setCurrentSourceRow(int row)
{
    const QModelIndex index = m_grid->indexOfSourceRow(row, 0);
    if (index.isValid())
        m_view->selectionModel()->setCurrentIndex(index,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Puts right what a new arrangement of the rows invalidates. Every group is expanded again, also
// those the user had collapsed, and each group row spans the full width.
void DataGrid::onRowsRebuilt()
{
    const int groups = int(m_grid->rows().groups().size());
    const bool grouped = m_grid->groupColumn() >= 0;
    m_view->setRootIsDecorated(grouped || hasDetail());
    // Detail grids make some rows much taller than others; with uniform heights the view would
    // measure one row and use its height for all.
    m_view->setUniformRowHeights(!hasDetail());
    for (int g = 0; g < groups; ++g) {
        const QModelIndex gi = m_grid->groupIndex(g);
        m_view->setFirstColumnSpanned(gi.row(), gi.parent(), true);
        m_view->expand(gi);
    }
    // Drops the entries whose detail grid has been destroyed meanwhile; the living ones stay.
    for (auto it = m_details.begin(); it != m_details.end();)
        it = it.value() ? std::next(it) : m_details.erase(it);
    db::DataSet* ds = m_data->dataSet();
    // During an insert the new row is the one to show, ahead of the row the set is positioned on.
    // As the row is read here directly, a pending move has nothing left to add and is discarded.
    const int current = m_data->newRow() >= 0 ? m_data->newRow() : (ds ? ds->recNo() : -1);
    m_pendingRow = NoPendingRow;
    if (ds && m_grid->sourceRowOf(m_view->currentIndex()) != current)
        showRow(current);
    m_footer->update();
    // The cache has one entry per group, so it must not survive a change in the number or order of
    // the groups.
    m_selectedPerGroup.clear();
    if (m_checkBoxes)
        m_header->setCheckState(headerCheckState());
    refreshGroupByBox();
    m_pinned->refresh();
}

// Gives the rows in the order the grid shows them, not in the order of the data set: row 9 at
// position 0 and row 4 at position 1 come out as 9, 4.
QList<int> DataGrid::selectedSourceRows() const
{
    const_cast<DataGrid*>(this)->syncCurrentRow();
    QList<QPair<int, int>> rows; // position in the grid, data set row
    // Range by range: asking row by row whether it is selected takes as
    // long as there are ranges, one per group when all rows are.
    for (const QItemSelectionRange& r : m_view->selectionModel()->selection())
        for (int i = r.top(); i <= r.bottom(); ++i)
            if (const int row = m_grid->sourceRowOf(m_grid->index(i, 0, r.parent())); row >= 0)
                rows.append({m_grid->rows().positionOf(row), row});
    std::sort(rows.begin(), rows.end());
    // std::unique only removes neighbours, so it relies on the sort above. A row covered by more
    // than one range would otherwise be reported twice.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<int> out;
    for (const auto& p : rows)
        out << p.second;
    return out;
}

// The selection itself decides which rows are returned, the recorded order only how they are
// arranged. Taking each row out of the set as it is written keeps it from appearing twice. With 2,
// 5, 8 selected and 8, 2 recorded, the result is 8, 2, 5.
QList<int> DataGrid::selectedSourceRowsInSelectionOrder() const
{
    const QList<int> selected = selectedSourceRows();
    QSet<int> left(selected.begin(), selected.end());
    QList<int> out;
    for (int row : m_selectionOrder)
        if (left.remove(row))
            out << row;
    for (int row : selected) // selected in a way the grid did not see
        if (left.remove(row))
            out << row;
    return out;
}

// Follows the order of the grid. Without a data set, or when the set has no field of the key's
// name, the list is empty even if rows are selected; startRowDrag then starts no drag.
QVariantList DataGrid::selectedKeys() const
{
    QVariantList keys;
    db::DataSet* ds = m_data->dataSet();
    const int f = ds ? ds->fieldIndex(m_keyField) : -1;
    if (f < 0)
        return keys;
    for (int row : selectedSourceRows())
        keys << m_data->fieldValue(row, f);
    return keys;
}

void DataGrid::selectSourceRows(const QList<int>& rows)
{
    QItemSelection sel;
    for (int row : rows) {
        const QModelIndex i = m_grid->indexOfSourceRow(row, 0);
        if (i.isValid())
            sel.select(i, i);
    }
    m_view->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Set after the select call, whose selectionChanged handler has just recorded the rows in the
    // order of the ranges; this puts the caller's order in its place. Rows the grid does not hold
    // may stay in the list, since selectedSourceRowsInSelectionOrder leaves out what is not
    // selected.
    m_selectionOrder = rows;
}

bool DataGrid::post()
{
    return m_data->post();
}

// --- filter row and sorting

void DataGrid::setFilterRowVisible(bool on)
{
    m_filterRow->setVisible(on);
}

bool DataGrid::isFilterRowVisible() const
{
    // isVisible() would say no as long as the window is not on screen, and a layout saved then
    // would lose the filter row. isHidden() tells only whether the row itself was switched off;
    // the footer and the group box are asked the same way.
    return !m_filterRow->isHidden();
}

// The filter is given both to the filter row, which columnFilter reads back, and to the model,
// which applies it; setting one alone would let them disagree. An unknown field is ignored.
void DataGrid::setColumnFilter(const QString& field, const ColumnFilter& filter)
{
    const int col = columnOfField(field);
    if (col < 0)
        return;
    m_filterRow->setFilter(col, filter);
    m_grid->setFilter(col, filter);
}

ColumnFilter DataGrid::columnFilter(const QString& field) const
{
    return m_filterRow->filter(columnOfField(field));
}

void DataGrid::clearFilters()
{
    m_filterRow->clear();
    m_grid->clearFilters();
}

void DataGrid::setFilterButtonsOnFocusedColumn(bool on)
{
    m_filterButtons = on;
    m_header->setFilterButtonColumn(on ? m_view->currentIndex().column() : -1);
}

// The column's values, each a choice that filters on it, and a choice that
// ends the column's filter.
QMenu* DataGrid::createValueFilterMenu(int column, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (column < 0 || column >= m_data->columnCount())
        return menu;
    // The actions keep the field's name rather than the column number and look the column up again
    // when they are triggered.
    const QString field = m_data->column(column).field;
    const ColumnFilter current = columnFilter(field);
    QAction* all = menu->addAction(Txt_FilterAll.text());
    connect(all, &QAction::triggered, this, [this, field] { setColumnFilter(field, {}); });
    menu->addSeparator();
    std::set<QString> seen;
    QStringList values;
    // Goes through all rows of the data model, not only those passing the filters, so that another
    // value can be chosen while a filter is on. Texts are told apart by case here, although the
    // filter is not: "Paris" and "paris" are two entries that let the same rows through.
    for (int r = 0; r < m_data->rowCount(); ++r)
        if (const QString t = m_data->displayText(r, column); seen.insert(t).second)
            values << t;
    std::sort(values.begin(), values.end(),
              [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    for (qsizetype i = 0; i < values.size() && i < MaxFilterValues; ++i) {
        const QString v = values[i];
        // A blank value needs the Empty operator: Equals without an operand counts as no condition
        // and would let every row pass.
        const ColumnFilter f =
            v.isEmpty() ? ColumnFilter{FilterOp::Empty, {}, {}} : ColumnFilter{FilterOp::Equals, v, {}};
        QAction* a = menu->addAction(v.isEmpty() ? Txt_FilterBlank.text() : v);
        a->setCheckable(true);
        a->setChecked(current.isActive() && current == f);
        connect(a, &QAction::triggered, this, [this, field, f] { setColumnFilter(field, f); });
    }
    // The values are cut after sorting, so of 1200 the first 1000 in the locale's order are
    // offered, and the disabled entry shows that there are more.
    if (values.size() > MaxFilterValues)
        menu->addAction(QStringLiteral("…"))->setEnabled(false);
    return menu;
}

// A field the grid does not have ends the sorting instead of leaving the old one, which matters
// for a saved layout naming a column since removed.
void DataGrid::sortBy(const QString& field, Qt::SortOrder order)
{
    const int col = columnOfField(field);
    if (col < 0) {
        clearSort();
        return;
    }
    m_grid->sort(col, order);
    m_view->header()->setSortIndicatorShown(true);
    m_view->header()->setSortIndicator(col, order);
}

void DataGrid::clearSort()
{
    m_grid->clearSort();
    m_view->header()->setSortIndicatorShown(false);
}

// --- totals

void DataGrid::setFooterVisible(bool on)
{
    m_footer->setVisible(on);
}

bool DataGrid::isFooterVisible() const
{
    return !m_footer->isHidden();
}

void DataGrid::setFooterSummary(const QString& field, SummaryKind kind)
{
    const int col = columnOfField(field);
    if (col >= 0)
        m_grid->setFooterSummary(col, kind);
}

SummaryKind DataGrid::footerSummary(const QString& field) const
{
    return m_grid->footerSummary(columnOfField(field));
}

QVariant DataGrid::footerValue(const QString& field) const
{
    return m_grid->footerValue(columnOfField(field));
}

QString DataGrid::footerText(const QString& field) const
{
    const int col = columnOfField(field);
    return col < 0 ? QString() : m_grid->footerText(col);
}

void DataGrid::setGroupField(const QString& field)
{
    setGroupFields(field.isEmpty() ? QStringList{} : QStringList{field});
}

QString DataGrid::groupField() const
{
    const QStringList f = groupFields();
    return f.isEmpty() ? QString() : f.first();
}

// Unknown fields are left out, and a field named twice counts at its first place only. The check
// is made on the column number, so two spellings that lead to the same column cannot group by it
// twice.
void DataGrid::setGroupFields(const QStringList& fields)
{
    QList<int> cols;
    for (const QString& f : fields)
        if (const int c = columnOfField(f); c >= 0 && !cols.contains(c))
            cols << c;
    m_grid->setGroupColumns(cols);
}

QStringList DataGrid::groupFields() const
{
    QStringList out;
    for (int c : m_grid->groupColumns())
        out << m_data->column(c).field;
    return out;
}

void DataGrid::setGroupFootersVisible(bool on)
{
    m_grid->setGroupFootersVisible(on);
}

void DataGrid::setGroupSummary(const QString& field, SummaryKind kind)
{
    const int col = columnOfField(field);
    if (col >= 0)
        m_grid->setGroupSummary(col, kind);
}

SummaryKind DataGrid::groupSummary(const QString& field) const
{
    return m_grid->groupSummary(columnOfField(field));
}

// A number outside the groups gives an invalid QVariant, so callers can pass what groupOfIndex
// returned without testing it.
QVariant DataGrid::groupKey(int group) const
{
    const auto& groups = m_grid->rows().groups();
    return group >= 0 && group < int(groups.size()) ? groups[size_t(group)].key : QVariant();
}

QVariant DataGrid::groupSummaryValue(int group, const QString& field) const
{
    return m_grid->groupValue(group, columnOfField(field));
}

void DataGrid::popSummaryMenu(int col, bool groupFooter, const QPoint& at)
{
    // A handler set by the program replaces the built-in menu entirely; it is told the column,
    // whether a group's footer was hit, and the place in global coordinates.
    if (m_summaryMenu) {
        m_summaryMenu(col, groupFooter, at);
        return;
    }
    QMenu* menu = createSummaryMenu(col, groupFooter, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(at);
}

void DataGrid::addFooterLine(FooterLine line)
{
    m_footerLines.append(std::move(line));
    // The footer's height depends on the number of lines, so the layout has to ask for its size
    // again; repainting alone would not make room.
    m_footer->updateGeometry();
    m_footer->update();
}

void DataGrid::clearFooterLines()
{
    m_footerLines.clear();
    m_footer->updateGeometry();
    m_footer->update();
}

// With no lines of the program the summary line is shown even when it is empty, so that there is
// somewhere to call up its menu. With such lines it appears only if at least one column has a
// total.
bool DataGrid::summaryLineShown() const
{
    if (m_footerLines.isEmpty())
        return true;
    for (int c = 0; c < m_data->columnCount(); ++c)
        if (m_grid->footerSummary(c) != SummaryKind::None)
            return true;
    return false;
}

// Two lines of the program make 2 without any column total and 3 with one; no lines at all still
// make 1.
int DataGrid::footerLineCount() const
{
    return int(m_footerLines.size()) + (summaryLineShown() ? 1 : 0);
}

FooterCell DataGrid::footerCell(int line, int col) const
{
    if (summaryLineShown()) {
        if (line == 0) {
            QString text = m_grid->footerText(col);
            // rows still being read: a total of those read so far
            if (auto* q = qobject_cast<db::Query*>(m_data->dataSet()); q && q->isReading() && !text.isEmpty())
                text += QStringLiteral(" …");
            return {text, {}};
        }
        --line;
    }
    if (line < 0 || line >= m_footerLines.size())
        return {};
    const FooterLine& l = m_footerLines[line];
    return {l.text ? l.text(col) : QString(), l.color ? l.color(col) : QColor()};
}

QString DataGrid::footerLineText(int line, const QString& field) const
{
    const int col = columnOfField(field);
    return col < 0 ? QString() : footerCell(line, col).text;
}

QColor DataGrid::footerLineColor(int line, const QString& field) const
{
    const int col = columnOfField(field);
    return col < 0 ? QColor() : footerCell(line, col).color;
}

QMenu* DataGrid::createSummaryMenu(int column, bool groupFooter, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const int f = m_data->fieldIndex(column);
    db::DataSet* ds = m_data->dataSet();
    // A column with a lookup counts as not numeric even where the field beneath it holds numbers.
    const bool numeric =
        ds && f >= 0 && !m_data->column(column).lookup.isSet() && isNumericType(db::metaTypeOf(ds->field(f).type));
    const SummaryKind current = groupFooter ? m_grid->groupSummary(column) : m_grid->footerSummary(column);
    auto add = [&](SummaryKind kind) {
        QAction* a = menu->addAction(summaryCaption(kind));
        a->setCheckable(true);
        a->setChecked(current == kind);
        a->setEnabled(summaryApplies(kind, numeric));
        // The action fires after this method has returned, so it takes copies of the column, the
        // kind and the footer; the enclosing lambda may use references because it runs only within
        // this call.
        connect(a, &QAction::triggered, this, [this, column, kind, groupFooter] {
            if (groupFooter)
                m_grid->setGroupSummary(column, kind);
            else
                m_grid->setFooterSummary(column, kind);
        });
    };
    for (SummaryKind k :
         {SummaryKind::Count, SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max, SummaryKind::Average})
        add(k);
    menu->addSeparator();
    add(SummaryKind::None);
    return menu;
}

// Returning true keeps an event from the view, returning the base class's answer lets the view
// handle it. The check box, group double click and group footer menu are taken over entirely; a
// double click on a data row is reported and then passed on.
bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress)
        return searchKey(static_cast<QKeyEvent*>(event)) || QWidget::eventFilter(watched, event);
    if (watched != m_view->viewport())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        const QModelIndex index = m_view->indexAt(pos);
        if (e->button() == Qt::LeftButton && m_checkBoxes && index.isValid()) {
            // The box sits in the first shown column, wherever in the row the press fell, so that
            // column's cell is asked for the box's rectangle.
            const QModelIndex cell = index.siblingAtColumn(firstShownSection(m_header));
            auto* d = qobject_cast<GridDelegate*>(m_view->itemDelegateForIndex(cell));
            if (d && d->checkBoxRect(m_view, m_view->visualRect(cell), cell).contains(pos)) {
                // The view must not see the press, or it would replace the whole selection by the
                // clicked row. The release that follows is held back too, by way of this flag.
                // Double clicks come through here as well, so two quick clicks toggle twice.
                m_checkPress = true;
                toggleChecks(cell);
                return true;
            }
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // With Ctrl or Shift held, the press is meant to change the selection, so no drag may
            // start; the same goes for a row not yet selected.
            if (e->button() == Qt::LeftButton)
                m_view->setDragEnabled(e->modifiers() == Qt::NoModifier && m_grid->kindOf(index) == Kind::Data
                                       && m_view->selectionModel()->isSelected(index));
            break;
        }
        // Taken before the view, which keeps double clicks on editable cells
        // to itself and never reports those on group rows.
        if (e->button() == Qt::LeftButton && m_grid->kindOf(index) == Kind::Group) {
            Q_EMIT groupDoubleClicked(groupKey(m_grid->groupOfIndex(index)));
            return true;
        }
        const int row = m_grid->sourceRowOf(index);
        // a double click on a row's button is the button's, not the row's
        const bool button = row >= 0 && index.column() >= 0 && index.column() < m_data->columnCount()
                            && m_data->column(index.column()).isButton();
        if (e->button() == Qt::LeftButton && row >= 0 && !button)
            Q_EMIT cellDoubleClicked(row, index.column());
        break;
    }
    case QEvent::MouseButtonRelease:
        // Reads the flag and lowers it in one step, so that only the release belonging to a press
        // on a check box is swallowed.
        if (std::exchange(m_checkPress, false))
            return true;
        break;
    case QEvent::ContextMenu: {
        auto* e = static_cast<QContextMenuEvent*>(event);
        const QModelIndex index = m_view->indexAt(e->pos());
        if (m_grid->kindOf(index) == Kind::GroupFooter) {
            popSummaryMenu(index.column(), true, e->globalPos());
            return true;
        }
        break;
    }
    case QEvent::ToolTip: return showCellHint(static_cast<QHelpEvent*>(event));
    case QEvent::Resize: m_pinned->refresh(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

// A cell's full text when the cell cuts it off; nothing otherwise.
bool DataGrid::showCellHint(QHelpEvent* e)
{
    const QModelIndex index = m_view->indexAt(e->pos());
    auto* d = qobject_cast<GridDelegate*>(m_view->itemDelegateForIndex(index));
    const QRect rect = m_view->visualRect(index);
    if (d && m_grid->kindOf(index) == Kind::Data && d->isTextCut(m_view, rect, index)) {
        QToolTip::showText(e->globalPos(), index.data().toString(), m_view->viewport(), rect);
    } else {
        QToolTip::hideText();
        e->ignore();
    }
    return true;
}

// --- incremental search

void DataGrid::setIncrementalSearch(bool on)
{
    m_incrementalSearch = on;
    m_search.clear();
    // Searching, typing no longer starts an editor.
    m_view->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                               : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);
}

// True means the search has used the key and the view must not see it. While a cell is being
// edited, or when the current row is not a data row, all keys are left to the view.
bool DataGrid::searchKey(QKeyEvent* e)
{
    const QModelIndex current = m_view->currentIndex();
    if (!m_incrementalSearch || static_cast<GridTreeView*>(m_view)->isEditing()
        || m_grid->kindOf(current) != Kind::Data)
        return false;
    if (current.column() != m_searchColumn) {
        m_search.clear();
        m_searchColumn = current.column();
    }
    QString text;
    // Escape drops the whole search text and Backspace its last character; with nothing typed,
    // both keep their usual meaning in the view.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Backspace) {
        if (m_search.isEmpty())
            return false;
        text = e->key() == Qt::Key_Escape ? QString() : m_search.chopped(1);
    } else {
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier) || e->text().isEmpty()
            || !e->text().at(0).isPrint())
            return false;
        text = m_search + e->text();
    }
    // Restarted also by a character that matches no row, so a typing slip does not cut the pause
    // short.
    m_searchPause->start();
    if (text.isEmpty()) {
        m_search.clear();
        return true;
    }
    // From the current row on, in the grid's order, round to the start. A
    // character that no row continues is not taken.
    const RowSet& rows = m_grid->rows();
    const int n = rows.count();
    const int start = std::max(0, rows.positionOf(m_grid->sourceRowOf(current)));
    // The current row is tried first, so a longer text can stay where it is: "d" goes to "Dupont"
    // and "du" remains there. With 5 rows and the current one at position 3, the order is 3, 4, 0,
    // 1, 2. When no row matches, neither m_search nor the current cell changes.
    for (int i = 0; i < n; ++i) {
        const int row = rows.sourceRow((start + i) % n);
        if (!m_data->displayText(row, m_searchColumn).startsWith(text, Qt::CaseInsensitive))
            continue;
        m_search = text;
        const QModelIndex target = m_grid->indexOfSourceRow(row, m_searchColumn);
        // The target lies in the same column, so the currentChanged handler does not clear the
        // text just stored.
        m_view->selectionModel()->setCurrentIndex(target,
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_view->scrollTo(target);
        break;
    }
    return true;
}

// --- check boxes and dragging rows

void DataGrid::setCheckBoxSelection(bool on)
{
    m_checkBoxes = on;
    m_header->setCheckBoxShown(on);
    m_header->setCheckState(headerCheckState());
    m_view->viewport()->update();
}

// Counted once per change of the selection, range by range (a range is a
// run of rows under one parent): painting asks for each group row.
const std::vector<int>& DataGrid::selectedPerGroup() const
{
    // An empty vector means not counted yet. Once counted it has one entry per group and a last
    // one for the whole grid, so it is never empty, even without groups.
    if (!m_selectedPerGroup.empty())
        return m_selectedPerGroup;
    const auto& groups = m_grid->rows().groups();
    m_selectedPerGroup.assign(groups.size() + 1, 0);
    for (const QItemSelectionRange& r : m_view->selectionModel()->selection()) {
        int g = -1, rows = r.bottom() - r.top() + 1;
        if (!groups.empty()) {
            // Data rows only under innermost groups, before their footer.
            g = m_grid->groupOfIndex(r.parent());
            if (g < 0 || m_grid->kindOf(r.parent()) != Kind::Group || groups[size_t(g)].childCount > 0)
                continue;
            // The footer row comes after the group's data rows and may be selected with them. For
            // a group of 5 rows, a range from 3 to 5 is cut to 3 to 4 and counts 2; the footer
            // alone, 5 to 5, gives 0 and is skipped below.
            rows = std::min(r.bottom(), groups[size_t(g)].count - 1) - r.top() + 1;
        } else if (r.parent().isValid()) {
            continue; // detail rows
        }
        if (rows <= 0)
            continue;
        m_selectedPerGroup.back() += rows;
        // The rows are added to the innermost group and to each group around it, so an outer
        // group's box can be drawn without looking at its subgroups.
        for (; g >= 0; g = groups[size_t(g)].parent)
            m_selectedPerGroup[size_t(g)] += rows;
    }
    return m_selectedPerGroup;
}

namespace {
Qt::CheckState checkStateOf(int selected, int count)
{
    // Nothing selected is tested first, so a group of no rows reads as unchecked rather than
    // checked. Of 5 rows, 0 give unchecked, 3 partially checked and 5 checked.
    return selected == 0 ? Qt::Unchecked : selected >= count ? Qt::Checked : Qt::PartiallyChecked;
}
} // namespace

// The boxes are a view of the selection and store nothing themselves. No value means that the cell
// has no box: another column, a footer or detail row, or check boxes switched off.
std::optional<Qt::CheckState> DataGrid::rowCheckState(const QModelIndex& index) const
{
    if (!m_checkBoxes || index.column() != firstShownSection(m_header))
        return std::nullopt;
    switch (m_grid->kindOf(index)) {
    case Kind::Data: return m_view->selectionModel()->isSelected(index) ? Qt::Checked : Qt::Unchecked;
    case Kind::Group: {
        const int g = m_grid->groupOfIndex(index);
        return checkStateOf(selectedPerGroup()[size_t(g)], m_grid->rows().groups()[size_t(g)].count);
    }
    default: return std::nullopt;
    }
}

Qt::CheckState DataGrid::headerCheckState() const
{
    return rowCount() == 0 ? Qt::Unchecked : checkStateOf(selectedPerGroup().back(), rowCount());
}

// A data row's box adds or takes away its row, a group row's box all the
// group's rows, the header's all the rows that pass the filter (`index`
// invalid).
void DataGrid::toggleChecks(const QModelIndex& index)
{
    // A partly checked box becomes fully checked at the first click, and only a full one clears
    // its rows.
    if (m_grid->kindOf(index) == Kind::Data)
        m_view->selectionModel()->select(index, QItemSelectionModel::Toggle | QItemSelectionModel::Rows);
    else
        selectPositions(index, (index.isValid() ? rowCheckState(index) : headerCheckState()) != Qt::Checked);
}

// Selects or deselects the data rows of one group, or of the whole grid for an index outside any
// group, and leaves the rest of the selection as it was. Only column 0 is put in the ranges; the
// Rows flag widens them to whole rows.
void DataGrid::selectPositions(const QModelIndex& group, bool on)
{
    const auto& groups = m_grid->rows().groups();
    QItemSelection sel;
    if (groups.empty()) {
        if (rowCount() > 0)
            sel.select(m_grid->index(0, 0), m_grid->index(rowCount() - 1, 0));
    } else {
        int first = 0, last = rowCount();
        // Groups are compared by the positions of their rows. One with first 10 and count 6 covers
        // 10 to 15: inner groups starting at 10 and 13 are taken, one starting at 16 is not.
        if (const int g = m_grid->groupOfIndex(group); g >= 0) {
            first = groups[size_t(g)].first;
            last = first + groups[size_t(g)].count;
        }
        // The rows of the innermost groups, each a run of rows of the tree.
        for (int g = 0; g < int(groups.size()); ++g) {
            const RowSet::Group& grp = groups[size_t(g)];
            if (grp.childCount > 0 || grp.count == 0 || grp.first < first || grp.first >= last)
                continue;
            const QModelIndex parent = m_grid->groupIndex(g);
            // Ends at the last data row, so the group's footer is not selected.
            sel.select(m_grid->index(0, 0, parent), m_grid->index(grp.count - 1, 0, parent));
        }
    }
    // The view would find the place of each range, one group after the
    // other, to repaint it: the whole viewport is repainted instead.
    m_view->setUpdatesEnabled(false);
    m_view->selectionModel()->select(sel, (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect)
                                              | QItemSelectionModel::Rows);
    m_view->setUpdatesEnabled(true);
    m_view->viewport()->update();
}

// The keys travel as one text such as "12,15,31", once as plain text for other programs and once
// in UTF-8 under the grid's own type. The drag takes over the mime data. Only copying is offered,
// so the rows dragged stay in the grid.
void DataGrid::startRowDrag()
{
    QStringList keys;
    for (const QVariant& k : selectedKeys())
        keys << k.toString();
    if (keys.isEmpty())
        return;
    const QString text = keys.join(QLatin1Char(','));
    auto* mime = new QMimeData;
    mime->setText(text);
    mime->setData(QString::fromLatin1(KeysMimeType), text.toUtf8());
    auto* drag = new QDrag(m_view);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction);
}

// --- group-by box

void DataGrid::setGroupByBoxVisible(bool on)
{
    m_groupBox->setVisible(on);
}

bool DataGrid::isGroupByBoxVisible() const
{
    return !m_groupBox->isHidden();
}

void DataGrid::refreshGroupByBox()
{
    QStringList captions;
    for (int c : m_grid->groupColumns())
        captions << m_data->column(c).shownCaption();
    m_groupBox->setItems(captions);
}

// A header let go on the box groups by its column at that place (a column
// already grouping moves there).
void DataGrid::onSectionDropped(int col, const QPoint& globalPos)
{
    const QPoint at = m_groupBox->mapFromGlobal(globalPos);
    if (!isGroupByBoxVisible() || !m_groupBox->rect().contains(at) || col < 0 || col >= m_data->columnCount())
        return;
    QStringList fields = groupFields();
    const QString field = m_data->column(col).field;
    // The place is counted with the dragged column still in the list, so taking the column out
    // from further left shifts it by one. With A, B, C and A dropped at 3, removing A leaves B, C,
    // the place becomes 2, and the result is B, C, A.
    int to = m_groupBox->insertPosition(at);
    if (const qsizetype was = fields.indexOf(field); was >= 0) {
        fields.removeAt(was);
        if (was < to)
            --to;
    }
    fields.insert(to, field);
    setGroupFields(fields);
}

void DataGrid::moveGroup(int from, int to)
{
    QStringList fields = groupFields();
    if (from < 0 || from >= fields.size())
        return;
    const QString field = fields.takeAt(from);
    // The target is a gap counted before the field was taken out, so it drops by one when the
    // field moves right: in A, B, C, moving 0 to 2 gives B, A, C. The clamp turns a target beyond
    // either end into the nearest valid one.
    fields.insert(std::clamp(from < to ? to - 1 : to, 0, int(fields.size())), field);
    setGroupFields(fields);
}

// --- columns

void DataGrid::setColumnVisible(const QString& field, bool on)
{
    const int col = columnOfField(field);
    if (col >= 0)
        m_view->header()->setSectionHidden(col, !on);
}

bool DataGrid::isColumnVisible(const QString& field) const
{
    const int col = columnOfField(field);
    return col >= 0 && !m_view->header()->isSectionHidden(col);
}

void DataGrid::setColumnWidth(const QString& field, int width)
{
    const int col = columnOfField(field);
    if (col >= 0)
        m_view->header()->resizeSection(col, width);
}

// In the order on screen, which is not that of columns() once the user has moved a section.
QStringList DataGrid::visibleFields() const
{
    QStringList out;
    QHeaderView* h = m_view->header();
    for (int v = 0; v < h->count(); ++v) {
        const int col = h->logicalIndex(v);
        if (!h->isSectionHidden(col))
            out << m_data->column(col).field;
    }
    return out;
}

QDialog* DataGrid::showColumnChooser()
{
    // One chooser per grid: a second call brings the open one to the front.
    if (m_chooser) {
        m_chooser->raise();
        return m_chooser;
    }
    auto* dlg = new QDialog(this);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setWindowTitle(Cap_Columns.text());
    auto* list = new QListWidget(dlg);
    QHeaderView* h = m_view->header();
    for (int v = 0; v < h->count(); ++v) {
        const int col = h->logicalIndex(v);
        auto* item = new QListWidgetItem(m_data->column(col).shownCaption(), list);
        // The list follows the order on screen, so each item carries its logical column; the
        // item's own row would name the wrong column after a move.
        item->setData(Qt::UserRole, col);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(h->isSectionHidden(col) ? Qt::Unchecked : Qt::Checked);
    }
    // Connected once the list is filled, as setting the first check states also reports changes.
    // From here on, each tick shows or hides its column at once, and closing the dialog confirms
    // nothing further.
    connect(list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_view->header()->setSectionHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
    });
    // labelled by the program rather than by Qt, whose texts stay English
    auto* buttons = new QDialogButtonBox(dlg);
    buttons->addButton(Btn_Close.text(), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, dlg, &QDialog::close);
    auto* lay = new QVBoxLayout(dlg);
    lay->addWidget(list);
    lay->addWidget(buttons);
    m_chooser = dlg;
    dlg->show();
    return dlg;
}

void DataGrid::setColumnAutoWidth(bool on)
{
    m_autoWidth->setEnabled(on);
}

bool DataGrid::columnAutoWidth() const
{
    return m_autoWidth->isEnabled();
}

void DataGrid::fitColumnsToContents()
{
    for (int c = 0; c < m_grid->columnCount(); ++c)
        if (!m_view->header()->isSectionHidden(c))
            m_view->resizeColumnToContents(c);
}

// --- detail level

void DataGrid::setDetail(DetailFactory factory, std::vector<GridColumn> columns)
{
    // An empty factory switches the detail level off. The columns are used for detail grids built
    // from now on; this call does not touch those already open.
    m_detailFactory = std::move(factory);
    m_detailColumns = std::move(columns);
    m_grid->setDetailEnabled(bool(m_detailFactory));
}

void DataGrid::setDetailExpanded(int sourceRow, bool on)
{
    const QModelIndex index = m_grid->indexOfSourceRow(sourceRow, 0);
    if (!index.isValid() || !hasDetail())
        return;
    m_view->setExpanded(index, on);
}

DataGrid* DataGrid::detailGrid(int sourceRow) const
{
    return m_details.value(sourceRow).data();
}

// The first living detail grid speaks for all of them. If none is open, the layout kept from the
// last one collapsed is returned.
GridLayout DataGrid::detailLayout() const
{
    for (const auto& d : m_details)
        if (d)
            return d->layout();
    return m_detailLayout;
}

void DataGrid::onExpanded(const QModelIndex& index)
{
    // Also called for groups, which have no data set row, and for a row whose detail grid still
    // exists; neither needs a new grid.
    const int row = m_grid->sourceRowOf(index);
    if (row < 0 || !hasDetail() || detailGrid(row))
        return;
    db::DataSet* ds = m_data->dataSet();
    const int keyField = ds ? ds->fieldIndex(m_keyField) : -1;
    const QVariant key = keyField < 0 ? QVariant() : m_data->fieldValue(row, keyField);
    std::unique_ptr<db::DataSet> rows;
    try {
        // The factory gets the row's key, or an invalid QVariant when there is no key field. An
        // error is reported through editFailed, and a null result means no detail; in both cases
        // the row stays expanded without a grid, and expanding it again asks once more.
        rows = m_detailFactory(key);
    } catch (const db::Error& e) {
        Q_EMIT editFailed(e.message());
        return;
    }
    if (!rows)
        return;
    auto* detail = new DataGrid;
    db::DataSet* owned = rows.release();
    // The detail grid becomes the owner of its data set, so both go together.
    owned->setParent(detail);
    detail->setDataSet(owned);
    detail->setColumns(m_detailColumns);
    // Comes after setColumns, because a layout finds its columns by field name and would otherwise
    // be overwritten by the default widths.
    if (!m_detailLayout.isEmpty())
        detail->applyLayout(m_detailLayout);
    connect(detail, &DataGrid::editFailed, this, &DataGrid::editFailed);
    connect(detail, &DataGrid::headerMenuRequested, this,
            [this, detail](int col, const QPoint& at) { Q_EMIT detailHeaderMenuRequested(detail, col, at); });
    // A handler suppresses the built-in summary menu, so it is set only if someone listens to the
    // signal; otherwise a right click would bring up nothing. Listeners connected later do not
    // affect grids already built.
    if (isSignalConnected(QMetaMethod::fromSignal(&DataGrid::detailSummaryMenuRequested)))
        detail->setSummaryMenuHandler([this, detail](int col, bool groupFooter, const QPoint& at) {
            Q_EMIT detailSummaryMenuRequested(detail, col, groupFooter, at);
        });
    // The detail sits in the single child row of the data row, spread over all columns. The view
    // takes ownership of the widget set there.
    const QModelIndex place = m_grid->index(0, 0, m_grid->indexOfSourceRow(row, 0));
    m_view->setFirstColumnSpanned(0, place.parent(), true);
    m_view->setIndexWidget(place, detail);
    m_details.insert(row, detail);
    Q_EMIT detailGridCreated(detail);
}

void DataGrid::onCollapsed(const QModelIndex& index)
{
    const int row = m_grid->sourceRowOf(index);
    if (row < 0)
        return;
    if (DataGrid* d = detailGrid(row)) {
        // Read before the widget is taken off, since setIndexWidget has the view delete the old
        // one. Detail grids opened later start with this layout, so the user's changes carry over
        // from row to row.
        m_detailLayout = d->layout();
        m_view->setIndexWidget(m_grid->index(0, 0, index), nullptr);
    }
    // With the entry gone, expanding the row again calls the factory and reads the detail rows
    // afresh.
    m_details.remove(row);
}

// --- layout

GridLayout DataGrid::layout() const
{
    GridLayout l;
    QHeaderView* h = m_view->header();
    for (int v = 0; v < h->count(); ++v) {
        const int col = h->logicalIndex(v);
        // A hidden section reports size 0; the defined width is saved instead, so that the column
        // has a usable width when it is shown again.
        l.columns.append({m_data->column(col).field,
                          h->sectionSize(col) > 0 ? h->sectionSize(col) : m_data->column(col).width,
                          !h->isSectionHidden(col)});
    }
    const int sc = m_grid->rows().sortColumn();
    if (sc >= 0) {
        l.sortField = m_data->column(sc).field;
        l.sortOrder = m_grid->rows().sortOrder();
    }
    l.groupFields = groupFields();
    l.footerVisible = isFooterVisible();
    l.groupFootersVisible = m_grid->groupFootersVisible();
    l.filterRowVisible = isFilterRowVisible();
    l.groupByBoxVisible = isGroupByBoxVisible();
    // Only totals that are set are written down; applyLayout takes a missing field as None.
    for (int c = 0; c < m_data->columnCount(); ++c) {
        if (m_grid->footerSummary(c) != SummaryKind::None)
            l.footerSummaries.insert(m_data->column(c).field, m_grid->footerSummary(c));
        if (m_grid->groupSummary(c) != SummaryKind::None)
            l.groupSummaries.insert(m_data->column(c).field, m_grid->groupSummary(c));
    }
    return l;
}

void DataGrid::applyLayout(const GridLayout& l)
{
    if (l.isEmpty())
        return;
    QHeaderView* h = m_view->header();
    // Columns the layout names come first, in its order; the grid's other
    // columns follow, and fields the grid no longer has are passed over.
    int visual = 0;
    // The place advances only for fields found. With columns A, B, C and a layout naming C, X, A,
    // C goes to place 0, X is skipped, A goes to 1 and B ends up last.
    for (const ColumnLayout& c : l.columns) {
        const int col = columnOfField(c.field);
        if (col < 0)
            continue;
        h->moveSection(h->visualIndex(col), visual++);
        h->resizeSection(col, c.width);
        h->setSectionHidden(col, !c.visible);
    }
    if (l.sortField.isEmpty())
        clearSort();
    else
        sortBy(l.sortField, l.sortOrder);
    setGroupFields(l.groupFields);
    setGroupFootersVisible(l.groupFootersVisible);
    setFooterVisible(l.footerVisible);
    setFilterRowVisible(l.filterRowVisible);
    setGroupByBoxVisible(l.groupByBoxVisible);
    // Runs over the grid's columns rather than the layout's entries, so a total the layout does
    // not mention is removed. Field names are compared without regard to case, which a plain
    // lookup in the map would not do.
    for (int c = 0; c < m_data->columnCount(); ++c) {
        const QString& f = m_data->column(c).field;
        SummaryKind fk = SummaryKind::None, gk = SummaryKind::None;
        for (auto it = l.footerSummaries.begin(); it != l.footerSummaries.end(); ++it)
            if (it.key().compare(f, Qt::CaseInsensitive) == 0)
                fk = it.value();
        for (auto it = l.groupSummaries.begin(); it != l.groupSummaries.end(); ++it)
            if (it.key().compare(f, Qt::CaseInsensitive) == 0)
                gk = it.value();
        m_grid->setFooterSummary(c, fk);
        m_grid->setGroupSummary(c, gk);
    }
}

void DataGrid::saveLayout(QSettings& settings) const
{
    layout().save(settings);
}

void DataGrid::restoreLayout(QSettings& settings)
{
    if (settings.contains(QStringLiteral("Layout")))
        applyLayout(GridLayout::load(settings));
    // Read after the layout, so where both are stored this setting decides whether the filter row
    // is shown. A missing entry changes nothing.
    const QVariant box = settings.value(QStringLiteral("ViewFilterBox"));
    if (box.isValid())
        setFilterRowVisible(box.toBool());
}

} // namespace vesk::grid
