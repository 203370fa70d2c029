#pragma once
// Editors of a DataGrid's cells: a lookup combo for lookup columns, the
// column's decimals for numbers, a calendar for dates; none of them reacts
// to the mouse wheel. It also draws the check boxes of a grid that selects
// rows with them. A column may ask for the field editors of FieldEditors.h,
// bound to its field, in place of the plain editors.

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace vesk::grid {

class DataSetModel;
class DbEdit;
struct GridColumn;

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(DataSetModel* columns, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // The check box a cell shows; nothing for a cell without one.
    using CheckStateOf = std::function<std::optional<Qt::CheckState>(const QModelIndex&)>;
    void setCheckStateOf(CheckStateOf checkStateOf) { m_checkStateOf = std::move(checkStateOf); }
    // Where a cell drawn in `rect` has its check box; empty when it has none.
    QRect checkBoxRect(const QWidget* view, const QRect& rect, const QModelIndex& index) const;
    // Whether the cell's text is cut off in `rect`.
    bool isTextCut(const QWidget* view, const QRect& rect, const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    // The field editor of a column with boundEditor; null when the field takes none.
    DbEdit* boundEditor(QWidget* parent, const QModelIndex& index) const;
    // The column's button when the cell is a data row's cell of a button column.
    const GridColumn* buttonOf(const QModelIndex& index) const;
    QStyleOptionViewItem optionFor(const QWidget* view, const QRect& rect, const QModelIndex& index) const;
    DataSetModel* m_columns;
    CheckStateOf m_checkStateOf;
};

} // namespace vesk::grid
