#include "AnalyseSacemParGroupesRules.h"

#include "ReportBands.h"

#include "shell/Utils_SACEM.h"

#include "platform/db/SqlText.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QRegularExpression>

#include <algorithm>

namespace vesk {

namespace {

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
    const bool periodShown = periods == IncomePeriods::Both || (year == (periods == IncomePeriods::Years));
    const bool amountShown = amounts == IncomeAmounts::Both || (paid == (amounts == IncomeAmounts::Paid));
    return periodShown && amountShown;
}

namespace {

QString periodColumn(const IncomeOptions& o)
{
    return o.accounting ? QStringLiteral("sacem_numrepart") : QStringLiteral("sacem_repartorigine");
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
    if (q.rowCount() == 0 || q.value(0).isNull())
        return std::nullopt;
    return std::pair{q.value(0).toInt(), q.value(1).toInt()};
}

IncomeStatement IncomeSql(const IncomeOptions& o, int first, int last)
{
    QStringList types;
    if (o.dep)
        types << QStringLiteral("DEP");
    if (o.drm)
        types << QStringLiteral("DRM");
    if (o.phono)
        types << QStringLiteral("PHONO");
    IncomeStatement st;
    st.params.insert(QStringLiteral("types"), db::textArrayLiteral(types));

    // One pass over the lines sums them per work into one column per
    // distribution (a work whose lines all lie outside the range keeps its
    // row, with nothing in them); a year is the sum of its distributions'
    // columns. Amounts are summed as the lines hold them and given as
    // numeric.
    const QString c = QStringLiteral("r.") + periodColumn(o);
    const QString generated = QStringLiteral("CASE WHEN coalesce(r.sharecollected, 0) = 0 THEN 0 "
                                             "ELSE r.amountpaid * (100 / r.sharecollected) END");
    QStringList sums, names;
    auto inner = [](bool paid, int n) -> QString {
        return QStringLiteral("w.r") + QString::number(n) + (paid ? QStringLiteral("paye") : QStringLiteral("gen"));
    };
    for (const IncomeColumn& col : IncomeColumns(first, last)) {
        if (!col.year) {
            sums << QStringLiteral("sum(") + (col.paid ? QStringLiteral("r.amountpaid") : generated)
                        + QStringLiteral(") FILTER (WHERE ") + c + QStringLiteral(" = ") + QString::number(col.number)
                        + QStringLiteral(") AS ") + col.name;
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

std::unique_ptr<db::Query> IncomeQuery(db::Connection& c, const IncomeOptions& o)
{
    const auto range = IncomeRange(c, o);
    if (!range)
        return nullptr;
    const IncomeStatement st = IncomeSql(o, range->first, range->second);
    auto q = reportbands::openQuery(c, st.sql, st.params);
    return q;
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
    for (int c = 0; c < fields.size(); ++c)
        w->writeText(sheet, 0, c, captions.value(c, fields[c]), bold);
    for (int r = 0; r < rows.rowCount(); ++r)
        for (int c = 0; c < fields.size(); ++c) {
            const QVariant v = rows.valueAt(r, cols[size_t(c)]);
            if (v.isNull())
                continue;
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
