/*
 * Keeps widgets lined up with a tree view's header sections and reports what the user does on them
 * through signals, leaving the grid to act. The filter row moves real child widgets when the
 * header or the scroll bar changes, while the footer only repaints; both take their x positions
 * from sectionRect. A filter cell's state is its ColumnFilter: typing goes from editor to state to
 * signal, and setFilter goes from state to editor silently. The group-by box follows press, drag
 * and release. PinnedGroupRows makes no connections of its own, so refresh has to be called
 * whenever the top row may have changed.
 */
#include "GridBars.h"

#include "GridHeader.h"
#include "GridModel.h"
#include "platform/i18n/ResourceString.h"

#include "platform/i18n/Translations.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace vesk::grid {

namespace {
// Order of the operator menu. The language handler set up in rebuild pairs actions with this array
// by position, so the menu must hold exactly these entries in this order. Like is left out and
// cannot be picked here, but a filter set from code may carry it and still gets a symbol.
const FilterOp allOps[] = {FilterOp::Contains, FilterOp::Equals,  FilterOp::StartsWith, FilterOp::Less,
                           FilterOp::Greater,  FilterOp::Between, FilterOp::Empty,      FilterOp::NotEmpty};

QString opSymbol(FilterOp op)
{
    switch (op) {
    case FilterOp::Contains: return QStringLiteral("*");
    case FilterOp::Equals: return QStringLiteral("=");
    case FilterOp::StartsWith: return QStringLiteral("a…");
    case FilterOp::Less: return QStringLiteral("<");
    case FilterOp::Greater: return QStringLiteral(">");
    case FilterOp::Between: return QStringLiteral("↔");
    case FilterOp::Empty: return QStringLiteral("∅");
    case FilterOp::NotEmpty: return QStringLiteral("≠∅");
    case FilterOp::Like: return QStringLiteral("%");
    }
    return {};
}
} // namespace

SectionStrip::SectionStrip(QTreeView* view, QWidget* parent) : QWidget(parent), m_view(view)
{
    // The lambdas call reposition when a signal arrives, so once construction is over they reach
    // the subclass's override. Horizontal scrolling is included because it shifts the sections
    // without resizing or moving them in the header.
    QHeaderView* h = view->header();
    connect(h, &QHeaderView::sectionResized, this, [this] { reposition(); });
    connect(h, &QHeaderView::sectionMoved, this, [this] { reposition(); });
    connect(h, &QHeaderView::geometriesChanged, this, [this] { reposition(); });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { reposition(); });
}

QRect SectionStrip::sectionRect(int logical) const
{
    QHeaderView* h = m_view->header();
    if (logical < 0 || logical >= h->count() || h->isSectionHidden(logical))
        return {};
    // The strip and the view share the grid's left edge; the view's cells
    // start after its frame.
    const int x0 = m_view->geometry().x() - geometry().x() + m_view->viewport()->geometry().x();
    // With the strip and the view both at x 10 and a frame of 1, x0 is 1, and a section at
    // viewport position 120 starts at 121. A section scrolled partly off the left gets a negative
    // x. Both geometries are relative to a parent, so the strip and the view must share the same
    // one.
    return QRect(x0 + h->sectionViewportPosition(logical), 0, h->sectionSize(logical), height());
}

int SectionStrip::columnAt(int x) const
{
    // Must stay the same origin as in sectionRect, or clicks would land on a different column than
    // the one drawn there. An x beyond the sections gives -1.
    const int x0 = m_view->geometry().x() - geometry().x() + m_view->viewport()->geometry().x();
    return m_view->header()->logicalIndexAt(x - x0);
}

// --- filter row

FilterRow::FilterRow(QTreeView* view, QWidget* parent) : SectionStrip(view, parent)
{
    // the operators' captions follow the interface language
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        for (size_t col = 0; col < m_cells.size(); ++col) {
            if (QMenu* menu = m_cells[col].op->menu())
                for (QAction* a : menu->actions())
                    a->setText(filterOpCaption(FilterOp(a->data().toInt())));
            showCell(int(col));
        }
    });
}

QSize FilterRow::sizeHint() const
{
    // A throwaway line edit tells the height the current style wants, so the hint is right even
    // before any cell exists.
    QLineEdit probe;
    return {100, probe.sizeHint().height()};
}

// Starts over with default filters, so a caller that wants to keep the old ones must read them
// first and set them again. Deleting a box also deletes its button, menu and editor, which are its
// descendants. The handlers capture the column number rather than a Cell reference and look the
// cell up in m_cells each time.
void FilterRow::rebuild(int columns)
{
    for (Cell& c : m_cells)
        delete c.box;
    m_cells.clear();
    m_cells.resize(size_t(columns));
    for (int col = 0; col < columns; ++col) {
        Cell& c = m_cells[size_t(col)];
        c.box = new QWidget(this);
        auto* lay = new QHBoxLayout(c.box);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        c.op = new QToolButton(c.box);
        c.op->setPopupMode(QToolButton::InstantPopup);
        c.op->setAutoRaise(true);
        auto* menu = new QMenu(c.op);
        for (FilterOp op : allOps) {
            QAction* a = menu->addAction(filterOpCaption(op));
            a->setData(int(op));
            connect(a, &QAction::triggered, this, [this, col, op] {
                // The operands already typed stay when the operator changes. State and widgets are
                // both up to date before the signal, so a listener that reads the cell back sees
                // the new operator.
                m_cells[size_t(col)].filter.op = op;
                showCell(col);
                Q_EMIT filterChanged(col, m_cells[size_t(col)].filter);
            });
        }
        c.op->setMenu(menu);
        // the operators' captions follow the interface language
        connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, menu, [this, menu, col] {
            // The menu is the connection's context object, so the connection ends when rebuild
            // deletes the cell.
            const QList<QAction*> actions = menu->actions();
            for (qsizetype i = 0; i < actions.size() && i < qsizetype(std::size(allOps)); ++i)
                actions[i]->setText(filterOpCaption(allOps[i]));
            showCell(col);
        });
        c.edit = new QLineEdit(c.box);
        c.edit->setClearButtonEnabled(true);
        lay->addWidget(c.op);
        lay->addWidget(c.edit, 1);
        // textEdited fires for the user's typing but not for setText, so showCell can write to the
        // editor without sending a filter change back.
        connect(c.edit, &QLineEdit::textEdited, this, [this, col] {
            readCell(col);
            Q_EMIT filterChanged(col, m_cells[size_t(col)].filter);
        });
        showCell(col);
    }
    // Children added to a row that is already visible stay hidden until shown; reposition both
    // places and shows them.
    reposition();
}

// Between takes "low;high" in its one box.
void FilterRow::readCell(int col)
{
    Cell& c = m_cells[size_t(col)];
    const QString t = c.edit->text();
    if (c.filter.op == FilterOp::Between) {
        // Splits at the first separator: "10;20" gives 10 and 20, "10" leaves the upper bound
        // empty, and "1;2;3" gives 1 and "2;3".
        const qsizetype sep = t.indexOf(QLatin1Char(';'));
        c.filter.operand = sep < 0 ? t : t.left(sep);
        c.filter.operand2 = sep < 0 ? QString() : t.mid(sep + 1);
    } else {
        c.filter.operand = t;
        c.filter.operand2.clear();
    }
}

// Writes the cell's filter into its widgets, the reverse of readCell. It emits nothing and leaves
// the filter itself untouched.
void FilterRow::showCell(int col)
{
    Cell& c = m_cells[size_t(col)];
    c.op->setText(opSymbol(c.filter.op));
    c.op->setToolTip(filterOpCaption(c.filter.op));
    // These operators need no value, so the box is only disabled; its text and the stored operand
    // remain for when another operator is picked.
    const bool noOperand = c.filter.op == FilterOp::Empty || c.filter.op == FilterOp::NotEmpty;
    c.edit->setEnabled(!noOperand);
    c.edit->setPlaceholderText(c.filter.op == FilterOp::Between ? QStringLiteral("min;max") : QString());
    const QString text = c.filter.op == FilterOp::Between && !c.filter.operand2.isEmpty()
                             ? c.filter.operand + QLatin1Char(';') + c.filter.operand2
                             : c.filter.operand;
    // setText would move the cursor to the end and drop the undo history, so an editor that
    // already shows the right text is left alone. This matters if a listener hands the same filter
    // back through setFilter while the user types.
    if (c.edit->text() != text)
        c.edit->setText(text);
}

// Sends no filterChanged, so a caller can bring the row in line with its own state without being
// called back. Columns out of range are ignored.
void FilterRow::setFilter(int col, const ColumnFilter& filter)
{
    if (col < 0 || col >= int(m_cells.size()))
        return;
    m_cells[size_t(col)].filter = filter;
    showCell(col);
}

ColumnFilter FilterRow::filter(int col) const
{
    return col >= 0 && col < int(m_cells.size()) ? m_cells[size_t(col)].filter : ColumnFilter{};
}

// Only the operands go; each cell keeps its operator. No signal is sent, so the caller has to
// apply the change itself.
void FilterRow::clear()
{
    for (int col = 0; col < int(m_cells.size()); ++col) {
        m_cells[size_t(col)].filter.operand.clear();
        m_cells[size_t(col)].filter.operand2.clear();
        showCell(col);
    }
}

QLineEdit* FilterRow::editor(int col) const
{
    return col >= 0 && col < int(m_cells.size()) ? m_cells[size_t(col)].edit : nullptr;
}

QToolButton* FilterRow::operatorButton(int col) const
{
    return col >= 0 && col < int(m_cells.size()) ? m_cells[size_t(col)].op : nullptr;
}

void FilterRow::reposition()
{
    for (int col = 0; col < int(m_cells.size()); ++col) {
        const QRect r = sectionRect(col);
        QWidget* box = m_cells[size_t(col)].box;
        // An empty rectangle means a hidden column. Sections scrolled wholly off either side are
        // hidden too, while a partly visible one keeps its full width and is clipped by the row.
        if (r.isEmpty() || r.right() < 0 || r.left() > width()) {
            box->hide();
            continue;
        }
        box->setGeometry(r.x(), 0, r.width(), height());
        box->show();
    }
}

// --- footer

GridFooter::GridFooter(QTreeView* view, QWidget* parent, std::function<int()> lineCount, CellOf cell)
    : SectionStrip(view, parent), m_lines(std::move(lineCount)), m_cell(std::move(cell))
{}

QSize GridFooter::sizeHint() const
{
    // Room for one line is kept even when there are none to show.
    return {100, std::max(1, m_lines()) * lineHeight()};
}

int GridFooter::lineAt(int y) const
{
    const int line = y / lineHeight();
    return line < m_lines() ? line : -1;
}

void GridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    QHeaderView* h = m_view->header();
    const int lines = m_lines();
    for (int line = 0; line < lines; ++line) {
        for (int col = 0; col < h->count(); ++col) {
            // Takes 4 pixels off each side and moves the top down to the line. A hidden column's
            // empty rectangle ends up with a negative width and is skipped, as is any column 8
            // pixels wide or less. The height is not used: the text gets its own one-line
            // rectangle below.
            const QRect r = sectionRect(col).adjusted(4, line * lineHeight(), -4, 0);
            if (r.width() <= 0)
                continue;
            const FooterCell c = m_cell(line, col);
            if (c.text.isEmpty())
                continue;
            p.setPen(c.color.isValid() ? c.color : palette().color(QPalette::WindowText));
            p.drawText(QRect(r.x(), r.y(), r.width(), lineHeight()), Qt::AlignVCenter | Qt::AlignRight,
                       fontMetrics().elidedText(c.text, Qt::ElideRight, r.width()));
        }
    }
}

void GridFooter::contextMenuEvent(QContextMenuEvent* event)
{
    const int col = columnAt(event->pos().x());
    const int line = lineAt(event->pos().y());
    if (col >= 0 && line >= 0)
        Q_EMIT menuRequested(line, col, event->globalPos());
    // Accepted even when no cell was hit, so that the event does not travel on to the parent and
    // open a menu there.
    event->accept();
}

// --- group-by box

namespace {
VESK_RESOURCESTRING(DataGrid, Msg_GroupByBoxHint,
                    "Faites glisser un en-tête de colonne ici pour grouper par cette colonne");
constexpr int ItemGap = 6, ItemPad = 6, CloseSize = 10;
} // namespace

GroupByBox::GroupByBox(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Midlight);
}

QString GroupByBox::hintText()
{
    return Msg_GroupByBoxHint.text();
}

void GroupByBox::setItems(const QStringList& captions)
{
    if (captions == m_items)
        return;
    m_items = captions;
    update();
}

QSize GroupByBox::sizeHint() const
{
    return {100, fontMetrics().height() + 18};
}

// Items side by side, outermost grouping on the left.
QRect GroupByBox::itemRect(int item) const
{
    if (item < 0 || item >= m_items.size())
        return {};
    const QFontMetrics fm = fontMetrics();
    // An item is its caption plus 28 pixels: padding before the text, between text and cross, and
    // after the cross (3 × 6), and the cross itself (10). If the first caption is 50 wide, its
    // item starts at 6 and is 78 wide, and the next one starts at 6 + 78 + 6 = 90.
    int x = ItemGap;
    for (int i = 0; i < item; ++i)
        x += fm.horizontalAdvance(m_items[i]) + 3 * ItemPad + CloseSize + ItemGap;
    return QRect(x, 4, fm.horizontalAdvance(m_items[item]) + 3 * ItemPad + CloseSize, fm.height() + 10);
}

QRect GroupByBox::closeRect(int item) const
{
    const QRect r = itemRect(item);
    return r.isEmpty() ? QRect()
                       : QRect(r.right() - ItemPad - CloseSize, r.center().y() - CloseSize / 2, CloseSize, CloseSize);
}

int GroupByBox::insertPosition(const QPoint& pos) const
{
    // Compares with the middle of each item, so the result runs from 0 to the item count. A
    // dragged item still counts at its old place: between the middles of items 1 and 2 the answer
    // is 2.
    for (int i = 0; i < m_items.size(); ++i)
        if (pos.x() < itemRect(i).center().x())
            return i;
    return int(m_items.size());
}

void GroupByBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_items.isEmpty()) {
        p.setPen(palette().color(QPalette::Dark).darker(150));
        p.drawText(rect().adjusted(ItemGap, 0, -ItemGap, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(hintText(), Qt::ElideRight, width() - 2 * ItemGap));
        return;
    }
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = itemRect(i);
        p.setPen(palette().color(QPalette::Dark));
        p.setBrush(palette().button());
        // drawRect's outline reaches one pixel beyond the rectangle's width and height, hence the
        // trim.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(r.adjusted(ItemPad, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_items[i]);
        const QRect c = closeRect(i).adjusted(2, 2, -2, -2);
        p.drawLine(c.topLeft(), c.bottomRight());
        p.drawLine(c.topRight(), c.bottomLeft());
    }
}

void GroupByBox::mousePressEvent(QMouseEvent* e)
{
    // Every press first forgets the previous one, so a press on empty space or with another button
    // leaves nothing to drag.
    m_pressed = -1;
    m_dragging = false;
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    for (int i = 0; i < m_items.size(); ++i) {
        // The cross lies inside its item, so it is tested first; otherwise clicking it would start
        // a drag. The return right after the signal matters because a listener may call setItems
        // and change the list being walked.
        if (closeRect(i).contains(p)) {
            Q_EMIT removeRequested(i);
            return;
        }
        if (itemRect(i).contains(p)) {
            m_pressed = i;
            m_pressPos = p;
        }
    }
}

void GroupByBox::mouseMoveEvent(QMouseEvent* e)
{
    // Small movements during a click stay below the platform's drag distance. Once begun, a drag
    // lasts until release, even if the pointer comes back to where it started.
    if (m_pressed >= 0 && !m_dragging
        && (e->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
        m_dragging = true;
        setCursor(Qt::DragMoveCursor);
    }
}

void GroupByBox::mouseReleaseEvent(QMouseEvent* e)
{
    // Both fields are reset before any signal goes out, so a listener that changes the items finds
    // no drag in progress. A release without a drag does nothing.
    const int item = std::exchange(m_pressed, -1);
    if (!std::exchange(m_dragging, false))
        return;
    unsetCursor();
    // The tolerance below is the box's own height, above and under it only: in a box 30 high, y
    // from -30 to 59 still counts as inside, whereas leaving sideways does not.
    const QPoint p = e->position().toPoint();
    // Let go well away from the box: that grouping goes.
    if (!rect().adjusted(0, -height(), 0, height()).contains(p)) {
        Q_EMIT removeRequested(item);
        return;
    }
    const int to = insertPosition(p);
    // Positions count the dragged item itself, so the gaps on both sides of it mean no change: for
    // item 1 those are 1 and 2.
    if (to != item && to != item + 1)
        Q_EMIT moveRequested(item, to);
}

// --- pinned group rows

// A child of the view over its viewport: the viewport's children scroll with it.
PinnedGroupRows::PinnedGroupRows(QTreeView* view) : QWidget(view), m_view(view)
{
    // Mouse events pass through to the viewport, so a click on a pinned row acts on whatever row
    // lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void PinnedGroupRows::refresh()
{
    auto* model = qobject_cast<GridModel*>(m_view->model());
    QList<int> groups;
    QModelIndex top = m_view->indexAt(QPoint(1, 1));
    if (model && top.isValid() && !model->groupColumns().isEmpty()) {
        // The top row's height serves for all the pinned rows, which relies on group rows being as
        // high as that row.
        m_rowHeight = m_view->visualRect(top).height();
        // The chain of groups around the top row, without the top row itself
        // when it is a group row: that one is in sight.
        using Kind = GridModel::NodeKind;
        if (model->kindOf(top) == Kind::Detail)
            top = top.parent();
        const Kind k = model->kindOf(top);
        // A group footer starts the chain at its own group, since that group's row is further up.
        // Other rows start at the parent's group, which keeps a group row at the top from being
        // pinned over itself.
        int g = k == Kind::GroupFooter ? model->groupOfIndex(top) : model->groupOfIndex(top.parent());
        // Climbs until a negative parent and prepends each step: group 7 inside 3 inside 0 gives
        // 0, 3, 7, the order in which they are painted downwards.
        for (; g >= 0; g = model->rows().groups()[size_t(g)].parent)
            groups.prepend(g);
    }
    // Runs even for an unchanged chain, because the viewport's size, the row height or the group
    // rows' content may differ. Only empty followed by empty is skipped.
    if (groups != m_groups || !groups.isEmpty()) {
        m_groups = groups;
        const QRect vp = m_view->viewport()->geometry();
        setGeometry(vp.x(), vp.y(), vp.width(), int(groups.size()) * m_rowHeight);
        update();
    }
    setVisible(!groups.isEmpty());
}

void PinnedGroupRows::paintEvent(QPaintEvent*)
{
    auto* model = qobject_cast<GridModel*>(m_view->model());
    if (!model)
        return;
    QPainter p(this);
    // The first shown column supplies the group row's text, as column 0 may be hidden or moved;
    // max keeps the column valid if no section is shown.
    const int first = std::max(0, firstShownSection(m_view->header()));
    for (int i = 0; i < m_groups.size(); ++i) {
        const QRect row(0, i * m_rowHeight, width(), m_rowHeight);
        // The opaque fill hides the ordinary rows that scroll underneath.
        p.fillRect(row, palette().base());
        // m_groups holds positions in the model's group list, so refresh has to run after a
        // regrouping and before the next paint.
        const int level = model->rows().groups()[size_t(m_groups[i])].level;
        QStyleOptionViewItem opt;
        opt.initFrom(m_view);
        opt.widget = m_view;
        // Indents by level and follows horizontal scrolling: at level 1, with an indentation of 20
        // and a header offset of 15, the row starts at 40 - 15 = 25.
        opt.rect = row.adjusted(m_view->indentation() * (level + 1) - m_view->header()->offset(), 0, 0, 0);
        opt.showDecorationSelected = true;
        m_view->itemDelegate()->paint(&p, opt, model->groupIndex(m_groups[i], first));
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(row.bottomLeft(), row.bottomRight());
    }
}

} // namespace vesk::grid
