/*
 * Shows named values in a two-column tree, under optional categories. An item holds the index of
 * its VerticalRow in m_rows, and the row tells its editor, its format and whether its value lives
 * in the item or in a data set field. Edits from the delegate's editors and from check boxes go
 * through setValue(), which stores the value and lets showValue() write the cell again from
 * rawValue(). Data set signals redraw the bound rows, some at once and row moves after a short
 * delay. The free functions at the end show or hide rows and fit the widget's height to them.
 */
#include "VerticalGrid.h"

#include "LookupCombo.h"
#include "NoMouseWheel.h"

#include "platform/db/Error.h"

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <limits>

namespace vesk::grid {

namespace {
constexpr int RowIndexRole = Qt::UserRole + 1; // index in m_rows, -1 for a category
constexpr int TagRole = Qt::UserRole + 2;
constexpr int OwnValueRole = Qt::UserRole + 3;
} // namespace

// Draws the grid lines inside the cells and gives the value column its editors.
class VerticalGridDelegate : public QStyledItemDelegate {
public:
    explicit VerticalGridDelegate(VerticalGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        const int h = m_grid->drawsHorizontalLines() ? m_grid->gridLineWidth() : 0;
        // The line is part of the row's height: 24 pixels with a line of 1 give 25.
        s.setHeight(m_grid->rowHeight(m_grid->itemFromIndex(index)) + h);
        return s;
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        const int w = m_grid->gridLineWidth();
        const int h = m_grid->drawsHorizontalLines() ? w : 0;
        // The base class paints a shorter cell, which leaves the bottom strip free for the line.
        o.rect.setHeight(o.rect.height() - h);
        QStyledItemDelegate::paint(p, o, index);
        p->save();
        p->setPen(Qt::NoPen);
        p->setBrush(option.palette.color(QPalette::Mid));
        // bottom() is the last pixel row: for top 0, height 25 and h 1 it is 24, and the strip
        // starts at 24.
        if (h > 0)
            p->drawRect(QRect(option.rect.left(), option.rect.bottom() - h + 1, option.rect.width(), h));
        const bool vertical = m_grid->gridLines() == VerticalGrid::GridLines::Vertical
                              || m_grid->gridLines() == VerticalGrid::GridLines::Both;
        if (vertical && index.column() == 0)
            p->drawRect(QRect(option.rect.right() - w + 1, option.rect.top(), w, option.rect.height()));
        p->restore();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const VerticalRow* row = m_grid->rowOf(m_grid->itemFromIndex(index));
        // Item flags cover both columns, so the column test is what keeps captions from being
        // edited.
        if (!row || index.column() != 1 || row->readOnly || row->editor == RowEditor::Check)
            return nullptr;
        QWidget* editor = nullptr;
        switch (row->editor) {
        case RowEditor::Lookup: {
            auto* combo = new LookupCombo(parent);
            combo->setSource(row->lookup.dataSet, row->lookup.keyField, row->lookup.listFields);
            editor = combo;
            break;
        }
        case RowEditor::Date: {
            auto* date = new QDateEdit(parent);
            date->setCalendarPopup(true);
            date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            editor = date;
            break;
        }
        case RowEditor::Number: {
            auto* spin = new QDoubleSpinBox(parent);
            // The spin box's default range of 0 to 99.99 would clamp the value.
            spin->setRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
            // The box rounds to its decimals, so they also limit what is written back: with 2,
            // 1.239 becomes 1.24.
            spin->setDecimals(row->format.kind == DisplayFormat::Kind::Default ? 2 : row->format.decimals);
            spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
            editor = spin;
            break;
        }
        default: editor = new QLineEdit(parent); break;
        }
        editor->setAutoFillBackground(true);
        ignoreMouseWheel(editor);
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // Starts from the stored value, not the cell's text, so nothing has to be parsed back from
        // its format.
        const QVariant v = m_grid->rawValue(m_grid->itemFromIndex(index));
        // A date box cannot be empty, so a null date opens on today; a null number opens as 0.
        if (auto* combo = qobject_cast<LookupCombo*>(editor))
            combo->setKeyValue(v);
        else if (auto* date = qobject_cast<QDateEdit*>(editor))
            date->setDate(v.toDate().isValid() ? v.toDate() : QDate::currentDate());
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
            spin->setValue(v.toDouble());
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(v.toString());
    }

    // The model is bypassed, because setValue() also knows how to write to a data set field. A
    // text editor left empty gives null, not an empty text.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const VerticalRow* row = m_grid->rowOf(m_grid->itemFromIndex(index));
        if (!row)
            return;
        QVariant v;
        if (auto* combo = qobject_cast<LookupCombo*>(editor))
            v = combo->keyValue();
        else if (auto* date = qobject_cast<QDateEdit*>(editor))
            v = date->date();
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(editor))
            v = spin->value();
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            v = line->text().isEmpty() ? QVariant() : QVariant(line->text());
        m_grid->setValue(row->name, v);
    }

private:
    VerticalGrid* m_grid;
};

VerticalGrid::VerticalGrid(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIndentation(12);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(m_lineWidth);
    header()->setStretchLastSection(true);
    header()->resizeSection(0, 160);
    setItemDelegate(new VerticalGridDelegate(this));
    // The height of a line edit, so that an editor fits in its row.
    m_rowHeight = QLineEdit().sizeHint().height();
    applyMargins();
    // Check rows open no editor, so their tick is passed on from here.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        const VerticalRow* row = rowOf(item);
        if (m_showing || !row || column != 1 || row->editor != RowEditor::Check)
            return;
        setValue(row->name, item->checkState(1) == Qt::Checked);
    });
}

QTreeWidgetItem* VerticalGrid::addCategory(const QString& caption, bool expanded, int tag,
                                           QTreeWidgetItem* parentCategory)
{
    auto* item = parentCategory ? new QTreeWidgetItem(parentCategory) : new QTreeWidgetItem(this);
    item->setText(0, caption);
    // Needed because a missing role reads as 0, which rowOf() would take for the first row.
    item->setData(0, RowIndexRole, -1);
    item->setData(0, TagRole, tag);
    item->setFirstColumnSpanned(true);
    QFont f = font();
    f.setBold(true);
    item->setFont(0, f);
    item->setFlags(Qt::ItemIsEnabled);
    item->setExpanded(expanded);
    return item;
}

QTreeWidgetItem* VerticalGrid::addRow(const VerticalRow& row, QTreeWidgetItem* category)
{
    // Appended first, so that the item's index, size() - 1, finds it: the third row gets 2.
    // Appending can move the rows, so a pointer from rowOf() must not be kept across addRow().
    m_rows.append(row);
    auto* item = category ? new QTreeWidgetItem(category) : new QTreeWidgetItem(this);
    item->setText(0, row.caption.isEmpty() ? row.name : row.caption);
    item->setData(0, RowIndexRole, int(m_rows.size() - 1));
    item->setData(0, TagRole, row.tag);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!row.readOnly)
        flags |= row.editor == RowEditor::Check ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    item->setFlags(flags);
    if (row.field.isEmpty())
        item->setData(1, OwnValueRole, row.value);
    showValue(item);
    return item;
}

// Null for a null item and for a category; callers rely on this to skip both.
const VerticalRow* VerticalGrid::rowOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    const int i = item->data(0, RowIndexRole).toInt();
    return i >= 0 && i < m_rows.size() ? &m_rows[i] : nullptr;
}

// Includes categories and hidden or collapsed items, unlike shownRows().
QList<QTreeWidgetItem*> VerticalGrid::allRows() const
{
    QList<QTreeWidgetItem*> out;
    for (QTreeWidgetItemIterator it(const_cast<VerticalGrid*>(this)); *it; ++it)
        out << *it;
    return out;
}

// Takes the first match in tree order and ignores case, so of two rows named "a" and "A" the
// second cannot be reached by name.
QTreeWidgetItem* VerticalGrid::rowItem(const QString& name) const
{
    for (QTreeWidgetItem* item : allRows())
        if (const VerticalRow* r = rowOf(item); r && r->name.compare(name, Qt::CaseInsensitive) == 0)
            return item;
    return nullptr;
}

void VerticalGrid::setDataSet(db::DataSet* dataSet)
{
    // The former data set must no longer redraw this grid. A null data set is allowed and leaves
    // the bound rows without a value.
    if (m_ds)
        disconnect(m_ds, nullptr, this, nullptr);
    m_ds = dataSet;
    if (m_ds) {
        // A walk through the data set shows only the row where it stops.
        connect(m_ds, &db::DataSet::currentRowChanged, this, [this] {
            // Ten moves in a row queue one timer, which fires when the event loop runs again; the
            // other signals redraw at once.
            if (!m_refreshPending) {
                m_refreshPending = true;
                QTimer::singleShot(0, this, &VerticalGrid::syncWithDataSet);
            }
        });
        connect(m_ds, &db::DataSet::rowsReset, this, &VerticalGrid::refreshBound);
        connect(m_ds, &db::DataSet::stateChanged, this, &VerticalGrid::refreshBound);
        connect(m_ds, &db::DataSet::rowUpdated, this, &VerticalGrid::refreshBound);
        connect(m_ds, &db::DataSet::fieldChanged, this, &VerticalGrid::refreshBound);
    }
    refreshBound();
}

// Reads the data set's current row directly, so value() is up to date even while a refresh is
// pending. An inactive data set or an unknown field gives an invalid value.
QVariant VerticalGrid::rawValue(const QTreeWidgetItem* item) const
{
    const VerticalRow* row = rowOf(item);
    if (!row)
        return {};
    if (row->field.isEmpty())
        return item->data(1, OwnValueRole);
    if (!m_ds || !m_ds->isActive() || m_ds->fieldIndex(row->field) < 0)
        return {};
    return m_ds->value(row->field);
}

void VerticalGrid::showValue(QTreeWidgetItem* item)
{
    const VerticalRow* row = rowOf(item);
    if (!row)
        return;
    // setText() and setCheckState() emit itemChanged; the flag stops these changes from being
    // taken for an edit.
    m_showing = true;
    const QVariant v = rawValue(item);
    if (row->editor == RowEditor::Check) {
        item->setCheckState(1, v.toBool() ? Qt::Checked : Qt::Unchecked);
    } else if (row->editor == RowEditor::Lookup) {
        item->setText(1, v.isNull() ? QString() : lookupDisplayText(row->lookup, v));
    } else {
        DisplayFormat f = row->format;
        if (row->editor == RowEditor::Date && f.kind == DisplayFormat::Kind::Default)
            f = DisplayFormat::date();
        item->setText(1, formatValue(v, f));
        if (row->editor == RowEditor::Number)
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_showing = false;
}

// Does nothing when another signal has refreshed the rows since the timer was queued.
void VerticalGrid::syncWithDataSet()
{
    if (m_refreshPending)
        refreshBound();
}

void VerticalGrid::refreshBound()
{
    m_refreshPending = false;
    for (QTreeWidgetItem* item : allRows())
        if (const VerticalRow* r = rowOf(item); r && !r->field.isEmpty())
            showValue(item);
}

QVariant VerticalGrid::value(const QString& name) const
{
    return rawValue(rowItem(name));
}

QString VerticalGrid::displayText(const QString& name) const
{
    // The texts may lag behind after a move, so catch up first; the cast is needed because that
    // changes the items.
    const_cast<VerticalGrid*>(this)->syncWithDataSet();
    QTreeWidgetItem* item = rowItem(name);
    return item ? item->text(1) : QString();
}

// Gives false for an unknown name, an inactive data set or a refused value, and then sends no
// valueChanged. A bound value goes into the record being edited and is not posted here.
bool VerticalGrid::setValue(const QString& name, const QVariant& value)
{
    QTreeWidgetItem* item = rowItem(name);
    const VerticalRow* row = rowOf(item);
    if (!row)
        return false;
    if (row->field.isEmpty()) {
        item->setData(1, OwnValueRole, value);
    } else {
        if (!m_ds || !m_ds->isActive())
            return false;
        try {
            // The first change opens the edit and later ones join it. An error from either call is
            // caught below.
            if (!m_ds->isEditing())
                m_ds->edit();
            m_ds->setValue(row->field, value);
        } catch (const db::Error& e) {
            Q_EMIT editFailed(e.message());
            showValue(item);
            return false;
        }
    }
    showValue(item);
    Q_EMIT valueChanged(row->name, value);
    return true;
}

void VerticalGrid::setRowCaption(const QString& name, const QString& caption)
{
    if (QTreeWidgetItem* item = rowItem(name))
        item->setText(0, caption);
}

void VerticalGrid::setRowVisible(const QString& name, bool on)
{
    if (QTreeWidgetItem* item = rowItem(name))
        item->setHidden(!on);
}

// Looks at the row's own flag: a row inside a hidden or collapsed category still counts as
// visible.
bool VerticalGrid::isRowVisible(const QString& name) const
{
    QTreeWidgetItem* item = rowItem(name);
    return item && !item->isHidden();
}

int VerticalGrid::tagOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, TagRole).toInt() : 0;
}

void VerticalGrid::setTag(QTreeWidgetItem* item, int tag)
{
    if (item)
        item->setData(0, TagRole, tag);
}

void VerticalGrid::applyMargins()
{
    setLineWidth(m_lineWidth);
    // The line above the first row.
    setViewportMargins(0, drawsHorizontalLines() ? m_lineWidth : 0, 0, 0);
    // Row heights include the line, so a change of lines needs a new layout.
    doItemsLayout();
}

void VerticalGrid::setGridLines(GridLines lines)
{
    m_lines = lines;
    applyMargins();
}

void VerticalGrid::setGridLineWidth(int width)
{
    m_lineWidth = std::max(0, width);
    applyMargins();
}

void VerticalGrid::setDefaultRowHeight(int height)
{
    m_rowHeight = height;
    doItemsLayout();
}

// The delegate and FitVerticalGridHeight() both ask here, which keeps drawn and computed heights
// equal.
int VerticalGrid::rowHeight(const QTreeWidgetItem*) const
{
    return m_rowHeight;
}

// Lists the items from top to bottom as they appear. A hidden item takes its children with it; a
// collapsed category with five rows adds just itself.
QList<QTreeWidgetItem*> VerticalGrid::shownRows() const
{
    QList<QTreeWidgetItem*> out;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (item->isHidden())
            return;
        out << item;
        if (item->isExpanded())
            for (int i = 0; i < item->childCount(); ++i)
                walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
    return out;
}

// Calls nest: after two begins, the second end turns painting on again. An end without a begin is
// ignored.
void VerticalGrid::beginUpdate()
{
    if (m_updates++ == 0)
        setUpdatesEnabled(false);
}

void VerticalGrid::endUpdate()
{
    if (m_updates > 0 && --m_updates == 0)
        setUpdatesEnabled(true);
}

// Fixes the height for the rows shown now, so it must run again after rows are hidden, expanded or
// resized.
void FitVerticalGridHeight(VerticalGrid* grid)
{
    const int w = grid->gridLineWidth();
    const int h = grid->drawsHorizontalLines() ? w : 0;
    int height = 0;
    for (QTreeWidgetItem* item : grid->shownRows())
        height += grid->rowHeight(item) + h;
    // Three rows of 24 with lines of 1 make 75; the frame's two edges add 2 and the line above the
    // first row 1, so 78.
    height += 2 * w + h;
    grid->setFixedHeight(height);
}

// Also brings back rows hidden through setRowVisible(); collapsed categories stay collapsed.
void ShowAllRows(VerticalGrid* grid)
{
    grid->beginUpdate();
    for (QTreeWidgetItem* item : grid->allRows())
        item->setHidden(false);
    grid->endUpdate();
    FitVerticalGridHeight(grid);
}

// Tag 1 marks what to hide; on a category it takes the rows below along. Items with other tags
// keep their state.
void HideTaggedRows(VerticalGrid* grid)
{
    grid->beginUpdate();
    for (QTreeWidgetItem* item : grid->allRows())
        if (VerticalGrid::tagOf(item) == 1)
            item->setHidden(true);
    grid->endUpdate();
    FitVerticalGridHeight(grid);
}

} // namespace vesk::grid
