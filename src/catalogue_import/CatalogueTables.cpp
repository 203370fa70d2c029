/*
 * Stores the imported rows as typed cells and finds children by their parent's serial number
 * without scanning. Each write goes through set(), which converts the value to the column's type
 * and then updates the column's index if it has one, so indexes and cells stay in step.
 * CatalogueTables builds the tables from the column lists of the header and indexes the link
 * columns at construction, before rows arrive. Copies to a MemTable are made row by row in column
 * order for display or bulk loading.
 */
#include "CatalogueTables.h"

#include "platform/core/Currency.h"
#include "platform/core/DelphiDate.h"
#include "platform/core/Failure.h"
#include "platform/db/MemTable.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vesk {

namespace {

// Makes one column description from a list entry: X(title, String, 100) gives {"title",
// db::FieldType::String, 100}. The header's constants come from the same lists, so Oeu::title is 2
// and column 2 is the title.
#define VESK_CAT_COLUMN(name, type, width) CatColumn{#name, db::FieldType::type, width},

Failure notConvertible(const QString& column, const QVariant& value)
{
    return Failure(QStringLiteral("Valeur incorrecte pour la colonne %1 : %2").arg(column, value.toString()));
}

// Booleans, Currency and texts are left out on purpose: coerce() would otherwise take true for a
// day number in a date column. toNumber() handles those three itself.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

double toNumber(const QVariant& v, bool& ok)
{
    ok = true;
    if (isNumber(v))
        return v.toDouble();
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (v.userType() == qMetaTypeId<Currency>())
        return v.value<Currency>().toDouble();
    // A decimal comma is accepted: "12,5" gives 12.5. Thousands separators are not, since
    // "1.234,5" becomes "1.234.5" and sets ok to false.
    QString t = v.toString().trimmed();
    t.replace(u',', u'.');
    return t.toDouble(&ok);
}

// A time of day from a day fraction (the part below one day).
QTime timeOfFraction(double days)
{
    double whole = 0;
    const double fraction = std::modf(days, &whole);
    // 0.5 gives 12:00 and 1.25 gives 06:00. The remainder matters for fractions just under a day:
    // 0.9999999999 rounds to 86400000 ms, which is no valid time of day, and is brought back to
    // midnight.
    return QTime::fromMSecsSinceStartOfDay(int(std::llround(std::fabs(fraction) * 86400000.0)) % 86400000);
}

} // namespace

CatTable::CatTable(std::vector<CatColumn> columns) : m_columns(std::move(columns))
{}

int CatTable::columnIndex(const QString& name) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (name.compare(QString::fromLatin1(m_columns[size_t(c)].name), Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Empties the indexes but keeps the columns registered as indexed, so the table can be refilled
// without calling indexOn() again.
void CatTable::clear()
{
    m_rows.clear();
    for (auto& index : m_indexes)
        index.clear();
}

// The new cells are null and nulls are not indexed, so no index needs updating until set() gives
// the row a key.
int CatTable::append()
{
    m_rows.emplace_back(m_columns.size());
    return rowCount() - 1;
}

void CatTable::removeLast()
{
    if (m_rows.empty())
        return;
    const int row = rowCount() - 1;
    // The row must leave the indexes before it is dropped; otherwise rowsWhere() would return a
    // number that no longer exists, or that the next append() gives to another row.
    for (auto it = m_indexes.begin(); it != m_indexes.end(); ++it)
        if (!isNull(row, it.key()))
            (*it)[at(row, it.key()).toInt()].removeOne(row);
    m_rows.pop_back();
}

bool CatTable::isBlank(int row, int col) const
{
    const QVariant& v = at(row, col);
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty());
}

int CatTable::integer(int row, int col, int nullValue) const
{
    const QVariant& v = at(row, col);
    return v.isNull() ? nullValue : v.toInt();
}

void CatTable::set(int row, int col, const QVariant& value)
{
    // Converting first means that a value that raises leaves both the cell and the index as they
    // were.
    QVariant converted = coerce(col, value);
    QVariant& cell = m_rows.at(size_t(row)).at(size_t(col));
    // Must come before the assignment, because reindex() needs the old value to remove the row
    // from its former key.
    if (m_indexes.contains(col))
        reindex(row, col, cell, converted);
    cell = std::move(converted);
}

// Null stays null for every type. An empty text is not null: it raises for a number, boolean, date
// or time column, and is kept as it is in a text column.
QVariant CatTable::coerce(int col, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const CatColumn& c = column(col);
    bool ok = true;
    switch (c.type) {
    case db::FieldType::Integer: {
        const double d = toNumber(value, ok);
        // The finite test stops texts such as "nan", which parse as numbers, and the bound keeps
        // the conversion to int within range.
        if (!ok || !std::isfinite(d) || std::fabs(d) > 2147483647.0)
            throw notConvertible(columnName(col), value);
        // Rounds to the nearest integer, halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        return QVariant(int(std::llround(d)));
    }
    case db::FieldType::Float: {
        const double d = toNumber(value, ok);
        if (!ok)
            throw notConvertible(columnName(col), value);
        return QVariant(d);
    }
    case db::FieldType::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return value;
        if (isNumber(value))
            return QVariant(value.toDouble() != 0);
        const QString t = value.toString().trimmed().toLower();
        if (t == u"true" || t == u"1")
            return QVariant(true);
        if (t == u"false" || t == u"0")
            return QVariant(false);
        throw notConvertible(columnName(col), value);
    }
    case db::FieldType::Date: {
        if (value.typeId() == QMetaType::QDate)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().date());
        // The whole part of a number is taken as a Delphi day number; floor drops the time of day.
        if (isNumber(value))
            return QVariant(DelphiDayToDate(qint64(std::floor(value.toDouble()))));
        // Only the first ten characters are read, so "2024-03-05T10:00" gives 5 March 2024.
        const QDate d = QDate::fromString(value.toString().trimmed().left(10), Qt::ISODate);
        if (!d.isValid())
            throw notConvertible(columnName(col), value);
        return QVariant(d);
    }
    case db::FieldType::Time: {
        if (value.typeId() == QMetaType::QTime)
            return value;
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().time());
        if (isNumber(value))
            return QVariant(timeOfFraction(value.toDouble()));
        const QTime t = QTime::fromString(value.toString().trimmed(), Qt::ISODate);
        if (!t.isValid())
            throw notConvertible(columnName(col), value);
        return QVariant(t);
    }
    default: {
        QString t;
        if (value.typeId() == QMetaType::QDateTime)
            t = value.toDateTime().toString(Qt::ISODate);
        else if (value.typeId() == QMetaType::QDate)
            t = value.toDate().toString(Qt::ISODate);
        else if (value.typeId() == QMetaType::Bool)
            t = value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else
            t = value.toString();
        // Too long a text is cut silently rather than refused; a width of 0 means no limit.
        if (c.width > 0 && t.size() > c.width)
            t.truncate(c.width);
        return QVariant(t);
    }
    }
}

void CatTable::indexOn(int col)
{
    QHash<int, QList<int>>& index = m_indexes[col];
    index.clear();
    for (int r = 0; r < rowCount(); ++r)
        if (!isNull(r, col))
            index[at(r, col).toInt()].append(r);
}

// Moves the row from its old key to its new one. Rows may be given their keys in any order, so the
// row is inserted at its sorted place: adding row 3 to {1, 5} gives {1, 3, 5}, which is the row
// order rowsWhere() promises.
void CatTable::reindex(int row, int col, const QVariant& before, const QVariant& after)
{
    QHash<int, QList<int>>& index = m_indexes[col];
    if (!before.isNull())
        index[before.toInt()].removeOne(row);
    if (!after.isNull()) {
        QList<int>& rows = index[after.toInt()];
        rows.insert(std::lower_bound(rows.begin(), rows.end(), row), row);
    }
}

// An unindexed column trips the assertion in a debug build and gives an empty list otherwise. A
// key without rows also gives an empty list.
QList<int> CatTable::rowsWhere(int col, int key) const
{
    const auto index = m_indexes.constFind(col);
    Q_ASSERT(index != m_indexes.constEnd());
    return index == m_indexes.constEnd() ? QList<int>() : index->value(key);
}

void CatTable::declareFields(db::MemTable& target) const
{
    target.close();
    target.clearFields();
    for (const CatColumn& c : m_columns)
        target.addField(QString::fromLatin1(c.name), c.type, c.width);
}

void CatTable::copyRowsTo(db::MemTable& target, const QList<int>& rows) const
{
    if (target.fieldCount() != columnCount())
        declareFields(target);
    target.close();
    target.open();
    for (int r : rows) {
        const std::vector<QVariant>& row = m_rows.at(size_t(r));
        // Values are passed by position, so the target's fields must be in this table's column
        // order.
        target.appendRow(QVariantList(row.begin(), row.end()));
    }
    target.first();
}

void CatTable::copyTo(db::MemTable& target) const
{
    QList<int> all(rowCount());
    std::iota(all.begin(), all.end(), 0);
    copyRowsTo(target, all);
}

CatTable MakeOeuTable()
{
    return CatTable({VESK_CAT_OEU(VESK_CAT_COLUMN)});
}
CatTable MakeAdTable()
{
    return CatTable({VESK_CAT_AD(VESK_CAT_COLUMN)});
}
CatTable MakeAdInOeuTable()
{
    return CatTable({VESK_CAT_ADINOEU(VESK_CAT_COLUMN)});
}
CatTable MakeAdInTerrTable()
{
    return CatTable({VESK_CAT_ADINTERR(VESK_CAT_COLUMN)});
}
CatTable MakeAdChainsTable()
{
    return CatTable({VESK_CAT_ADCHAINS(VESK_CAT_COLUMN)});
}
CatTable MakePhonoTable()
{
    return CatTable({VESK_CAT_PHONO(VESK_CAT_COLUMN)});
}
CatTable MakeMessagesTable()
{
    return CatTable({VESK_CAT_MESSAGES(VESK_CAT_COLUMN)});
}
CatTable MakeShCompTable()
{
    return CatTable({VESK_CAT_SHCOMP(VESK_CAT_COLUMN)});
}
CatTable MakeLoaderTable()
{
    return CatTable({VESK_CAT_LOADER(VESK_CAT_COLUMN)});
}

// vshComp gets no index, so rowsWhere() cannot be used on it; the same goes for the table
// MakeLoaderTable() returns.
CatalogueTables::CatalogueTables()
    : vOeu(MakeOeuTable()), vAd(MakeAdTable()), vAdInOeu(MakeAdInOeuTable()), vAdInTerr(MakeAdInTerrTable()),
      vAdChains(MakeAdChainsTable()), vPhono(MakePhonoTable()), vMessages(MakeMessagesTable()),
      vshComp(MakeShCompTable())
{
    vOeu.indexOn(Oeu::id);
    vAd.indexOn(Ad::idoeu);
    vAdInOeu.indexOn(AdInOeu::idoeu);
    vAdInTerr.indexOn(AdInTerr::idadinoeu);
    vAdChains.indexOn(AdChains::IdAdInOeu);
    vPhono.indexOn(Phono::idoeu);
    vMessages.indexOn(Messages::idoeu);
}

void CatalogueTables::clear()
{
    for (CatTable* t : {&vOeu, &vAd, &vAdInOeu, &vAdInTerr, &vAdChains, &vPhono, &vMessages, &vshComp})
        t->clear();
}

// Should an id occur twice, the lowest row is returned. Test for -1 before using the result, since
// it is not a row the accessors accept.
int CatalogueTables::workRow(int id) const
{
    const QList<int> rows = vOeu.rowsWhere(Oeu::id, id);
    return rows.isEmpty() ? -1 : rows.first();
}

// A null flag reads as false, so a work is left out until both flags have been set to true.
bool CatalogueTables::isRetained(int workRow) const
{
    return vOeu.boolean(workRow, Oeu::importthis) && vOeu.boolean(workRow, Oeu::KeepByScore);
}

} // namespace vesk
