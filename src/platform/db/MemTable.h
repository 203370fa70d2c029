#pragma once
// An in-memory table: fields declared by the program, rows kept in memory,
// the same browse / edit / insert states as any DataSet.

#include "DataSet.h"

namespace vesk::db {

class MemTable : public DataSet {
    Q_OBJECT
public:
    explicit MemTable(QObject* parent = nullptr);

    // Declares a field; only while the table is closed.
    void addField(const QString& name, FieldType type, int size = 0, bool required = false);
    void clearFields();

    void open();  // an empty table in browse state
    void close(); // drops the rows, keeps the fields
    void clear(); // drops the rows, stays open
    // Appends a whole row without the edit cycle (bulk filling); values are
    // in field order and converted to the fields' types.
    void appendRow(const QVariantList& values);
};

// Declares on `into` (closed) the fields of `source`, with their types and
// sizes.
void copyFields(const DataSet& source, MemTable& into);
// Declares on `into` (closed) the fields of `source`, opens it and appends a
// copy of each row of `source` whose field `field` equals `key`.
void copyRowsWhere(const DataSet& source, int field, const QVariant& key, MemTable& into);

} // namespace vesk::db
