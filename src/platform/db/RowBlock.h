#pragma once
// Rows of one result held compactly: a typed array per column (integers,
// amounts, booleans) and one buffer of texts per column, with a bit per
// null. Built from a libpq result on whatever thread received it, then read
// from any thread; values come out as the result's own would (the same
// types, the same conversions).

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::db {

class RowBlock {
public:
    // Every row of the result; its column names and types are kept.
    explicit RowBlock(const Result& r);
    // No rows yet, the columns of `shape`; room for expectedRows.
    RowBlock(const Result& shape, int expectedRows);
    // The rows of a result of the same columns, after the last one.
    void append(const Result& r);

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_columns.size()); }
    const QString& columnName(int col) const { return m_columns[size_t(col)].name; }
    FieldType columnType(int col) const { return m_columns[size_t(col)].type; }
    unsigned int columnOid(int col) const { return m_columns[size_t(col)].oid; }

    bool isNull(int row, int col) const;
    QVariant value(int row, int col) const;

    // The memory the rows take, for measures.
    size_t bytes() const;

private:
    enum class Storage : std::uint8_t { Int32, Int64, Double, Bool, Day, Text };
    struct Column {
        QString name;
        FieldType type = FieldType::String;
        unsigned int oid = 0;
        Storage storage = Storage::Text;
        std::vector<std::uint8_t> nulls; // a bit per row; empty when the column has none
        std::vector<std::int32_t> i32;   // Int32; Day: the Julian day, InvalidDay for no date
        std::vector<std::int64_t> i64;
        std::vector<double> f64;
        std::vector<std::uint8_t> flags;
        std::vector<std::uint32_t> ends; // Text: where each row's bytes end in `text`
        QByteArray text;                 // Text: the server's texts, one after the other
    };
    static Storage storageOf(FieldType t);

    int m_rows = 0;
    std::vector<Column> m_columns;
};

} // namespace vesk::db
