#pragma once
// The program's data grid: a tree view over a DataSet with the columns the
// caller describes, a filter row, sorting, footer and group-footer totals,
// grouping by columns (set in code or with the group-by box), a column
// chooser, incremental search, row styles, multi-row selection (also with
// check boxes), rows dragged out as their keys, group rows pinned at the top
// while their rows scroll, hints for cut-off cells, a detail level under
// each master row and layouts that can be saved and restored. The current
// row follows the data set's and the other way round.

#include "GridBands.h"
#include "GridColumn.h"
#include "GridLayout.h"
#include "GridModel.h"

#include <QPointer>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QSettings;
class QMenu;
class QDialog;
class QHelpEvent;
class QKeyEvent;
class QTimer;

namespace vesk::grid {

class FilterRow;
class GridFooter;
class ColumnAutoWidth;
class GridHeader;
class GroupByBox;
class PinnedGroupRows;
struct FooterCell;

// A line of the footer computed by the grid's owner (totals that no
// summary kind gives, colours that depend on the value).
struct FooterLine {
    std::function<QString(int column)> text;
    std::function<QColor(int column)> color; // may be empty
};

class DataGrid : public QWidget {
    Q_OBJECT
public:
    // Gives the detail rows of one master row; the grid owns what it gets.
    using DetailFactory = std::function<std::unique_ptr<db::DataSet>(const QVariant& masterKey)>;

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const;
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const;
    // A new caption for the column of a field, at a language change.
    void setColumnCaption(const QString& field, const QString& caption);
    int columnOfField(const QString& field) const;
    void setKeyField(const QString& field) { m_keyField = field; }
    const QString& keyField() const { return m_keyField; }
    void setReadOnly(bool readOnly);

    QTreeView* view() const { return m_view; }
    DataSetModel* dataModel() const { return m_data; }
    GridModel* gridModel() const { return m_grid; }
    int rowCount() const { return m_grid->rows().count(); } // rows that pass the filter
    int sourceRowAt(int position) const { return m_grid->rows().sourceRow(position); }

    // Filter row
    void setFilterRowVisible(bool on);
    bool isFilterRowVisible() const;
    // A drop-down button in the header of the current column offers the
    // column's values to filter on.
    void setFilterButtonsOnFocusedColumn(bool on);
    bool filterButtonsOnFocusedColumn() const { return m_filterButtons; }
    QMenu* createValueFilterMenu(int column, QWidget* parent);
    void setColumnFilter(const QString& field, const ColumnFilter& filter);
    ColumnFilter columnFilter(const QString& field) const;
    void clearFilters();

    // Sorting
    void sortBy(const QString& field, Qt::SortOrder order = Qt::AscendingOrder);
    void clearSort();

    // Footer and group footers
    void setFooterVisible(bool on);
    bool isFooterVisible() const;
    void setFooterSummary(const QString& field, SummaryKind kind);
    SummaryKind footerSummary(const QString& field) const;
    QVariant footerValue(const QString& field) const;
    QString footerText(const QString& field) const;
    void setGroupField(const QString& field); // empty: no grouping
    QString groupField() const;
    void setGroupFields(const QStringList& fields); // groups within groups, outermost first
    QStringList groupFields() const;
    void setGroupFootersVisible(bool on);
    bool groupFootersVisible() const { return m_grid->groupFootersVisible(); }
    // The strip above the header where the user groups by dropping headers.
    void setGroupByBoxVisible(bool on);
    bool isGroupByBoxVisible() const;
    void setGroupSummary(const QString& field, SummaryKind kind);
    SummaryKind groupSummary(const QString& field) const;
    // Groups of every level: the outermost ones first (see RowSet::Group).
    int groupCount() const { return int(m_grid->rows().groups().size()); }
    QVariant groupKey(int group) const;
    QVariant groupSummaryValue(int group, const QString& field) const;
    // Owner's lines, under the line of summaries (which shows only while a
    // column has one, or when the owner has no line).
    void addFooterLine(FooterLine line);
    void clearFooterLines();
    int footerLineCount() const;
    QString footerLineText(int line, const QString& field) const;
    QColor footerLineColor(int line, const QString& field) const;
    // The menu of totals for a column of the footer or of the group footers.
    QMenu* createSummaryMenu(int column, bool groupFooter, QWidget* parent);
    // Replaces that menu on a right click of a total (the column, whether it
    // is a group footer, where the mouse is).
    using SummaryMenuHandler = std::function<void(int column, bool groupFooter, const QPoint& globalPos)>;
    void setSummaryMenuHandler(SummaryMenuHandler handler) { m_summaryMenu = std::move(handler); }

    // Columns
    void setColumnVisible(const QString& field, bool on);
    bool isColumnVisible(const QString& field) const;
    void setColumnWidth(const QString& field, int width);
    QStringList visibleFields() const; // in display order
    QDialog* showColumnChooser();
    void fitColumnsToContents();
    // The visible columns share the grid's width (no sideways scrolling).
    void setColumnAutoWidth(bool on);
    bool columnAutoWidth() const;

    void setStyleRules(QList<StyleRule> rules) { m_grid->setStyleRules(std::move(rules)); }
    // Captions over groups of columns, above their headers.
    void setBands(QList<GridBand> bands);
    GridBands* bandStrip() const { return m_bands; }
    // The current row in bold.
    void setFocusedRowBold(bool on);
    // The text of group rows (see GridModel::setGroupText).
    void setGroupText(GridModel::GroupText text) { m_grid->setGroupText(std::move(text)); }

    // Current row and selection
    int currentSourceRow() const;
    // Brings the view to the data set's current row now; it otherwise
    // follows at the next pass of the event loop.
    void syncCurrentRow();
    void setCurrentSourceRow(int row);
    QList<int> selectedSourceRows() const; // in the grid's order
    // The same rows in the order the user selected them (or the order given
    // to selectSourceRows).
    QList<int> selectedSourceRowsInSelectionOrder() const;
    QVariantList selectedKeys() const; // of the key field
    void selectSourceRows(const QList<int>& rows);
    // Check boxes in data rows, group rows and the header that show and
    // change the selection.
    void setCheckBoxSelection(bool on);
    bool checkBoxSelection() const { return m_checkBoxes; }
    // The check box of a data or group row, in the first shown column; none
    // for other rows and columns, or while the grid has no check boxes.
    std::optional<Qt::CheckState> rowCheckState(const QModelIndex& index) const;
    Qt::CheckState headerCheckState() const;
    // Incremental search: typing in a cell moves to the first row whose
    // text in that column starts with what was typed, instead of starting
    // an editor (F2 and a double click still edit). Off by default.
    void setIncrementalSearch(bool on);
    bool incrementalSearch() const { return m_incrementalSearch; }
    // What the user has typed of the incremental search.
    QString incrementalSearchText() const { return m_search; }
    // Data of a drag of the selected rows: their keys as "12,5,40".
    static constexpr const char* KeysMimeType = "application/x-vesk-keys";

    // Detail level
    void setDetail(DetailFactory factory, std::vector<GridColumn> columns);
    bool hasDetail() const { return bool(m_detailFactory); }
    void setDetailExpanded(int sourceRow, bool on);
    DataGrid* detailGrid(int sourceRow) const; // null while the row is closed
    void setDetailLayout(const GridLayout& layout) { m_detailLayout = layout; }
    GridLayout detailLayout() const;

    // Layout
    GridLayout layout() const;
    void applyLayout(const GridLayout& layout);
    void saveLayout(QSettings& settings) const;
    // A missing layout or "ViewFilterBox" value keeps what the grid shows.
    void restoreLayout(QSettings& settings);

    bool post(); // posts a pending edit of the current row

Q_SIGNALS:
    void editFailed(const QString& message);
    void cellDoubleClicked(int sourceRow, int column);
    void groupDoubleClicked(const QVariant& key);
    // A right click on a column's header (the grid pops no menu of its own).
    void headerMenuRequested(int column, const QPoint& globalPos);
    // A detail grid was made for a master row that was opened.
    void detailGridCreated(vesk::grid::DataGrid* detail);
    void detailHeaderMenuRequested(vesk::grid::DataGrid* detail, int column, const QPoint& globalPos);
    // While connected, takes the place of a detail grid's menu of totals.
    void detailSummaryMenuRequested(vesk::grid::DataGrid* detail, int column, bool groupFooter,
                                    const QPoint& globalPos);

private:
    void onRowsRebuilt();
    void onViewCurrentChanged(const QModelIndex& current);
    void onDataSetRowChanged(int row);
    void showRow(int row);
    void onExpanded(const QModelIndex& index);
    void onCollapsed(const QModelIndex& index);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void applyColumnWidths();
    bool summaryLineShown() const;
    FooterCell footerCell(int line, int col) const;
    void popSummaryMenu(int col, bool groupFooter, const QPoint& at);
    void refreshGroupByBox();
    void onSectionDropped(int col, const QPoint& globalPos);
    void moveGroup(int from, int to);
    const std::vector<int>& selectedPerGroup() const;
    void toggleChecks(const QModelIndex& index);
    void selectPositions(const QModelIndex& group, bool on); // invalid: all rows
    bool searchKey(QKeyEvent* e);
    bool showCellHint(QHelpEvent* e);
    void startRowDrag();

    DataSetModel* m_data;
    GridModel* m_grid;
    QTreeView* m_view;
    GridHeader* m_header;
    GroupByBox* m_groupBox;
    GridBands* m_bands;
    bool m_focusedBold = false;
    QList<int> m_selectionOrder; // data set rows, first selected first
    FilterRow* m_filterRow;
    GridFooter* m_footer;
    PinnedGroupRows* m_pinned;
    ColumnAutoWidth* m_autoWidth;
    QString m_keyField;
    bool m_syncing = false;
    static constexpr int NoPendingRow = -2;
    int m_pendingRow = NoPendingRow;

    DetailFactory m_detailFactory;
    std::vector<GridColumn> m_detailColumns;
    GridLayout m_detailLayout;
    QHash<int, QPointer<DataGrid>> m_details; // by master's data set row
    QPointer<QDialog> m_chooser;
    QList<FooterLine> m_footerLines;
    SummaryMenuHandler m_summaryMenu;
    bool m_checkBoxes = false;
    bool m_checkPress = false; // the press went to a check box: so does its release
    // Selected data rows per group, with the total last; empty: to count again.
    mutable std::vector<int> m_selectedPerGroup;
    bool m_filterButtons = false;
    bool m_incrementalSearch = false;
    QString m_search;
    int m_searchColumn = -1;
    QTimer* m_searchPause;
};

} // namespace vesk::grid
