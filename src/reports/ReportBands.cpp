/*
 * Turns one table of columns into the title, row and sum bands of a report, so that a column's x
 * and width are given once and its title, values and total line up. The bands are filled with
 * elements when the report is built; the closures stored in them read the rows later, through the
 * Context they receive. The other helpers stand apart from that table: page footer, work header,
 * line shading, opening a query and adding up a field.
 */
#include "ReportBands.h"

namespace vesk::reportbands {

using namespace report;

namespace {
const QColor kTitleGrey(0xE4, 0xE4, 0xE4);
}

void titles(Band& band, const Columns& columns, const Style& style)
{
    band.background = kTitleGrey;
    for (const Column& col : columns)
        band.addText(QStringLiteral("mTitle_") + col.field, {col.x, 0, col.w, band.height}, col.caption,
                     style.align(col.align));
}

TextFn number(const QString& field, const NumberFormat& format)
{
    // The closure holds its own copies of the field name and format, so it stays valid after the
    // caller's arguments are gone.
    return [field, format](Context& c) { return formatNumber(c.number(field), format); };
}

void fields(Band& band, const Columns& columns, const Style& style)
{
    for (const Column& col : columns) {
        const QRectF rect{col.x, 0, col.w, band.height};
        const QString name = QStringLiteral("m_") + col.field;
        // A column's own text function wins over its format, and the format over the plain field.
        // A column built with a format thus prints a formatted number, one built with neither
        // prints the field as it is.
        if (col.value)
            band.addValue(name, rect, col.value, style.align(col.align));
        else if (col.format)
            band.addValue(name, rect, number(col.field, *col.format), style.align(col.align));
        else
            band.addField(name, rect, col.field, style.align(col.align));
    }
}

void sums(Band& band, const Columns& columns, const Style& style)
{
    for (const Column& col : columns) {
        // A column printed by its own function is left out even if it has a format, since its text
        // need not come from the field that would be summed.
        if (!col.format || col.value)
            continue;
        // Copied out of the column because the closure may run after the table of columns is
        // destroyed.
        const QString field = col.field;
        const NumberFormat format = *col.format;
        band.addValue(
            QStringLiteral("mSum_") + field, {col.x, 0, col.w, band.height},
            [field, format](Context& c) { return formatNumber(c.sum(field), format); }, style.align(col.align));
    }
}

void pageFooter(Section& section, const QString& printed)
{
    const Style italic = Style().italic();
    const double width = section.bodyWidth();
    // The two texts share the body width in halves: on a body 190 wide, the date takes 0 to 95 and
    // the page number 95 to 190, set right.
    Band& pf = section.pageFooter(6);
    pf.addText(QStringLiteral("mImprime"), {0, 0, width / 2, 6}, printed + QStringLiteral(" [Date]"), italic);
    pf.addText(QStringLiteral("mPage"), {width / 2, 0, width / 2, 6}, QStringLiteral("Page [Page#] sur [TotalPages#]"),
               italic.right());
}

std::unique_ptr<db::Query> openQuery(db::Connection& c, const QString& sql, const QVariantMap& params)
{
    auto q = std::make_unique<db::Query>(c, sql);
    // Parameters are bound before the query is opened, as the statement runs with the values it
    // has then.
    for (auto it = params.begin(); it != params.end(); ++it)
        q->setParam(it.key(), it.value());
    q->open();
    return q;
}

void shadeEveryOther(TextElement& e)
{
    // Takes the element's one onFormat slot, so a handler set earlier is replaced. Odd lines keep
    // the style they came with.
    e.onFormat = [](Context& c, Style& st) {
        if (c.line() % 2 == 0)
            st.background = QColor(235, 235, 235);
    };
}

void workGroupHeader(Group& g, double width, const Style& bold)
{
    // Replaces any header the group had. The text fills the upper 6 of the 12, which leaves 6 free
    // above the first line.
    g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 12);
    g.header->repeatOnNewPage = true;
    // The group's rows must supply the fields titrelong and cocv; they are joined by two spaces.
    g.header->addValue(
        QStringLiteral("mOeuvre"), {0, 0, width, 6},
        [](Context& c) -> QString {
            return c.text(QStringLiteral("titrelong")) + QStringLiteral("  ") + c.text(QStringLiteral("cocv"));
        },
        bold);
}

double sumOf(const db::DataSet* rows, const char* field)
{
    // Rows are read by index, with no call that steps through the data set. No rows give 0, and
    // text that isn't a number counts as 0 too.
    double total = 0;
    for (int i = 0; i < rows->rowCount(); ++i)
        total += rows->valueAt(i, field).toDouble();
    return total;
}

} // namespace vesk::reportbands
