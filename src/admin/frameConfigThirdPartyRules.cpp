/*
 * Converts between the stored sub-publisher text and the ticks of a pick list, in both directions.
 * Keys outside the offered list travel through the kept list, so reading a text and writing it
 * back loses no key.
 */
#include "frameConfigThirdPartyRules.h"

#include <QSet>

namespace vesk {

SubPublisherTicks subPublishersFromText(const QString& text, const QList<int>& offered)
{
    SubPublisherTicks r;
    r.ticked.fill(false, offered.size());
    QStringView body = QStringView(text).trimmed();
    if (body.startsWith(u'{') && body.endsWith(u'}'))
        body = body.mid(1, body.size() - 2);
    QSet<int> seen;
    for (QStringView item : body.split(u',')) {
        bool ok = false;
        const int key = item.trimmed().toInt(&ok);
        // A repeated key counts once. With 12 and 45 offered, "{45,7,45,x}" ticks the second
        // holder and keeps 7.
        if (!ok || seen.contains(key))
            continue;
        seen.insert(key);
        const qsizetype at = offered.indexOf(key);
        if (at >= 0)
            r.ticked[at] = true;
        else
            r.kept << key;
    }
    return r;
}

QString subPublishersText(const QList<int>& offered, const QList<bool>& ticked, const QList<int>& kept)
{
    QStringList items;
    QSet<int> seen;
    // Stops at the shorter list, so a missing tick counts as unticked.
    for (qsizetype i = 0; i < offered.size() && i < ticked.size(); ++i)
        if (ticked[i] && !seen.contains(offered[i])) {
            seen.insert(offered[i]);
            items << QString::number(offered[i]);
        }
    for (int key : kept)
        if (!seen.contains(key)) {
            seen.insert(key);
            items << QString::number(key);
        }
    return QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace vesk
