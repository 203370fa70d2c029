#include "RowBlock.h"

#include <QDate>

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
    default: return Storage::Text;
    }
}

RowBlock::RowBlock(const Result& r) : m_rows(r.rowCount())
{
    const int n = m_rows;
    m_columns.resize(size_t(r.columnCount()));
    PGresult* res = r.get();
    for (int c = 0; c < r.columnCount(); ++c) {
        Column& col = m_columns[size_t(c)];
        col.name = r.columnName(c);
        col.type = r.columnType(c);
        col.oid = r.columnOid(c);
        col.storage = storageOf(col.type);
        switch (col.storage) {
        case Storage::Int32:
        case Storage::Day: col.i32.resize(size_t(n)); break;
        case Storage::Int64: col.i64.resize(size_t(n)); break;
        case Storage::Double: col.f64.resize(size_t(n)); break;
        case Storage::Bool: col.flags.resize(size_t(n)); break;
        case Storage::Text: {
            col.ends.resize(size_t(n));
            qsizetype total = 0;
            for (int row = 0; row < n; ++row)
                total += PQgetlength(res, row, c);
            col.text.reserve(total);
            break;
        }
        }
        for (int row = 0; row < n; ++row) {
            if (PQgetisnull(res, row, c)) {
                if (col.nulls.empty())
                    col.nulls.resize(size_t((n + 7) / 8));
                col.nulls[size_t(row / 8)] |= std::uint8_t(1u << (row % 8));
                if (col.storage == Storage::Text)
                    col.ends[size_t(row)] = std::uint32_t(col.text.size());
                continue;
            }
            const char* s = PQgetvalue(res, row, c);
            const int len = PQgetlength(res, row, c);
            switch (col.storage) {
            case Storage::Int32: col.i32[size_t(row)] = decodeValue(col.type, s, len).toInt(); break;
            case Storage::Int64: col.i64[size_t(row)] = decodeValue(col.type, s, len).toLongLong(); break;
            case Storage::Double: col.f64[size_t(row)] = decodeValue(col.type, s, len).toDouble(); break;
            case Storage::Bool: col.flags[size_t(row)] = decodeValue(col.type, s, len).toBool() ? 1 : 0; break;
            case Storage::Day: {
                const QDate d = decodeValue(col.type, s, len).toDate();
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
    const std::uint32_t begin = row == 0 ? 0 : c.ends[size_t(row - 1)];
    const std::uint32_t end = c.ends[size_t(row)];
    return decodeValue(c.type, c.text.constData() + begin, int(end - begin));
}

size_t RowBlock::bytes() const
{
    size_t total = sizeof(*this);
    for (const Column& c : m_columns)
        total += sizeof(Column) + c.nulls.capacity() + c.i32.capacity() * 4 + c.i64.capacity() * 8
                 + c.f64.capacity() * 8 + c.flags.capacity() + c.ends.capacity() * 4 + size_t(c.text.capacity());
    return total;
}

} // namespace vesk::db
