/*
 * Works out what SACEM royalty lines brought in per work, distribution and year, and writes the
 * figures to a workbook. IncomeQuery asks IncomeRange for the distributions that really occur, has
 * the server sum the lines per work and distribution, then spreads each work's arrays over the
 * columns laid out by IncomeColumns in an in-memory table. IncomeSql gets the same columns from
 * SQL alone and leaves the range to its caller. The column names carry meaning: addPair builds
 * them, and the visibility test and the Excel export read them back through one pattern.
 */
#include "AnalyseSacemParGroupesRules.h"

#include "ReportBands.h"

#include "shell/Utils_SACEM.h"

#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/MemTable.h"
#include "platform/db/SqlText.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vesk {

namespace {

// Paid comes before generated in each pair. Year 2007 gives a2007paye and a2007gen; the pattern in
// amountName must keep matching the names built here.
void addPair(std::vector<IncomeColumn>& out, bool year, int number, int from, int to)
{
    const QString prefix = (year ? QStringLiteral("a") : QStringLiteral("r")) + QString::number(number);
    out.push_back({prefix + QStringLiteral("paye"), year, true, number, from, to});
    out.push_back({prefix + QStringLiteral("gen"), year, false, number, from, to});
}

const QRegularExpression& amountName()
{
    static const QRegularExpression re(QStringLiteral("^([ar])\\d+(paye|gen)$"));
    return re;
}

} // namespace

// Walks the distributions once and closes a year when the next distribution falls in another. If
// 600 and 601 belong to one year and 602 to the next, the order is the pairs of r600, r601, the
// first year, r602 and the second year: ten columns. With first above last the result is empty.
std::vector<IncomeColumn> IncomeColumns(int first, int last)
{
    std::vector<IncomeColumn> out;
    int year = 0;
    int start = first;
    for (int n = first; n <= last; ++n) {
        const int y = RepartToYear(n);
        if (y != year) {
            if (year != 0)
                addPair(out, true, year, start, n - 1);
            year = y;
            start = n;
        }
        addPair(out, false, n, n, n);
    }
    // The loop closes a year only on meeting the next one, so the last year is still open here; it
    // sums its distributions only up to last.
    if (first <= last)
        addPair(out, true, year, start, last);
    return out;
}

bool IsIncomeColumn(const QString& field)
{
    return amountName().match(field).hasMatch();
}

bool IncomeColumnVisible(const QString& field, IncomePeriods periods, IncomeAmounts amounts)
{
    const QRegularExpressionMatch m = amountName().match(field);
    if (!m.hasMatch())
        return true;
    const bool year = m.captured(1) == u"a";
    const bool paid = m.captured(2) == u"paye";
    // Comparing the two booleans covers both single choices: a2007gen under Years and Paid has
    // year true against true, so its period shows, but paid false against true, so the column is
    // hidden.
    const bool periodShown = periods == IncomePeriods::Both || (year == (periods == IncomePeriods::Years));
    const bool amountShown = amounts == IncomeAmounts::Both || (paid == (amounts == IncomeAmounts::Paid));
    return periodShown && amountShown;
}

namespace {

QString periodColumn(const IncomeOptions& o)
{
    return o.accounting ? QStringLiteral("sacem_numrepart") : QStringLiteral("sacem_repartorigine");
}

QStringList typesOf(const IncomeOptions& o)
{
    QStringList types;
    if (o.dep)
        types << QStringLiteral("DEP");
    if (o.drm)
        types << QStringLiteral("DRM");
    if (o.phono)
        types << QStringLiteral("PHONO");
    return types;
}

const QString& generatedAmount()
{
    // A missing or zero share gives 0 rather than a division by zero. Otherwise the paid amount is
    // scaled up to the whole: 50 received for a share of 25 gives 50 * (100 / 25) = 200. The text
    // relies on the alias r, which the statements using it must give to rights.
    static const QString s = QStringLiteral("CASE WHEN coalesce(r.sharecollected, 0) = 0 THEN 0 "
                                            "ELSE r.amountpaid * (100 / r.sharecollected) END");
    return s;
}

} // namespace

std::optional<std::pair<int, int>> IncomeRange(db::Connection& c, const IncomeOptions& o)
{
    const QString col = periodColumn(o);
    QString sql = QStringLiteral("SELECT min(%1), max(%1) FROM rights WHERE %1 BETWEEN :du AND :au");
    sql.replace(QStringLiteral("%1"), col);
    db::Query q(c, sql);
    q.setParam(u"du", o.from);
    q.setParam(u"au", o.to);
    q.open();
    // An aggregate without GROUP BY returns a row even when no line matches, with null in it, so
    // the null test is what detects an empty range.
    if (q.rowCount() == 0 || q.value(0).isNull())
        return std::nullopt;
    return std::pair{q.value(0).toInt(), q.value(1).toInt()};
}

// Builds two lists side by side: the conditional sums of the inner query and the outer expressions
// that read them back. Needs first <= last, as empty lists would leave a dangling comma in the
// SQL.
IncomeStatement IncomeSql(const IncomeOptions& o, int first, int last)
{
    IncomeStatement st;
    st.params.insert(QStringLiteral("types"), db::textArrayLiteral(typesOf(o)));

    // One pass over the lines sums them per work into one column per
    // distribution (a work whose lines all lie outside the range keeps its
    // row, with nothing in them); a year is the sum of its distributions'
    // columns. Amounts are summed as the lines hold them and given as
    // numeric.
    const QString c = QStringLiteral("r.") + periodColumn(o);
    const QString& generated = generatedAmount();
    QStringList sums, names;
    auto inner = [](bool paid, int n) -> QString {
        return QStringLiteral("w.r") + QString::number(n) + (paid ? QStringLiteral("paye") : QStringLiteral("gen"));
    };
    for (const IncomeColumn& col : IncomeColumns(first, last)) {
        if (!col.year) {
            sums << QStringLiteral("sum(") + (col.paid ? QStringLiteral("r.amountpaid") : generated)
                        + QStringLiteral(") FILTER (WHERE ") + c + QStringLiteral(" = ") + QString::number(col.number)
                        + QStringLiteral(") AS ") + col.name;
            // A sum with no matching line is null, and one null would turn a whole year's addition
            // null, hence the coalesce here and on each part of a year.
            names << QStringLiteral("coalesce(") + inner(col.paid, col.number) + QStringLiteral(", 0)::numeric AS ")
                         + col.name;
        } else {
            QStringList parts;
            for (int n = col.from; n <= col.to; ++n)
                parts << QStringLiteral("coalesce(") + inner(col.paid, n) + QStringLiteral(", 0)");
            names << QStringLiteral("(") + parts.join(QStringLiteral(" + ")) + QStringLiteral(")::numeric AS ")
                         + col.name;
        }
    }
    QString groups;
    // A group takes precedence over a tag, and the placeholder is bound only in the branch that
    // writes it.
    if (o.idgroupe) {
        groups = QStringLiteral(" WHERE g.idgroupe = :idgroupe");
        st.params.insert(QStringLiteral("idgroupe"), *o.idgroupe);
    } else if (o.idtag) {
        groups = QStringLiteral(" WHERE g.idgroupe IN (SELECT tl.idgroupe FROM taglinks tl WHERE tl.idtag = :idtag)");
        st.params.insert(QStringLiteral("idtag"), *o.idtag);
    }
    // materialized: summed apart, before the joins that multiply its rows
    st.sql = QStringLiteral("WITH works AS MATERIALIZED (SELECT r.idoeu, ") + sums.join(QStringLiteral(", "))
             + QStringLiteral(" FROM rights r WHERE r.idoeu IS NOT NULL AND r.typeofrights_text = ANY (:types::text[]) "
                              "GROUP BY r.idoeu) "
                              "SELECT g.nom, o.titrelong, o.idoeu, coalesce(na.aggname, '') AS aggname, ")
             + names.join(QStringLiteral(", "))
             + QStringLiteral(" FROM works w JOIN oeu o ON o.idoeu = w.idoeu "
                              "LEFT JOIN nomsad na ON na.idoeu = w.idoeu "
                              "JOIN oegroupes og ON og.idoeu = w.idoeu JOIN groupes g ON g.idgroupe = og.idgroupe")
             + groups + QStringLiteral(" ORDER BY g.nom, o.titrelong, o.idoeu");
    return st;
}

namespace {

// Calls f with each element of a one-dimension array of numbers as the
// server writes it ("{600,12.5,NULL}"); a NULL element gives 0.
template<typename T, typename F> void forEachElement(const char* text, int length, F&& f)
{
    // An empty text, which is what libpq gives for a null field, makes no call to f, and neither
    // does an empty array.
    const char* p = text;
    const char* const end = text + length;
    if (p < end && *p == '{')
        ++p;
    while (p < end && *p != '}') {
        const char* q = p;
        while (q < end && *q != ',' && *q != '}')
            ++q;
        T v{};
        // NULL still reaches f, as 0, so that positions stay aligned between parallel arrays.
        if (!(q - p == 4 && std::memcmp(p, "NULL", 4) == 0)) {
            // from_chars ignores the locale, and the ptr test refuses a partly read element: 12.5
            // read as an int stops at the point and throws.
            const auto [ptr, ec] = std::from_chars(p, q, v);
            if (ec != std::errc() || ptr != q)
                throw db::Error::client(db::ClientCode::UnsupportedValue,
                                        QStringLiteral("Montant illisible dans la réponse du serveur : ")
                                            + QString::fromUtf8(p, int(q - p)));
        }
        f(v);
        p = q < end && *q == ',' ? q + 1 : q;
    }
}

// An amount to 15 significant digits, as the server turns a double into a
// numeric: the figures are those the server's own sums would show. Most
// amounts are scaled to a 15-digit integer and back; those next to a tie,
// and the very large or small, are printed and read again.
double serverNumeric(double v)
{
    if (v == 0 || !std::isfinite(v))
        return v;
    static const auto powers = [] {
        std::array<double, 23> p{};
        p[0] = 1;
        for (size_t i = 1; i < p.size(); ++i)
            p[i] = p[i - 1] * 10; // exact up to 1e22
        return p;
    }();
    const double a = std::fabs(v);
    if (a >= 1e-7 && a < 1e14) {
        // k brings the amount between 1e14 and 1e15: 1234.5 has floor(log10) 3, so k = 11 and m =
        // 123450000000000. Near a power of ten the result can be off by one, which the two tests
        // below correct; with the limits on a, k stays within 0..22, the indexes of powers.
        int k = 14 - int(std::floor(std::log10(a)));
        long double m = static_cast<long double>(a) * powers[size_t(k)];
        if (m >= 1e15L)
            m = static_cast<long double>(a) * powers[size_t(--k)];
        else if (m < 1e14L)
            m = static_cast<long double>(a) * powers[size_t(++k)];
        const long double whole = std::floor(m);
        const long double fraction = m - whole;
        // 0.1 + 0.2 is held as 0.30000000000000004; scaled by 1e15 its fraction is about 0.04, so
        // it rounds down and returns 0.3. Within a thousandth of a half the scaled product is too
        // close to decide, and the printed form below does.
        if (std::fabs(fraction - 0.5L) > 1e-3L) {
            const double r = double(fraction < 0.5L ? whole : whole + 1) / powers[size_t(k)];
            return v < 0 ? -r : r;
        }
    }
    char buf[32];
    const auto printed = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    double out = v;
    std::from_chars(buf, printed.ptr, out);
    return out;
}

} // namespace

std::unique_ptr<db::DataSet> IncomeQuery(db::Connection& c, const IncomeOptions& o)
{
    const auto range = IncomeRange(c, o);
    if (!range)
        return nullptr;
    const int first = range->first, last = range->second;

    // The lines are summed once per work and distribution (those outside the
    // range into one cell per work, so that a work whose lines all lie
    // outside keeps its row), and each work's sums are gathered into arrays
    // before the joins that give its rows.
    const QString col = QStringLiteral("r.") + periodColumn(o);
    // The order fixes the placeholders: $1 the types, $2 and $3 the range, and $4 the group or the
    // tag, added only when one of them is chosen.
    QVariantList values{db::textArrayLiteral(typesOf(o)), first, last};
    QString groups;
    if (o.idgroupe) {
        groups = QStringLiteral(" WHERE g.idgroupe = $4");
        values << *o.idgroupe;
    } else if (o.idtag) {
        groups = QStringLiteral(" WHERE g.idgroupe IN (SELECT tl.idgroupe FROM taglinks tl WHERE tl.idtag = $4)");
        values << *o.idtag;
    }
    // The three array_agg calls read the same rows under the same filter, so element i of ns, ps
    // and gs belongs to one distribution. A line outside the range has a null n, which the filter
    // drops; a work with only such lines gets null arrays and ends as a row of zeros.
    const QString sql =
        QStringLiteral("WITH cells AS (SELECT r.idoeu, CASE WHEN ") + col + QStringLiteral(" BETWEEN $2 AND $3 THEN ")
        + col + QStringLiteral(" END AS n, sum(r.amountpaid) AS paye, sum(") + generatedAmount()
        + QStringLiteral(") AS gen FROM rights r WHERE r.idoeu IS NOT NULL AND r.typeofrights_text = ANY ($1::text[]) "
                         "GROUP BY 1, 2), "
                         "works AS MATERIALIZED (SELECT idoeu, array_agg(n) FILTER (WHERE n IS NOT NULL) AS ns, "
                         "array_agg(paye) FILTER (WHERE n IS NOT NULL) AS ps, "
                         "array_agg(gen) FILTER (WHERE n IS NOT NULL) AS gs FROM cells GROUP BY idoeu) "
                         "SELECT g.nom, o.titrelong, o.idoeu, coalesce(na.aggname, '') AS aggname, w.ns, w.ps, w.gs "
                         "FROM works w JOIN oeu o ON o.idoeu = w.idoeu "
                         "LEFT JOIN nomsad na ON na.idoeu = w.idoeu "
                         "JOIN oegroupes og ON og.idoeu = w.idoeu JOIN groupes g ON g.idgroupe = og.idgroupe")
        + groups + QStringLiteral(" ORDER BY g.nom, o.titrelong, o.idoeu");
    const db::Result res = db::exec(c, sql, values);

    constexpr int kept = 4; // nom, titrelong, idoeu, aggname
    auto out = std::make_unique<db::MemTable>();
    for (int f = 0; f < kept; ++f)
        out->addField(res.columnName(f), res.columnType(f));
    const std::vector<IncomeColumn> columns = IncomeColumns(first, last);
    for (const IncomeColumn& ic : columns)
        out->addField(ic.name, db::FieldType::Float);
    out->open();

    const size_t width = size_t(last - first + 1);
    std::vector<double> paid(width), generated(width);
    std::vector<size_t> numbers; // of each element of the work's arrays, from the first distribution
    PGresult* const pg = res.get();
    QVariantList row;
    for (int r = 0; r < res.rowCount(); ++r) {
        std::fill(paid.begin(), paid.end(), 0.0);
        std::fill(generated.begin(), generated.end(), 0.0);
        numbers.clear();
        forEachElement<int>(PQgetvalue(pg, r, kept), PQgetlength(pg, r, kept),
                            [&](int n) { numbers.push_back(size_t(n - first)); });
        // Puts element i of an amount array in the slot given by element i of ns: with first 600,
        // ns {602,600} and ps {5,7} give paid[2] = 5 and paid[0] = 7. numbers must be filled
        // beforehand.
        const auto scatter = [&](int field, std::vector<double>& sums) {
            size_t i = 0;
            forEachElement<double>(PQgetvalue(pg, r, field), PQgetlength(pg, r, field), [&](double v) {
                // A number below first wraps round to a huge size_t, so the comparison with width
                // refuses both sides of the range.
                if (i < numbers.size() && numbers[i] < width)
                    sums[numbers[i]] += v;
                ++i;
            });
        };
        scatter(kept + 1, paid);
        scatter(kept + 2, generated);

        row.clear();
        for (int f = 0; f < kept; ++f)
            row << res.value(r, f);
        for (const IncomeColumn& ic : columns) {
            const std::vector<double>& sums = ic.paid ? paid : generated;
            double v = 0;
            // A distribution column reads one slot, a year column adds its run. Rounding comes
            // after the addition, so the binary residue of the sum goes too.
            for (int n = ic.from; n <= ic.to; ++n)
                v += sums[size_t(n - first)];
            row << serverNumeric(v);
        }
        out->appendRow(row);
    }
    out->first();
    return out;
}

void WriteIncomeWorkbook(db::DataSet& rows, const QStringList& fields, const QStringList& captions,
                         const QString& fileName)
{
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xls);
    const int sheet = w->addSheet();
    spreadsheet::CellFormat bold;
    bold.bold = true;
    spreadsheet::CellFormat amount;
    amount.numberFormat = QStringLiteral("# ##0.00");
    spreadsheet::CellFormat integer;
    integer.numberFormat = QStringLiteral("0");
    std::vector<int> cols;
    for (const QString& f : fields)
        cols.push_back(rows.fieldNo(f));
    // Row 0 holds the captions, so data row r goes to sheet row r + 1; a field without a caption
    // is headed by its own name.
    for (int c = 0; c < fields.size(); ++c)
        w->writeText(sheet, 0, c, captions.value(c, fields[c]), bold);
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < fields.size(); ++c) {
            const QVariant v = rows.valueAt(r, cols[size_t(c)]);
            if (v.isNull())
                continue;
            // The value's type decides the cell: integers get no decimals, doubles get two, the
            // rest is text. The column test catches an amount delivered as another type. Null and
            // empty values leave the cell blank.
            const int type = v.metaType().id();
            if (type == QMetaType::Int || type == QMetaType::LongLong)
                w->writeNumber(sheet, r + 1, c, v.toDouble(), integer);
            else if (type == QMetaType::Double || IsIncomeColumn(fields[c]))
                w->writeNumber(sheet, r + 1, c, v.toDouble(), amount);
            else if (const QString t = v.toString(); !t.isEmpty())
                w->writeText(sheet, r + 1, c, t);
        }
    w->save(fileName);
}

} // namespace vesk
