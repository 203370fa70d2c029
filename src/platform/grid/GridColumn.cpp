/*
 * Turns cell values into display text, either by formatting them or by looking a key up in a list.
 * formatValue picks a rule from the format's kind and falls back on formatDefault when a numeric
 * kind meets a value that is not a number. Look-ups go through lookupRowOf to a hash index kept on
 * the data set itself, which change signals mark as stale and the next look-up rebuilds.
 */
#include "GridColumn.h"

#include "platform/core/Currency.h"
#include "platform/db/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>

namespace vesk::grid {

bool isNumericType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: return true;
    // Currency is not a built-in metatype; its id is assigned at run time and cannot be a case
    // label.
    default: return type == QMetaType::fromType<vesk::Currency>();
    }
}

bool isNumeric(const QVariant& value)
{
    return isNumericType(value.metaType());
}

namespace {
double toDouble(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<vesk::Currency>())
        return v.value<vesk::Currency>().toDouble();
    return v.toDouble();
}

QString formatDefault(const QVariant& v, const QLocale& locale)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0.3, with the
        // locale's decimal sign.
        return locale.toString(d, 'g', 15);
    }
    case QMetaType::Int:
    case QMetaType::Short: return locale.toString(v.toInt());
    case QMetaType::LongLong:
    case QMetaType::Long: return locale.toString(v.toLongLong());
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        if (v.metaType() == QMetaType::fromType<vesk::Currency>())
            return locale.toString(toDouble(v), 'f', 2);
        return v.toString();
    }
}
} // namespace

namespace {
// Row of each key of a lookup's data set, built at the first look-up and
// dropped whenever the set changes. It lives as a child of the data set, so
// every grid, combo and vertical grid on the same list shares it.
class LookupIndex : public QObject {
public:
    // The data set is the parent and deletes the index with itself, so m_ds stays valid for the
    // index's whole life.
    LookupIndex(db::DataSet* ds, int keyField) : QObject(ds), m_ds(ds), m_key(keyField)
    {
        setObjectName(QStringLiteral("vesk_lookup_index_%1").arg(keyField));
        // Changes only mark the index stale, so a burst of them costs one rebuild, at the next
        // look-up.
        connect(ds, &db::DataSet::rowsReset, this, [this] { m_built = false; });
        connect(ds, &db::DataSet::rowInserted, this, [this] { m_built = false; });
        connect(ds, &db::DataSet::rowUpdated, this, [this] { m_built = false; });
        connect(ds, &db::DataSet::rowRemoved, this, [this] { m_built = false; });
    }

    int rowOf(const QVariant& key)
    {
        // a set emptied or refilled says so only after its state changed:
        // a look-up made in between finds other rows than the index holds
        if (!m_built || m_count != m_ds->rowCount()) {
            m_rows.clear();
            m_count = m_ds->rowCount();
            // insert replaces an existing entry, hence the walk from the last row up: with key 7
            // in rows 2 and 5, row 5 goes in first and row 2 then takes its place.
            for (int r = m_count - 1; r >= 0; --r) // the first row of a key wins
                m_rows.insert(m_ds->valueAt(r, m_key).toString(), r);
            m_built = true;
        }
        // Keys are compared as text on both sides, so an integer 7 finds a key stored as the
        // string "7". An unknown key gives -1.
        return m_rows.value(key.toString(), -1);
    }

    static LookupIndex* of(db::DataSet* ds, int keyField)
    {
        // The key field is part of the name, so one data set can carry a separate index for each
        // key field used on it. The name must match the one set in the constructor, or each call
        // would create another index.
        const QString name = QStringLiteral("vesk_lookup_index_%1").arg(keyField);
        auto* index = ds->findChild<LookupIndex*>(name, Qt::FindDirectChildrenOnly);
        return index ? index : new LookupIndex(ds, keyField);
    }

private:
    db::DataSet* m_ds;
    int m_key;
    bool m_built = false;
    int m_count = 0;
    QHash<QString, int> m_rows;
};
} // namespace

int lookupRowOf(db::DataSet* list, const QString& keyField, const QVariant& key)
{
    // A null key matches no row, even if the list has a row whose key is null.
    if (!list || !key.isValid() || key.isNull())
        return -1;
    const int k = list->fieldIndex(keyField);
    return k < 0 ? -1 : LookupIndex::of(list, k)->rowOf(key);
}

QString lookupDisplayText(const LookupSpec& l, const QVariant& key)
{
    if (!l.dataSet || l.listFields.isEmpty())
        return {};
    // Only the first list field is shown. An unknown field or key gives an empty text.
    const int shown = l.dataSet->fieldIndex(l.listFields.first());
    const int row = lookupRowOf(l.dataSet, l.keyField, key);
    return row < 0 || shown < 0 ? QString() : l.dataSet->valueAt(row, shown).toString();
}

QString formatValue(const QVariant& value, const DisplayFormat& format, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return {};
    using K = DisplayFormat::Kind;
    switch (format.kind) {
    case K::Default: return formatDefault(value, locale);
    case K::Integer:
        // Rounds to the nearest whole number, so 2.5 shows as 3. Text in a numeric column is not
        // forced to 0 but shown as it is.
        return isNumeric(value) ? locale.toString(qRound64(toDouble(value))) : formatDefault(value, locale);
    case K::Number:
        return isNumeric(value) ? locale.toString(toDouble(value), 'f', format.decimals) : formatDefault(value, locale);
    // The no-break space keeps the amount and its symbol together on one line.
    case K::Currency:
        // The sign in front, as a French reader writes it (the locale's
        // currency format would put negatives in brackets).
        return isNumeric(value)
                   ? locale.toString(toDouble(value), 'f', format.decimals) + QChar(0xA0) + locale.currencySymbol()
                   : formatDefault(value, locale);
    // The value is taken as already being a percentage and is not multiplied: 12.5 with one
    // decimal shows as 12.5 %, with the locale's decimal sign.
    case K::Percent:
        return isNumeric(value) ? locale.toString(toDouble(value), 'f', format.decimals) + QStringLiteral(" %")
                                : formatDefault(value, locale);
    case K::Date:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case K::DateTime: return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    case K::Time: return value.toTime().toString(QStringLiteral("HH:mm"));
    }
    return value.toString();
}

} // namespace vesk::grid
