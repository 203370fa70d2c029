/*
 * Presents the rows of a data set to Qt views and sends cell edits back through the set's edit
 * cycle. Stored rows are read on demand, the row being edited comes from the set's edit buffer,
 * and a row being inserted is one extra line after the rest. m_rows holds the count the views have
 * been told of, m_editRow the row shown from the buffer, and m_newRow whether the extra line
 * exists. The handlers of the set's signals keep these in step with the views. bindFields() must
 * run whenever columns or fields change, before a cell is read.
 */
#include "DataSetModel.h"

#include "platform/db/Error.h"

namespace vesk::grid {

using db::DataSet;

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent)
{}

DataSetModel::DataSetModel(DataSet* dataSet, QObject* parent) : QAbstractTableModel(parent)
{
    setDataSet(dataSet);
}

// Null detaches the model and leaves it with no rows. The links to the old set are cut first, so
// that its signals can no longer change m_rows.
void DataSetModel::setDataSet(DataSet* dataSet)
{
    beginResetModel();
    for (const auto& c : m_links)
        disconnect(c);
    m_links.clear();
    m_ds = dataSet;
    if (m_ds) {
        // The destroyed signal comes back here with null, so the views are reset to an empty table
        // instead of keeping rows of a set that is gone.
        m_links << connect(m_ds, &DataSet::rowsReset, this, &DataSetModel::onReset)
                << connect(m_ds, &DataSet::rowInserted, this, &DataSetModel::onInserted)
                << connect(m_ds, &DataSet::rowsAppended, this, &DataSetModel::onAppended)
                << connect(m_ds, &DataSet::rowUpdated, this, &DataSetModel::onUpdated)
                << connect(m_ds, &DataSet::rowRemoved, this, &DataSetModel::onRemoved)
                << connect(m_ds, &DataSet::stateChanged, this, &DataSetModel::onStateChanged)
                << connect(m_ds, &DataSet::fieldChanged, this, &DataSetModel::onFieldChanged)
                << connect(m_ds, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
    }
    bindFields();
    m_rows = m_ds ? m_ds->rowCount() : 0;
    m_editRow = -1;
    m_newRow = false;
    endResetModel();
}

void DataSetModel::setColumns(std::vector<GridColumn> columns)
{
    beginResetModel();
    m_autoColumns = columns.empty();
    m_columns = std::move(columns);
    bindFields();
    endResetModel();
}

// Keeps m_fieldIndex parallel to m_columns, both indexed by the model's column. A field the set
// lacks, or having no set, gives -1, and such a cell reads as an invalid QVariant.
void DataSetModel::bindFields()
{
    if (m_autoColumns) {
        m_columns.clear();
        if (m_ds)
            for (const QString& f : m_ds->fieldNames())
                m_columns.push_back(GridColumn{f, {}, {}, 100, true, {}, {}, false, {}});
    }
    m_fieldIndex.clear();
    for (const GridColumn& c : m_columns)
        m_fieldIndex.push_back(m_ds ? m_ds->fieldIndex(c.field) : -1);

    // A lookup column shows texts of another set: show them again when it changes.
    for (const auto& c : m_lookupLinks)
        disconnect(c);
    m_lookupLinks.clear();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        db::DataSet* list = m_columns[i].lookup.dataSet;
        if (!list)
            continue;
        const int col = int(i);
        // Announces the whole column, since many cells may show the same list row. An empty table
        // is left out, as its last row would be -1.
        auto repaint = [this, col] {
            if (rowCount() > 0)
                Q_EMIT dataChanged(index(0, col), index(rowCount() - 1, col), {Qt::DisplayRole});
        };
        m_lookupLinks << connect(list, &DataSet::rowsReset, this, repaint)
                      << connect(list, &DataSet::rowUpdated, this, repaint)
                      << connect(list, &DataSet::rowInserted, this, repaint)
                      << connect(list, &DataSet::rowRemoved, this, repaint)
                      // A list that goes before the grid is forgotten, so that
                      // no later binding reaches it.
                      << connect(list, &QObject::destroyed, this, [this, col] {
                             if (size_t(col) < m_columns.size())
                                 m_columns[size_t(col)].lookup.dataSet = nullptr;
                         });
    }
}

int DataSetModel::columnOfField(const QString& field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    // With 12 stored rows and an insertion under way this gives 13, the extra row having index 12.
    // Cells have no children, hence 0 under a valid parent.
    return parent.isValid() ? 0 : m_rows + (m_newRow ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DataSetModel::rawValue(int row, int col) const
{
    return fieldValue(row, m_fieldIndex.at(size_t(col)));
}

QVariant DataSetModel::fieldValue(int row, int f) const
{
    if (!m_ds || f < 0 || f >= m_ds->fieldCount() || row < 0 || row >= rowCount())
        return {};
    // a data set being closed has dropped its rows before it says so
    if (row >= m_ds->rowCount() && row != m_editRow)
        return {};
    // With 5 stored rows the inserted one is row 5, past the stored ones: it gets through the
    // check above as m_editRow and is read from the buffer here.
    if (row == m_editRow && m_ds->isEditing())
        return m_ds->value(f);
    return m_ds->valueAt(row, f);
}

// The inserted row shows its box without asking checkBoxAt, which is given stored rows only.
bool DataSetModel::checkBoxShown(int row, int col) const
{
    const GridColumn& c = m_columns[size_t(col)];
    return !c.checkBoxAt || row >= m_rows || c.checkBoxAt(row);
}

bool DataSetModel::isBool(int col) const
{
    const int f = m_fieldIndex.at(size_t(col));
    return m_ds && f >= 0 && m_ds->field(f).type == db::FieldType::Boolean;
}

QString DataSetModel::displayText(int row, int col) const
{
    const QVariant v = rawValue(row, col);
    // The look-up comes before the field's type, so a Boolean column with a look-up gives the
    // looked-up text here.
    if (m_columns[size_t(col)].lookup.isSet())
        return lookupDisplayText(m_columns[size_t(col)].lookup, v);
    if (isBool(col))
        return v.isNull() ? QString() : (v.toBool() ? QStringLiteral("Oui") : QStringLiteral("Non"));
    return formatValue(v, m_columns[size_t(col)].format);
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row(), col = index.column();
    switch (role) {
    case Qt::DisplayRole: return isBool(col) ? QVariant() : QVariant(displayText(row, col));
    case Qt::EditRole:
    case RawValueRole: return rawValue(row, col);
    case Qt::CheckStateRole:
        if (!isBool(col) || !checkBoxShown(row, col))
            return {};
        return rawValue(row, col).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        const GridColumn& c = m_columns[size_t(col)];
        if (c.alignment)
            return int(c.alignment);
        const int f = m_fieldIndex[size_t(col)];
        // Alignment goes by the field's type, but a look-up column shows a text in place of its
        // number and so stays left.
        const bool number = m_ds && f >= 0 && !c.lookup.isSet() && isNumericType(db::metaTypeOf(m_ds->field(f).type));
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default: return {};
    }
}

void DataSetModel::setColumnCaption(const QString& field, const QString& caption)
{
    // Goes on after a match, as several columns may show the same field. Case matters here, unlike
    // in columnOfField().
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field == field) {
            m_columns[i].caption = caption;
            Q_EMIT headerDataChanged(Qt::Horizontal, int(i), int(i));
        }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_columns.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& c = m_columns[size_t(section)];
    if (role == Qt::DisplayRole)
        return c.shownCaption();
    if (role == Qt::ToolTipRole && !c.hint.isEmpty())
        return c.hint;
    return {};
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid())
        return f;
    const GridColumn& c = m_columns[size_t(index.column())];
    const int row = index.row();
    // The cell needs a field behind it and no read-only setting on the model or column. editableAt
    // is asked about stored rows only, so it cannot lock the row being inserted.
    const bool editable = !m_readOnly && !c.readOnly && m_fieldIndex[size_t(index.column())] >= 0
                          && (!c.editableAt || row >= m_rows || c.editableAt(row));
    if (isBool(index.column()) && checkBoxShown(row, index.column()))
        f |= Qt::ItemIsUserCheckable;
    // Qt's delegate toggles a tick box only in an enabled cell, so a Boolean that may not be
    // edited is disabled. Other read-only cells stay enabled and can still be selected.
    if (editable)
        f |= Qt::ItemIsEditable;
    else if (isBool(index.column()))
        f &= ~Qt::ItemIsEnabled;
    return f;
}

// Moves the set to the row, opens an edit if none is under way and sets the field, leaving the row
// unposted. False means a refusal; one raised as db::Error is also reported through editFailed.
bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !m_ds || !(flags(index) & Qt::ItemIsEditable))
        return false;
    QVariant v = value;
    if (role == Qt::CheckStateRole)
        v = value.toInt() == Qt::Checked;
    else if (role != Qt::EditRole)
        return false;
    const int row = index.row(), f = m_fieldIndex[size_t(index.column())];
    try {
        // The row being inserted is the data set's edit buffer already.
        if (row != newRow() && m_ds->recNo() != row && !m_ds->moveTo(row))
            return false;
        if (!m_ds->isEditing())
            m_ds->edit();
        // Comes before setValue(), so that a repaint caused by fieldChanged already reads this row
        // from the buffer.
        m_editRow = row;
        m_ds->setValue(f, v);
    } catch (const db::Error& e) {
        Q_EMIT editFailed(e.message());
        return false;
    }
    Q_EMIT dataChanged(this->index(row, 0), this->index(row, columnCount() - 1));
    return true;
}

bool DataSetModel::post()
{
    if (!m_ds || !m_ds->isEditing())
        return true;
    try {
        m_ds->post();
    } catch (const db::Error& e) {
        Q_EMIT editFailed(e.message());
        return false;
    }
    return true;
}

// The field indexes may no longer fit after a reset, hence the new binding. If an insertion is
// under way, the extra line is restored within the same reset: with 8 stored rows it is row 8.
void DataSetModel::onReset()
{
    beginResetModel();
    bindFields();
    m_rows = m_ds ? m_ds->rowCount() : 0;
    m_editRow = -1;
    m_newRow = m_ds && m_ds->state() == DataSet::State::Insert;
    if (m_newRow)
        m_editRow = m_rows;
    endResetModel();
}

// The data set tells of a change once it is made; the model's own count
// changes only between the begin and end calls, as views expect.
void DataSetModel::onInserted(int row)
{
    beginInsertRows({}, row, row);
    m_rows = m_ds->rowCount();
    endInsertRows();
}

// Rows read in pages come after the last one (and before a row being
// inserted, which stays last).
void DataSetModel::onAppended(int first, int last)
{
    beginInsertRows({}, first, last);
    m_rows = m_ds->rowCount();
    // With 50 stored rows the inserted one is row 50. Once rows 50 to 99 are appended it is row
    // 100, and m_editRow has to follow, or the buffer would show on a stored row.
    if (m_newRow)
        m_editRow = m_rows;
    endInsertRows();
}

void DataSetModel::onRemoved(int row)
{
    beginRemoveRows({}, row, row);
    m_rows = m_ds->rowCount();
    endRemoveRows();
}

void DataSetModel::onUpdated(int row)
{
    // Must precede dataChanged, so that views fetching the row again get its stored values and not
    // the buffer.
    if (row == m_editRow)
        m_editRow = -1;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    Q_EMIT rowPosted(row);
}

// A value set in code on the row being edited shows at once.
void DataSetModel::onFieldChanged()
{
    if (m_editRow >= 0 && m_editRow < rowCount())
        Q_EMIT dataChanged(index(m_editRow, 0), index(m_editRow, columnCount() - 1));
}

void DataSetModel::onStateChanged()
{
    if (!m_ds)
        return;
    // A row being inserted shows as a last row until it is posted (the data
    // set then reports it in its place) or cancelled.
    if (m_ds->state() == DataSet::State::Insert) {
        // The state may be signalled again during one insertion; this test prevents a second extra
        // line.
        if (!m_newRow) {
            beginInsertRows({}, m_rows, m_rows);
            m_newRow = true;
            m_editRow = m_rows;
            endInsertRows();
        }
        return;
    }
    if (m_newRow) {
        beginRemoveRows({}, m_rows, m_rows);
        m_newRow = false;
        m_editRow = -1;
        endRemoveRows();
    }
    // After a post that onUpdated() has handled, m_editRow is already -1 and the second branch has
    // nothing to repaint.
    if (m_ds->state() == DataSet::State::Edit)
        m_editRow = m_ds->recNo();
    else if (!m_ds->isEditing() && m_editRow >= 0) {
        // A cancelled edit: show the stored values again.
        const int row = m_editRow;
        m_editRow = -1;
        if (row < m_rows)
            Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

} // namespace vesk::grid
