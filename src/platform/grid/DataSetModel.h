#pragma once
// A table model over a DataSet. Values are read from the data set when a
// view asks for them, so a large result costs nothing until it is painted.
// Edits go through the data set's edit cycle: a cell's new value puts the
// row in edit state and sets the field; the row is posted when the data set
// moves to another row or when post() is called.

#include "GridColumn.h"

#include "platform/db/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>

#include <vector>

namespace vesk::grid {

class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Raw value of a cell, whatever its display format.
    static constexpr int RawValueRole = Qt::UserRole + 1;

    explicit DataSetModel(QObject* parent = nullptr);
    explicit DataSetModel(db::DataSet* dataSet, QObject* parent = nullptr);

    void setDataSet(db::DataSet* dataSet);
    db::DataSet* dataSet() const { return m_ds; }

    // Without columns, every field of the data set is a column.
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }
    // A new caption for the column of a field, at a language change.
    void setColumnCaption(const QString& field, const QString& caption);
    const GridColumn& column(int col) const { return m_columns.at(size_t(col)); }
    int columnOfField(const QString& field) const;                         // ignoring case; -1 when absent
    int fieldIndex(int col) const { return m_fieldIndex.at(size_t(col)); } // -1: no such field
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

    // The row being inserted, shown after the others; -1 when none.
    int newRow() const { return m_newRow ? m_rows : -1; }
    QVariant rawValue(int row, int col) const;
    // Value of any field of the data set, shown as a column or not.
    QVariant fieldValue(int row, int field) const;
    QString displayText(int row, int col) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Posts the row being edited; false (and editFailed) when the data set
    // refuses it, the row staying in edit state.
    bool post();

Q_SIGNALS:
    void editFailed(const QString& message);
    // A row was posted: its place in a sorted or filtered view may change.
    void rowPosted(int row);

private:
    void bindFields();
    bool isBool(int col) const;
    bool checkBoxShown(int row, int col) const;
    void onReset();
    void onInserted(int row);
    void onAppended(int first, int last);
    void onUpdated(int row);
    void onRemoved(int row);
    void onStateChanged();
    void onFieldChanged();

    QPointer<db::DataSet> m_ds;
    std::vector<GridColumn> m_columns;
    bool m_autoColumns = true;
    std::vector<int> m_fieldIndex;
    int m_rows = 0;
    int m_editRow = -1; // row shown from the edit buffer
    bool m_newRow = false;
    bool m_readOnly = false;
    QList<QMetaObject::Connection> m_links;
    QList<QMetaObject::Connection> m_lookupLinks;
};

} // namespace vesk::grid
