/*
 * Builds the report of what the works of a group earned, by kind of use, over a range of
 * distributions. One query gives a row per work with its amounts; a second, linked to it by idoeu,
 * gives the films of the current work. The SQL fragments for cinema and television are shared by
 * both queries, so a change to one alters the work columns and the film columns together. The
 * layout then nests the film list in the work row when the detail is asked for.
 */
#include "PrepareOeuFilmsRules.h"

#include "ReportBands.h"

namespace vesk {

using namespace report;

namespace {

// An order indicator given as nothing or blanks is empty.
const QString kOrder = QStringLiteral("nullif(btrim(indicatifordre), '')");

// A missing family does not spoil the test: NULL OR true is true in SQL, so rubrique '0600' alone
// is enough.
QString cinemaSql()
{
    return QStringLiteral("(felix_famille = 'CINEMA' OR rubrique = '0600')");
}

// IS DISTINCT FROM lets a missing rubrique count as different from '0600'. With order '20' and no
// rubrique the line is television; a plain <> would give NULL and lose it.
QString tvSql()
{
    return QStringLiteral("(felix_famille = 'TV' OR (") + kOrder
           + QStringLiteral(" IN ('20', '21') AND rubrique IS DISTINCT FROM '0600'))");
}

} // namespace

// The first matching branch wins, so a line of family 'TV' with rubrique '0600' is 'salle'. Orders
// '20' and '21' are used up by the first two branches; the later NOT IN tests in effect hold back
// a blank order, which is NULL and falls to '?'. With order '10' and neither family, a drm of
// 0.005 gives 'live' and 0.01 gives 'autres'. The statement around it must supply drm, here a sum
// and not a single line's amount.
QString KindOfUseSql()
{
    return QStringLiteral("CASE WHEN ") + cinemaSql() + QStringLiteral(" THEN 'salle' WHEN ") + tvSql()
           + QStringLiteral(" THEN 'tv' WHEN drm < 0.01 AND ") + kOrder
           + QStringLiteral(" NOT IN ('20', '21') THEN 'live' WHEN drm >= 0.01 AND ") + kOrder
           + QStringLiteral(" NOT IN ('20', '21') THEN 'autres' ELSE '?' END");
}

// The result holds both the queries and the report, whose lists point into those queries, so they
// must be kept together. Both bounds are included; with from above to no amount is found, yet the
// works are still listed.
SmallReport OeuFilmsReport(db::Connection& c, int idgroupe, const QString& groupName, int from, int to, bool filmDetail)
{
    const QVariantMap params{
        {QStringLiteral("grp"), idgroupe}, {QStringLiteral("du"), from}, {QStringLiteral("au"), to}};
    SmallReport out;
    // DISTINCT in codes keeps a code stored twice from doubling the amounts. The kind is decided
    // on grouped sums: two like lines of 0.006 drm make 0.012 and are not 'live'. Concerts and
    // cinema add up dep alone, the other kinds dep and drm. Phonos are summed apart, so that
    // joining them cannot multiply the other amounts, and the left joins keep works that earned
    // nothing.
    out.data.push_back(reportbands::openQuery(
        c,
        QStringLiteral("WITH works AS (SELECT o.idoeu, o.cocv, o.titrelong FROM oeu o "
                       "WHERE o.idoeu IN (SELECT idoeu FROM oegroupes WHERE idgroupe = :grp)), "
                       "codes AS (SELECT DISTINCT w.idoeu, cw.code FROM works w "
                       "JOIN codesoeuvres cw ON cw.idoeu = w.idoeu AND cw.codetype = 'CoCv'), "
                       "sums AS (SELECT k.idoeu, d.numrepart, d.rubrique, d.adorigine, d.codead, d.indicatifordre, "
                       "d.codefilm, d.felix_famille, coalesce(sum(d.montantdep::numeric), 0) AS dep, "
                       "coalesce(sum(d.montantdrm::numeric), 0) AS drm "
                       "FROM repartdg d JOIN codes k ON k.code = d.cocv WHERE d.numrepart BETWEEN :du AND :au "
                       "GROUP BY 1, 2, 3, 4, 5, 6, 7, 8), "
                       "kinds AS (SELECT s.*, ")
            + KindOfUseSql()
            + QStringLiteral(
                " AS kind FROM sums s), "
                "uses AS (SELECT idoeu, sum(dep) FILTER (WHERE kind = 'live') AS concerts, "
                "sum(dep) FILTER (WHERE kind = 'salle') AS salles, sum(dep + drm) FILTER (WHERE kind = 'tv') AS tv, "
                "sum(dep + drm) FILTER (WHERE kind = 'autres') AS diffautres, "
                "sum(dep + drm) FILTER (WHERE kind = '?') AS autres FROM kinds GROUP BY idoeu), "
                "phonos AS (SELECT k.idoeu, sum(p.montant::numeric) AS phonos FROM repartphono p "
                "JOIN codes k ON k.code = p.cocv WHERE p.numrepart BETWEEN :du AND :au GROUP BY k.idoeu) "
                "SELECT w.idoeu, w.cocv, w.titrelong, u.concerts, u.salles, u.tv, u.diffautres, u.autres, p.phonos "
                "FROM works w LEFT JOIN uses u ON u.idoeu = w.idoeu LEFT JOIN phonos p ON p.idoeu = w.idoeu "
                "ORDER BY w.titrelong, w.idoeu"),
        params));
    // films by the distribution of origin
    auto films = std::make_unique<db::Query>(
        c, QStringLiteral("SELECT titrefilm, codefilm, "
                          "coalesce(sum(CASE WHEN ")
               + tvSql()
               + QStringLiteral(" THEN coalesce(montantdep, 0) + coalesce(montantdrm, 0) END)::numeric, 0) AS tv, "
                                "coalesce(sum(CASE WHEN ")
               + cinemaSql()
               + QStringLiteral(" THEN montantdep END)::numeric, 0) AS salle "
                                "FROM repartdg WHERE cocv IN (SELECT code FROM codesoeuvres WHERE idoeu = :idoeu "
                                "AND codetype = 'CoCv') AND codefilm <> '0000000000' "
                                "AND repartorigine BETWEEN :du AND :au "
                                "GROUP BY titrefilm, codefilm ORDER BY titrefilm, codefilm"));
    // The range bears on repartorigine here but on numrepart in the works query, so the film
    // amounts of a work need not add up to its own columns.
    films->setParam(u"du", from);
    films->setParam(u"au", to);
    films->setMaster(out.data[0].get(), {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
    if (filmDetail) {
        // Gives the first opening a value for idoeu: the first work's id, or 0 when the group has
        // no works. Without the detail the query stays closed but still takes its place as data 1.
        films->setParam(u"idoeu", out.data[0]->rowCount() > 0 ? out.data[0]->valueAt(0, "idoeu") : QVariant(0));
        films->open();
    }
    // Taken before the move, which empties films. The query itself stays where it is, so this
    // pointer and the one given to setMaster remain good when the vector grows.
    db::Query* detail = films.get();
    out.data.push_back(std::move(films));

    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Droits SACEM générés par les musiques originales");
    r->setVariable(QStringLiteral("GroupName"), groupName);
    r->setVariable(QStringLiteral("MyReparts"), QString(QStringLiteral("Répartition(s) ") + QString::number(from)
                                                        + QStringLiteral(" à ") + QString::number(to)));
    const Style base;
    const Style bold = base.bold();
    Section& s = r->addSection();
    s.landscape = true;
    Band& t = s.title(24);
    t.addText(QStringLiteral("mTitre"), {0, 0, s.bodyWidth(), 9},
              QStringLiteral("Droits SACEM générés par les musiques originales"), bold.size(14).center());
    t.addText(QStringLiteral("mGroupe"), {0, 10, s.bodyWidth(), 6}, QStringLiteral("[GroupName]"), bold.center());
    t.addText(QStringLiteral("mReparts"), {0, 16, s.bodyWidth(), 6}, QStringLiteral("[MyReparts]"), base.center());
    // Zero amounts print as blanks, which matters for the film sums, where coalesce turns nothing
    // into 0.
    const NumberFormat amount = NumberFormat::grouped(2).blankingZero();
    // Each column starts where the one before ends: 0 + 27 = 27, 27 + 70 = 97, then steps of 30 up
    // to 277. A changed width means moving all columns to its right, and the film columns below
    // with them.
    const reportbands::Columns cols{
        {QStringLiteral("Code Oeuvre"), QStringLiteral("cocv"), 0, 27},
        {QStringLiteral("Titre Oeuvre"), QStringLiteral("titrelong"), 27, 70},
        {QStringLiteral("Concerts/Bals"), QStringLiteral("concerts"), 97, 30, amount},
        {QStringLiteral("Films Salles"), QStringLiteral("salles"), 127, 30, amount},
        {QStringLiteral("TV"), QStringLiteral("tv"), 157, 30, amount},
        {QStringLiteral("Diff.autres"), QStringLiteral("diffautres"), 187, 30, amount},
        {QStringLiteral("Autres"), QStringLiteral("autres"), 217, 30, amount},
        {QStringLiteral("Phonos"), QStringLiteral("phonos"), 247, 30, amount},
    };
    DataList& l = s.addList(QStringLiteral("qOeuvres"), out.data[0].get());
    // Keeps the list in the report for a group without works.
    l.printWhenEmpty = true;
    Band& h = l.header(6);
    h.repeatOnNewPage = true;
    reportbands::titles(h, cols, bold);
    Band& row = l.row(5);
    reportbands::fields(row, cols, bold);
    if (filmDetail) {
        auto sub = std::make_unique<DataList>(QStringLiteral("qFilms"), detail);
        const reportbands::Columns filmCols{
            {QStringLiteral("Code film"), QStringLiteral("codefilm"), 5, 22},
            {QStringLiteral("Titre film"), QStringLiteral("titrefilm"), 27, 70},
            {QStringLiteral("Films Salles"), QStringLiteral("salle"), 127, 30, amount},
            {QStringLiteral("TV"), QStringLiteral("tv"), 157, 30, amount},
        };
        Band& fh = sub->header(5);
        // Only code and title get a caption. The amounts at 127 and 157 stand under the work
        // list's own "Films Salles" and "TV" headings, so the two captioned columns must stay
        // first in filmCols.
        for (int i = 0; i < 2; ++i)
            fh.addText(QStringLiteral("mHdrFilm") + QString::number(i), {filmCols[i].x, 0, filmCols[i].w, 5},
                       filmCols[i].caption, base.italic());
        reportbands::fields(sub->row(5), filmCols, base);
        // Makes the film list a child of the work row, so that it prints under each work. It comes
        // last because sub is empty after the move.
        row.children().push_back(std::make_unique<Node>(std::move(sub)));
    }
    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mPage"), {0, 0, s.bodyWidth(), 6}, QStringLiteral("Page [Page#] / [TotalPages#]"),
               base.italic().right());
    out.report = std::move(r);
    return out;
}

} // namespace vesk
