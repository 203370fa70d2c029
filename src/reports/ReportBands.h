#pragma once
// Pieces the analyses' reports share: a table of columns that gives both
// the band of column titles and the band of a row (or of its sums), the
// conventional page footer, and opening a query with its parameters.

#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QVariantMap>

#include <memory>
#include <optional>
#include <vector>

namespace vesk::reportbands {

// A column: its title, where it prints, and what a row shows in it: a
// field (as text, or as a number through `format`, a missing value giving
// 0), or the text of `value`.
struct Column {
    Column(QString caption, QString field, double x, double w, Qt::Alignment align = Qt::AlignLeft,
           report::TextFn value = {})
        : caption(std::move(caption)), field(std::move(field)), x(x), w(w), align(align), value(std::move(value))
    {}
    Column(QString caption, QString field, double x, double w, const report::NumberFormat& format,
           Qt::Alignment align = Qt::AlignRight)
        : caption(std::move(caption)), field(std::move(field)), x(x), w(w), format(format), align(align)
    {}

    QString caption;
    QString field;
    double x = 0, w = 0;
    std::optional<report::NumberFormat> format;
    Qt::Alignment align = Qt::AlignLeft;
    report::TextFn value;
};
using Columns = std::vector<Column>;

// The column titles, on a grey band.
void titles(report::Band& band, const Columns& columns, const report::Style& style);
// One row: each column's field or value.
void fields(report::Band& band, const Columns& columns, const report::Style& style);
// The sums of the number columns over the rows in scope (a group's in its
// footer, the list's in the list's footer); other columns print nothing.
void sums(report::Band& band, const Columns& columns, const report::Style& style);

// A number of the current row (a missing one is 0) through a format.
report::TextFn number(const QString& field, const report::NumberFormat& format);

// "Imprimé le" and the date on the left, "Page n sur m" on the right.
void pageFooter(report::Section& section, const QString& printed = QStringLiteral("Imprimé le"));

// Shades the even lines of a list (the first, the third…) light grey.
void shadeEveryOther(report::TextElement& e);

// The header of a group of lines per work, printed again on each new page:
// the work's title and code in bold across `width`; 12 high.
void workGroupHeader(report::Group& g, double width, const report::Style& bold);

// The sum of a field over all the rows of `rows` (a missing value is 0).
double sumOf(const db::DataSet* rows, const char* field);

// A query opened with its parameters.
std::unique_ptr<db::Query> openQuery(db::Connection& c, const QString& sql, const QVariantMap& params = {});

} // namespace vesk::reportbands
