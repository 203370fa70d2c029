/*
 * Turns a sheet's properties into JSON text and back, and works out its amounts: gross, VAT, total
 * and the line prices spread from a total. The functions share no state, so each can be called
 * alone and in any order. Amounts come in and go out as double, but the sum of prices and the
 * spread shares are handled as integers inside, which is what lets the parts add up to the total.
 */
#include "FicheBMdoc_Rules.h"

#include "shell/Ravav32.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace vesk {

namespace {
// One JSON string (quotes included), written by Qt's JSON writer.
QString JsonString(const QString& text)
{
    // A JSON document holds an array or an object, hence the one-element array. Compact output has
    // no blanks or line end, so cutting the first and last byte leaves just the string: ["a"]
    // becomes "a".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}
} // namespace

QString PropertiesToJson(const QList<BMdocProperty>& properties)
{
    // Members in a fixed order with a blank after each colon and comma, as
    // the documents already stored are written; the texts are only ever
    // concatenated, so nothing in them is read as a marker.
    QStringList objects;
    for (const BMdocProperty& p : properties)
        objects << QStringLiteral("{\"description\": ") + JsonString(p.description) + QStringLiteral(", \"value\": ")
                       + JsonString(p.value) + QStringLiteral(", \"listname\": ") + JsonString(p.listname)
                       + QStringLiteral(", \"sortorder\": ") + JsonString(QString::number(p.sortorder)) + u'}';
    return u'[' + objects.join(u',') + u']';
}

QList<BMdocProperty> PropertiesFromJson(const QString& json)
{
    QList<BMdocProperty> list;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8());
    // Text that does not parse gives a null document, which also ends here with an empty list.
    if (!doc.isArray())
        return list;
    for (const QJsonValue& v : doc.array()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        BMdocProperty p;
        p.description = o.value(QStringLiteral("description")).toString();
        p.value = o.value(QStringLiteral("value")).toString();
        p.listname = o.value(QStringLiteral("listname")).toString();
        const QJsonValue order = o.value(QStringLiteral("sortorder"));
        // PropertiesToJson writes the order as text; for a JSON number, toInt gives 0 when it has
        // a fraction, such as 2.5.
        p.sortorder = order.isDouble() ? order.toInt() : StrToIntOrZero(order.toString());
        list << p;
    }
    return list;
}

double SumOfPrices(const QVariantList& prices)
{
    // Each price becomes an integer before it is added, so binary errors do not pile up: 0.1 and
    // 0.2 count as 1000 and 2000.
    qint64 scaled = 0;
    for (const QVariant& v : prices)
        if (v.isValid() && !v.isNull())
            scaled += Currency::fromDouble(v.toDouble()).scaled();
    return double(scaled) / double(Currency::Scale);
}

VatAmounts VatAndTotal(double gross, double vatrate)
{
    VatAmounts a;
    // The rate is a percentage: 200 at 20 gives 40 of VAT and a total of 240. Nothing is rounded
    // here.
    a.vat = vatrate > 0 ? gross * vatrate / 100.0 : 0.0;
    a.total = gross + a.vat;
    return a;
}

namespace {
qint64 cents(Currency c)
{
    return c.scaled() / (Currency::Scale / 100);
}
double fromCents(qint64 c)
{
    return double(c) / 100.0;
}
} // namespace

QList<std::optional<double>> ProrataTemporis(double total, const QList<std::optional<int>>& durations)
{
    QList<std::optional<double>> prices(durations.size());
    qint64 sum = 0;
    int withDuration = 0;
    for (const auto& d : durations)
        if (d) {
            sum += *d;
            ++withDuration;
        }
    // Also true when no line has a duration; the division by sum below relies on it.
    if (sum == 0)
        return prices;
    const qint64 totalCents = cents(Currency::fromDouble(total));
    qint64 given = 0;
    int n = 0;
    for (qsizetype i = 0; i < durations.size(); ++i) {
        if (!durations.at(i))
            continue;
        ++n;
        // 100 over durations 1, none, 1, 1 gives 3333 cents twice, then 10000 - 6666 = 3334 to the
        // last line with a duration.
        if (n < withDuration) {
            const qint64 share = cents(TruncToCents(total * double(*durations.at(i)) / double(sum)));
            prices[i] = fromCents(share);
            given += share;
        } else
            prices[i] = fromCents(totalCents - given);
    }
    return prices;
}

QList<double> ProrataTitulis(double total, int lines)
{
    QList<double> prices;
    if (lines <= 0)
        return prices;
    const qint64 totalCents = cents(Currency::fromDouble(total));
    const qint64 share = cents(TruncToCents(total / lines));
    for (int i = 0; i < lines - 1; ++i)
        prices << fromCents(share);
    // A single line gets the whole total, since nothing is subtracted.
    prices << fromCents(totalCents - share * (lines - 1));
    return prices;
}

} // namespace vesk
