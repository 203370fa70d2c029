/*
 * Keeps rows in memory on top of DataSet, which holds the fields, rows and states. Fields are
 * declared while the table is closed, then open() starts an empty set that appendRow() fills; the
 * copy functions follow that same order.
 */
#include "MemTable.h"

#include "Error.h"

namespace vesk::db {

MemTable::MemTable(QObject* parent) : DataSet(parent)
{}

void MemTable::addField(const QString& name, FieldType type, int size, bool required)
{
    if (isActive())
        throw Error::client(ClientCode::InvalidState, QStringLiteral("Table ouverte : champ '%1' refusé").arg(name));
    if (fieldIndex(name) >= 0)
        throw Error::client(ClientCode::InvalidState, QStringLiteral("Champ '%1' déjà défini").arg(name));
    // setFields() takes the whole list, so the present fields are copied and the new one goes
    // last, keeping earlier indexes.
    std::vector<FieldDef> fields;
    for (int i = 0; i < fieldCount(); ++i)
        fields.push_back(field(i));
    fields.push_back({name, type, size, required});
    setFields(std::move(fields));
}

void MemTable::clearFields()
{
    if (isActive())
        close();
    setFields({});
}

void MemTable::open()
{
    if (!isActive())
        resetRows();
}

void MemTable::close()
{
    setInactive();
}

void MemTable::clear()
{
    if (isEditing())
        cancel();
    resetRows();
}

void MemTable::appendRow(const QVariantList& values)
{
    if (!isActive())
        open();
    // A pending edit is posted first; if post() raises, the new row is not added.
    if (isEditing())
        post();
    std::vector<QVariant> row;
    row.reserve(size_t(fieldCount()));
    // With three fields and two values, the third gets an empty QVariant; values beyond the last
    // field are ignored.
    for (int c = 0; c < fieldCount(); ++c)
        row.push_back(coerce(c, c < values.size() ? values[c] : QVariant()));
    appendOwnedRow(std::move(row));
    Q_EMIT rowInserted(rowCount() - 1);
}

void copyFields(const DataSet& source, MemTable& into)
{
    // The required flag is not carried over.
    for (int f = 0; f < source.fieldCount(); ++f)
        into.addField(source.field(f).name, source.field(f).type, source.field(f).size);
}

void copyRowsWhere(const DataSet& source, int field, const QVariant& key, MemTable& into)
{
    copyFields(source, into);
    into.open();
    for (int r = 0; r < source.rowCount(); ++r) {
        if (source.valueAt(r, field) != key)
            continue;
        QVariantList values;
        for (int f = 0; f < source.fieldCount(); ++f)
            values << source.valueAt(r, f);
        into.appendRow(values);
    }
}

} // namespace vesk::db
