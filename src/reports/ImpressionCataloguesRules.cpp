/*
 * Turns the catalogue options into a works statement and a printable report over it.
 * CatalogueWorksSql writes the text and fills the matching parameters; CatalogueReport opens that
 * query, ties a second query for the holders to it by idoeu, and lays out one row per work with
 * its holders beneath. The row order of the statement and the grouping of the report depend on
 * each other, so the two must change together.
 */
#include "ImpressionCataloguesRules.h"

#include "ReportBands.h"

namespace vesk {

using namespace report;
using O = CatalogueOptions;

namespace {

// A text to find at the start of a name with LIKE: its own % and _ match
// themselves.
QString likePrefix(const QString& text)
{
    // The backslash is doubled first, otherwise it would double the ones added for % and _. For
    // example, 50%_a becomes 50\%\_a%, where only the last % is a wildcard.
    QString t = text;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return t + QLatin1Char('%');
}

} // namespace

QString CatalogueWorksSql(const O& o, QVariantMap& params)
{
    const bool holders = o.works == O::Works::Holder || o.groupByHolder;
    QString sql = QStringLiteral("SELECT DISTINCT o.idoeu, o.cocv, o.titrelong AS titre, o.cotage, "
                                 "coalesce(s.nom, '?') AS societe, ");
    // The constants keep the same columns in both forms, so code reading nom, codecle or idad need
    // not know which one ran.
    sql += holders ? QStringLiteral("a.nom, a.codecle, a.idad ")
                   : QStringLiteral("'nom'::text AS nom, 'cc'::text AS codecle, 0 AS idad ");
    // The left join keeps works that have no company; they show '?' instead.
    sql += QStringLiteral("FROM oeu o LEFT JOIN societes s ON s.idsociete = o.idsociete ");
    if (holders)
        sql += QStringLiteral("JOIN copyrightad ca ON ca.idoeu = o.idoeu JOIN ad a ON a.idad = ca.idad ");
    switch (o.works) {
    case O::Works::All: break;
    case O::Works::Company:
        sql += QStringLiteral("WHERE o.idsociete = :id ");
        params.insert(QStringLiteral("id"), o.id);
        break;
    case O::Works::Group:
        sql += QStringLiteral("WHERE o.idoeu IN (SELECT idoeu FROM oegroupes WHERE idgroupe = :id) ");
        params.insert(QStringLiteral("id"), o.id);
        break;
    case O::Works::Holder:
        // the holders printed are those whose name starts with the text
        sql += QStringLiteral("WHERE a.nom ILIKE :prefix ESCAPE '\\' ");
        // ILIKE ignores case, and the ESCAPE character must stay the backslash that likePrefix
        // inserts.
        params.insert(QStringLiteral("prefix"), likePrefix(o.holderPrefix));
        break;
    }
    sql += QStringLiteral("ORDER BY ");
    // Puts the rows of one holder next to each other, which the group on idad needs; idad after
    // the name keeps two holders of the same name apart. With DISTINCT, PostgreSQL accepts only
    // sort expressions that are also selected.
    if (o.groupByHolder || o.works == O::Works::Holder)
        sql += QStringLiteral("a.nom, a.idad, ");
    sql += o.byCocv ? QStringLiteral("o.cocv, o.titrelong, o.idoeu") : QStringLiteral("o.titrelong, o.cocv, o.idoeu");
    return sql;
}

SmallReport CatalogueReport(db::Connection& c, const O& o)
{
    SmallReport out;
    QVariantMap params;
    // The works query must be the first entry of out.data, as the code below reads it by index 0.
    out.data.push_back(reportbands::openQuery(c, CatalogueWorksSql(o, params), params));
    // The role choice narrows only the holder lines under each work; which works are listed does
    // not depend on it.
    QString roles;
    if (o.roles == O::Roles::Authors)
        roles = QStringLiteral(" AND ca.role IN ('A', 'C', 'AC', 'CA')");
    else if (o.roles == O::Roles::Publishers)
        roles = QStringLiteral(" AND ca.role IN ('E', 'CE', 'SE', 'ES')");
    auto holders = std::make_unique<db::Query>(
        c, QStringLiteral("SELECT a.nom, a.codecle, ca.role, ca.qpdepsacem, ca.qpdrmsacem, ca.qpphonosacem, a.idad "
                          "FROM copyrightad ca JOIN ad a ON a.idad = ca.idad WHERE ca.idoeu = :idoeu")
               + roles + QStringLiteral(" ORDER BY ca.role, a.nom, ca.idcopyright"));
    holders->setMaster(out.data[0].get(), {QStringLiteral("idoeu")}, {QStringLiteral("idoeu")});
    if (o.showHolders) {
        // The parameter needs a value before the first opening: the first work's id, or 0 when
        // there are no works.
        holders->setParam(u"idoeu", out.data[0]->rowCount() > 0 ? out.data[0]->valueAt(0, "idoeu") : QVariant(0));
        holders->open();
    }
    // Taken before the move, which hands over ownership but leaves the query at the same address.
    // The report keeps plain pointers to both queries, so they must live as long as it does.
    db::Query* detail = holders.get();
    out.data.push_back(std::move(holders));

    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Catalogue");
    r->setVariable(QStringLiteral("doad"), o.showHolders);
    r->setVariable(QStringLiteral("showpct"), o.showPct);
    r->setVariable(QStringLiteral("groupbyad"), o.groupByHolder);
    const Style base;
    const Style bold = base.bold();
    Section& s = r->addSection();
    const NumberFormat pct = NumberFormat::plain(2);
    // Each column starts where the previous one ends: 10 + 25 = 35, 35 + 12 = 47, 47 + 83 = 130.
    // The three share columns continue from 130 to 190, the right edge of the work row too.
    reportbands::Columns heads{
        {QStringLiteral("Code clé"), QStringLiteral("codecle"), 10, 25},
        {QStringLiteral("Rôle"), QStringLiteral("role"), 35, 12, Qt::AlignHCenter},
        {QStringLiteral("Nom de l'ayant droit"), QStringLiteral("nom"), 47, 83},
    };
    if (o.showPct) {
        heads.push_back({QStringLiteral("% DEP"), QStringLiteral("qpdepsacem"), 130, 20, pct, Qt::AlignHCenter});
        heads.push_back({QStringLiteral("% DRM"), QStringLiteral("qpdrmsacem"), 150, 20, pct, Qt::AlignHCenter});
        heads.push_back({QStringLiteral("% PHONO"), QStringLiteral("qpphonosacem"), 170, 20, pct, Qt::AlignHCenter});
    }
    if (o.showHolders)
        reportbands::titles(s.pageHeader(6), heads, bold);

    DataList& l = s.addList(QStringLiteral("qOeuvres"), out.data[0].get());
    // The same condition as the ORDER BY in CatalogueWorksSql; without that sort, a holder would
    // get several headings and pages.
    if (o.groupByHolder || o.works == O::Works::Holder) {
        Group& g = l.addGroup(QStringLiteral("idad"));
        g.startNewPage = true;
        g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 10);
        g.header->addValue(
            QStringLiteral("mCatalogueDe"), {0, 1, s.bodyWidth(), 8},
            [](Context& x) -> QString {
                return QStringLiteral("Catalogue de ") + x.text(QStringLiteral("nom")) + QStringLiteral(" (")
                       + x.text(QStringLiteral("codecle")) + QLatin1Char(')');
            },
            bold.size(13));
    }
    Band& row = l.row(6);
    row.keepTogether = true;
    row.addField(QStringLiteral("mCocv"), {0, 0, 28, 6}, QStringLiteral("cocv"), bold);
    row.addField(QStringLiteral("mTitre"), {28, 0, 100, 6}, QStringLiteral("titre"), bold);
    row.addField(QStringLiteral("mCotage"), {128, 0, 22, 6}, QStringLiteral("cotage"), base);
    row.addField(QStringLiteral("mSociete"), {150, 0, 40, 6}, QStringLiteral("societe"), base.right());
    if (o.showHolders) {
        auto sub = std::make_unique<DataList>(QStringLiteral("qAyantsDroit"), detail);
        // Uses the same columns as the page header titles, so values stay under their captions and
        // the shares disappear from both together.
        reportbands::fields(sub->row(5), heads, base);
        row.children().push_back(std::make_unique<Node>(std::move(sub)));
    }
    reportbands::pageFooter(s);
    out.report = std::move(r);
    return out;
}

} // namespace vesk
