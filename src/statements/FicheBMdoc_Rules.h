#pragma once
// The rules of the quote and invoice sheet that need no window: the
// properties stored as JSON in the document, the amounts (line prices,
// VAT, totals) and the two ways of spreading the amount before tax over
// the lines.

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace vesk {

struct BMdocProperty {
    int sortorder = 0;
    QString description;
    QString value;
    QString listname;
};

// [{"description": "…", "value": "…", "listname": "…", "sortorder": "0"},{…}]
QString PropertiesToJson(const QList<BMdocProperty>& properties);
// An empty text, or one that is not an array of objects, gives none;
// members that are not texts are read as empty (sortorder as a number too).
QList<BMdocProperty> PropertiesFromJson(const QString& json);

// The amount before tax: the sum of the lines' prices (nulls skipped) in
// fixed point to 4 decimals.
double SumOfPrices(const QVariantList& prices);
struct VatAmounts {
    double vat = 0;
    double total = 0;
};
VatAmounts VatAndTotal(double gross, double vatrate);

// Prorata temporis: each line with a duration gets its share of the total
// by duration, truncated to the cent, the last of them the rest, so that
// the prices add up to the total; lines without duration are left as they
// are (nullopt), and so is everything when the durations add up to 0.
QList<std::optional<double>> ProrataTemporis(double total, const QList<std::optional<int>>& durations);
// Prorata titulis: the total / the number of lines truncated to the cent,
// the last line the rest.
QList<double> ProrataTitulis(double total, int lines);

} // namespace vesk
