/*
 * Converts a grid's layout to compact JSON and back, and stores it in QSettings. Columns and
 * summaries are identified by field name, not by number, so a stored layout does not depend on
 * column positions. Reading is lenient: missing or mistyped entries take defaults, and unusable
 * ones are dropped. The visibility of the filter row is stored a second time as a value of its
 * own, which wins on loading.
 */
#include "GridLayout.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

namespace vesk::grid {

namespace {
// These words are the stored format: changing one makes layouts already saved lose that summary.
const char* kindName(SummaryKind k)
{
    switch (k) {
    case SummaryKind::None: return "none";
    case SummaryKind::Count: return "count";
    case SummaryKind::Sum: return "sum";
    case SummaryKind::Min: return "min";
    case SummaryKind::Max: return "max";
    case SummaryKind::Average: return "average";
    }
    return "none";
}

// The reverse of kindName, by trying each kind in the list. A new kind must be added here as well
// as in the switch, or it is written but read back as None.
SummaryKind kindOf(const QString& s)
{
    for (SummaryKind k :
         {SummaryKind::Count, SummaryKind::Sum, SummaryKind::Min, SummaryKind::Max, SummaryKind::Average})
        if (s == QLatin1String(kindName(k)))
            return k;
    return SummaryKind::None;
}

// None is not written; an absent field means the same on reading.
QJsonObject summariesToJson(const QMap<QString, SummaryKind>& m)
{
    QJsonObject o;
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it.value() != SummaryKind::None)
            o.insert(it.key(), QLatin1String(kindName(it.value())));
    return o;
}

QMap<QString, SummaryKind> summariesFromJson(const QJsonObject& o)
{
    QMap<QString, SummaryKind> m;
    for (auto it = o.begin(); it != o.end(); ++it) {
        const SummaryKind k = kindOf(it.value().toString());
        if (k != SummaryKind::None)
            m.insert(it.key(), k);
    }
    return m;
}
} // namespace

QByteArray GridLayout::toByteArray() const
{
    QJsonArray cols;
    // The order of the array is the display order; no position is stored.
    for (const ColumnLayout& c : columns)
        cols.append(QJsonObject{{"field", c.field}, {"width", c.width}, {"visible", c.visible}});
    QJsonObject o{
        {"version", 1},
        {"columns", cols},
        {"sortField", sortField},
        {"sortDescending", sortOrder == Qt::DescendingOrder},
        {"groupFields", QJsonArray::fromStringList(groupFields)},
        {"footer", footerVisible},
        {"groupFooters", groupFootersVisible},
        {"filterRow", filterRowVisible},
        {"groupByBox", groupByBoxVisible},
        {"footerSummaries", summariesToJson(footerSummaries)},
        {"groupSummaries", summariesToJson(groupSummaries)},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

GridLayout GridLayout::fromByteArray(const QByteArray& data)
{
    GridLayout l;
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // Empty or malformed input yields a null document and ends here.
    if (!doc.isObject())
        return l;
    const QJsonObject o = doc.object();
    for (const QJsonValue& v : o.value("columns").toArray()) {
        const QJsonObject c = v.toObject();
        const QString field = c.value("field").toString();
        // Without a field name the entry could not be matched to a column.
        if (field.isEmpty())
            continue;
        // An entry with nothing but a field gets width 100 and is visible.
        l.columns.append({field, c.value("width").toInt(100), c.value("visible").toBool(true)});
    }
    l.sortField = o.value("sortField").toString();
    l.sortOrder = o.value("sortDescending").toBool() ? Qt::DescendingOrder : Qt::AscendingOrder;
    for (const QJsonValue& v : o.value("groupFields").toArray())
        if (!v.toString().isEmpty())
            l.groupFields << v.toString();
    l.footerVisible = o.value("footer").toBool();
    l.groupFootersVisible = o.value("groupFooters").toBool();
    l.filterRowVisible = o.value("filterRow").toBool();
    l.groupByBoxVisible = o.value("groupByBox").toBool(); // absent from older layouts: hidden
    l.footerSummaries = summariesFromJson(o.value("footerSummaries").toObject());
    l.groupSummaries = summariesFromJson(o.value("groupSummaries").toObject());
    return l;
}

void GridLayout::save(QSettings& settings) const
{
    settings.setValue(QStringLiteral("Layout"), QString::fromUtf8(toByteArray()));
    settings.setValue(QStringLiteral("ViewFilterBox"), filterRowVisible);
}

GridLayout GridLayout::load(QSettings& settings)
{
    // A missing value becomes an empty text and so an empty layout.
    GridLayout l = fromByteArray(settings.value(QStringLiteral("Layout")).toString().toUtf8());
    const QVariant box = settings.value(QStringLiteral("ViewFilterBox"));
    // Only a value that exists overrides the one in the layout text. Settings holding just
    // ViewFilterBox = true give a layout without columns but with the filter row shown.
    if (box.isValid())
        l.filterRowVisible = box.toBool();
    return l;
}

} // namespace vesk::grid
