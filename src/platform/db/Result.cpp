/*
 * Turns the text that libpq holds for each value into a QVariant. A column's type oid is mapped to
 * a FieldType, and that one choice decides both how the text is converted and which QVariant type
 * a null of the column carries. Result keeps no converted values: each access asks libpq again and
 * converts anew. The conversion functions hold no state, which lets RowBlock use the same ones for
 * the rows it stores.
 */
#include "Result.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace vesk::db {

namespace {
// Built-in type oids (pg_type.dat); stable across server versions.
constexpr Oid BOOLOID = 16, BYTEAOID = 17, INT8OID = 20, INT2OID = 21, INT4OID = 23, OIDOID = 26, FLOAT4OID = 700,
              FLOAT8OID = 701, DATEOID = 1082, TIMEOID = 1083, TIMESTAMPOID = 1114, TIMESTAMPTZOID = 1184,
              NUMERICOID = 1700;

// Reads the digits at fixed positions, so text shorter than hh:mm:ss gives a null QTime. The
// fraction is cut, not rounded, to milliseconds: ".123456" gives 123.
QTime parseTime(const char* s, int len)
{
    // hh:mm:ss[.ffffff]
    if (len < 8)
        return {};
    const int h = (s[0] - '0') * 10 + (s[1] - '0');
    const int m = (s[3] - '0') * 10 + (s[4] - '0');
    const int sec = (s[6] - '0') * 10 + (s[7] - '0');
    int ms = 0;
    if (len > 9 && s[8] == '.') {
        int digits = 0;
        for (int i = 9; i < len && digits < 3 && s[i] >= '0' && s[i] <= '9'; ++i, ++digits)
            ms = ms * 10 + (s[i] - '0');
        // Pads a short fraction to three digits: ".5" has read 5 from one digit, which becomes 50,
        // then 500.
        while (digits++ < 3)
            ms *= 10;
    }
    // PostgreSQL accepts 24:00:00 as a time, but a QTime has no hour 24, so it becomes midnight.
    return QTime(h == 24 ? 0 : h, m, sec, ms);
}

QDate parseDate(const char* s, int len)
{
    // "infinity" (8 characters) and "-infinity" (9) are shorter than yyyy-mm-dd and leave here as
    // a null date.
    if (len < 10)
        return {};
    int y = 0, m = 0, d = 0;
    std::from_chars(s, s + 4, y);
    std::from_chars(s + 5, s + 7, m);
    std::from_chars(s + 8, s + 10, d);
    return QDate(y, m, d);
}
} // namespace

FieldType fieldTypeOfOid(Oid oid)
{
    switch (oid) {
    case INT2OID:
    case INT4OID:
    case OIDOID: return FieldType::Integer;
    case INT8OID: return FieldType::LargeInt;
    case BOOLOID: return FieldType::Boolean;
    case FLOAT4OID:
    case FLOAT8OID: return FieldType::Float;
    case NUMERICOID: return FieldType::Numeric;
    case DATEOID: return FieldType::Date;
    case TIMESTAMPOID:
    case TIMESTAMPTZOID: return FieldType::DateTime;
    case TIMEOID: return FieldType::Time;
    case BYTEAOID: return FieldType::Bytes;
    // Types without a case of their own, such as uuid or arrays, keep the text the server sent.
    default: return FieldType::String;
    }
}

// Must name the type that decodeValue returns for the same field type: typed nulls are built from
// it, and otherwise a null and a value of one column would differ in type.
QMetaType metaTypeOf(FieldType t)
{
    switch (t) {
    case FieldType::Integer: return QMetaType::fromType<int>();
    case FieldType::LargeInt: return QMetaType::fromType<qlonglong>();
    case FieldType::Boolean: return QMetaType::fromType<bool>();
    case FieldType::Float:
    case FieldType::Numeric: return QMetaType::fromType<double>();
    case FieldType::Date: return QMetaType::fromType<QDate>();
    case FieldType::DateTime: return QMetaType::fromType<QDateTime>();
    case FieldType::Time: return QMetaType::fromType<QTime>();
    case FieldType::Bytes: return QMetaType::fromType<QByteArray>();
    case FieldType::String:
    case FieldType::Unknown: break;
    }
    return QMetaType::fromType<QString>();
}

QVariant decodeValue(FieldType t, const char* s, int len)
{
    switch (t) {
    case FieldType::Integer: {
        int v = 0;
        // The end comes from len, not from a terminator; v stays 0 when no number can be read.
        std::from_chars(s, s + len, v);
        return v;
    }
    case FieldType::LargeInt: {
        qlonglong v = 0;
        std::from_chars(s, s + len, v);
        return v;
    }
    case FieldType::Boolean: return len > 0 && s[0] == 't';
    case FieldType::Float:
    case FieldType::Numeric: {
        if (len == 3 && s[0] == 'N')
            return std::nan("");
        if (len >= 8 && (s[0] == 'I' || s[1] == 'I'))
            return s[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        // len is not used here: strtod stops at the first character that is not part of the
        // number, so the text must be terminated, as libpq's values are.
        return std::strtod(s, nullptr);
    }
    case FieldType::Date: return parseDate(s, len);
    case FieldType::DateTime: {
        const QDate d = parseDate(s, len);
        // In "2024-03-05 14:07:09" the time starts at index 11, after ten characters of date and a
        // separator; a text without a time part gets midnight.
        const QTime tm = len > 11 ? parseTime(s + 11, len - 11) : QTime(0, 0);
        return QDateTime(d, tm);
    }
    case FieldType::Time: return parseTime(s, len);
    case FieldType::Bytes: {
        size_t n = 0;
        unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(s), &n);
        // The bytes are copied because libpq allocated raw, which has to go back through
        // PQfreemem.
        QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
        PQfreemem(raw);
        return out;
    }
    case FieldType::String:
    case FieldType::Unknown: break;
    }
    return QString::fromUtf8(s, len);
}

QString Result::columnName(int col) const
{
    return QString::fromUtf8(PQfname(m_res, col));
}

int Result::columnIndex(const QString& name) const
{
    // When several columns share a name, as a join can produce, the leftmost one wins.
    for (int c = 0, n = columnCount(); c < n; ++c)
        if (columnName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

FieldType Result::columnType(int col) const
{
    return fieldTypeOfOid(PQftype(m_res, col));
}

QString Result::text(int row, int col) const
{
    if (isNull(row, col))
        return {};
    return QString::fromUtf8(PQgetvalue(m_res, row, col), PQgetlength(m_res, row, col));
}

QVariant Result::value(int row, int col) const
{
    const FieldType t = columnType(col);
    // A null still carries the column's type, so callers can tell a null integer from a null date.
    if (isNull(row, col))
        return QVariant(metaTypeOf(t));
    return decodeValue(t, PQgetvalue(m_res, row, col), PQgetlength(m_res, row, col));
}

qint64 Result::rowsAffected() const
{
    if (!m_res)
        return 0;
    // PQcmdTuples gives an empty string for commands that report no count; that reads as 0.
    const char* s = PQcmdTuples(m_res);
    return (s && *s) ? std::atoll(s) : 0;
}

} // namespace vesk::db
