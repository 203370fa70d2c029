/*
 * Builds the estimate query, runs it, and supplies the rows, rules, footers and workbook of the
 * estimate grid. EstimateSql holds one long statement with two markers, union1 and union2, which
 * OpenEstimate fills according to the choice about statements at zero before it opens the query.
 * EstimateTable::load then copies the opened query into memory and appends the columns the user
 * works on. After that the free functions take over: UpdateSelection applies a change of Valider
 * and ends in UpdatePayAmounts, while the WePay, footer and export functions read rows without
 * changing them. In these rules an empty amount counts as 0 and an empty box as unticked.
 */
#include "EstimateQuery.h"

#include "platform/db/Transaction.h"
#include "shell/Ravav32.h"
#include "shell/zelExporter.h"

namespace vesk::statements {

namespace {

// The estimate, part by part (see the comments of each part in the header).
const char* const kEstimateSql = R"SQL(
WITH params AS (
    SELECT :datedu::date AS p_datedu, :dateau::date AS p_dateau, :multidevise::boolean AS p_multidevise,
           :defaultdevise::varchar(4) AS p_defaultdevise
), daz_adinroy AS (
    SELECT DISTINCT ra.idad, ra.idoeu, COALESCE(ra.controllingsoc, o.idsociete) AS idsoc
    FROM royaltiesad ra JOIN oeu o ON o.idoeu = ra.idoeu
    UNION
    SELECT DISTINCT ra.idad, og.idoeu, COALESCE(ct.idsociete, ra.controllingsoc, o.idsociete) AS idsoc
    FROM royaltiesad ra
    JOIN contrats ct ON ct.idcontrat = ra.idcontrat
    JOIN groupes g ON g.idcontrat = ct.idcontrat
    JOIN oegroupes og ON og.idgroupe = g.idgroupe
    JOIN oeu o ON o.idoeu = og.idoeu
), daz_allad AS (
    SELECT DISTINCT d.idad, COALESCE(a.stmt_idsociete_forced, d.idsoc) AS idsociete
    FROM daz_adinroy d JOIN ad a ON a.idad = d.idad
    WHERE COALESCE(a.specialsplit, 0) = 0
    UNION
    SELECT DISTINCT c.idad, COALESCE(a.stmt_idsociete_forced, d.idsoc) AS idsociete
    FROM daz_adinroy d
    JOIN ad a ON a.idad = d.idad
    JOIN copyrightad c ON c.idoeu = d.idoeu AND c.iscontrolled AND c.idad IS NOT NULL
    WHERE a.specialsplit > 0
      AND (a.specialsplit = 3
           OR (a.specialsplit = 1 AND c.role IN ('A', 'C', 'CA', 'AC', 'AD', 'AR', 'I'))
           OR (a.specialsplit = 2 AND c.role IN ('E', 'CE', 'SE', 'ES')))
), rankedsoldes AS (
    SELECT s.idad, s.idsociete, s.newbalance, s.postponed_gross_master, s.laststatementnet,
           row_number() OVER (PARTITION BY s.idad, s.idsociete
                              ORDER BY COALESCE(s.date_closingperiod, '1900-01-01') DESC, s.idsolde DESC) AS rang
    FROM soldes s CROSS JOIN params
    WHERE s.date_closingperiod < p_datedu OR s.date_closingperiod IS NULL
), currentsoldes2 AS (
    SELECT idad, idsociete, newbalance, postponed_gross_master, COALESCE(laststatementnet, 0) AS laststatementnet
    FROM rankedsoldes WHERE rang = 1
), rates AS (
    -- One rate per pair of currencies (parites may repeat a pair).
    SELECT DISTINCT ON (upper(p.code), upper(p.codedest)) upper(p.code) AS code, upper(p.codedest) AS codedest,
           p.taux::numeric AS taux
    FROM parites p
    ORDER BY upper(p.code), upper(p.codedest), p.taux
), converted AS (
    -- Each line's amount in the statement's currency.
    -- (the parameters are read here as they are, not through params, so
    -- that the server may share this part out between several workers)
    SELECT d.idzdroits, d.typedroits, t.target, COALESCE(r.taux, 1) * d.montant AS tm
    FROM zdroits d
    CROSS JOIN LATERAL (SELECT (CASE WHEN :multidevise::boolean THEN d.devise
                                     ELSE :defaultdevise::varchar(4) END)::varchar(4) AS target) t
    LEFT JOIN rates r ON r.code = upper(d.devise) AND r.codedest = upper(t.target)
), sharesums AS (
    -- Share by share what was collected, weighted by the royalty base, and
    -- what the holder is due, each rounded to four decimals, then summed per
    -- holder, company, currency and type of right.
    SELECT q.idad, q.idsoc, c.target AS devise, c.typedroits,
           sum(arrondis4(c.tm)) AS collecte,
           sum(arrondis4(c.tm * COALESCE(q.baseredevance, 100) / 100)) AS collectepondere,
           sum(arrondis4(c.tm * q.selectedqp * COALESCE(q.baseredevance, 100) / 10000)) AS r
    FROM zquoteparts q
    JOIN converted c ON c.idzdroits = q.idzdroits
    WHERE q.selectedqp > 0
    GROUP BY q.idad, q.idsoc, c.target, c.typedroits
), detailcalcul AS (
    SELECT s.idad, s.idsoc, s.collecte, s.collectepondere,
           CASE WHEN s.typedroits BETWEEN 1 AND 20 THEN s.r END AS droits,
           CASE WHEN s.typedroits BETWEEN 21 AND 22 THEN s.r END AS droitsmaster,
           CASE WHEN s.typedroits IN (1, 9) THEN s.r END AS droitsdep,
           CASE WHEN s.typedroits IN (2, 10) THEN s.r END AS droitsdrm,
           0::numeric AS credex, 0::numeric AS avances, s.devise
    FROM sharesums s
    UNION ALL
    SELECT c.idad, c.idsociete, 0, 0, NULL, NULL, NULL, NULL,
           COALESCE(sum(c.montant::numeric) FILTER (WHERE NOT COALESCE(c.isnet, false)), 0),
           COALESCE(sum(c.montant::numeric) FILTER (WHERE COALESCE(c.isnet, false)), 0),
           p_defaultdevise
    FROM creditsex c CROSS JOIN params
    WHERE c.datecredit BETWEEN p_datedu AND p_dateau
    GROUP BY c.idsociete, c.idad, p_defaultdevise
), detailsums AS (
    SELECT dc.idad, dc.idsoc, sum(dc.collecte) AS collecte, sum(dc.collectepondere) AS collectepondere,
           sum(dc.droits) AS droits, sum(dc.droitsmaster) AS droitsmaster, sum(dc.droitsdep) AS droitsdep,
           sum(dc.droitsdrm) AS droitsdrm, sum(dc.credex) AS credex, sum(dc.avances) AS avances, dc.devise
    FROM detailcalcul dc
    GROUP BY dc.idad, dc.idsoc, dc.devise
), dcholders AS (
    SELECT DISTINCT idad FROM detailsums
), detailcalcul2 AS (
    SELECT a.idad, a.forcedecomptesoc AS idsoc, 0::numeric AS collecte, 0::numeric AS collectepondere,
           0::numeric AS droits, 0::numeric AS droitsmaster, 0::numeric AS droitsdep, 0::numeric AS droitsdrm,
           0::numeric AS credex, 0::numeric AS avances, p_defaultdevise AS devise
    FROM ad a CROSS JOIN params
    WHERE a.forcedecomptesoc IS NOT NULL
      AND NOT EXISTS (SELECT 1 FROM dcholders dh WHERE dh.idad = a.idad)
    UNION
    SELECT cs.idad, cs.idsociete, 0, 0, 0, 0, 0, 0, 0, 0, p_defaultdevise
    FROM currentsoldes2 cs CROSS JOIN params
    WHERE (cs.newbalance > 0 OR cs.laststatementnet <> 0)
      AND NOT EXISTS (SELECT 1 FROM dcholders dh WHERE dh.idad = cs.idad)
    &union1
    &union2
), ownsums AS (
    SELECT ds.idad, COALESCE(sum(ds.credex), 0) AS credex, COALESCE(sum(ds.avances), 0) AS avances
    FROM detailsums ds GROUP BY ds.idad
), detailscalcul2groupe AS (
    SELECT gl.idadgroupe AS idad, dc.idsoc, sum(dc.collecte) AS collecte, sum(dc.collectepondere) AS collectepondere,
           sum(dc.droits) AS droits, sum(dc.droitsmaster) AS droitsmaster, sum(dc.droitsdep) AS droitsdep,
           sum(dc.droitsdrm) AS droitsdrm,
           sum(dc.credex) + COALESCE(min(os.credex), 0) AS credex,
           sum(dc.avances) + COALESCE(min(os.avances), 0) AS avances, dc.devise
    FROM detailsums dc
    JOIN groupesadlink gl ON gl.idadmembre = dc.idad
    JOIN ad g ON g.idad = gl.idadgroupe AND g.isgroupead
    LEFT JOIN ownsums os ON os.idad = gl.idadgroupe
    GROUP BY gl.idadgroupe, dc.idsoc, dc.devise
), heirbase AS (
    SELECT ds.idad, ds.idsoc, ds.collecte, ds.collectepondere, ds.droits, ds.droitsmaster, ds.droitsdep,
           ds.droitsdrm, ds.credex, ds.avances, ds.devise
    FROM detailsums ds
    &union2
), detailscalcul2heritiers AS (
    SELECT dal.idadalive AS idad, hb.idsoc, sum(hb.collecte) AS collecte, sum(hb.collectepondere) AS collectepondere,
           sum(arrondis4(hb.droits * COALESCE(dal.share, 0)::numeric / 100)) AS droits,
           sum(arrondis4(hb.droitsmaster * COALESCE(dal.share, 0)::numeric / 100)) AS droitsmaster,
           sum(arrondis4(hb.droitsdep * COALESCE(dal.share, 0)::numeric / 100)) AS droitsdep,
           sum(arrondis4(hb.droitsdrm * COALESCE(dal.share, 0)::numeric / 100)) AS droitsdrm,
           sum(arrondis4(hb.credex * COALESCE(dal.share, 0)::numeric / 100)) + COALESCE(min(os.credex), 0) AS credex,
           sum(arrondis4(hb.avances * COALESCE(dal.share, 0)::numeric / 100)) + COALESCE(min(os.avances), 0) AS avances,
           hb.devise, dal.is_heir
    FROM heirbase hb
    JOIN deceasedadlinks dal ON dal.idaddeceased = hb.idad
    LEFT JOIN ownsums os ON os.idad = dal.idadalive
    GROUP BY dal.idadalive, hb.idsoc, hb.devise, dal.is_heir
), result1 AS (
    SELECT row_number() OVER () AS position, u.*
    FROM (
        SELECT dc2.idad, dc2.idsoc, dc2.collecte, dc2.collectepondere, dc2.droits, dc2.droitsmaster, dc2.droitsdep,
               dc2.droitsdrm, dc2.credex, dc2.avances, dc2.devise,
               false AS isgroup, false AS isheritier, false AS cotisationsheritier
        FROM detailcalcul2 dc2 JOIN ad a ON a.idad = dc2.idad
        WHERE NOT COALESCE(a.isgroupead, false)
          AND NOT EXISTS (SELECT 1 FROM deceasedadlinks x WHERE x.idadalive = dc2.idad)
        UNION
        SELECT g.idad, g.idsoc, g.collecte, g.collectepondere, g.droits, g.droitsmaster, g.droitsdep, g.droitsdrm,
               g.credex, g.avances, g.devise, true, false, false
        FROM detailscalcul2groupe g
        UNION
        SELECT h.idad, h.idsoc, h.collecte, h.collectepondere, h.droits, h.droitsmaster, h.droitsdep, h.droitsdrm,
               h.credex, h.avances, h.devise, false, true, COALESCE(h.is_heir, false)
        FROM detailscalcul2heritiers h
    ) u
), rankedlast AS (
    SELECT s.idad, s.idsociete, s.newbalance, s.date_closingperiod, s.grossamountearnedexternally,
           row_number() OVER (PARTITION BY s.idad, s.idsociete
                              ORDER BY COALESCE(s.date_closingperiod, '1900-01-01') DESC, s.idsolde DESC) AS rang
    FROM soldes s CROSS JOIN params
    WHERE s.date_closingperiod <= p_dateau OR s.date_closingperiod IS NULL
), lastsoldes2 AS (
    SELECT idad, idsociete, newbalance, date_closingperiod, grossamountearnedexternally FROM rankedlast WHERE rang = 1
), rankedbefore AS (
    SELECT s.idad, s.idsociete, s.date_closingperiod,
           row_number() OVER (PARTITION BY s.idad, s.idsociete
                              ORDER BY COALESCE(s.date_closingperiod, '1900-01-01') DESC, s.idsolde DESC) AS rang
    FROM soldes s CROSS JOIN params
    WHERE s.date_closingperiod < p_dateau OR s.date_closingperiod IS NULL
), apayments AS (
    SELECT p.idad, p.idsociete, sum(p.amount::numeric) AS amount
    FROM payments p
    JOIN rankedbefore rb ON rb.idad = p.idad AND rb.idsociete = p.idsociete AND rb.rang = 1
    CROSS JOIN params
    WHERE p.dateinperiod > rb.date_closingperiod AND p.dateinperiod <= p_dateau
    GROUP BY p.idad, p.idsociete
), final AS (
    SELECT r.*, s.idsociete AS socfound, s.nom AS socname, a.nom AS adname, a.libelledecompte, a.email AS ademail,
           a.idclient, a.ispayable, cl.name AS clientname,
           cs.newbalance, cs.postponed_gross_master, COALESCE(cs.laststatementnet, 0) AS laststatementnet,
           ls.date_closingperiod, ls.grossamountearnedexternally, COALESCE(ap.amount, 0) AS payments,
           arrondis(COALESCE(cs.newbalance, 0)::numeric + COALESCE(r.droits, 0) + COALESCE(r.credex, 0)) AS montantdu,
           arrondis(COALESCE(cs.postponed_gross_master, 0)::numeric + COALESCE(r.droitsmaster, 0)) AS montantdumaster
    FROM result1 r
    JOIN ad a ON a.idad = r.idad AND a.calculatestatements
    LEFT JOIN societes s ON s.idsociete = r.idsoc
    LEFT JOIN currentsoldes2 cs ON cs.idad = r.idad AND cs.idsociete = s.idsociete
    LEFT JOIN lastsoldes2 ls ON ls.idad = r.idad AND ls.idsociete = s.idsociete
    LEFT JOIN apayments ap ON ap.idad = r.idad AND ap.idsociete = s.idsociete
    LEFT JOIN clients cl ON cl.idclient = a.idclient
)
SELECT f.idad, f.collecte, f.collectepondere, arrondis(f.droits) AS droits, arrondis(f.droitsmaster) AS droitsmaster,
       arrondis(f.droitsdep) AS droitsdep, arrondis(f.droitsdrm) AS droitsdrm, f.credex, f.avances,
       f.montantdu, f.montantdumaster, f.idsoc,
       left(COALESCE(f.socname, 'Société indéfinie'), 30)::varchar(30) AS nomsociete,
       f.devise::varchar(4) AS devise, f.isgroup, f.isheritier, f.cotisationsheritier,
       left(f.adname || CASE WHEN btrim(COALESCE(f.libelledecompte, '')) <> ''
                             THEN ' (' || btrim(f.libelledecompte) || ')' ELSE '' END, 100)::varchar(100) AS nomad,
       left(NULLIF(btrim(f.ademail), ''), 200)::varchar(200) AS email, NULLIF(btrim(f.ademail), '') IS NOT NULL AS hasemail,
       f.newbalance, f.postponed_gross_master,
       n.tvaplus, n.tvamoins, n.agessa, n.csgi, n.csgni, n.rds, n.formpro, n.vieillesse, n.csgimaster, n.csgnimaster,
       n.rdsmaster, n.pusmaster, n.witholdingtaxdep, n.witholdingtaxdrm, n.witholdingtaxrest, n.assiettewtdep,
       n.assiettewtdrm, n.assiettewtrest, n.deductions, n.netpayable, n.paymentthreshold,
       f.position,
       CASE WHEN n.netpayable IS NULL OR n.paymentthreshold IS NULL THEN 0
            WHEN net.net >= n.paymentthreshold THEN net.net ELSE 0 END AS apayer,
       CASE WHEN n.netpayable IS NULL OR n.paymentthreshold IS NULL THEN 0
            WHEN net.net < n.paymentthreshold THEN f.montantdu ELSE 0 END AS areporter,
       f.date_closingperiod, f.idclient, f.clientname, -f.payments AS totpayments,
       f.laststatementnet - f.payments AS openingbalance, f.laststatementnet, f.ispayable,
       (SELECT max(sc.computation) FROM stmt_computation sc) AS computation
FROM final f
CROSS JOIN LATERAL calculate_net(f.idad, f.socfound, f.montantdu::double precision, f.droitsdep::double precision,
                                 f.droitsdrm::double precision, f.montantdumaster::double precision,
                                 f.grossamountearnedexternally, f.cotisationsheritier) n
CROSS JOIN LATERAL (SELECT arrondis(n.netpayable + f.laststatementnet - f.payments) AS net) net
ORDER BY f.socname, f.clientname, f.adname
)SQL";

// Every holder's sums of the period, per company and currency.
const char* const kUnion1 = R"SQL(
    UNION
    SELECT ds.idad, ds.idsoc, ds.collecte, ds.collectepondere, ds.droits, ds.droitsmaster, ds.droitsdep, ds.droitsdrm,
           ds.credex, ds.avances, ds.devise
    FROM detailsums ds
)SQL";

// The holders who have rates but no amount in the period, at zero: per
// company, so that amounts from one company leave the statement at zero
// for another.
const char* const kUnion2 = R"SQL(
    UNION
    SELECT DISTINCT da.idad, da.idsociete, 0, 0, 0, 0, 0, 0, 0, 0, p_defaultdevise
    FROM daz_allad da CROSS JOIN params
    WHERE NOT EXISTS (SELECT 1 FROM detailsums ds
                      WHERE ds.idad = da.idad AND ds.idsoc IS NOT DISTINCT FROM da.idsociete)
)SQL";

} // namespace

// The text still carries the markers &union1 and &union2, which OpenEstimate replaces. It is
// decoded as UTF-8 because it contains an accented literal, the name given to a row without
// company. Worked through sharesums: a line of 200 at a rate of 0.9 becomes 180; a share of 50 on
// a royalty base of 80 is due 180 * 50 * 80 / 10000 = 72, for 180 collected and 144 collected
// after weighting. An empty base counts as 100 and would give 90.
QString EstimateSql()
{
    // The statement ends by comparing net = netpayable + laststatementnet - payments with the
    // threshold. With a threshold of 50, a netpayable of 40, a last net of 30 and payments of 10,
    // net is 60 and goes to apayer; with a netpayable of 20 it is 40, so apayer is 0 and areporter
    // takes montantdu. A net equal to the threshold is paid. When the net amount or the threshold
    // is empty, both columns are 0.
    return QString::fromUtf8(kEstimateSql).trimmed();
}

// The period's own sums, wanted by the choices No and All. The fragment brings its own leading
// UNION, so an empty string in its place still leaves detailcalcul2 a valid query: with OnlyZero
// its first two branches, the forced companies and the balances to carry, remain.
QString EstimateUnion1(ZeroStatements zero)
{
    // UNION matches columns by position, not by name: the fragment's eleven columns have to stay
    // in the order of the first branch of detailcalcul2.
    return zero == ZeroStatements::OnlyZero ? QString() : QString::fromUtf8(kUnion1).trimmed();
}

// The rows at zero, wanted by the choices OnlyZero and All. Their marker stands in two places,
// detailcalcul2 and heirbase, so the fragment has to fit the column order of both. Its place in
// heirbase is what lets an heir have a row at zero when the deceased holder has rates but no
// amount in the period.
QString EstimateUnion2(ZeroStatements zero)
{
    // Absence is tested per holder and company, and IS NOT DISTINCT FROM makes an empty company
    // match an empty company. A holder with rates at companies 1 and 2 but amounts at 1 alone gets
    // one row at zero, for company 2.
    return zero == ZeroStatements::No ? QString() : QString::fromUtf8(kUnion2).trimmed();
}

// Closes the query before anything else, so the same object can serve again after the user changes
// the period or the choice about zero statements.
void OpenEstimate(db::Query& query, const EstimateParams& params)
{
    // The two settings below must be made on the connection the query itself runs on: on another
    // one they would have no effect on it.
    db::Connection& c = query.connection();
    query.close();
    query.setSql(EstimateSql());
    query.setMacro(u"union1", EstimateUnion1(params.zero));
    query.setMacro(u"union2", EstimateUnion2(params.zero));
    // The opening balance is the last closing strictly before this day. With 1 July, a closing of
    // 30 June wins over one of 31 December, and one dated 1 July is left out. Closings without a
    // date rank as 1900-01-01, so they serve when nothing later exists; on equal dates the highest
    // idsolde wins.
    query.setParam(u"datedu", params.datedu);
    // This day itself belongs to the period: credits count from datedu to dateau, both included.
    // Payments count after the last closing that precedes dateau, up to and including dateau.
    query.setParam(u"dateau", params.dateau);
    // When true, a line keeps its own currency and a holder gets one row per currency; when false,
    // lines are converted to the default currency. A pair of currencies absent from parites is
    // taken at rate 1.
    query.setParam(u"multidevise", params.multidevise);
    // Besides being the target of the conversion, it is the currency given to credits, forced
    // companies, carried balances and rows at zero, whatever multidevise says.
    query.setParam(u"defaultdevise", params.defaultdevise);
    // The query is long and made of many parts: compiling it costs more
    // than it saves; its sums of the period's shares want room. Both
    // settings hold for its transaction only, whatever happens.
    db::TransactionGuard guard(c);
    c.exec(QStringLiteral("SET LOCAL jit TO off"));
    c.exec(QStringLiteral("SET LOCAL work_mem TO '128MB'"));
    // Has to happen between the guard and its commit: SET LOCAL lasts until the end of the
    // transaction, so a query opened later would run with the server's ordinary settings.
    query.open();
    // An error raised by open() leaves the function before this line, and the transaction is then
    // not committed.
    guard.commit();
}

int CurrencyCount(db::Connection& connection)
{
    // An aggregate without GROUP BY returns exactly one row, so cell (0, 0) exists even when
    // zdroits is empty, and the result is then 0. Lines whose devise is empty are not counted.
    return connection.exec(QStringLiteral("SELECT count(DISTINCT devise) FROM zdroits")).text(0, 0).toInt();
}

// --- the rows of the grid ------------------------------------------------------

EstimateTable::EstimateTable(QObject* parent) : db::MemTable(parent)
{}

// load() begins with this, so that a second estimate does not add its fields to those of the
// first.
void EstimateTable::reset()
{
    close();
    clearFields();
}

// The fields are copied from the query as it was opened, so a column added to the final SELECT
// reaches the grid without a change here. The query must be open, since its fields and rows are
// read by position.
void EstimateTable::load(const db::DataSet& query, QDate periodEnd)
{
    reset();
    for (int i = 0; i < query.fieldCount(); ++i)
        addField(query.field(i).name, query.field(i).type, query.field(i).size);
    // The six fields from here on follow the query's own, and the values appended to each row
    // below must keep the same order.
    addField(QStringLiteral("Valider"), db::FieldType::Boolean);
    addField(QStringLiteral("WePay"), db::FieldType::Boolean);
    addField(QStringLiteral("PayAmount"), db::FieldType::Float);
    addField(QStringLiteral("PostponeAmount"), db::FieldType::Float);
    addField(QStringLiteral("nosoc"), db::FieldType::Boolean);
    addField(QStringLiteral("closed"), db::FieldType::Boolean);
    open();
    const int idsoc = query.fieldIndex(u"idsoc");
    const int closing = query.fieldIndex(u"date_closingperiod");
    QVariantList values;
    for (int r = 0; r < query.rowCount(); ++r) {
        values.clear();
        for (int i = 0; i < query.fieldCount(); ++i)
            values << query.valueAt(r, i);
        // A query without this column gives an empty value instead of an error; the row is then
        // marked as having no company. The closing date is treated the same way and gives a row
        // that is not closed.
        const QVariant soc = idsoc >= 0 ? query.valueAt(r, idsoc) : QVariant();
        const QVariant close = closing >= 0 ? query.valueAt(r, closing) : QVariant();
        // In the order of the six added fields: both boxes unticked, both amounts empty, then
        // nosoc and closed. A company number of 0 or below counts as no company, like an empty
        // one. With a period ending on 30 June, a closing of 30 June marks the row closed; an
        // earlier or empty date does not.
        values << false << false << QVariant() << QVariant() << (soc.isNull() || soc.toInt() < 1)
               << (!close.isNull() && close.toDate() == periodEnd);
        appendRow(values);
    }
    first();
}

namespace {

double amount(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

// Reads a given row without moving the current one, which the footers and the WePay tests need as
// they go through the grid.
double amountAt(const db::DataSet& rows, int row, QAnyStringView field)
{
    return amount(rows.valueAt(row, rows.fieldNo(field)));
}

bool ticked(const QVariant& v)
{
    return !v.isNull() && v.toBool();
}

} // namespace

// Both amounts are written on each call, one with a number and the other empty, so a row cannot
// keep a value from its earlier state.
void UpdatePayAmounts(db::DataSet& row)
{
    if (ticked(row.value(u"WePay"))) {
        // The query defines openingbalance as laststatementnet - payments. With a last net of 30,
        // payments of 10, advances of 5 and a netpayable of 40, the amount is 20 + 5 + 40 = 65.
        // The payment threshold plays no part here: it acts earlier, through apayer, when
        // UpdateSelection proposes the box.
        row.setValue(u"PayAmount", amount(row.value(u"openingbalance")) + amount(row.value(u"avances"))
                                       + amount(row.value(u"netpayable")));
        row.setValue(u"PostponeAmount", QVariant());
    } else {
        row.setValue(u"PayAmount", QVariant());
        row.setValue(u"PostponeAmount", amount(row.value(u"montantdu")) + amount(row.value(u"montantdumaster")));
    }
}

// Call it once the new value of Valider is in the row, as the function reads it from there.
// Unticking also clears WePay, so ticking Valider again starts from the proposal and not from an
// earlier choice.
void UpdateSelection(db::DataSet& row)
{
    if (!ticked(row.value(u"Valider"))) {
        row.setValue(u"WePay", false);
        row.setValue(u"PayAmount", QVariant());
        row.setValue(u"PostponeAmount", QVariant());
        // Leaves before UpdatePayAmounts, which would otherwise fill PostponeAmount for a
        // statement that is not handled.
        return;
    }
    // A negative last net ticks the box even for a holder who is not payable; the test on
    // ispayable belongs to the second case. With a last net of 0, an apayer of 120 and a payable
    // holder, the second case ticks it.
    if (amount(row.value(u"laststatementnet")) < 0)
        row.setValue(u"WePay", true);
    else if (amount(row.value(u"apayer")) > 0 && ticked(row.value(u"ispayable")))
        row.setValue(u"WePay", true);
    UpdatePayAmounts(row);
}

// The counterpart of UpdateSelection: the rows with a negative last net, where it forces WePay,
// are the ones the user may not change. A negative montantdu still leaves the box open, as the
// test is for a value other than 0.
bool WePayEditable(const db::DataSet& rows, int row)
{
    return amountAt(rows, row, u"laststatementnet") >= 0 && !rows.valueAt(row, rows.fieldNo(u"idsoc")).isNull()
           && amountAt(rows, row, u"montantdu") != 0;
}

// Both apayer and areporter are 0 when calculate_net gave no net amount or no threshold, which
// hides the box. A negative areporter still counts as something to carry over.
bool WePayShown(const db::DataSet& rows, int row)
{
    return ticked(rows.valueAt(row, rows.fieldNo(u"ispayable"))) && !rows.valueAt(row, rows.fieldNo(u"idsoc")).isNull()
           && !(amountAt(rows, row, u"apayer") == 0 && amountAt(rows, row, u"areporter") == 0);
}

double FooterSelectedRights(const db::DataSet& rows, int row)
{
    return ticked(rows.valueAt(row, rows.fieldNo(u"Valider"))) ? amountAt(rows, row, u"droits") : 0.0;
}

// Rows of group holders give 0 because their collected amount is the sum of their members'
// amounts, which would otherwise be counted a second time beside the members' own rows.
double FooterCollected(const db::DataSet& rows, int row)
{
    if (ticked(rows.valueAt(row, rows.fieldNo(u"isgroup"))) || !ticked(rows.valueAt(row, rows.fieldNo(u"Valider"))))
        return 0.0;
    return amountAt(rows, row, u"collecte");
}

// The caller names the field, so one function serves several columns; group rows give 0 for the
// same reason as in FooterCollected.
double FooterOrdinary(const db::DataSet& rows, int row, const QString& field)
{
    return ticked(rows.valueAt(row, rows.fieldNo(u"isgroup"))) ? 0.0 : amountAt(rows, row, field);
}

// Returns a number so that the footer's ordinary sum yields a count: three ticked rows and two
// unticked ones give 3.
double FooterTicked(const db::DataSet& rows, int row, const QString& box)
{
    return ticked(rows.valueAt(row, rows.fieldNo(box))) ? 1.0 : 0.0;
}

QString EstimateFileName(const QString& periodSubtitle)
{
    return QStringLiteral("Estimation_") + SanitizeFileName(periodSubtitle) + QStringLiteral(".xlsx");
}

// The exporter is driven in a fixed order: declare the columns, write the header, fill the lines,
// save. Without rows, the workbook holds its header alone.
void ExportEstimate(const db::DataSet& rows, const QList<ExportColumn>& columns, const QString& fileName)
{
    TZelExporter ex;
    ex.FWantExcel = true;
    ex.FFileName = fileName;
    QList<int> fields;
    for (const ExportColumn& c : columns) {
        // The position is looked up once per column and kept in the same order as `columns`, so
        // the loop over the rows reads by index.
        const int f = rows.fieldNo(c.field);
        fields << f;
        // The field's type decides the kind of cell, which keeps amounts and dates usable as such
        // in the workbook; types not listed are written as text. The field's name is the key that
        // SetValue uses again below.
        switch (rows.field(f).type) {
        case db::FieldType::Integer:
        case db::FieldType::LargeInt: ex.AddInteger(c.field, c.caption); break;
        case db::FieldType::Float:
        case db::FieldType::Numeric: ex.AddFloat(c.field, c.caption); break;
        case db::FieldType::Boolean: ex.AddBoolean(c.field, c.caption); break;
        case db::FieldType::Date:
        case db::FieldType::DateTime: ex.AddDate(c.field, c.caption); break;
        default: ex.AddString(c.field, c.caption); break;
        }
    }
    ex.WriteHeader();
    for (int r = 0; r < rows.rowCount(); ++r) {
        ex.NewLine();
        for (int i = 0; i < columns.size(); ++i)
            ex.SetValue(columns[i].field, rows.valueAt(r, fields[i]));
    }
    ex.SaveFile();
}

} // namespace vesk::statements
