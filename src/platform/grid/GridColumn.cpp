#include "GridColumn.h"

#include "platform/core/Currency.h"
#include "platform/db/DataSet.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace vesk::grid {

bool isNumericType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Float: case QMetaType::Double:
        return true;
    default:
        return type == QMetaType::fromType<vesk::Currency>();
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
        return locale.toString(d, 'g', 15);
    }
    case QMetaType::Int: case QMetaType::Short:
        return locale.toString(v.toInt());
    case QMetaType::LongLong: case QMetaType::Long:
        return locale.toString(v.toLongLong());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        if (v.metaType() == QMetaType::fromType<vesk::Currency>())
            return locale.toString(toDouble(v), 'f', 2);
        return v.toString();
    }
}
} // namespace

QString lookupDisplayText(const LookupSpec& l, const QVariant& key)
{
    if (!key.isValid() || key.isNull() || !l.dataSet || l.listFields.isEmpty())
        return {};
    const int k = l.dataSet->fieldIndex(l.keyField), shown = l.dataSet->fieldIndex(l.listFields.first());
    if (k < 0 || shown < 0)
        return {};
    const QString keyText = key.toString();
    for (int r = 0; r < l.dataSet->rowCount(); ++r) {
        const QVariant v = l.dataSet->valueAt(r, k);
        if (v == key || (!v.isNull() && v.toString() == keyText))
            return l.dataSet->valueAt(r, shown).toString();
    }
    return {};
}

QString formatValue(const QVariant& value, const DisplayFormat& format, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return {};
    using K = DisplayFormat::Kind;
    switch (format.kind) {
    case K::Default:
        return formatDefault(value, locale);
    case K::Integer:
        return isNumeric(value) ? locale.toString(qRound64(toDouble(value))) : formatDefault(value, locale);
    case K::Number:
        return isNumeric(value) ? locale.toString(toDouble(value), 'f', format.decimals)
                                : formatDefault(value, locale);
    case K::Currency:
        // The sign in front, as a French reader writes it (the locale's
        // currency format would put negatives in brackets).
        return isNumeric(value) ? locale.toString(toDouble(value), 'f', format.decimals) + QChar(0xA0)
                                      + locale.currencySymbol()
                                : formatDefault(value, locale);
    case K::Percent:
        return isNumeric(value) ? locale.toString(toDouble(value), 'f', format.decimals) + QStringLiteral(" %")
                                : formatDefault(value, locale);
    case K::Date:
        if (value.typeId() == QMetaType::QDateTime)
            return value.toDateTime().date().toString(QStringLiteral("dd/MM/yyyy"));
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case K::DateTime:
        return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    case K::Time:
        return value.toTime().toString(QStringLiteral("HH:mm"));
    }
    return value.toString();
}

} // namespace vesk::grid
