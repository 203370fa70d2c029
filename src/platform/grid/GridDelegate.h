#pragma once
// Editors of a DataGrid's cells: a lookup combo for lookup columns, the
// column's decimals for numbers, a calendar for dates; none of them reacts
// to the mouse wheel.

#include <QStyledItemDelegate>

namespace vesk::grid {

class DataSetModel;

class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    GridDelegate(DataSetModel* columns, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    DataSetModel* m_columns;
};

} // namespace vesk::grid
