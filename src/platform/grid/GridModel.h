#pragma once
// What a DataGrid shows, as a tree over a DataSetModel: data rows in the
// order of the RowSet, under group rows (groups within groups when several
// columns group them, each closed by a group-footer row when those are
// shown), each data row with one detail row under it when the grid has a
// detail level. Style rules colour the data rows. Without filter, sort or
// grouping no row is read before it is shown.

#include "DataSetModel.h"
#include "RowSet.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QHash>

#include <functional>

namespace vesk::grid {

struct CellStyle {
    QColor background, foreground;
    bool bold = false, italic = false, strikeOut = false;
};

// Rows whose `field` holds `value` take `style`: the whole row, or only the
// cell of `targetField`. An invalid `value` matches a true Boolean. Rules
// apply in their order; a later rule overrides what an earlier one set.
struct StyleRule {
    QString field;
    QVariant value;
    CellStyle style;
    QString targetField;
};

class GridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class NodeKind { None, Data, Group, GroupFooter, Detail };
    static constexpr int NodeKindRole = Qt::UserRole + 10;

    explicit GridModel(DataSetModel* source, QObject* parent = nullptr);
    DataSetModel* source() const { return m_src; }
    const RowSet& rows() const { return m_set; }

    void setFilter(int col, const ColumnFilter& filter);
    void clearFilters();
    void setGroupColumn(int col);
    int groupColumn() const { return m_set.groupColumn(); }
    void setGroupColumns(const QList<int>& cols); // outermost first
    const QList<int>& groupColumns() const { return m_set.groupColumns(); }
    void setGroupFootersVisible(bool on);
    bool groupFootersVisible() const { return m_groupFooters; }
    void setDetailEnabled(bool on);
    bool detailEnabled() const { return m_detail; }
    // New rules change how rows look, not what they hold: the model says so
    // with styleRulesChanged, and its views repaint what they show.
    void setStyleRules(QList<StyleRule> rules);
    // The data row shown in bold (the grid's current one); -1: none.
    void setBoldSourceRow(int sourceRow);
    int boldSourceRow() const { return m_boldRow; }
    // The text of a group row in place of "caption : key (count)", given the
    // group (an index in rows().groups()) and that text without its count.
    using GroupText = std::function<QString(int group, const QString& captionAndKey)>;
    void setGroupText(GroupText text);

    void setFooterSummary(int col, SummaryKind kind);
    SummaryKind footerSummary(int col) const { return m_footerKinds.value(col, SummaryKind::None); }
    QString footerText(int col) const;
    QVariant footerValue(int col) const;
    void setGroupSummary(int col, SummaryKind kind);
    SummaryKind groupSummary(int col) const { return m_groupKinds.value(col, SummaryKind::None); }
    const QHash<int, SummaryKind>& groupSummaries() const { return m_groupKinds; }
    QVariant groupValue(int group, int col) const;

    NodeKind kindOf(const QModelIndex& index) const;
    int sourceRowOf(const QModelIndex& index) const; // -1 for a row that is not a data row
    QModelIndex indexOfSourceRow(int sourceRow, int col = 0) const;
    // Index in rows().groups() of a group or group-footer row; -1 for others.
    int groupOfIndex(const QModelIndex& index) const;
    QModelIndex groupIndex(int group, int col = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void clearSort();
    // Drops filters, sorting, grouping and totals, which name columns by
    // their number, before the columns change.
    void forgetColumns();

    int detailRowHeight() const { return m_detailHeight; }
    void setDetailRowHeight(int h) { m_detailHeight = h; }

Q_SIGNALS:
    void summariesChanged();
    void rowsRebuilt();
    void styleRulesChanged();

private:
    // Ids of the rows under group g are (g + 1) * GroupStride: Qt hashes an
    // index by row, column and id added up, and ids 1, 2, 3... would give
    // the rows of a thousand small groups the same few hashes, making the
    // views' bookkeeping of a regrouping quadratic. The odd stride spreads
    // them. Detail rows take DetailBase plus their master's position.
    static_assert(sizeof(quintptr) == 8, "row ids need 64 bits");
    static constexpr quintptr GroupStride = 0x9E3779B1;
    static constexpr quintptr DetailBase = quintptr(1) << 60;
    static quintptr idUnder(int group) { return quintptr(group + 1) * GroupStride; }
    static int groupOfId(quintptr id) { return int(id / GroupStride) - 1; }
    bool grouped() const { return m_grouped; } // as the views last saw it
    int dataPosOf(const QModelIndex& index) const;
    QModelIndex indexOfPos(int pos, int col) const;
    void rebuild();
    // `delta` rows were inserted (or, negative, removed) at `changedRow`.
    void rebuildNow(int changedRow = -1, int delta = 0);
    void rebuildSet();
    void onSourceReset();
    QString groupKeyText(int group) const;
    QVariant styleData(int sourceRow, int col, int role) const;
    void invalidateSummaries();

    DataSetModel* m_src;
    RowSet m_set;
    bool m_groupFooters = false;
    bool m_detail = false;
    int m_detailHeight = 160;
    QList<StyleRule> m_rules;
    QList<int> m_ruleFields;
    QHash<int, SummaryKind> m_footerKinds, m_groupKinds;
    mutable QHash<int, QVariant> m_footerCache;
    mutable QHash<qint64, QVariant> m_groupCache;
    bool m_rebuildPending = false;
    int m_columnCount = -1;
    bool m_grouped = false;
    int m_boldRow = -1;
    GroupText m_groupText;
};

} // namespace vesk::grid
