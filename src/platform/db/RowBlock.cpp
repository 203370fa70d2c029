/*
 * Copies libpq results into per-column arrays, so the rows outlive the PGresult they came from.
 * The constructor fixes each column's storage from the result's shape, and append then fills
 * column by column, converting numbers, booleans and dates at once. The other types stay as the
 * server's text and are converted when value() reads them. Appending changes the arrays without
 * any locking, so it has to be finished before other threads read the block.
 */
#include "RowBlock.h"

#include <QDate>

#include <algorithm>
#include <limits>

namespace vesk::db {

namespace {
// A date the server sends that is no calendar day ("infinity").
constexpr std::int32_t InvalidDay = std::numeric_limits<std::int32_t>::min();
} // namespace

RowBlock::Storage RowBlock::storageOf(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return Storage::Int32;
    case FieldType::LargeInt: return Storage::Int64;
    case FieldType::Float:
    case FieldType::Numeric: return Storage::Double;
    case FieldType::Boolean: return Storage::Bool;
    case FieldType::Date: return Storage::Day;
    // Strings, times, timestamps and bytes all go here: their text is kept and decoded on each
    // read.
    default: return Storage::Text;
    }
}

// Starts with no room reserved, since append sizes the arrays to the result's row count itself.
RowBlock::RowBlock(const Result& r) : RowBlock(r, 0)
{
    append(r);
}

RowBlock::RowBlock(const Result& shape, int expectedRows)
{
    m_columns.resize(size_t(shape.columnCount()));
    for (int c = 0; c < shape.columnCount(); ++c) {
        Column& col = m_columns[size_t(c)];
        col.name = shape.columnName(c);
        col.type = shape.columnType(c);
        col.oid = shape.columnOid(c);
        col.storage = storageOf(col.type);
        // A negative estimate counts as no estimate; cast to size_t unchecked, it would ask for an
        // enormous reserve.
        const size_t n = size_t(std::max(expectedRows, 0));
        switch (col.storage) {
        case Storage::Int32:
        case Storage::Day: col.i32.reserve(n); break;
        case Storage::Int64: col.i64.reserve(n); break;
        case Storage::Double: col.f64.reserve(n); break;
        case Storage::Bool: col.flags.reserve(n); break;
        case Storage::Text: col.ends.reserve(n); break;
        }
    }
}

void RowBlock::append(const Result& r)
{
    PGresult* res = r.get();
    const int n = r.rowCount();
    if (n == 0)
        return;
    // The old row count is where the new rows begin. m_rows is raised before the loop because each
    // array is resized to the new total.
    const int first = m_rows;
    m_rows += n;
    for (int c = 0; c < columnCount() && c < r.columnCount(); ++c) {
        Column& col = m_columns[size_t(c)];
        switch (col.storage) {
        case Storage::Int32:
        case Storage::Day: col.i32.resize(size_t(m_rows)); break;
        case Storage::Int64: col.i64.resize(size_t(m_rows)); break;
        case Storage::Double: col.f64.resize(size_t(m_rows)); break;
        case Storage::Bool: col.flags.resize(size_t(m_rows)); break;
        case Storage::Text: {
            col.ends.resize(size_t(m_rows));
            // Measures the texts first so that the buffer grows once. A one-row result skips this:
            // when rows are appended one by one, an exact reserve each time would defeat the
            // buffer's own spare growth.
            if (n > 1) {
                qsizetype total = col.text.size();
                for (int row = 0; row < n; ++row)
                    total += PQgetlength(res, row, c);
                col.text.reserve(total);
            }
            break;
        }
        }
        // A column that already has null bits must cover the new rows too, since isNull indexes
        // the array without checking its size. Bytes are rounded up: 9 rows take 2.
        if (!col.nulls.empty())
            col.nulls.resize(size_t((m_rows + 7) / 8));
        for (int i = 0; i < n; ++i) {
            const int row = first + i;
            if (PQgetisnull(res, i, c)) {
                // The bits are created at the column's first null, zeroed, and for all rows up to
                // the new total; earlier rows thus read as not null.
                if (col.nulls.size() < size_t((m_rows + 7) / 8))
                    col.nulls.resize(size_t((m_rows + 7) / 8));
                // Row 10 is bit 2 of byte 1.
                col.nulls[size_t(row / 8)] |= std::uint8_t(1u << (row % 8));
                // A null takes no bytes but still needs its end: the next row starts where this
                // one stops.
                if (col.storage == Storage::Text)
                    col.ends[size_t(row)] = std::uint32_t(col.text.size());
                continue;
            }
            const char* s = PQgetvalue(res, i, c);
            const int len = PQgetlength(res, i, c);
            switch (col.storage) {
            case Storage::Int32: col.i32[size_t(row)] = decodeValue(col.type, s, len).toInt(); break;
            case Storage::Int64: col.i64[size_t(row)] = decodeValue(col.type, s, len).toLongLong(); break;
            case Storage::Double: col.f64[size_t(row)] = decodeValue(col.type, s, len).toDouble(); break;
            case Storage::Bool: col.flags[size_t(row)] = decodeValue(col.type, s, len).toBool() ? 1 : 0; break;
            case Storage::Day: {
                const QDate d = decodeValue(col.type, s, len).toDate();
                // Days are stored as Julian day numbers: 2000-01-01 is 2451545. A date that is not
                // valid takes InvalidDay, as does a day number outside the range tested below, so
                // no real day can be mistaken for the marker.
                const qint64 jd = d.isValid() ? d.toJulianDay() : qint64(InvalidDay);
                col.i32[size_t(row)] =
                    jd > std::numeric_limits<std::int32_t>::max() || jd < -2000000000 ? InvalidDay : std::int32_t(jd);
                break;
            }
            case Storage::Text:
                col.text.append(s, len);
                col.ends[size_t(row)] = std::uint32_t(col.text.size());
                break;
            }
        }
    }
}

bool RowBlock::isNull(int row, int col) const
{
    const Column& c = m_columns[size_t(col)];
    return !c.nulls.empty() && (c.nulls[size_t(row / 8)] & (1u << (row % 8))) != 0;
}

QVariant RowBlock::value(int row, int col) const
{
    const Column& c = m_columns[size_t(col)];
    // Has to come before the arrays are read: a null row's slot holds only the zero left by
    // resize.
    if (isNull(row, col))
        return QVariant(metaTypeOf(c.type));
    switch (c.storage) {
    case Storage::Int32: return c.i32[size_t(row)];
    case Storage::Int64: return qlonglong(c.i64[size_t(row)]);
    case Storage::Double: return c.f64[size_t(row)];
    case Storage::Bool: return c.flags[size_t(row)] != 0;
    case Storage::Day: {
        const std::int32_t jd = c.i32[size_t(row)];
        return jd == InvalidDay ? QDate() : QDate::fromJulianDay(jd);
    }
    case Storage::Text: break;
    }
    // Ends alone are enough to find a text: "ab", null, "cde" store 2, 2, 5, so row 2 spans bytes
    // 2 to 5. Row 0 has no predecessor and starts at 0.
    const std::uint32_t begin = row == 0 ? 0 : c.ends[size_t(row - 1)];
    const std::uint32_t end = c.ends[size_t(row)];
    return decodeValue(c.type, c.text.constData() + begin, int(end - begin));
}

// Counts capacity rather than size, so room reserved but not yet filled is included; the
// characters of the column names are not.
size_t RowBlock::bytes() const
{
    size_t total = sizeof(*this);
    for (const Column& c : m_columns)
        total += sizeof(Column) + c.nulls.capacity() + c.i32.capacity() * 4 + c.i64.capacity() * 8
                 + c.f64.capacity() * 8 + c.flags.capacity() + c.ends.capacity() * 4 + size_t(c.text.capacity());
    return total;
}

} // namespace vesk::db
