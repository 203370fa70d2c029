/*
 * Computes what each selected work collected, paid out and left as net, and lays the figures out
 * as a report or a workbook. A WorkSelection supplies a query fragment with its parameters;
 * RunProfitability puts it into the SQL that fills the temporary table rent_works, reads works,
 * totals and holders from that table, then rolls the transaction back. The Profitability it
 * returns feeds both outputs, which share the column order of amountFields(). The report's bands
 * keep pointers into that result, so it must outlive them. The last functions build the subtitle,
 * the label and the file name from scope and period.
 */
#include "CalculDeRentabiliteRules.h"

#include "platform/db/Connection.h"
#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/ResourceString.h"
#include "platform/report/Report.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "shell/Ravav32.h"
#include "statements/StatementComputation.h"

#include <QDir>

namespace vesk {
namespace {
// These texts end without a space; the code that joins them to a name or a date adds it.
VESK_RESOURCESTRING(CalculDeRentabilite, Txt_Group, "Groupe");
VESK_RESOURCESTRING(CalculDeRentabilite, Txt_Total, "Total");
VESK_RESOURCESTRING(CalculDeRentabilite, Txt_ForGroup, "Pour le groupe");
VESK_RESOURCESTRING(CalculDeRentabilite, Txt_ForTag, "Pour les groupes taggés avec");
VESK_RESOURCESTRING(CalculDeRentabilite, Txt_ForCompany, "Pour la société");
VESK_RESOURCESTRING(CalculDeRentabilite, Txt_AllCatalogues, "Tous les catalogues");
VESK_RESOURCESTRING(CalculDeRentabilite, Txt_AllDistributions, "Toutes répartitions");
VESK_RESOURCESTRING(CalculDeRentabilite, Txt_Period, "Période :");
VESK_RESOURCESTRING(CalculDeRentabilite, Txt_PeriodTo, "à");
} // namespace
} // namespace vesk

namespace vesk {

namespace {

// Per work: the four sums by type of right, the reversed amount (per share
// arrondis4, per work arrondis; the shares of holders the publisher manages
// left out; a missing share counts 0, a missing base 100 %).
const char* const kWorksSql = R"(CREATE TEMP TABLE rent_works ON COMMIT DROP AS
WITH sel AS (&selectoeuvres),
lines AS (
    SELECT z.idzdroits, z.idoeu, z.typedroits, z.montant::numeric AS montant
      FROM zdroits z
     WHERE z.idoeu IN (SELECT s.idoeu FROM sel s)
),
reversed AS (
    SELECT q.idzdroits,
           sum(arrondis4(COALESCE(q.selectedqp, 0)::numeric / 100 * COALESCE(q.baseredevance, 100)::numeric / 100
                         * l.montant)) AS reverse
      FROM zquoteparts q
      JOIN lines l ON l.idzdroits = q.idzdroits
      LEFT JOIN ad a ON a.idad = q.idad
     WHERE NOT COALESCE(a.gereparvesk, false)
     GROUP BY q.idzdroits
),
perwork AS (
    SELECT l.idoeu,
           sum(CASE WHEN typedroits = 1 THEN montant ELSE 0 END) AS totdep,
           sum(CASE WHEN typedroits = 2 THEN montant ELSE 0 END) AS totdrm,
           sum(CASE WHEN typedroits = 3 THEN montant ELSE 0 END) AS totphono,
           sum(CASE WHEN typedroits IN (1, 2, 3) THEN 0 ELSE montant END) AS totdd,
           arrondis(COALESCE(sum(r.reverse), 0)) AS reverse
      FROM lines l LEFT JOIN reversed r ON r.idzdroits = l.idzdroits
     GROUP BY l.idoeu
)
SELECT s.idoeu, COALESCE(s.nom, '')::varchar(100) AS nom, COALESCE(s.codecomptable1, '')::varchar(100) AS codecomptable1,
       o.cocv, o.titrelong, p.totdep, p.totdrm, p.totphono, p.totdep + p.totdrm + p.totphono AS totsacem, p.totdd,
       p.totdep + p.totdrm + p.totphono + p.totdd AS collecte, p.reverse,
       p.totdep + p.totdrm + p.totphono + p.totdd - p.reverse AS nps
  FROM sel s
  LEFT JOIN oeu o ON o.idoeu = s.idoeu
  LEFT JOIN perwork p ON p.idoeu = s.idoeu
 WHERE NOT CAST(:elimineroeuvresazero AS boolean) OR COALESCE(p.totdep + p.totdrm + p.totphono + p.totdd, 0) <> 0)";

// Sorted by nom first because the report breaks its groups on that field: a group's rows must be
// adjacent. idoeu last makes the order stable between works with equal titles. A net of 50 on 200
// collected gives 25.00; a work without income, whose sums are null, gets 0 instead of a division
// by zero.
const char* const kWorksReadSql = R"(SELECT *, CASE WHEN COALESCE(collecte, 0) = 0 THEN 0
            ELSE round(100 * nps / collecte, 2) END AS pct
  FROM rent_works ORDER BY nom, titrelong, cocv, idoeu)";

// One row per group name and one over everything, which comes last. The percentage is taken from
// the sums, not averaged: nets of 50 on 100 and 30 on 300 give 80 on 400, so 20.00 and not 30. It
// is null when nothing was collected. With no works at all the grand total row still exists, with
// zero amounts.
const char* const kTotalsSql = R"(SELECT COALESCE(nom, '') AS nom, GROUPING(nom) = 1 AS isgrandtotal,
       COALESCE(sum(totdep), 0) AS totdep, COALESCE(sum(totdrm), 0) AS totdrm,
       COALESCE(sum(totphono), 0) AS totphono, COALESCE(sum(totsacem), 0) AS totsacem,
       COALESCE(sum(totdd), 0) AS totdd, COALESCE(sum(collecte), 0) AS collecte,
       COALESCE(sum(reverse), 0) AS reverse, COALESCE(sum(nps), 0) AS nps,
       CASE WHEN COALESCE(sum(collecte), 0) = 0 THEN NULL ELSE round(100 * sum(nps) / sum(collecte), 2) END AS pct
  FROM rent_works GROUP BY GROUPING SETS ((nom), ()) ORDER BY GROUPING(nom), nom)";

// Per work, holder and royalty base: per line the holder's shares rounded
// (arrondis), then the type sums of the lines in which the holder shares.
const char* const kHoldersSql = R"(WITH sh AS (
    SELECT z.idoeu, z.idzdroits, q.idad, COALESCE(q.baseredevance, 100)::numeric AS base,
           z.montant::numeric AS montant,
           sum(arrondis(COALESCE(q.selectedqp, 0)::numeric / 100 * z.montant::numeric
                        * COALESCE(q.baseredevance, 100)::numeric / 100)) AS reverse
      FROM zdroits z
      JOIN zquoteparts q ON q.idzdroits = z.idzdroits AND q.idoeu = z.idoeu
      LEFT JOIN ad a ON a.idad = q.idad
     WHERE z.idoeu IN (SELECT DISTINCT w.idoeu FROM rent_works w)
       AND NOT COALESCE(a.gereparvesk, false)
       AND (CAST(:idsoc AS integer) IS NULL OR q.idsoc = CAST(:idsoc AS integer))
     GROUP BY z.idoeu, z.idzdroits, q.idad, COALESCE(q.baseredevance, 100), z.montant
),
perholder AS (
    SELECT idoeu, idad, base, sum(montant) AS collecte, sum(reverse) AS reverse
      FROM sh GROUP BY idoeu, idad, base
)
SELECT p.idoeu, COALESCE(a.nom, '?')::varchar(100) AS nomad, p.base AS baseredevance, p.reverse,
       p.base / 100 * p.collecte - p.reverse AS nps,
       CASE WHEN p.collecte = 0 OR p.base = 0 THEN 0
            ELSE round(100 * (p.base / 100 * p.collecte - p.reverse) / (p.collecte * p.base / 100), 2) END AS pct
  FROM perholder p LEFT JOIN ad a ON a.idad = p.idad
 ORDER BY p.idoeu, nomad, p.base)";

// Sets the parameters that the query names and passes over the rest, so one map can serve queries
// that use different parts of it. A parameter that the map lacks stays unset.
void bind(db::Query& q, const QVariantMap& params)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (q.hasParam(it.key()))
            q.setParam(it.key(), it.value());
}

// Binds before opening, as the values are needed for the execution. RunProfitability rolls
// rent_works away before its callers read any row, so the opened query must already hold its rows
// by itself.
std::unique_ptr<db::Query> openQuery(db::Connection& connection, const QString& sql, const QVariantMap& params)
{
    auto q = std::make_unique<db::Query>(connection, sql);
    bind(*q, params);
    q->open();
    return q;
}

// A null value converts to 0, which is how a work without royalties reaches the workbook. The
// report tests for null itself and leaves the cell blank.
double amountOf(const db::DataSet& rows, int row, const QString& field)
{
    return rows.valueAt(row, field).toDouble();
}

// The amount columns of a work row and of a totals row, in their order on
// the page and in the workbook.
const QStringList& amountFields()
{
    // The names are also the column names of rent_works and of the totals query. The captions in
    // PageHeaderBand, the headings in SaveProfitabilityXls and positions 6 and 7 in
    // HolderDetailBand follow this order, so a change here has to be made there too.
    static const QStringList f{QStringLiteral("totdep"),   QStringLiteral("totdrm"), QStringLiteral("totphono"),
                               QStringLiteral("totsacem"), QStringLiteral("totdd"),  QStringLiteral("collecte"),
                               QStringLiteral("reverse"),  QStringLiteral("nps")};
    return f;
}

} // namespace

// --- selections --------------------------------------------------------------

WorkSelection WorkSelection::wholeCatalogue()
{
    // Like the other selections, returns exactly idoeu, nom and codecomptable1, the columns
    // kWorksSql reads from it. The blank name puts all the works into a single unnamed group.
    return {QStringLiteral("SELECT idoeu, ''::varchar(100) AS nom, ''::varchar(100) AS codecomptable1 FROM oeu"), {}};
}

WorkSelection WorkSelection::company(int idsociete)
{
    // EXISTS instead of a join keeps one row per work: a work in which the company has three
    // shares is still listed once, and its amounts are counted once.
    return {QStringLiteral("SELECT o.idoeu, ''::varchar(100) AS nom, ''::varchar(100) AS codecomptable1 FROM oeu o "
                           "WHERE EXISTS (SELECT 1 FROM zquoteparts zq WHERE zq.idoeu = o.idoeu "
                           "AND zq.idsoc = :idsoc)"),
            {{QStringLiteral("idsoc"), idsociete}}};
}

WorkSelection WorkSelection::group(int idgroupe)
{
    // DISTINCT guards against a work entered twice in the same group, which would double its row
    // and its sums.
    return {QStringLiteral("SELECT DISTINCT idoeu, ''::varchar(100) AS nom, ''::varchar(100) AS codecomptable1 "
                           "FROM oegroupes WHERE idgroupe = :idgr"),
            {{QStringLiteral("idgr"), idgroupe}}};
}

WorkSelection WorkSelection::tag(int idtag)
{
    // The selection that fills the group name and account code, on which the report's group bands
    // depend. DISTINCT covers all three columns, so a work in two tagged groups has a row under
    // each and counts in both group totals.
    return {QStringLiteral("SELECT DISTINCT og.idoeu, g.nom::varchar(100) AS nom, "
                           "g.codecomptable1::varchar(100) AS codecomptable1 "
                           "FROM taglinks tl JOIN groupes g ON g.idgroupe = tl.idgroupe "
                           "JOIN oegroupes og ON og.idgroupe = g.idgroupe "
                           "WHERE tl.idtag = :idtag"),
            {{QStringLiteral("idtag"), idtag}}};
}

WorkSelection WorkSelection::holder(int idad)
{
    return {QStringLiteral("SELECT DISTINCT idoeu, ''::varchar(100) AS nom, ''::varchar(100) AS codecomptable1 "
                           "FROM copyrightad WHERE idad = :idad"),
            {{QStringLiteral("idad"), idad}}};
}

// --- the run -----------------------------------------------------------------

Profitability::Profitability() = default;
// Defined here, where db::Query is a complete type, as deleting the queries held by the result
// requires.
Profitability::~Profitability() = default;

// Finds the totals row of one group name, or -1. The flag has to be tested as well as the name:
// the grand total's null name is read as an empty string and would otherwise match a search for
// the unnamed group.
int Profitability::totalRow(const QString& nom) const
{
    for (int r = 0; r < m_totals->rowCount(); ++r)
        if (!m_totals->valueAt(r, QStringLiteral("isgrandtotal")).toBool()
            && m_totals->valueAt(r, QStringLiteral("nom")).toString() == nom)
            return r;
    return -1;
}

// Finds the row summed over all groups by its flag, or -1 if there is none; callers must test for
// -1 before reading.
int Profitability::grandTotalRow() const
{
    for (int r = 0; r < m_totals->rowCount(); ++r)
        if (m_totals->valueAt(r, QStringLiteral("isgrandtotal")).toBool())
            return r;
    return -1;
}

// Throws a Failure for a bad period or when a transaction is already open. On success the returned
// object carries its own rows, and the database is left as it was before the call.
std::unique_ptr<Profitability> RunProfitability(db::Connection& connection, const ProfitabilityOptions& options)
{
    // Equal dates pass, so a period of a single day is allowed.
    if (!options.datemin.isValid() || !options.datemax.isValid() || options.datemin > options.datemax)
        throw Failure(QStringLiteral("La période du calcul de rentabilité est invalide : la date de début doit "
                                     "précéder la date de fin."));
    auto result = std::make_unique<Profitability>();
    // 1. One transaction: the computation's lock on the work tables is held
    //    until the last reading, and nothing of it stays.
    db::TransactionGuard transaction(connection);
    // The run ends with a rollback. Inside a caller's transaction that would also undo the
    // caller's pending changes, so the run refuses to start there.
    if (!transaction.ownsTransaction())
        throw Failure(QStringLiteral("Le calcul de rentabilité ne peut pas se faire au milieu d'une autre "
                                     "opération en cours."));
    // 2. The statement computation of the period, every work, every type.
    statements::RunCalculeDecomptes(connection,
                                    statements::CalculationOptions::allTypes(options.datemin, options.datemax));
    // 3. The works of the selection with their sums, kept for the readings.
    QString works = QString::fromLatin1(kWorksSql);
    // Replaces the marker in the "sel" clause by the selection's text. The selections above keep
    // their ids in params, so values reach the database as bound parameters and not as part of the
    // SQL.
    works.replace(QStringLiteral("&selectoeuvres"), options.works.sql);
    QVariantMap params = options.works.params;
    // When false, the final condition of kWorksSql holds for each row and works without income
    // stay. When true, a work is kept if its total differs from 0; one with lines of +100 and -100
    // is dropped too.
    params.insert(QStringLiteral("elimineroeuvresazero"), options.elimineroeuvresazero);
    db::Query create(connection, works);
    bind(create, params);
    // Must run before the three readings, which select from rent_works. For one line of 1000 with
    // a share of 50 % on a base of 80 %, the table gets 400 reversed and 600 net, a percentage of
    // 60.
    create.exec();
    result->m_works = openQuery(connection, QString::fromLatin1(kWorksReadSql), {});
    result->m_totals = openQuery(connection, QString::fromLatin1(kTotalsSql), {});
    // Without a company the parameter is bound as null, and the query's "IS NULL" test then lets
    // the shares of every company through.
    QVariantMap detail{{QStringLiteral("idsoc"), options.idsoc ? QVariant(*options.idsoc) : QVariant()}};
    // Without the detail the same query runs with LIMIT 0, so m_holders is still an open data set
    // with the same columns, and holders() can be read without a test. The clause is appended to
    // the text, so kHoldersSql must go on ending where a LIMIT may follow.
    if (options.withDetail)
        result->m_holders = openQuery(connection, QString::fromLatin1(kHoldersSql), detail);
    else
        result->m_holders =
            openQuery(connection, QString::fromLatin1(kHoldersSql) + QStringLiteral(" LIMIT 0"), detail);
    // 4. The work tables go back to the computation they held before.
    transaction.rollback();
    return result;
}

} // namespace vesk

namespace vesk {

// --- the report ------------------------------------------------------------------
//
// A4 landscape. Columns: code, title, the eight amounts and the percentage of
// the net; each band is one function below.

namespace {

using namespace report;

// Horizontal place of a column: left edge and width, in the report's units.
struct Column {
    double x, w;
};
// The columns follow one another: code 0 to 20, title 20 to 97, eight amounts of 20.6 from 97 to
// 261.8, percentage 262 to 277. Widening one means moving those to its right.
constexpr Column kCode{0, 20}, kTitle{20, 77}, kPct{262, 15};
constexpr double kAmountX = 97, kAmountW = 20.6;
// Index into amountFields(), 0 to 7. Column 7, the net, starts at 97 + 7 x 20.6 = 241.2.
Column amountColumn(int i)
{
    return {kAmountX + i * kAmountW, kAmountW};
}

// The common font of the bands, built once. It is returned const, so the bands derive bold, italic
// or aligned variants from it without altering it for the others.
const Style& baseStyle()
{
    static const Style s = Style().font(QStringLiteral("Arial"), 8);
    return s;
}

// The value is already on a scale of 100: 25 means 25 %. Null gives an empty cell, as in totals
// where nothing was collected.
QString percentText(const QVariant& pct)
{
    return pct.isNull() ? QString() : formatNumber(pct.toDouble(), NumberFormat::percent(2));
}

void TitleBand(Section& s)
{
    const double width = s.bodyWidth();
    Band& t = s.title(16);
    t.addText(QStringLiteral("mTitre"), {0, 0, width, 8}, QStringLiteral("CALCUL DE RENTABILITÉ NETTE"),
              baseStyle().bold().size(13).center());
    // The subtitle is looked up when the band prints, from the variable that ProfitabilityReport
    // sets.
    t.addValue(
        QStringLiteral("mSousTitre"), {0, 8, width, 6},
        [](Context& c) { return c.var(QStringLiteral("SousTitreDecompte")).toString(); },
        baseStyle().size(10).center());
}

void PageHeaderBand(Section& s)
{
    Band& ph = s.pageHeader(6);
    const Style bold = baseStyle().bold();
    ph.addText(QStringLiteral("mHdrCode"), {kCode.x, 0, kCode.w, 6}, QStringLiteral("Code"), bold);
    ph.addText(QStringLiteral("mHdrTitre"), {kTitle.x, 0, kTitle.w, 6}, QStringLiteral("Titre"), bold);
    static const char* const captions[] = {"DEP", "DRM", "Phono", "Tot SACEM", "D.Directs", "Collecté", "Reversé"};
    // Seven captions for the first seven amount fields, in the same order. The eighth, the net, is
    // captioned separately below, since its heading also spans the percentage: 20.6 + 15 = 35.6
    // wide.
    for (int i = 0; i < 7; ++i)
        ph.addText(QStringLiteral("mHdr%1").arg(i), {amountColumn(i).x, 0, amountColumn(i).w, 6},
                   QString::fromUtf8(captions[i]), bold.right());
    ph.addText(QStringLiteral("mHdrNet"), {amountColumn(7).x, 0, amountColumn(7).w + kPct.w, 6}, QStringLiteral("Net"),
               bold.center());
    ph.addLine({0, 6, s.bodyWidth(), 0}, 0.3);
}

// The eight amounts and the percentage of one row of `rows` (a work or a
// totals row), read by one loop.
void addAmounts(Band& band, const std::function<const db::DataSet*()>& rows, const std::function<int(Context&)>& row,
                const Style& style)
{
    const NumberFormat money = NumberFormat::grouped(2);
    for (int i = 0; i < amountFields().size(); ++i) {
        const QString field = amountFields().at(i);
        // The cell captures the two functions by value because it outlives this call, and it calls
        // them at each printing. The same code thus serves the current work, the current group and
        // the grand total.
        band.addValue(
            QStringLiteral("m") + field, {amountColumn(i).x, 0, amountColumn(i).w, band.height},
            [rows, row, field, money](Context& c) {
                const int r = row(c);
                // A negative row, which is how the totals lookups report "not found", and a null
                // amount both print as blank instead of 0.00.
                const QVariant v = r < 0 ? QVariant() : rows()->valueAt(r, field);
                return v.isNull() ? QString() : formatNumber(v.toDouble(), money);
            },
            style.right());
    }
    band.addValue(
        QStringLiteral("mpct"), {kPct.x, 0, kPct.w, band.height},
        [rows, row](Context& c) {
            const int r = row(c);
            return r < 0 ? QString() : percentText(rows()->valueAt(r, QStringLiteral("pct")));
        },
        style.right());
}

void WorkBand(DataList& list, const Profitability& result)
{
    Band& row = list.row(4.5);
    const Style narrow = baseStyle().condensed();
    row.addField(QStringLiteral("mCocv"), {kCode.x, 0, kCode.w, 4.5}, QStringLiteral("cocv"), narrow);
    row.addField(QStringLiteral("mTitrelong"), {kTitle.x, 0, kTitle.w, 4.5}, QStringLiteral("titrelong"), narrow);
    const db::DataSet* works = &result.works();
    // recNo() is asked at print time, so the amounts follow the list as it moves through the
    // works.
    addAmounts(
        row, [works] { return works; }, [works](Context&) { return works->recNo(); }, baseStyle());
}

// Hangs a nested list under the work row. Its table holds the holders of one work at a time and is
// refilled whenever the list opens.
void HolderDetailBand(Band& workRow, const Profitability& result, db::MemTable& detail)
{
    auto node = std::make_unique<DataList>(QStringLiteral("frxRentAd"), &detail);
    // The reference stays valid after node is moved at the end of the function: the move passes on
    // ownership, while the list itself keeps its address.
    DataList& l = *node;
    const db::DataSet* works = &result.works();
    const db::DataSet* holders = &result.holders();
    // the current work's holders
    l.onOpen = [works, holders, &detail](Context&) {
        // Emptied first, or the holders of the previous work would be printed again under this
        // one.
        detail.clear();
        const QVariant idoeu = works->valueAt(works->recNo(), QStringLiteral("idoeu"));
        // Scans the whole holder set for each work and keeps the matching rows in query order, by
        // name and then base. Being matched on idoeu, they also appear under each row of a work
        // listed in two groups. The four values must come in the order in which
        // ProfitabilityReport declares the detail fields.
        for (int r = 0; r < holders->rowCount(); ++r)
            if (holders->valueAt(r, QStringLiteral("idoeu")) == idoeu)
                detail.appendRow(
                    {holders->valueAt(r, QStringLiteral("nomad")), holders->valueAt(r, QStringLiteral("reverse")),
                     holders->valueAt(r, QStringLiteral("nps")), holders->valueAt(r, QStringLiteral("pct"))});
    };
    l.visibleWhen = [](Context& c) { return c.var(QStringLiteral("showad")).toBool(); };
    Band& b = l.row(4);
    const Style italic = baseStyle().italic();
    const NumberFormat money = NumberFormat::grouped(2);
    b.addField(QStringLiteral("mNomad"), {kTitle.x + 5, 0, kTitle.w - 5, 4}, QStringLiteral("nomad"), italic);
    // Columns 6 and 7 are the reversed amount and the net, so a holder's figures stand under those
    // of the work.
    b.addField(QStringLiteral("mAdReverse"), {amountColumn(6).x, 0, amountColumn(6).w, 4}, QStringLiteral("reverse"),
               italic.right(), money);
    b.addField(QStringLiteral("mAdNps"), {amountColumn(7).x, 0, amountColumn(7).w, 4}, QStringLiteral("nps"),
               italic.right(), money);
    b.addValue(
        QStringLiteral("mAdPct"), {kPct.x, 0, kPct.w, 4},
        [](Context& c) { return percentText(c.value(QStringLiteral("pct"))); }, italic.right());
    workRow.children().push_back(std::make_unique<Node>(std::move(node)));
}

void GroupBands(DataList& list, const Profitability& result)
{
    // A new group starts when nom changes from one row to the next, which relies on the sorting in
    // kWorksReadSql.
    Group& g = list.addGroup(QStringLiteral("nom"));
    const Style bold = baseStyle().bold();
    g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 6);
    g.header->visibleWhen = [](Context& c) { return c.var(QStringLiteral("showgroups")).toBool(); };
    g.header->addValue(
        QStringLiteral("mGroupe"), {0, 0, 200, 6},
        [](Context& c) -> QString { return Txt_Group.text() + QLatin1Char(' ') + c.text(QStringLiteral("nom")); },
        bold);
    g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 6);
    // Shares the header's condition, so that a group total does not appear without its heading or
    // the reverse.
    g.footer->visibleWhen = g.header->visibleWhen;
    g.footer->addValue(
        QStringLiteral("mTotalGroupe"), {0, 0, kAmountX, 6},
        [](Context& c) -> QString { return Txt_Total.text() + QLatin1Char(' ') + c.text(QStringLiteral("nom")); },
        bold);
    const Profitability* r = &result;
    // The footer does not add up the printed rows; it looks up the group's row in the totals query
    // by name, which also gives the percentage computed from the sums.
    addAmounts(
        *g.footer, [r] { return &r->totals(); }, [r](Context& c) { return r->totalRow(c.text(QStringLiteral("nom"))); },
        bold);
}

void SummaryBand(Section& s, const Profitability& result)
{
    Band& sum = s.summary(7);
    const Style bold = baseStyle().bold();
    sum.addLine({0, 0.5, s.bodyWidth(), 0}, 0.3);
    sum.addText(QStringLiteral("mTotal"), {0, 1, kAmountX, 6}, QStringLiteral("Total"), bold);
    const Profitability* r = &result;
    // Reads the grand total row. Unlike the group bands it has no visibility condition, so it is
    // the one total shown when groups are off.
    addAmounts(
        sum, [r] { return &r->totals(); }, [r](Context&) { return r->grandTotalRow(); }, bold);
}

void PageFooterBand(Section& s)
{
    Band& pf = s.pageFooter(6);
    const Style italic = baseStyle().italic();
    pf.addText(QStringLiteral("mImprime"), {0, 0, 150, 6}, QStringLiteral(" Imprimé le [Date]"), italic);
    pf.addText(QStringLiteral("mPage"), {s.bodyWidth() - 50, 0, 50, 6}, QStringLiteral("Page [Page#]"), italic.right());
}

// The report and the detail table it fills; the table goes with the report.
class ProfitabilityReportImpl : public Report {
public:
    db::MemTable detail;
};

} // namespace

// Assembles the definition; the figures are read later, when the report is prepared. As the bands
// hold pointers to `result`, the caller keeps it alive until then.
std::unique_ptr<report::Report> ProfitabilityReport(const Profitability& result, const ProfitabilityTexts& texts)
{
    auto r = std::make_unique<ProfitabilityReportImpl>();
    // The declared order is the one in which HolderDetailBand appends its values.
    r->detail.addField(QStringLiteral("nomad"), db::FieldType::String, 100);
    r->detail.addField(QStringLiteral("reverse"), db::FieldType::Numeric);
    r->detail.addField(QStringLiteral("nps"), db::FieldType::Numeric);
    r->detail.addField(QStringLiteral("pct"), db::FieldType::Numeric);
    r->detail.open();
    r->title = QStringLiteral("Calcul de rentabilité nette");
    // The three variables are read back by name: the subtitle in the title band, the two flags in
    // the visibility conditions.
    r->setVariable(QStringLiteral("SousTitreDecompte"), texts.subtitle);
    r->setVariable(QStringLiteral("showad"), texts.showad);
    r->setVariable(QStringLiteral("showgroups"), texts.showgroups);
    Section& s = r->addSection(QStringLiteral("Page1"));
    s.landscape = true;
    TitleBand(s);
    PageHeaderBand(s);
    DataList& works = s.addList(QStringLiteral("frxRentNew"), &result.works());
    // Lets the list print with no works instead of being skipped.
    works.printWhenEmpty = true;
    GroupBands(works, result);
    WorkBand(works, result);
    // Has to come after WorkBand, which creates the row band that the detail is attached to.
    // Without the detail the nested list is not built at all.
    if (texts.showad)
        HolderDetailBand(*works.rowBand(), result, r->detail);
    SummaryBand(s, result);
    PageFooterBand(s);
    return r;
}

// --- the workbook ------------------------------------------------------------------

void SaveProfitabilityXls(const Profitability& result, const QString& fileName, const QString& titre)
{
    using namespace spreadsheet;
    auto w = WorkbookWriter::create(WorkbookWriter::Kind::Xls);
    const int sheet = w->addSheet();
    // Rows and columns count from 0: the title in row 0, an empty row, the headings in row 2 and
    // the works from row 3.
    w->writeText(sheet, 0, 0, titre);
    static const char* const headings[] = {"Groupe",   "Cocv",    "Titre",      "DEP",
                                           "DRM",      "Phono",   "TotalSACEM", "DroitsDirects",
                                           "Collecté", "Reversé", "Net",        "CodeComptable"};
    // Twelve headings: three texts, the eight amounts in the order of amountFields(), and the
    // account code.
    for (int c = 0; c < 12; ++c)
        w->writeText(sheet, 2, c, QString::fromUtf8(headings[c]));
    const db::DataSet& works = result.works();
    const int first = 3; // row 4
    for (int r = 0; r < works.rowCount(); ++r) {
        w->writeText(sheet, first + r, 0, works.valueAt(r, QStringLiteral("nom")).toString());
        w->writeText(sheet, first + r, 1, works.valueAt(r, QStringLiteral("cocv")).toString());
        w->writeText(sheet, first + r, 2, works.valueAt(r, QStringLiteral("titrelong")).toString());
        // Amounts fill columns 3 to 10, leaving 11 to the account code. They are written as
        // numbers, not as formatted text, so that the sums below can use them.
        for (int i = 0; i < amountFields().size(); ++i)
            w->writeNumber(sheet, first + r, 3 + i, amountOf(works, r, amountFields().at(i))); // empty: 0
        w->writeText(sheet, first + r, 11, works.valueAt(r, QStringLiteral("codecomptable1")).toString());
    }
    // The sums under the last work; none without a work (they would sum the
    // headings and themselves).
    const int n = works.rowCount();
    if (n > 0) {
        const int grand = result.grandTotalRow();
        // With five works in rows 3 to 7, the sums go to row 8 and cover exactly those rows. The
        // grand total computed by the database is passed along with each range, or 0 if that row
        // was not found.
        for (int i = 0; i < amountFields().size(); ++i)
            w->writeSum(sheet, first + n, 3 + i, {first, 3 + i, first + n - 1, 3 + i},
                        grand < 0 ? 0 : amountOf(result.totals(), grand, amountFields().at(i)));
    }
    w->save(fileName);
}

// --- the window's texts --------------------------------------------------------------

namespace {

// True for a start in the year 100 or earlier, where the period selector's first day lies; an
// invalid date, whose year Qt gives as 0, counts as well.
bool noStart(const QDateTime& d)
{
    return d.date().year() <= 100;
}

} // namespace

QString ProfitabilitySubtitle(ProfitabilityScope scope, const QString& name, const QDateTime& datemin,
                              const QDateTime& datemax)
{
    QString s;
    switch (scope) {
    case ProfitabilityScope::Group: s = Txt_ForGroup.text() + QLatin1Char(' ') + name; break;
    case ProfitabilityScope::Tag: s = Txt_ForTag.text() + QLatin1Char(' ') + name; break;
    case ProfitabilityScope::Company: s = Txt_ForCompany.text() + QLatin1Char(' ') + name; break;
    case ProfitabilityScope::Catalogue: s = Txt_AllCatalogues.text(); break;
    }
    s += QStringLiteral(" - ");
    // Both ends must be open for the short wording: 0100-01-01 to 9999-12-31 gives "Toutes
    // répartitions". If one end is a real limit, both dates are written, as in "Période :
    // 2020-01-01 à 2020-12-31".
    if (noStart(datemin) && datemax.date() > QDate(2100, 1, 1))
        s += Txt_AllDistributions.text();
    else
        s += Txt_Period.text() + QLatin1Char(' ') + datemin.date().toString(QStringLiteral("yyyy-MM-dd"))
             + QLatin1Char(' ') + Txt_PeriodTo.text() + QLatin1Char(' ')
             + datemax.date().toString(QStringLiteral("yyyy-MM-dd"));
    return s;
}

// Builds the part of the file name that tells exports apart by scope and period, such as "GRP Jazz
// - 20200101 à 20201231". The prefixes are fixed, not translatable texts like those of the
// subtitle.
QString ProfitabilityLabel(ProfitabilityScope scope, const QString& name, const QDateTime& datemin,
                           const QDateTime& datemax)
{
    QString s;
    switch (scope) {
    case ProfitabilityScope::Catalogue: s = QStringLiteral("ALL "); break;
    case ProfitabilityScope::Company: s = QStringLiteral("SOC ") + name; break;
    case ProfitabilityScope::Group: s = QStringLiteral("GRP ") + name; break;
    case ProfitabilityScope::Tag: s = QStringLiteral("TAG ") + name; break;
    }
    // the year 100 written on four digits, as the file names always had it
    auto ymd = [](const QDate& d) {
        // Padding keeps year, month and day at 4, 2 and 2 digits, so 1 January of the year 100
        // becomes 01000101 and the names sort by date.
        return QStringLiteral("%1%2%3")
            .arg(d.year(), 4, 10, QLatin1Char('0'))
            .arg(d.month(), 2, 10, QLatin1Char('0'))
            .arg(d.day(), 2, 10, QLatin1Char('0'));
    };
    return s + QStringLiteral(" - ") + ymd(datemin.date()) + QStringLiteral(" à ") + ymd(datemax.date());
}

QString ProfitabilityFileName(const QString& folder, const QString& label)
{
    // The label contains a name typed by users, so it is cleaned together with the prefix; the
    // extension is added afterwards and stays intact. The folder is used as given, and nothing
    // here creates it or checks that it exists.
    QString name = SanitizeFileName(QStringLiteral("Calcul de rentabilité - ") + label) + QStringLiteral(".xls");
    // no ".." of a name can climb: slashes are gone; a name is never only dots
    return QDir(folder).filePath(name);
}

} // namespace vesk
