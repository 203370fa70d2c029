/*
 * Finds, for each work and distribution of origin, private-copy amounts that should exist but do
 * not, and lays the result out as a printable report. One query sums the uses, matches them with
 * the payments of the next distribution and puts a marker where an amount is missing. The layout
 * then groups the rows by work and by distribution, and its formatting functions turn the marker
 * into a red word. The heading lists are bound to the query as text arrays and decide which uses
 * call for which amount.
 */
#include "AnalyseCopiePriveeRules.h"

#include "ReportBands.h"

#include "platform/db/SqlText.h"

namespace vesk {

using namespace report;

namespace {

// Both ends of a range are included and codes are padded to four digits, because they are compared
// as text with the heading of a line: {108, 110} gives "0108", "0109", "0110". A single code is
// written as a range with equal ends.
QStringList headings(std::initializer_list<std::pair<int, int>> ranges)
{
    QStringList out;
    for (const auto& [first, last] : ranges)
        for (int h = first; h <= last; ++h)
            out << QStringLiteral("%1").arg(h, 4, 10, QLatin1Char('0'));
    return out;
}

} // namespace

// A use under one of these headings calls for an amount under 897. The list is built on the first
// call and then kept, so the returned reference stays valid.
const QStringList& RadioHeadings()
{
    static const QStringList list = headings({{100, 106},
                                              {108, 110},
                                              {120, 129},
                                              {140, 147},
                                              {160, 160},
                                              {163, 163},
                                              {177, 178},
                                              {180, 180},
                                              {182, 184},
                                              {459, 459}});
    return list;
}

// A use under one of these headings calls for an amount under 892.
const QStringList& TerrestrialTvHeadings()
{
    static const QStringList list = headings({{111, 111}, {113, 119}, {130, 131}, {133, 133}, {170, 174}, {455, 455}});
    return list;
}

// A use under one of these headings calls for an amount under 891.
const QStringList& UcHeadings()
{
    static const QStringList list = headings({{500, 510}, {530, 530}});
    return list;
}

// The result carries both the data set and the layout that reads it. The query must run first,
// since the list in the layout is given a plain pointer to the data set.
SmallReport CopiePriveeReport(db::Connection& c, int from, int to, bool showAll)
{
    SmallReport out;
    // dg sums the lines per work, type, distribution and heading; w totals them per work and
    // distribution and counts the uses of each family. cp moves payments back by one, so a payment
    // in distribution 46 is set against the uses of 45. In wc an absent amount becomes -999999 if
    // its family has uses and stays NULL otherwise; a payment of 0 counts as present. Without
    // :tous, a distribution is kept whole as soon as one of its three amounts is the marker. The
    // order matches the two groups below, work outside and distribution inside.
    out.data.push_back(reportbands::openQuery(
        c,
        QStringLiteral(
            "WITH dg AS ( "
            "SELECT d.cocv, d.typerepart, d.repartorigine AS ro, d.rubrique, "
            "coalesce(sum(d.montantdep::numeric), 0) AS dep, coalesce(sum(d.montantdrm::numeric), 0) AS drm, "
            "d.rubrique = ANY (:radio::text[]) AS isradio, d.rubrique = ANY (:tv::text[]) AS istv, "
            "d.rubrique = ANY (:uc::text[]) AS isuc "
            "FROM repartdg d WHERE coalesce(d.rubrique, '') NOT IN ('0891', '0892', '0897') "
            "AND d.repartorigine BETWEEN :du AND :au GROUP BY 1, 2, 3, 4), "
            "w AS (SELECT cocv, ro, sum(dep) AS totdep, sum(drm) AS totdrm, "
            "count(*) FILTER (WHERE isradio) AS nbradio, count(*) FILTER (WHERE istv) AS nbtv, "
            "count(*) FILTER (WHERE isuc) AS nbuc FROM dg GROUP BY cocv, ro), "
            // the private copy of a distribution comes with the following one
            "cp AS (SELECT p.cocv, p.repartorigine - 1 AS ro, "
            "sum(p.montant::numeric) FILTER (WHERE p.rubrique = '891') AS cp891, "
            "sum(p.montant::numeric) FILTER (WHERE p.rubrique = '892') AS cp892, "
            "sum(p.montant::numeric) FILTER (WHERE p.rubrique = '897') AS cp897 "
            "FROM repartphono p WHERE p.rubrique IN ('891', '892', '897') GROUP BY 1, 2), "
            "wc AS (SELECT w.*, "
            "coalesce(cp.cp891, CASE WHEN w.nbuc > 0 THEN -999999 END) AS cp891, "
            "coalesce(cp.cp892, CASE WHEN w.nbtv > 0 THEN -999999 END) AS cp892, "
            "coalesce(cp.cp897, CASE WHEN w.nbradio > 0 THEN -999999 END) AS cp897 "
            "FROM w LEFT JOIN cp ON cp.cocv = w.cocv AND cp.ro = w.ro) "
            "SELECT wc.cocv, wc.ro AS repartorigine, wc.totdep, wc.totdrm, wc.cp891, wc.cp892, wc.cp897, "
            "dg.typerepart, dg.rubrique, dg.dep, dg.drm, dg.isradio, dg.istv, dg.isuc, rb.nom AS rubnom, "
            "o.titrelong "
            "FROM wc JOIN dg ON dg.cocv = wc.cocv AND dg.ro = wc.ro "
            "JOIN rubriques rb ON rb.scode = dg.rubrique JOIN oeu o ON o.cocv = wc.cocv "
            "WHERE :tous OR -999999 IN (wc.cp891, wc.cp892, wc.cp897) "
            "ORDER BY wc.cocv, wc.ro, dg.rubrique, dg.typerepart, o.idoeu"),
        {{QStringLiteral("radio"), db::textArrayLiteral(RadioHeadings())},
         {QStringLiteral("tv"), db::textArrayLiteral(TerrestrialTvHeadings())},
         {QStringLiteral("uc"), db::textArrayLiteral(UcHeadings())},
         {QStringLiteral("du"), from},
         {QStringLiteral("au"), to},
         {QStringLiteral("tous"), showAll}}));

    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Analyse de la copie privée");
    const Style base;
    const Style bold = base.bold();
    Section& s = r->addSection();
    s.landscape = true;
    Band& t = s.title(18);
    t.addText(QStringLiteral("mTitre"), {0, 0, s.bodyWidth(), 9}, QStringLiteral("Analyse de la copie privée"),
              bold.size(14).center());
    t.addText(QStringLiteral("mAvertissement"), {0, 10, s.bodyWidth(), 6},
              QStringLiteral("Attention : ce module est expérimental. Il ne peut, en l'état, être utilisé pour de "
                             "quelconques réclamations."),
              base.italic().center());

    const NumberFormat amount = NumberFormat::grouped(2);
    // "Manque" in red for the marker, nothing for zero or none
    auto privateCopy = [amount](const char* field) {
        const QString f = QString::fromLatin1(field);
        return [f, amount](Context& x) -> QString {
            // Null and zero are dealt with first, then the marker, and only a real amount is
            // formatted: NULL gives an empty cell, -999999 gives "Manque", 12.5 is printed with
            // two decimals.
            if (x.isNull(f) || x.number(f) == 0)
                return {};
            // An exact comparison works because -999999 is a whole number that a double holds
            // exactly. The same number is written out in the query, so the constant and the SQL
            // must change together.
            if (x.number(f) == MissingPrivateCopy)
                return QStringLiteral("Manque");
            return formatNumber(x.number(f), amount);
        };
    };
    auto cross = [](const char* field) {
        // The flag is null for a line whose heading is null, but such a line finds no partner in
        // the join with rubriques and does not reach the report.
        const QString f = QString::fromLatin1(field);
        return [f](Context& x) -> QString { return x.boolean(f) ? QStringLiteral("X") : QString(); };
    };
    struct Col {
        const char* caption;
        double x;
    };
    // The order matters: the arrays amounts and flags below use the first three entries by index,
    // and the totals use entries 3 and 4.
    const Col cols[] = {{"CP Sono/Pho", 120}, {"CP AV", 150}, {"CP RD/TV", 180}, {"DEP", 210}, {"DRM", 244}};
    const double w = 30;

    DataList& l = s.addList(QStringLiteral("qCopiePrivee"), out.data[0].get());
    l.printWhenEmpty = true;
    Group& work = l.addGroup(QStringLiteral("cocv"));
    work.keepTogether = true;
    work.header = std::make_unique<Band>(Band::Kind::GroupHeader, 8);
    work.header->addValue(
        QStringLiteral("mOeuvre"), {0, 1, 120, 6},
        [](Context& x) -> QString {
            return x.text(QStringLiteral("cocv")) + QLatin1Char(' ') + x.text(QStringLiteral("titrelong"));
        },
        bold);
    for (const Col& col : cols)
        work.header->addText(QStringLiteral("mHdr_") + QString::fromLatin1(col.caption), {col.x, 1, w, 6},
                             QString::fromLatin1(col.caption), bold.right());
    // Added after the work group, so it nests inside it; its header carries the amounts and
    // totals, which the query repeats on each row of the distribution.
    Group& distribution = l.addGroup(QStringLiteral("repartorigine"));
    distribution.header = std::make_unique<Band>(Band::Kind::GroupHeader, 6);
    Band& dh = *distribution.header;
    dh.addValue(
        QStringLiteral("mRepart"), {5, 0, 100, 6},
        [](Context& x) -> QString { return QStringLiteral("Répartition ") + x.text(QStringLiteral("repartorigine")); },
        bold);
    // Same order as the columns: 891 under "CP Sono/Pho", 892 under "CP AV", 897 under "CP RD/TV".
    const char* amounts[] = {"cp891", "cp892", "cp897"};
    for (int i = 0; i < 3; ++i) {
        TextElement& e = dh.addValue(QStringLiteral("m_") + QString::fromLatin1(amounts[i]), {cols[i].x, 0, w, 6},
                                     privateCopy(amounts[i]), bold.right());
        const QString f = QString::fromLatin1(amounts[i]);
        // The value function returns only text, so the colour is set separately, from the raw
        // number and not from the printed word.
        e.onFormat = [f](Context& x, Style& st) {
            if (x.number(f) == MissingPrivateCopy)
                st.color = Qt::red;
        };
    }
    dh.addValue(QStringLiteral("mTotDep"), {cols[3].x, 0, w, 6}, reportbands::number(QStringLiteral("totdep"), amount),
                bold.right());
    dh.addValue(QStringLiteral("mTotDrm"), {cols[4].x, 0, w, 6}, reportbands::number(QStringLiteral("totdrm"), amount),
                bold.right());

    Band& row = l.row(5);
    row.addField(QStringLiteral("mType"), {10, 0, 10, 5}, QStringLiteral("typerepart"), base.center());
    row.addValue(
        QStringLiteral("mRubrique"), {20, 0, 100, 5},
        [](Context& x) -> QString {
            return x.text(QStringLiteral("rubrique")) + QLatin1Char(' ') + x.text(QStringLiteral("rubnom"));
        },
        base);
    // Each flag stands under the amount that its family calls for, so a cross below "Manque" shows
    // the use that lacks its payment: isuc under 891, istv under 892, isradio under 897.
    const char* flags[] = {"isuc", "istv", "isradio"};
    for (int i = 0; i < 3; ++i)
        row.addValue(QStringLiteral("m_") + QString::fromLatin1(flags[i]), {cols[i].x, 0, w, 5}, cross(flags[i]),
                     base.right());
    row.addValue(QStringLiteral("mDep"), {cols[3].x, 0, w, 5}, reportbands::number(QStringLiteral("dep"), amount),
                 base.right());
    row.addValue(QStringLiteral("mDrm"), {cols[4].x, 0, w, 5}, reportbands::number(QStringLiteral("drm"), amount),
                 base.right());

    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mImprime"), {0, 0, 150, 6}, QStringLiteral("Imprimé le [Date] à [Time]"), base.italic());
    pf.addText(QStringLiteral("mPage"), {s.bodyWidth() - 60, 0, 60, 6}, QStringLiteral("Page [Page#]"),
               base.italic().right());
    // The layout points into out.data without owning it, so the two leave together and the report
    // must not outlive the data.
    out.report = std::move(r);
    return out;
}

} // namespace vesk
