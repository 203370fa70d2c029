/*
 * Sends a statement with its values in list order, and packs a list of strings into one bound
 * value.
 */
#include "MatchSql.h"

namespace vesk::royalty {

db::Result Exec(db::Connection& c, const QString& sql, const QVariantList& values)
{
    std::vector<db::WireValue> wire;
    wire.reserve(size_t(values.size()));
    for (const QVariant& v : values)
        wire.push_back(db::toWire(v));
    return c.exec(sql, wire);
}

QString TextArrayLiteral(const QStringList& values)
{
    QStringList quoted;
    for (QString v : values) {
        // Backslashes first; otherwise those added before the quotes would be doubled too.
        v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        quoted << u'"' + v + u'"';
    }
    return u'{' + quoted.join(u',') + u'}';
}

} // namespace vesk::royalty
