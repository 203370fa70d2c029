/*
 * Builds the report that splits royalty amounts between France and elsewhere, by work and by pair
 * of distributions. One query delivers rows already summed and sorted by work; the layout prints
 * them in a group per work, with totals under each work and at the end. The percentages aren't in
 * the query: FranceShare derives them from the amounts when the report is produced, for rows and
 * totals alike.
 */
#include "AnalyseSegmentationRules.h"

#include "ReportBands.h"

namespace vesk {

using namespace report;

// 30 and 10 give 75. A total of zero, which amounts of opposite sign can also produce, gives 0
// instead of a division by zero.
double FranceShare(double france, double abroad)
{
    const double total = france + abroad;
    return total == 0 ? 0 : france * 100 / total;
}

SmallReport SegmentationReport(db::Connection& c, const QDateTime& from, const QDateTime& to, int idgroupe,
                               const QString& groupName)
{
    // Distributions 600 and 601 both get the label 600-601; a null distribution gives a null
    // label, sorted last. A null country counts as abroad, and -1 as the group lifts the filter.
    // The ORDER BY keeps a work's rows together, which the grouping on idoeu below depends on.
    SmallReport out;
    // two consecutive distributions, an even one and the next, share a label
    out.data.push_back(reportbands::openQuery(
        c,
        QStringLiteral(
            "SELECT o.idoeu, o.cocv, o.titrelong, x.periode, sum(x.france) AS france, "
            "sum(x.etranger) AS etranger, sum(x.france) + sum(x.etranger) AS total "
            "FROM (SELECT r.idoeu, "
            "CASE WHEN r.sacem_numrepart % 2 = 0 THEN r.sacem_numrepart || '-' || (r.sacem_numrepart + 1) "
            "ELSE (r.sacem_numrepart - 1) || '-' || r.sacem_numrepart END AS periode, "
            "CASE WHEN r.sacem_paysorigine = 250 THEN coalesce(r.amountpaid, 0)::numeric ELSE 0 END AS france, "
            "CASE WHEN r.sacem_paysorigine IS DISTINCT FROM 250 THEN coalesce(r.amountpaid, 0)::numeric "
            "ELSE 0 END AS etranger "
            "FROM rights r WHERE r.date_paid BETWEEN :dmin AND :dmax "
            "AND (:grp = -1 OR r.idoeu IN (SELECT idoeu FROM oegroupes WHERE idgroupe = :grp))) x "
            "JOIN oeu o ON o.idoeu = x.idoeu "
            "GROUP BY o.idoeu, o.cocv, o.titrelong, x.periode "
            "ORDER BY o.titrelong, o.cocv, o.idoeu, x.periode NULLS LAST"),
        {{QStringLiteral("dmin"), from.date()},
         {QStringLiteral("dmax"), to.date()},
         {QStringLiteral("grp"), idgroupe}}));

    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Analyse des oeuvres par période et par provenance");
    // The variable names must match the bracketed ones in the title texts below.
    r->setVariable(QStringLiteral("datemin"), from.date().toString(QStringLiteral("dd/MM/yyyy")));
    r->setVariable(QStringLiteral("datemax"), to.date().toString(QStringLiteral("dd/MM/yyyy")));
    r->setVariable(QStringLiteral("groupname"), groupName);
    const Style base;
    const Style bold = base.bold();
    Section& s = r->addSection();
    Band& t = s.title(22);
    t.addText(QStringLiteral("mTitre"), {0, 0, s.bodyWidth(), 9},
              QStringLiteral("Analyse des oeuvres par période et par provenance"), bold.size(14).center());
    t.addText(QStringLiteral("mPeriode"), {0, 10, s.bodyWidth(), 5}, QStringLiteral("Période [datemin] à [datemax]"),
              base.center());
    t.addText(QStringLiteral("mGroupe"), {0, 15, s.bodyWidth(), 5}, QStringLiteral("Groupe [groupname]"),
              base.center());

    const NumberFormat amount = NumberFormat::grouped(2);
    const NumberFormat share = NumberFormat::percent(2);
    // the shares of a row or of sums, computed the same way
    auto shares = [share](double f, double a, bool france) {
        // The share abroad is taken as the complement, so 75 for France goes with 25.
        const double pf = FranceShare(f, a);
        return formatNumber(france ? pf : 100 - pf, share);
    };
    // Each entry starts where the previous one ends: 0, 30, 65, 87, 122, 144, up to 190. The
    // lambdas can run after this function has returned, so they hold shares by value.
    const reportbands::Columns cols{
        {QStringLiteral("Période"), QStringLiteral("periode"), 0, 30},
        {QStringLiteral("France"), QStringLiteral("france"), 30, 35, amount},
        {QStringLiteral(""), QStringLiteral("pfrance"), 65, 22, Qt::AlignRight,
         [shares](Context& x) {
             return shares(x.number(QStringLiteral("france")), x.number(QStringLiteral("etranger")), true);
         }},
        {QStringLiteral("Hors france"), QStringLiteral("etranger"), 87, 35, amount},
        {QStringLiteral(""), QStringLiteral("petranger"), 122, 22, Qt::AlignRight,
         [shares](Context& x) {
             return shares(x.number(QStringLiteral("france")), x.number(QStringLiteral("etranger")), false);
         }},
        {QStringLiteral("Total"), QStringLiteral("total"), 144, 46, amount},
    };
    auto totals = [&](Band& b, const QString& caption) {
        b.addText(QStringLiteral("mTot_") + caption, {0, 0, 30, b.height}, caption, bold);
        reportbands::sums(b, cols, bold);
        // Shares can't be added up: rows of 10 and 0, then 0 and 30, show 100 and 0 percent for
        // France, but 25 together. They are computed from the summed amounts instead, at the x and
        // width of the share columns in cols; the two places must be changed together.
        for (bool france : {true, false})
            b.addValue((france ? QStringLiteral("mSumPF_") : QStringLiteral("mSumPE_")) + caption,
                       {france ? 65.0 : 122.0, 0, 22, b.height},
                       [shares, france](Context& x) {
                           return shares(x.sum(QStringLiteral("france")), x.sum(QStringLiteral("etranger")), france);
                       },
                       bold.right());
    };
    // The list is given a raw pointer to rows owned by out.data, so the rows and the report must
    // stay together in the SmallReport.
    DataList& l = s.addList(QStringLiteral("qSegmentation"), out.data[0].get());
    l.printWhenEmpty = true;
    Group& g = l.addGroup(QStringLiteral("idoeu"));
    g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 13);
    g.header->addValue(
        QStringLiteral("mOeuvre"), {0, 1, s.bodyWidth(), 6},
        [](Context& x) -> QString {
            return x.text(QStringLiteral("cocv")) + QLatin1Char(' ') + x.text(QStringLiteral("titrelong"));
        },
        bold);
    // The two share columns have an empty caption and get no heading; amounts are headed on the
    // right, above their figures.
    for (const auto& col : cols)
        if (!col.caption.isEmpty())
            g.header->addText(QStringLiteral("mHdr_") + col.field, {col.x, 7, col.w, 6}, col.caption,
                              bold.align(col.format ? Qt::AlignRight : Qt::AlignLeft));
    g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 7);
    totals(*g.footer, QStringLiteral("Total"));
    reportbands::fields(l.row(5), cols, base);
    totals(l.footer(8), QStringLiteral("Total général"));
    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mPied"), {0, 0, s.bodyWidth(), 6},
               QStringLiteral("Analyse des oeuvres par période et par provenance - Page [Page#]"), base.italic());
    out.report = std::move(r);
    return out;
}

} // namespace vesk
