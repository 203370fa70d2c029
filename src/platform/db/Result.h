#pragma once
// Owner of one libpq result. Move-only; values are converted on access so
// that opening a large result costs no more than receiving it.

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <libpq-fe.h>

namespace vesk::db {

enum class FieldType {
    Unknown,
    Integer,  // int2, int4
    LargeInt, // int8
    Boolean,
    Float,   // float4, float8
    Numeric, // read as double; text() keeps every digit
    String,
    Date,
    DateTime,
    Time,
    Bytes,
};

// The QVariant type id that values of a field type take.
QMetaType metaTypeOf(FieldType t);
FieldType fieldTypeOfOid(Oid oid);
// Converts one value's text as PostgreSQL sends it (text format).
QVariant decodeValue(FieldType t, const char* text, int length);

class Result {
public:
    Result() = default;
    explicit Result(PGresult* r) : m_res(r) {}
    ~Result()
    {
        if (m_res)
            PQclear(m_res);
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Result(Result&& o) noexcept : m_res(o.m_res) { o.m_res = nullptr; }
    Result& operator=(Result&& o) noexcept
    {
        if (this != &o) {
            if (m_res)
                PQclear(m_res);
            m_res = o.m_res;
            o.m_res = nullptr;
        }
        return *this;
    }

    PGresult* get() const { return m_res; }
    explicit operator bool() const { return m_res != nullptr; }

    int rowCount() const { return m_res ? PQntuples(m_res) : 0; }
    int columnCount() const { return m_res ? PQnfields(m_res) : 0; }
    QString columnName(int col) const;
    // Column by name, ignoring case; -1 when absent.
    int columnIndex(const QString& name) const;
    FieldType columnType(int col) const;
    Oid columnOid(int col) const { return PQftype(m_res, col); }

    bool isNull(int row, int col) const { return PQgetisnull(m_res, row, col) != 0; }
    QString text(int row, int col) const;
    QVariant value(int row, int col) const;
    qint64 rowsAffected() const;

private:
    PGresult* m_res = nullptr;
};

} // namespace vesk::db
