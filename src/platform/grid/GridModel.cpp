/*
 * Presents the flat rows of a DataSetModel as a tree: nested groups, data rows, a footer per group
 * and an optional detail row under each data row. m_set holds the filtered, sorted and grouped
 * order, and the tree methods translate between its positions, source rows and indexes. Changes of
 * order or structure go through a rebuild, which announces a layout change so that views keep
 * their state, or a reset when the number of columns changes. Summaries are computed when asked
 * for and cached until rows or values change. Columns keep their source numbers throughout.
 */
#include "GridModel.h"

#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QSize>
#include <QTimer>

namespace vesk::grid {

GridModel::GridModel(DataSetModel* source, QObject* parent) : QAbstractItemModel(parent), m_src(source)
{
    connect(m_src, &QAbstractItemModel::modelReset, this, &GridModel::onSourceReset);
    // Source rows 5 and 6 inserted arrive as (5, 2); the same rows removed arrive as (5, -2).
    connect(m_src, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rebuildNow(first, last - first + 1); });
    connect(m_src, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex&, int first, int last) { rebuildNow(first, -(last - first + 1)); });
    connect(m_src, &DataSetModel::rowPosted, this, [this] {
        // Without a filter, a sort or groups, a posted row cannot change its place.
        if (m_set.filters().isEmpty() && m_set.sortColumn() < 0 && m_set.groupColumns().isEmpty())
            return;
        rebuild(); // after the posting signal has run its course
    });
    connect(m_src, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
        invalidateSummaries();
        // Neighbouring source rows may lie far apart here, so each is announced separately; rows
        // that are filtered out have no index and are skipped.
        for (int r = tl.row(); r <= br.row(); ++r) {
            const QModelIndex a = indexOfSourceRow(r, 0);
            if (a.isValid())
                Q_EMIT dataChanged(a, indexOfSourceRow(r, columnCount() - 1));
        }
    });
    rebuildNow();
}

// Several calls before the event loop runs again lead to one rebuild. A direct rebuildNow in the
// meantime clears the flag, and the timer then does nothing.
void GridModel::rebuild()
{
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_rebuildPending)
            rebuildNow(-1, 0);
    });
}

// changedRow is the first source row inserted or removed, and delta the number of rows, negative
// for a removal. A delta of 0 means that source rows kept their numbers.
void GridModel::rebuildNow(int changedRow, int delta)
{
    m_rebuildPending = false;
    const int cols = m_src->columnCount();
    if (cols != m_columnCount) {
        // Other columns: the views must forget their sections, and the
        // conditions, order and totals that named columns by number go.
        beginResetModel();
        // A negative count means that no columns were known yet, so there is nothing to forget.
        if (m_columnCount >= 0)
            forgetColumns();
        m_columnCount = cols;
        rebuildSet();
        endResetModel();
    } else {
        // Same columns: a layout change keeps the header's widths, order and
        // hidden sections, and carries the current row, the selection and
        // the open detail rows to the rows' new places.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Persistent indexes refer to the groups and positions of the present m_set, so they must
        // be turned into lasting identities before rebuildSet replaces it.
        const QModelIndexList before = persistentIndexList();
        struct Id {
            NodeKind kind;
            int row;
            QString group;
            int col;
        };
        std::vector<Id> ids;
        ids.reserve(size_t(before.size()));
        for (const QModelIndex& i : before) {
            const NodeKind k = kindOf(i);
            // Data and detail rows are remembered by source row, groups by their key text. A group
            // footer has neither, and its persistent indexes become invalid.
            Id id{k, -1, {}, i.column()};
            if (k == NodeKind::Data)
                id.row = sourceRowOf(i);
            else if (k == NodeKind::Detail)
                id.row = sourceRowOf(parent(i));
            else if (k == NodeKind::Group)
                id.group = groupKeyText(groupOfIndex(i));
            // If rows 5 and 6 were removed (changedRow 5, delta -2), row 6 is below 5 + 2 = 7 and
            // is lost, and row 9 becomes 7. If two rows were inserted at 5, row 5 becomes 7.
            if (id.row >= 0 && delta != 0 && id.row >= changedRow) {
                // Rows the data set inserted or removed shift the others.
                if (delta < 0 && id.row < changedRow - delta)
                    id.row = -1;
                else
                    id.row += delta;
            }
            ids.push_back(id);
        }
        rebuildSet();
        // Groups may be numbered differently after the rebuild, so they are looked up by key text.
        QHash<QString, int> groupsByKey;
        if (grouped())
            for (int g = 0; g < int(m_set.groups().size()); ++g)
                groupsByKey.insert(groupKeyText(g), g);
        QModelIndexList after;
        after.reserve(before.size());
        for (const Id& id : ids) {
            QModelIndex n;
            if (id.kind == NodeKind::Data)
                n = indexOfSourceRow(id.row, id.col);
            else if (id.kind == NodeKind::Detail && m_detail) {
                const QModelIndex master = indexOfSourceRow(id.row, 0);
                // A detail's id contains the position of its master row, which may have changed
                // even though the source row did not.
                if (master.isValid())
                    n = createIndex(0, id.col, DetailBase + quintptr(m_set.positionOf(id.row)));
            } else if (id.kind == NodeKind::Group && groupsByKey.contains(id.group))
                n = groupIndex(groupsByKey.value(id.group), id.col);
            // Appended even when invalid: the two lists must match entry by entry, and an invalid
            // index tells Qt that the row is gone.
            after << n;
        }
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    Q_EMIT rowsRebuilt();
    Q_EMIT summariesChanged();
}

void GridModel::onSourceReset()
{
    // Rows of before the reset mean nothing now.
    const int cols = m_src->columnCount();
    // With the same number of columns a layout change suffices, and the header keeps its widths,
    // order and hidden sections.
    if (cols == m_columnCount) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        rebuildSet();
        // Every old index is mapped to an invalid one, so no selection or open row passes to an
        // unrelated new row.
        changePersistentIndexList(before, QModelIndexList(before.size()));
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
        Q_EMIT rowsRebuilt();
        Q_EMIT summariesChanged();
    } else {
        rebuildNow();
    }
}

// Names a group by its keys and those of the groups around it, so that
// the same group is found again after a rebuild.
QString GridModel::groupKeyText(int group) const
{
    QString text;
    // Walks from the group outwards and prepends, so the outermost key comes first.
    for (int g = group; g >= 0; g = m_set.groups()[size_t(g)].parent) {
        const QVariant& k = m_set.groups()[size_t(g)].key;
        // The type id keeps the number 1 apart from the text "1". A null key adds just the
        // separator, which keeps it apart from an empty text.
        text.prepend((k.isNull() ? QString() : QString::number(k.typeId()) + QLatin1Char(':') + k.toString())
                     + QLatin1Char('\x1f'));
    }
    return text;
}

void GridModel::rebuildSet()
{
    m_set.rebuild(
        m_src->rowCount(), [this](int r, int c) { return m_src->rawValue(r, c); },
        [this](int r, int c) { return m_src->displayText(r, c); });
    m_grouped = !m_set.groupColumns().isEmpty();
    m_ruleFields.clear();
    // Rule fields are looked up once here instead of for each painted cell; -1 marks a field that
    // the set lacks, and styleData skips that rule.
    for (const StyleRule& rule : m_rules)
        m_ruleFields << (m_src->dataSet() ? m_src->dataSet()->fieldIndex(rule.field) : -1);
    // Cached totals belong to the old rows and group numbers.
    m_footerCache.clear();
    m_groupCache.clear();
}

// Style rules stay, since they name their fields and are resolved again in rebuildSet.
void GridModel::forgetColumns()
{
    m_set.clearFilters();
    m_set.setSort(-1, Qt::AscendingOrder);
    m_set.setGroupColumn(-1);
    m_footerKinds.clear();
    m_groupKinds.clear();
}

void GridModel::invalidateSummaries()
{
    // With no summary chosen there is nothing cached and nothing to announce.
    if (m_footerKinds.isEmpty() && m_groupKinds.isEmpty())
        return;
    m_footerCache.clear();
    m_groupCache.clear();
    Q_EMIT summariesChanged();
}

void GridModel::setFilter(int col, const ColumnFilter& filter)
{
    const auto& f = m_set.filters();
    const bool had = f.contains(col);
    // Setting the same filter again, or an inactive one on a column without a filter, must not
    // cost a rebuild.
    if ((!had && !filter.isActive()) || (had && f.value(col) == filter))
        return;
    m_set.setFilter(col, filter);
    // Rebuilt at once, not deferred, so the caller finds the new rows on return.
    rebuildNow();
}

void GridModel::clearFilters()
{
    if (m_set.filters().isEmpty())
        return;
    m_set.clearFilters();
    rebuildNow();
}

void GridModel::setGroupColumn(int col)
{
    // A negative column ends the grouping.
    setGroupColumns(col < 0 ? QList<int>{} : QList<int>{col});
}

void GridModel::setGroupColumns(const QList<int>& cols)
{
    if (cols == m_set.groupColumns())
        return;
    m_set.setGroupColumns(cols);
    rebuildNow();
}

void GridModel::setGroupFootersVisible(bool on)
{
    if (on == m_groupFooters)
        return;
    m_groupFooters = on;
    // The footer is a child row of its group, so showing or hiding it changes row counts and needs
    // a rebuild.
    rebuildNow();
}

void GridModel::setDetailEnabled(bool on)
{
    if (on == m_detail)
        return;
    m_detail = on;
    // When details are turned off, the rebuild also invalidates the persistent indexes of detail
    // rows.
    rebuildNow();
}

void GridModel::setStyleRules(QList<StyleRule> rules)
{
    m_rules = std::move(rules);
    // Resolved here as well, because no rebuild follows.
    m_ruleFields.clear();
    for (const StyleRule& rule : m_rules)
        m_ruleFields << (m_src->dataSet() ? m_src->dataSet()->fieldIndex(rule.field) : -1);
    // Not a dataChanged over every row: a tree view walks each row of that
    // range to find what to repaint, which for a long list costs more than
    // reading the rows did.
    Q_EMIT styleRulesChanged();
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    if (column == m_set.sortColumn() && order == m_set.sortOrder())
        return;
    m_set.setSort(column, order);
    rebuildNow();
}

void GridModel::clearSort()
{
    // Column -1 stands for the source's order.
    sort(-1, Qt::AscendingOrder);
}

// --- summaries

void GridModel::setFooterSummary(int col, SummaryKind kind)
{
    // None is removed rather than stored, so an empty map means that no column has a summary.
    if (kind == SummaryKind::None)
        m_footerKinds.remove(col);
    else
        m_footerKinds.insert(col, kind);
    m_footerCache.remove(col);
    Q_EMIT summariesChanged();
}

QVariant GridModel::footerValue(int col) const
{
    const SummaryKind k = footerSummary(col);
    if (k == SummaryKind::None)
        return {};
    auto it = m_footerCache.constFind(col);
    if (it != m_footerCache.cend())
        return it.value();
    // Covers every position in m_set, so rows that the filter leaves out do not count.
    const QVariant v = m_set.summary(col, k, 0, m_set.count(), [this](int r, int c) { return m_src->rawValue(r, c); });
    m_footerCache.insert(col, v);
    return v;
}

QString GridModel::footerText(int col) const
{
    return summaryText(footerSummary(col), footerValue(col), m_src->column(col).format);
}

void GridModel::setGroupSummary(int col, SummaryKind kind)
{
    if (kind == SummaryKind::None)
        m_groupKinds.remove(col);
    else
        m_groupKinds.insert(col, kind);
    // Cleared as a whole, since its keys mix group and column.
    m_groupCache.clear();
    if (m_groupFooters && !m_set.groups().empty()) {
        for (int g = 0; g < int(m_set.groups().size()); ++g) {
            const QModelIndex parent = groupIndex(g);
            const RowSet::Group& grp = m_set.groups()[size_t(g)];
            // The footer comes right after the children: a group with 3 subgroups has it at row 3,
            // an innermost group with 8 rows at row 8.
            const int footer = grp.childCount > 0 ? grp.childCount : grp.count;
            Q_EMIT dataChanged(index(footer, 0, parent), index(footer, columnCount() - 1, parent));
        }
    }
    Q_EMIT summariesChanged();
}

QVariant GridModel::groupValue(int group, int col) const
{
    const SummaryKind k = groupSummary(col);
    if (k == SummaryKind::None || group < 0 || group >= int(m_set.groups().size()))
        return {};
    // Packs both numbers into one key: group 3, column 5 gives 3 * 1048576 + 5 = 3145733. Keys
    // stay distinct while columns are below 1048576, and 64 bits keep the shift from overflowing.
    const qint64 key = (qint64(group) << 20) | col;
    auto it = m_groupCache.constFind(key);
    if (it != m_groupCache.cend())
        return it.value();
    const RowSet::Group& g = m_set.groups()[size_t(group)];
    // The rows of a group are consecutive positions from g.first, for outer groups too, so one
    // range is enough.
    const QVariant v = m_set.summary(col, k, g.first, g.count, [this](int r, int c) { return m_src->rawValue(r, c); });
    m_groupCache.insert(key, v);
    return v;
}

// --- tree structure

GridModel::NodeKind GridModel::kindOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return NodeKind::None;
    // The id tells where an index hangs: 0 at the top level, below DetailBase under a group, and
    // from DetailBase on a detail row. The kind of row then follows from the groups.
    const quintptr id = index.internalId();
    if (id == 0)
        return grouped() ? NodeKind::Group : NodeKind::Data;
    // Has to come before groupOfId, which would take a detail's id for a group.
    if (id >= DetailBase)
        return NodeKind::Detail;
    // Under a group: its subgroups, or its rows for an innermost group, then its footer.
    const RowSet::Group& g = m_set.groups()[size_t(groupOfId(id))];
    if (index.row() < (g.childCount > 0 ? g.childCount : g.count))
        return g.childCount > 0 ? NodeKind::Group : NodeKind::Data;
    return NodeKind::GroupFooter;
}

// Gives the place of a data row in m_set's order, which differs from its source row once rows are
// sorted, filtered or grouped.
int GridModel::dataPosOf(const QModelIndex& index) const
{
    if (kindOf(index) != NodeKind::Data)
        return -1;
    const quintptr id = index.internalId();
    if (id == 0)
        return index.row();
    // Row 3 of a group whose first position is 10 is position 13.
    return m_set.groups()[size_t(groupOfId(id))].first + index.row();
}

// Returns -1 for everything but data rows; setData relies on that to refuse group, footer and
// detail rows.
int GridModel::sourceRowOf(const QModelIndex& index) const
{
    const int pos = dataPosOf(index);
    return pos < 0 ? -1 : m_set.sourceRow(pos);
}

QModelIndex GridModel::indexOfPos(int pos, int col) const
{
    // Also turns the position of a row that is not shown into an invalid index.
    if (pos < 0 || pos >= m_set.count())
        return {};
    if (!grouped())
        return createIndex(pos, col, quintptr(0));
    const int g = m_set.groupOf(pos);
    // The row number counts from the start of the group that holds the row: position 13 in a group
    // starting at 10 is row 3.
    return createIndex(pos - m_set.groups()[size_t(g)].first, col, idUnder(g));
}

QModelIndex GridModel::indexOfSourceRow(int sourceRow, int col) const
{
    return indexOfPos(m_set.positionOf(sourceRow), col);
}

int GridModel::groupOfIndex(const QModelIndex& index) const
{
    switch (kindOf(index)) {
    case NodeKind::Group:
        // Top-level groups come first in the list, so their row is their number; a subgroup counts
        // from its parent's first child.
        return index.internalId() == 0 ? index.row()
                                       : m_set.groups()[size_t(groupOfId(index.internalId()))].firstChild + index.row();
    // A footer answers with the group it closes, not with a group of its own.
    case NodeKind::GroupFooter: return groupOfId(index.internalId());
    default: return -1;
    }
}

QModelIndex GridModel::groupIndex(int group, int col) const
{
    if (!grouped() || group < 0 || group >= int(m_set.groups().size()))
        return {};
    const int parent = m_set.groups()[size_t(group)].parent;
    if (parent < 0)
        return createIndex(group, col, quintptr(0));
    // The reverse of groupOfIndex: with the parent's first child at 4, group 6 is row 2.
    return createIndex(group - m_set.groups()[size_t(parent)].firstChild, col, idUnder(parent));
}

QModelIndex GridModel::index(int row, int column, const QModelIndex& parent) const
{
    // rowCount also rejects parents outside column 0, since it gives them no rows.
    if (row < 0 || column < 0 || column >= columnCount() || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, column, quintptr(0));
    switch (kindOf(parent)) {
    case NodeKind::Group: return createIndex(row, column, idUnder(groupOfIndex(parent)));
    // The detail is tied to the master's position, so its index holds until the next rebuild,
    // which recomputes it.
    case NodeKind::Data: return createIndex(row, column, DetailBase + quintptr(dataPosOf(parent)));
    default: return {};
    }
}

QModelIndex GridModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    const quintptr id = child.internalId();
    // Parents are given in column 0, the column in which rowCount reports children.
    if (id >= DetailBase)
        return indexOfPos(int(id - DetailBase), 0);
    return groupIndex(groupOfId(id));
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return grouped() ? m_set.topGroupCount() : m_set.count();
    // Follows Qt's convention that children hang under the first column.
    if (parent.column() != 0)
        return 0;
    switch (kindOf(parent)) {
    case NodeKind::Group: {
        const RowSet::Group& g = m_set.groups()[size_t(groupOfIndex(parent))];
        // The footer counts as a child: 5 rows and a footer make 6.
        return (g.childCount > 0 ? g.childCount : g.count) + (m_groupFooters ? 1 : 0);
    }
    case NodeKind::Data: return m_detail ? 1 : 0;
    default: return 0;
    }
}

int GridModel::columnCount(const QModelIndex&) const
{
    return m_src->columnCount();
}

bool GridModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

// Goes through all rules in order. A later match overrides an earlier one, separately for
// background, foreground and font.
QVariant GridModel::styleData(int sourceRow, int col, int role) const
{
    CellStyle s;
    bool any = false, font = false;
    const QString& field = m_src->column(col).field;
    for (int i = 0; i < m_rules.size(); ++i) {
        const StyleRule& rule = m_rules[i];
        if (m_ruleFields.value(i, -1) < 0)
            continue;
        // An empty target field applies the rule to every cell of the row.
        if (!rule.targetField.isEmpty() && rule.targetField.compare(field, Qt::CaseInsensitive) != 0)
            continue;
        const QVariant v = m_src->fieldValue(sourceRow, m_ruleFields[i]);
        // A rule with a value matches an equal cell; one without a value matches a cell that reads
        // as true. A null cell matches neither.
        const bool match =
            rule.value.isValid() ? (!v.isNull() && compareCells(v, rule.value) == 0) : (!v.isNull() && v.toBool());
        if (!match)
            continue;
        any = true;
        if (rule.style.background.isValid())
            s.background = rule.style.background;
        if (rule.style.foreground.isValid())
            s.foreground = rule.style.foreground;
        // The three flags are replaced together: a bold rule followed by a matching italic one
        // gives italic without bold.
        if (rule.style.bold || rule.style.italic || rule.style.strikeOut) {
            font = true;
            s.bold = rule.style.bold;
            s.italic = rule.style.italic;
            s.strikeOut = rule.style.strikeOut;
        }
    }
    if (!any)
        return {};
    if (role == Qt::BackgroundRole && s.background.isValid())
        return s.background;
    if (role == Qt::ForegroundRole && s.foreground.isValid())
        return s.foreground;
    if (role == Qt::FontRole && font) {
        QFont f;
        f.setBold(s.bold);
        f.setItalic(s.italic);
        f.setStrikeOut(s.strikeOut);
        return f;
    }
    return {};
}

void GridModel::setBoldSourceRow(int sourceRow)
{
    if (sourceRow == m_boldRow)
        return;
    const int old = m_boldRow;
    m_boldRow = sourceRow;
    // Both rows need repainting, the one that loses the bold type and the one that gains it. -1
    // stands for no row.
    for (int r : {old, sourceRow}) {
        if (r < 0)
            continue;
        const QModelIndex first = indexOfSourceRow(r, 0);
        if (first.isValid())
            Q_EMIT dataChanged(first, first.siblingAtColumn(columnCount() - 1), {Qt::FontRole});
    }
}

void GridModel::setGroupText(GroupText text)
{
    m_groupText = std::move(text);
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    // Answered first, so that every kind of row can be asked for it, as well as an invalid index.
    if (role == NodeKindRole)
        return int(kindOf(index));
    switch (kindOf(index)) {
    case NodeKind::Data: {
        const int row = sourceRowOf(index);
        if (role == Qt::FontRole && row == m_boldRow && row >= 0) {
            // Bold is laid over the font that the rules or the source give, so italic or
            // strike-out survives on that row.
            const QVariant base = m_rules.isEmpty() ? m_src->data(m_src->index(row, index.column()), role)
                                                    : styleData(row, index.column(), role);
            QFont f = base.isValid() ? base.value<QFont>() : QFont();
            f.setBold(true);
            return f;
        }
        // Once there are rules, they alone decide these roles; the source is not asked for its own
        // colours or font.
        if (!m_rules.isEmpty() && (role == Qt::BackgroundRole || role == Qt::ForegroundRole || role == Qt::FontRole))
            return styleData(row, index.column(), role);
        return m_src->data(m_src->index(row, index.column()), role);
    }
    case NodeKind::Group: {
        const RowSet::Group& g = m_set.groups()[size_t(groupOfIndex(index))];
        const int gc = m_set.groupColumns().value(g.level, -1);
        if (gc < 0)
            return {};
        // A group row spans the grid and the view draws it in whichever
        // column is shown first: every column gives its caption.
        if (role == Qt::DisplayRole) {
            // The key is shown as the group's first row shows it, so it follows the column's
            // display format.
            const QString key =
                g.key.isNull() ? QStringLiteral("(vide)") : m_src->displayText(m_set.sourceRow(g.first), gc);
            // joined, not formatted: the key is the user's text
            const QString text = m_src->column(gc).shownCaption() + QStringLiteral(" : ") + key;
            // A custom text function receives the caption and key without the count. The default
            // adds it, as in "City : Lyon (12)".
            if (m_groupText)
                return m_groupText(groupOfIndex(index), text);
            return QString(text + QStringLiteral(" (") + QString::number(g.count) + u')');
        }
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    case NodeKind::GroupFooter: {
        const int g = groupOfId(index.internalId());
        if (role == Qt::DisplayRole)
            return summaryText(groupSummary(index.column()), groupValue(g, index.column()),
                               m_src->column(index.column()).format);
        // A footer has no source row of its own, so it borrows the alignment of the column from
        // source row 0.
        if (role == Qt::TextAlignmentRole)
            return m_src->data(m_src->index(0, index.column()), role);
        if (role == Qt::BackgroundRole)
            return QGuiApplication::palette().color(QPalette::AlternateBase);
        return {};
    }
    case NodeKind::Detail:
        if (role == Qt::SizeHintRole)
            return QSize(0, m_detailHeight);
        // The model holds nothing but a height for a detail row; its cells are empty.
        return {};
    case NodeKind::None: break;
    }
    return {};
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const int row = sourceRowOf(index);
    // Rows that do not come from the data set are not written.
    if (row < 0)
        return false;
    return m_src->setData(m_src->index(row, index.column()), value, role);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections pass through unchanged because both models number their columns alike.
    return m_src->headerData(section, orientation, role);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    switch (kindOf(index)) {
    case NodeKind::Data: {
        // A table model's rows never have children; here they may hold a
        // detail. Whether rows may be dragged is the view's to say.
        const Qt::ItemFlags f = m_src->flags(m_src->index(sourceRowOf(index), index.column())) | Qt::ItemIsDragEnabled;
        return m_detail ? f & ~Qt::ItemNeverHasChildren : f;
    }
    case NodeKind::None: return Qt::NoItemFlags;
    // Groups, footers and details are enabled but can be neither selected nor edited.
    default: return Qt::ItemIsEnabled;
    }
}

} // namespace vesk::grid
