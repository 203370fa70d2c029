#include "StatementLines.h"

#include <QSet>

namespace vesk::statements {

namespace {

// tors: the types of right in the holder's language; agg: one row per
// share of the statement (or per group of shares); copad, nomsauts: the
// holders of the statement's works and their names by kind of role; then
// the works, territories, families and payers.
const char* const kStatementLinesSql = R"SQL(
WITH lang AS (
    SELECT CASE WHEN COALESCE(max(a.enanglais::int), 0) = 1 THEN 'en' ELSE 'lo' END AS language
    FROM ad a WHERE a.idad = :idad
), tors AS (
    SELECT t.idtypeofright, t.code, COALESCE(NULLIF(ts.translation, ''), t.code) AS torshort,
           COALESCE(NULLIF(tl.translation, ''), t.code) AS torlong
    FROM typesofrights t
    CROSS JOIN lang
    LEFT JOIN translations ts ON ts.context = 'Statement' AND ts.language = lang.language AND ts.token = '_tor_' || t.code
    LEFT JOIN translations tl ON tl.context = 'Statement' AND tl.language = lang.language
                             AND tl.token = '_tor_long_' || t.code
), rates AS (
    SELECT DISTINCT ON (upper(p.code), upper(p.codedest)) upper(p.code) AS code, upper(p.codedest) AS codedest,
           p.taux::numeric AS taux
    FROM parites p
    ORDER BY upper(p.code), upper(p.codedest), p.taux
), agg AS (
    &begin_full
    SELECT d.idoeu, d.typedroits, d.date_paid_initial, d.qte::bigint AS quantite, d.idterritoire, d.idfamilyofrights,
           d.qprecue, d.provenance, arrondis(COALESCE(dal.share::numeric / 100, 1) * q.selectedqp) AS qp,
           arrondis4(COALESCE(r.taux, 1) * d.montant * COALESCE(q.baseredevance, 100) / 100) AS montant,
           d.date_paid,
           arrondis4(q.selectedqp / 100 * COALESCE(r.taux, 1) * COALESCE(dal.share::numeric / 100, 1) * d.montant
                     * COALESCE(q.baseredevance, 100) / 100) AS du,
           d.filmtitle, d.episodetitle, d.refalbum, d.idthirdparty, q.idad, tg.target AS devise, d.libelle1, d.libelle2,
           d.accountpaidcode, d.accountcode, COALESCE(d.dateorigine, d.date_paid) AS dateorigine,
           q.selectedqp > 0 AS insummary
    FROM zquoteparts q
    JOIN zdroits d ON d.idzdroits = q.idzdroits
    &adjoin
    CROSS JOIN LATERAL (SELECT (CASE WHEN :multidevise::boolean THEN d.devise
                                     ELSE :defaultdevise::varchar(4) END)::varchar(4) AS target) tg
    LEFT JOIN rates r ON r.code = upper(d.devise) AND r.codedest = upper(tg.target)
    WHERE q.idsoc = :idsoc AND q.selectedqp <> 0 AND a.idad = :idad
      AND (NOT :multidevise::boolean OR upper(d.devise) = upper(:wanteddevise))
    &end_full
    &begin_compact
    SELECT d.idoeu, d.typedroits, d.date_paid_initial, sum(d.qte)::bigint AS quantite, d.idterritoire,
           d.idfamilyofrights, d.qprecue, d.provenance, arrondis(COALESCE(dal.share::numeric / 100, 1) * q.selectedqp) AS qp,
           arrondis4(sum(COALESCE(r.taux, 1) * d.montant * COALESCE(q.baseredevance, 100) / 100)) AS montant,
           max(d.date_paid) AS date_paid,
           arrondis4(sum(arrondis4(q.selectedqp / 100 * COALESCE(r.taux, 1) * COALESCE(dal.share::numeric / 100, 1)
                                   * d.montant * COALESCE(q.baseredevance, 100) / 100))) AS du,
           d.filmtitle, d.episodetitle, d.refalbum, d.idthirdparty, q.idad, tg.target AS devise,
           NULL::text AS libelle1, NULL::text AS libelle2, NULL::text AS accountpaidcode, NULL::text AS accountcode,
           COALESCE(d.dateorigine, d.date_paid) AS dateorigine, bool_or(q.selectedqp > 0) AS insummary
    FROM zquoteparts q
    JOIN zdroits d ON d.idzdroits = q.idzdroits
    &adjoin
    CROSS JOIN LATERAL (SELECT (CASE WHEN :multidevise::boolean THEN d.devise
                                     ELSE :defaultdevise::varchar(4) END)::varchar(4) AS target) tg
    LEFT JOIN rates r ON r.code = upper(d.devise) AND r.codedest = upper(tg.target)
    WHERE q.idsoc = :idsoc AND q.selectedqp <> 0 AND a.idad = :idad
      AND (NOT :multidevise::boolean OR upper(d.devise) = upper(:wanteddevise))
    GROUP BY d.idoeu, d.typedroits, d.date_paid_initial, d.idterritoire, d.idfamilyofrights, d.qprecue, d.provenance,
             arrondis(COALESCE(dal.share::numeric / 100, 1) * q.selectedqp), d.filmtitle, d.episodetitle, d.refalbum,
             d.idthirdparty, q.idad, tg.target, COALESCE(d.dateorigine, d.date_paid)
    &end_compact
), copad AS (
    SELECT DISTINCT c.idoeu, c.idad, c.role
    FROM copyrightad c
    WHERE c.idoeu IN (SELECT DISTINCT agg.idoeu FROM agg)
), nomsauts AS (
    SELECT cp.idoeu,
           string_agg(DISTINCT regexp_replace(a.nom, ' .*$', ''), ', ') FILTER (WHERE cp.role IN ('A', 'C', 'CA')) AS noms_ca,
           string_agg(DISTINCT regexp_replace(a.nom, ' .*$', ''), ', ') FILTER (WHERE cp.role IN ('AD', 'AR')) AS noms_adar,
           string_agg(DISTINCT a.nom, ', ') FILTER (WHERE cp.role IN ('E', 'CE')) AS noms_edits,
           string_agg(DISTINCT a.nom, ', ') FILTER (WHERE cp.role IN ('A', 'C', 'CA', 'AD', 'AR')) AS noms_createurs
    FROM copad cp JOIN ad a ON a.idad = cp.idad
    GROUP BY cp.idoeu

)
SELECT agg.*, o.cocv, left(o.codecocv, 20)::varchar(20) AS codecocv, o.titrelong AS titrefull,
       left(o.iswc, 25)::varchar(25) AS codeiswc, o.contrattiredufilm, o.notesdecompte,
       left(COALESCE(NULLIF(btrim(o.nomauteurs), ''), n.noms_ca, n.noms_adar), 40) AS nomsauteurs,
       left(n.noms_edits, 40) AS nomsediteurs, COALESCE(t.code, '???') AS codetypedroits,
       COALESCE(t.torshort, t.code) AS torshort, COALESCE(t.torlong, t.code) AS torlong,
       te.nom AS nompays, te.nom_en AS nompays_en, te.smallcode AS codeterr, te.tisn, te.longcode AS terr3lettercode,
       f.&family_name AS familyname, COALESCE(tp.nom, '') AS nomtiers, ar.nom AS nomadreel, agg.idad AS idadreel,
       n.noms_createurs
FROM agg
JOIN oeu o ON o.idoeu = agg.idoeu
LEFT JOIN nomsauts n ON n.idoeu = agg.idoeu
LEFT JOIN tors t ON t.idtypeofright = agg.typedroits
LEFT JOIN territoires te ON te.idterritoire = agg.idterritoire
LEFT JOIN familiesofrights f ON f.idfamilyofrights = agg.idfamilyofrights
LEFT JOIN thirdparty tp ON tp.idthirdparty = agg.idthirdparty
LEFT JOIN ad ar ON ar.idad = agg.idad
ORDER BY &orderby titrefull, o.idoeu, o.cocv, &orderbypays codetypedroits, agg.provenance
)SQL";

} // namespace

QString StatementLinesSql()
{
    return QString::fromUtf8(kStatementLinesSql).trimmed();
}

QString StatementHolderJoin(const StatementKey& key)
{
    if (key.isgroup)
        return QStringLiteral("JOIN groupesadlink gl ON gl.idadmembre=q.idad JOIN ad a on a.idad=gl.idadgroupe "
                              "LEFT JOIN deceasedadlinks dal ON FALSE");
    if (key.isheritier)
        return QStringLiteral("JOIN deceasedadlinks dal ON dal.idaddeceased=q.idad JOIN ad a ON a.idad=dal.idadalive");
    return QStringLiteral("JOIN ad a ON a.idad=q.idad LEFT JOIN deceasedadlinks dal ON FALSE");
}

void SetStatementLinesCompact(db::Query& query, bool compact)
{
    const QString open = QStringLiteral("/*"), close = QStringLiteral("*/");
    query.setMacro(u"begin_full", compact ? open : QString());
    query.setMacro(u"end_full", compact ? close : QString());
    query.setMacro(u"begin_compact", compact ? QString() : open);
    query.setMacro(u"end_compact", compact ? QString() : close);
}

void PrepareStatementLines(db::Query& query, const StatementKey& key, bool multidevise, const QString& defaultdevise,
                           bool english)
{
    query.close();
    query.setSql(StatementLinesSql());
    query.setMacro(u"adjoin", StatementHolderJoin(key));
    query.setMacro(u"family_name", english ? QStringLiteral("name_en") : QStringLiteral("name"));
    query.setMacro(u"orderby", QString());
    query.setMacro(u"orderbypays", QString());
    query.setParam(u"idad", key.idad);
    query.setParam(u"idsoc", key.idsoc);
    query.setParam(u"multidevise", multidevise);
    query.setParam(u"defaultdevise", defaultdevise);
    query.setParam(u"wanteddevise", key.devise);
    SetStatementLinesCompact(query, false);
}

void OpenStatementLines(db::Query& query, const StatementKey& key, bool multidevise, const QString& defaultdevise)
{
    db::Connection& c = query.connection();
    const bool english =
        c.exec(QStringLiteral("SELECT COALESCE(enanglais, false) FROM ad WHERE idad = $1"), {db::toWire(key.idad)})
            .text(0, 0)
        == QLatin1String("t");
    PrepareStatementLines(query, key, multidevise, defaultdevise, english);
    query.open();
}

int CreateGroupOfStatementWorks(db::Connection& connection, const QString& name, const db::DataSet& lines)
{
    const int id =
        connection
            .exec(QStringLiteral("INSERT INTO groupes (nom, idtypegroupe) VALUES ($1, 1) RETURNING idgroupe"),
                  {db::toWire(name)})
            .text(0, 0)
            .toInt();
    QSet<int> done;
    const int f = lines.fieldNo(u"idoeu");
    for (int r = 0; r < lines.rowCount(); ++r) {
        const int idoeu = lines.valueAt(r, f).toInt();
        if (done.contains(idoeu))
            continue;
        done.insert(idoeu);
        connection.exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES ($1, $2)"),
                        {db::toWire(id), db::toWire(idoeu)});
    }
    return id;
}

} // namespace vesk::statements
