#include "StatementData.h"
#include "StatementLines.h"
#include "StatementReport.h"
#include "StatementTexts.h"

#include "platform/core/DelphiDate.h"
#include "platform/report/Render.h"
#include "shell/Ravav32.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace vesk::statements {

namespace {

const char* const kAdSql = R"SQL(
SELECT a1.idad, left(a1.codecle, 10)::varchar(10) AS codecle, left(a1.nom, 40)::varchar(40) AS nom, a1.adresse,
       COALESCE(a1.enanglais, false) AS enanglais, COALESCE(a1.decede, false) AS decede,
       COALESCE(a1.issociete, false) AS issociete, COALESCE(a1.etranger, false) AS etranger,
       left(a1.numsecu, 15)::varchar(15) AS numsecu, COALESCE(a1.decvoirresume, false) AS decvoirresume,
       COALESCE(a1.decvoirdetail, true) AS decvoirdetail, COALESCE(a1.decvoirtotrub, false) AS decvoirtotrub,
       COALESCE(a1.decvoirtottype, false) AS decvoirtottype,
       left(a1.destinatairepostal, 40)::varchar(40) AS destinatairepostal,
       COALESCE(a1.retenuesource, 0) AS retenuesource, a1.retenuesourcedep, a1.retenuesourcedrm,
       COALESCE(a1.hidepctreceived, false) AS hidepctreceived, COALESCE(a1.isgroupead, false) AS isgroupead,
       COALESCE(a1.hidesummaryforgroups, false) AS hidesummaryforgroups,
       COALESCE(a1.showcollectedinsummaries, false) AS showcollectedinsummaries,
       COALESCE(a1.hidestatementdetail, false) AS hidestatementdetail,
       COALESCE(a1.cachersynthese, false) AS cachersynthese,
       COALESCE(a1.stmt_showfrenchvat, false) AS stmt_showfrenchvat,
       left(a1.libelledecompte, 255)::varchar(255) AS libelledecompte, a1.messagedecompte,
       COALESCE(a1.stmt_dispenseretenuetva, false) AS stmt_dispenseretenuetva,
       COALESCE(a1.stmt_dispenseprecompteagessa, false) AS stmt_dispenseprecompteagessa,
       COALESCE(a1.stmt_noautomessages, false) AS stmt_noautomessages, COALESCE(a1.ispayable, true) AS ispayable,
       COALESCE(t.tisn = 250 OR a1.stmt_showfrenchvat, false) AS isfrench,
       COALESCE(a1.stmt_compactmode, false) AS stmt_compactmode,
       COALESCE(a1.stmt_alwaysshowmastertotals, false) AS stmt_alwaysshowmastertotals,
       left(a1.email, 200)::varchar(200) AS email
FROM ad a1
LEFT JOIN territoires t USING (idterritoire)
WHERE a1.idad = :idad
)SQL";

const char* const kSocSql = R"SQL(
SELECT idsociete, left(nom, 30)::varchar(30) AS nom, left(ville, 40)::varchar(40) AS ville,
       left(fichierlogohaut, 150)::varchar(150) AS fichierlogohaut, left(fichierlogobas, 150)::varchar(150) AS fichierlogobas,
       COALESCE(header, '') AS header, COALESCE(footer, '') AS footer,
       left(COALESCE(NULLIF(btrim(initiales), ''), nom), 100)::varchar(100) AS initiales,
       COALESCE(seuillocal, 0) AS seuillocal, COALESCE(seuiletranger, 0) AS seuiletranger, imgtop, imgbottom
FROM societes WHERE idsociete = :idsoc
)SQL";

const char* const kCompteSql = R"SQL(
SELECT date_closingperiod, newbalance, postponed_gross_master, soldenet, laststatementnet, grossamountearnedexternally
FROM soldes
WHERE idad = :idad AND idsociete = :idsoc AND (date_closingperiod < :datemin OR date_closingperiod IS NULL)
ORDER BY date_closingperiod DESC NULLS LAST
LIMIT 1
)SQL";

const char* const kCotisationsSql = R"SQL(
SELECT c.*, :brut::float8 AS brut, :brutperiode::float8 AS brutperiode, :brutmaster::float8 AS brutmaster,
       :brutperiodemaster::float8 AS brutperiodemaster
FROM calculate_net(:idad::integer, :idsociete::integer, :brut::float8, :brutperiodedep::float8,
                   :brutperiodedrm::float8, :brutmaster::float8, :grossamountearnedexternally::float8,
                   :isheritier::boolean) c
)SQL";

// Credits (isnet false) or advances (isnet true) of the holder and of the
// deceased holders it inherits from, in proportion to its share.
QString creditsSql(bool advances)
{
    const QString net = advances ? QStringLiteral("COALESCE(c.isnet, false)") : QStringLiteral("NOT COALESCE(c.isnet, false)");
    return QStringLiteral(R"SQL(
SELECT left(c.libelle, 200)::varchar(200) AS libelle, c.montant::float8 AS montant, c.datecredit
FROM creditsex c
WHERE c.idsociete = :soc AND c.idad = :idad AND c.datecredit BETWEEN :datemin AND :datemax AND %1
UNION ALL
SELECT left(c.libelle, 200)::varchar(200), (c.montant * COALESCE(dal.share / 100, 1))::float8, c.datecredit
FROM creditsex c
JOIN deceasedadlinks dal ON dal.idaddeceased = c.idad
WHERE dal.idadalive = :idad AND c.idsociete = :soc AND c.datecredit BETWEEN :datemin AND :datemax AND %1
ORDER BY 3
)SQL").arg(net);
}

const char* const kPaymentsSql = R"SQL(
SELECT left(COALESCE(btrim(description), ''), 200)::varchar(200) AS description, amount, paymentdate
FROM payments
WHERE idsociete = :soc AND idad = :idad AND dateinperiod > :datemin AND dateinperiod <= :datemax
ORDER BY paymentdate
)SQL";

const char* const kHeritiersSql = R"SQL(
SELECT a.nom, dal.share, dal.is_heir
FROM deceasedadlinks dal JOIN ad a ON a.idad = dal.idadalive
WHERE dal.idaddeceased = :idad
ORDER BY a.nom
)SQL";

// The six summaries share one shape: the due and collected amounts per key,
// each key's part of the total due, and a second grouping that merges the
// keys under 2 % into one rest key; the first grouping gives the table
// (intable), the second the chart (ingraph).
struct SummaryDef {
    const char* chartname;
    const char* key;    // an expression over q, d, o (the work), te (territory), f (family), t (type), m (holder)
    const char* label;  // %1: true for an English holder
    const char* where;  // an extra condition
    const char* rest;
    bool top10;
};

const SummaryDef kSummaries[] = {
    {"bytypeofright", "t.code", "t.code", "", "rest", false},
    {"bycatalogue", "q.idad", "left(m.nom, 100)", "", kRestLabel, false},
    {"bycountry", "d.idterritoire", "CASE WHEN %1 THEN te.nom_en ELSE te.nom END", "", kRestLabel, false},
    {"byfamily", "d.idfamilyofrights", "CASE WHEN %1 THEN f.name_en ELSE f.name END", "", kRestLabel, false},
    {"bytopearner", "d.idoeu", "left(o.titrelong, 100)", "", kRestLabel, true},
    {"byfilm", "o.contrattiredufilm", "o.contrattiredufilm", "AND btrim(COALESCE(o.contrattiredufilm, '')) <> ''",
     kRestLabel, false},
};

QString summarySql(const SummaryDef& s, bool english)
{
    const QString label =
        QString::fromLatin1(s.label).replace(QStringLiteral("%1"), english ? QStringLiteral("true") : QStringLiteral("false"));
    return QStringLiteral(R"SQL(
WITH rates AS (
    SELECT DISTINCT ON (upper(p.code), upper(p.codedest)) upper(p.code) AS code, upper(p.codedest) AS codedest,
           p.taux::numeric AS taux
    FROM parites p
    ORDER BY upper(p.code), upper(p.codedest), p.taux
), base AS (
    SELECT (%1)::text AS key, (%2)::text AS label,
           arrondis4(q.selectedqp / 100 * COALESCE(r.taux, 1) * COALESCE(dal.share::numeric / 100, 1) * d.montant
                     * COALESCE(q.baseredevance, 100) / 100) AS du,
           arrondis4(COALESCE(r.taux, 1) * d.montant * COALESCE(q.baseredevance, 100) / 100) AS montant
    FROM zquoteparts q
    JOIN zdroits d ON d.idzdroits = q.idzdroits
    &adjoin
    CROSS JOIN LATERAL (SELECT (CASE WHEN :multidevise::boolean THEN d.devise
                                     ELSE :defaultdevise::varchar(4) END)::varchar(4) AS target) tg
    LEFT JOIN rates r ON r.code = upper(d.devise) AND r.codedest = upper(tg.target)
    LEFT JOIN typesofrights t ON t.idtypeofright = d.typedroits
    LEFT JOIN oeu o ON o.idoeu = d.idoeu
    LEFT JOIN territoires te ON te.idterritoire = d.idterritoire
    LEFT JOIN familiesofrights f ON f.idfamilyofrights = d.idfamilyofrights
    LEFT JOIN ad m ON m.idad = q.idad
    WHERE q.idsoc = :idsoc AND q.selectedqp > 0 AND a.idad = :idad
      AND (NOT :multidevise::boolean OR upper(d.devise) = upper(:wanteddevise)) %3
), g1 AS (
    SELECT key, max(label) AS label, sum(du) AS du, sum(montant) AS montant FROM base GROUP BY key
), p AS (
    SELECT g1.*, CASE WHEN tot.du = 0 THEN 0 ELSE 100 * g1.du / tot.du END AS pct
    FROM g1 CROSS JOIN (SELECT sum(du) AS du FROM g1) tot
), kept AS (
    SELECT p.*, COALESCE(p.key, '') || '#' || (p.key IS NULL)::text AS jk FROM p %4
), g2 AS (
    SELECT pct < 2 AS isrest, CASE WHEN pct < 2 THEN NULL ELSE jk END AS jk,
           CASE WHEN pct < 2 THEN '%5' ELSE max(label) END AS label, sum(du) AS du, sum(montant) AS montant
    FROM kept GROUP BY pct < 2, CASE WHEN pct < 2 THEN NULL ELSE jk END
)
SELECT left(COALESCE(kept.label, g2.label, ''), 100)::varchar(100) AS label,
       arrondis(COALESCE(kept.du, g2.du))::float8 AS du, arrondis(COALESCE(kept.montant, g2.montant))::float8 AS montant,
       COALESCE(kept.pct, 0)::float8 AS pct, kept.pct IS NOT NULL AS intable,
       g2.label IS NOT NULL AS ingraph
FROM kept
FULL JOIN g2 ON g2.jk = kept.jk
ORDER BY 2 DESC, 1
)SQL")
        .arg(QString::fromLatin1(s.key), label, QString::fromLatin1(s.where),
             s.top10 ? QStringLiteral("ORDER BY pct DESC, key LIMIT 10") : QString(), QString::fromLatin1(s.rest));
}

// A group's due amounts per member and type of right (1 to 15), without
// conversion. The keys are the program's integers.
QString crossTabSql(int idad, int idsoc)
{
    const QString source = QStringLiteral(
        "SELECT left(m.nom, 100)::varchar(100) AS nomadreel, ''td'' || d.typedroits, "
        "round(sum(arrondis4(q.selectedqp / 100 * d.montant * COALESCE(q.baseredevance, 100) / 100)), 2) "
        "FROM zquoteparts q JOIN zdroits d ON d.idzdroits = q.idzdroits "
        "JOIN groupesadlink gl ON gl.idadmembre = q.idad JOIN ad m ON m.idad = q.idad "
        "WHERE gl.idadgroupe = %1 AND q.idsoc = %2 AND q.selectedqp > 0 AND d.typedroits BETWEEN 1 AND 15 "
        "GROUP BY 1, 2 ORDER BY 1, 2")
                               .arg(idad)
                               .arg(idsoc);
    QStringList columns{QStringLiteral("nomadreel varchar(100)")};
    for (int i = 1; i <= 15; ++i)
        columns << QStringLiteral("td%1 numeric(18,2)").arg(i);
    return QStringLiteral("SELECT * FROM crosstab('%1', 'SELECT ''td'' || g FROM generate_series(1, 15) g') AS ct(%2) "
                          "ORDER BY nomadreel")
        .arg(source, columns.join(QStringLiteral(", ")));
}

} // namespace

// --- formats ------------------------------------------------------------------

void SetCurrencySign(StatementFormat& format, const QString& devise)
{
    const QString code = devise.trimmed().toUpper();
    if (code == u"EUR") {
        format.currency = QStringLiteral("€");
        format.currencyBefore = false;
    } else if (code == u"GBP") {
        format.currency = QStringLiteral("£");
        format.currencyBefore = true;
    } else if (code == u"USD") {
        format.currency = QStringLiteral("$");
        format.currencyBefore = true;
    } else {
        format.currency = devise.trimmed();
        format.currencyBefore = true;
    }
}

QString FormatStatementNumber(double value, int decimals, const StatementFormat& format)
{
    // As a currency value (four decimals), then rounded half away from zero.
    decimals = std::clamp(decimals, 0, 4);
    const qint64 units = std::llround(value * 10000.0);
    qint64 divisor = 1;
    for (int i = decimals; i < 4; ++i)
        divisor *= 10;
    const qint64 magnitude = units < 0 ? -units : units;
    const qint64 rounded = (magnitude + divisor / 2) / divisor;
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    QString whole = QString::number(rounded / scale);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, format.thousands);
    QString out = units < 0 && rounded != 0 ? QStringLiteral("-") + whole : whole;
    if (decimals > 0)
        out += format.decimal + QString::number(rounded % scale).rightJustified(decimals, QLatin1Char('0'));
    return out;
}

double TruncateToCent(double value)
{
    // A small margin keeps 0.29 (0.28999...) at 0.29.
    const double cents = value * 100.0;
    return std::trunc(cents + (cents >= 0 ? 1e-7 : -1e-7)) / 100.0;
}

QString StatementDefaultText(const QString& language, const QString& token)
{
    if (const QString text = BuiltInStatementText(language, token); !text.isNull())
        return text;
    static const QRegularExpression prefix(QStringLiteral("^_\\w+?_(.*)$"));
    static const QRegularExpression torPrefix(QStringLiteral("^_tor_(?:long_)?(.*)$"));
    if (const auto m = torPrefix.match(token); m.hasMatch())
        return m.captured(1);
    if (const auto m = prefix.match(token); m.hasMatch())
        return m.captured(1);
    return token;
}

// --- StatementPeriod -----------------------------------------------------------

StatementPeriod StatementPeriod::fromRow(const db::DataSet& p)
{
    StatementPeriod r;
    auto text = [&](const char* f) { return p.fieldIndex(QLatin1String(f)) >= 0 ? p.text(QLatin1String(f)) : QString(); };
    r.datemin = p.value(u"datemin").toDate();
    r.datemax = p.value(u"datemax").toDate();
    r.subtitle_lo = text("subtitle_lo");
    r.subtitle_en = text("subtitle_en");
    r.subtitle_lo_short = text("subtitle_lo_short");
    r.subtitle_en_short = text("subtitle_en_short");
    r.messagedecompte = text("messagedecompte");
    r.messagedecompte_en = text("messagedecompte_en");
    return r;
}

StatementPeriod StatementPeriod::load(db::Connection& connection, int idperiode)
{
    db::Query q(connection, QStringLiteral("SELECT * FROM periodes WHERE idperiode = :id"));
    q.setParam(u"id", idperiode);
    q.open();
    if (q.isEmpty())
        throw Failure(QStringLiteral("La période %1 n'existe pas").arg(idperiode));
    return fromRow(q);
}

// --- TDMDecomptes ---------------------------------------------------------------

TDMDecomptes::TDMDecomptes(db::Connection& connection, QObject* parent)
    : QObject(parent), qAD(connection, QString::fromUtf8(kAdSql).trimmed()),
      qSoc(connection, QString::fromUtf8(kSocSql).trimmed()), qCompte(connection, QString::fromUtf8(kCompteSql).trimmed()),
      qCotisations(connection, QString::fromUtf8(kCotisationsSql).trimmed()),
      qCreditsEx(connection, creditsSql(false).trimmed()), qAvances(connection, creditsSql(true).trimmed()),
      qPayments(connection, QString::fromUtf8(kPaymentsSql).trimmed()),
      qHeritiers(connection, QString::fromUtf8(kHeritiersSql).trimmed()), qbm(connection), qSummaryCrossTab(connection),
      qCFG(connection, QStringLiteral("SELECT * FROM config ORDER BY idconfig LIMIT 1")), m_conn(connection)
{
    vChartValues.addField(QStringLiteral("chartname"), db::FieldType::String, 40);
    vChartValues.addField(QStringLiteral("label"), db::FieldType::String, 40);
    vChartValues.addField(QStringLiteral("value"), db::FieldType::Float);
    vChartValues.addField(QStringLiteral("value2"), db::FieldType::Float);
    vChartValues.addField(QStringLiteral("ingraph"), db::FieldType::Boolean);
    vChartValues.addField(QStringLiteral("intable"), db::FieldType::Boolean);
    vChartValues.addField(QStringLiteral("code"), db::FieldType::String, 40);
}

TDMDecomptes::~TDMDecomptes() = default;

bool TDMDecomptes::english() const
{
    return qAD.isActive() && !qAD.isEmpty() && qAD.value(u"enanglais").toBool();
}

QString TDMDecomptes::TranslateIn(const QString& language, const QString& token)
{
    const QString key = language + QLatin1Char('\n') + token;
    if (auto it = m_translations.constFind(key); it != m_translations.constEnd())
        return *it;
    const db::Result r = m_conn.exec(
        QStringLiteral("SELECT translation FROM translations WHERE language = $1 AND context = 'Statement' AND token = $2"),
        {db::toWire(language), db::toWire(token)});
    QString text;
    if (r.rowCount() > 0) {
        text = r.text(0, 0);
        if (text.isEmpty())
            text = StatementDefaultText(language, token);
    } else {
        text = StatementDefaultText(language, token);
        m_conn.exec(QStringLiteral("INSERT INTO translations (language, context, token, translation) "
                                   "VALUES ($1, 'Statement', $2, $3) ON CONFLICT DO NOTHING"),
                    {db::toWire(language), db::toWire(token), db::toWire(text)});
    }
    m_translations.insert(key, text);
    return text;
}

QString TDMDecomptes::Translate(const QString& token)
{
    return TranslateIn(language(), token);
}

QString TDMDecomptes::holderJoin(bool isheritier) const
{
    StatementKey key;
    key.isgroup = qAD.value(u"isgroupead").toBool();
    key.isheritier = isheritier;
    return StatementHolderJoin(key);
}

void TDMDecomptes::PrepareQBM(int idad, int idsoc, const QString& wanteddevise, bool isheritier)
{
    qAD.close();
    qAD.setParam(u"idad", idad);
    qAD.open();
    if (!qCFG.isActive())
        qCFG.open();
    StatementKey key;
    key.idad = idad;
    key.idsoc = idsoc;
    key.devise = wanteddevise;
    key.isgroup = !qAD.isEmpty() && qAD.value(u"isgroupead").toBool();
    key.isheritier = isheritier;
    const bool multi = !qCFG.isEmpty() && qCFG.value(u"multidevise").toBool();
    QString monnaie = qCFG.isEmpty() ? QString() : qCFG.text(u"monnaie").trimmed();
    if (monnaie.isEmpty())
        monnaie = QStringLiteral("EUR");
    PrepareStatementLines(qbm, key, multi, monnaie, false);
    QBMSetCompactMode(!qAD.isEmpty() && qAD.value(u"stmt_compactmode").toBool());
}

void TDMDecomptes::QBMSetCompactMode(bool compact)
{
    m_compact = compact;
    SetStatementLinesCompact(qbm, compact);
}

void TDMDecomptes::openSummaries(const QString& adjoin, bool multidevise, const QString& defaultdevise)
{
    const bool en = english();
    for (const SummaryDef& s : kSummaries) {
        db::Query q(m_conn, summarySql(s, en).trimmed());
        q.setMacro(u"adjoin", adjoin);
        q.setParam(u"idad", m_request.idad);
        q.setParam(u"idsoc", m_request.idsoc);
        q.setParam(u"wanteddevise", m_request.wanteddevise);
        q.setParam(u"defaultdevise", defaultdevise);
        q.setParam(u"multidevise", multidevise);
        q.open();
        const QString chart = QString::fromLatin1(s.chartname);
        const bool types = chart == u"bytypeofright";
        db::MemTable& table = *SummaryTable(chart);
        for (q.first(); !q.eof(); q.next()) {
            const QString code = q.text(u"label");
            QString label = code;
            if (types && label != u"rest")
                label = Translate(QStringLiteral("_tor_") + label);
            else if (label == QLatin1String(kRestLabel) || (types && label == u"rest"))
                label = Translate(QString::fromLatin1(kRestLabel));
            const bool rest = !q.value(u"intable").toBool();
            vChartValues.appendRow({chart, label, q.value(u"du"), q.value(u"montant"), q.value(u"ingraph"),
                                    q.value(u"intable"), types && !rest ? code : QString()});
            if (!rest)
                table.appendRow({label, types ? code : QString(), q.value(u"du"), q.value(u"montant")});
        }
        if (chart == u"byfilm" && q.isEmpty())
            m_groupByFilm = false;
    }
}

void TDMDecomptes::InitializeReport(const StatementRequest& request, const StatementPeriod& period)
{
    m_request = request;
    qPeriodes = period;
    m_groupByFilm = request.GroupByFilm;
    vChartValues.close();
    vChartValues.open();
    for (auto& [name, table] : m_tables)
        table->clear();

    // The lines.
    PrepareQBM(request.idad, request.idsoc, request.wanteddevise, request.isheritier);
    if (qAD.isEmpty())
        throw Failure(QStringLiteral("L'ayant droit %1 n'existe pas").arg(request.idad));
    const bool en = english();
    if (en)
        qbm.setMacro(u"family_name", QStringLiteral("name_en"));
    if (request.GroupByFilm)
        qbm.setMacro(u"orderby", QStringLiteral("contrattiredufilm,"));
    if (request.SubtotalByCountry)
        qbm.setMacro(u"orderbypays", QStringLiteral("nompays,"));
    qbm.open();

    // Formats.
    tfs = StatementFormat();
    if (en) {
        tfs.thousands = QLatin1Char(',');
        tfs.decimal = QLatin1Char('.');
        tfs.dateFormat = QStringLiteral("MM/dd/yyyy");
    }

    // Summaries.
    const bool multi = !qCFG.isEmpty() && qCFG.value(u"multidevise").toBool();
    QString monnaie = qCFG.isEmpty() ? QString() : qCFG.text(u"monnaie").trimmed();
    if (monnaie.isEmpty())
        monnaie = QStringLiteral("EUR");
    m_hasLines = !qbm.isEmpty();
    if (m_hasLines)
        openSummaries(holderJoin(request.isheritier), multi, monnaie);
    else
        m_groupByFilm = false;

    // Holder's company and balance.
    qSoc.close();
    qSoc.setParam(u"idsoc", request.idsoc);
    qSoc.open();
    qCompte.close();
    qCompte.setParam(u"idad", request.idad);
    qCompte.setParam(u"idsoc", request.idsoc);
    qCompte.setParam(u"datemin", period.datemin);
    qCompte.open();

    // Deductions, credits, advances, payments, heirs, cross table.
    qCotisations.close();
    qCotisations.setParam(u"idad", request.idad);
    qCotisations.setParam(u"idsociete", request.idsoc);
    qCotisations.setParam(u"brut", request.MontantBrut);
    qCotisations.setParam(u"brutperiode", request.MontantBrutPeriode);
    qCotisations.setParam(u"brutmaster", request.MontantBrutMaster);
    qCotisations.setParam(u"brutperiodemaster", request.MontantBrutPeriodeMaster);
    qCotisations.setParam(u"brutperiodedep", request.MontantBrutPeriodeDEP);
    qCotisations.setParam(u"brutperiodedrm", request.MontantBrutPeriodeDRM);
    qCotisations.setParam(u"isheritier", request.hascotisationsheritier);
    qCotisations.setParam(u"grossamountearnedexternally",
                          qCompte.isEmpty() ? QVariant() : qCompte.value(u"grossamountearnedexternally"));
    qCotisations.open();
    for (db::Query* q : {&qCreditsEx, &qAvances}) {
        q->close();
        q->setParam(u"idad", request.idad);
        q->setParam(u"soc", request.idsoc);
        q->setParam(u"datemin", period.datemin);
        q->setParam(u"datemax", period.datemax);
        q->open();
    }
    qPayments.close();
    qPayments.setParam(u"idad", request.idad);
    qPayments.setParam(u"soc", request.idsoc);
    const QVariant closing = qCompte.isEmpty() ? QVariant() : qCompte.value(u"date_closingperiod");
    qPayments.setParam(u"datemin", closing.isNull() ? DelphiEpoch() : closing.toDate());
    qPayments.setParam(u"datemax", period.datemax);
    qPayments.open();
    qHeritiers.close();
    qHeritiers.setParam(u"idad", request.idad);
    qHeritiers.open();
    qSummaryCrossTab.close();
    if (qAD.value(u"isgroupead").toBool()) {
        qSummaryCrossTab.setSql(crossTabSql(request.idad, request.idsoc));
        qSummaryCrossTab.open();
    }

    // Currency.
    if (multi)
        SetCurrencySign(tfs, request.wanteddevise);

    // The report and its PDF.
    RepX = CreateRepX(*this);
    const QString subtitle = en ? period.subtitle_en : period.subtitle_lo;
    exPDF.title = Translate(QStringLiteral("Royalty statement"));
    exPDF.producer = qAD.text(u"email");
    exPDF.subject = subtitle;
    exPDF.fileName = ExportFileName(request.wanteddevise, QStringLiteral(".pdf"));
    RepX->title = Translate(QStringLiteral("Royalty statement")) + QStringLiteral(" - ") + subtitle;
    RepX->setVariable(QStringLiteral("SousTitre"), subtitle);
    RepX->setVariable(QStringLiteral("message"), QString());
}

QString TDMDecomptes::ExportFileName(const QString& devise, const QString& suffixe)
{
    const bool en = english();
    const QString name = QStringLiteral("%1_%2_%3_%4_%5%6")
                             .arg(qSoc.isActive() && !qSoc.isEmpty() ? qSoc.text(u"initiales") : QString(),
                                  qAD.text(u"nom"), Translate(QStringLiteral("Royalty statement")),
                                  en ? qPeriodes.subtitle_en_short : qPeriodes.subtitle_lo_short, devise, suffixe);
    QString dir = ExportDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    return dir + SanitizeFileName(name);
}

QString TDMDecomptes::FCURR(double v) const
{
    const QString n = FormatStatementNumber(v, 2, tfs);
    return tfs.currencyBefore ? tfs.currency + QLatin1Char(' ') + n : n + QLatin1Char(' ') + tfs.currency;
}

QString TDMDecomptes::FCURRPM(double v) const
{
    const QString sign = v > 0 ? QStringLiteral("+ ") : v < 0 ? QStringLiteral("- ") : QString();
    return sign + FCURR(std::fabs(v));
}

QString TDMDecomptes::FORMATDATE(const QVariant& v) const
{
    if (v.isNull())
        return {};
    QDate d = v.toDate();
    if (!d.isValid() || d == DelphiEpoch())
        return {};
    return d.toString(tfs.dateFormat);
}

QString TDMDecomptes::REPLACE(QString before, const QString& find, const QString& replaceby)
{
    if (find.isEmpty())
        return before;
    return before.replace(find, replaceby, Qt::CaseInsensitive);
}

db::MemTable* TDMDecomptes::SummaryTable(const QString& chartname)
{
    std::unique_ptr<db::MemTable>& t = m_tables[chartname];
    if (!t) {
        t = std::make_unique<db::MemTable>();
        t->addField(QStringLiteral("label"), db::FieldType::String, 100);
        t->addField(QStringLiteral("code"), db::FieldType::String, 40);
        t->addField(QStringLiteral("value"), db::FieldType::Float);
        t->addField(QStringLiteral("value2"), db::FieldType::Float);
        t->open();
    }
    return t.get();
}

QStringList TDMDecomptes::unknownTypeCodes() const
{
    return RepX ? RepX->variable(QStringLiteral("ErrOnTypeDroits")).toStringList() : QStringList();
}

QImage TDMDecomptes::SummaryChart(const QString& chartname, const QSize& size) const
{
    struct Slice {
        QString label;
        double value;
    };
    QList<Slice> slices;
    double total = 0;
    const int fc = vChartValues.fieldNo(u"chartname"), fl = vChartValues.fieldNo(u"label"),
              fv = vChartValues.fieldNo(u"value"), fg = vChartValues.fieldNo(u"ingraph");
    for (int r = 0; r < vChartValues.rowCount(); ++r) {
        if (vChartValues.valueAt(r, fc).toString() != chartname || !vChartValues.valueAt(r, fg).toBool())
            continue;
        const double v = std::max(0.0, vChartValues.valueAt(r, fv).toDouble());
        slices.append({vChartValues.valueAt(r, fl).toString(), v});
        total += v;
    }
    QImage image(size.expandedTo(QSize(10, 10)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    if (slices.isEmpty() || total <= 0)
        return image;
    static const QColor palette[] = {QColor(0x2E, 0x5E, 0x8C), QColor(0xE0, 0x8A, 0x2C), QColor(0x5B, 0x9E, 0x4D),
                                     QColor(0xB8, 0x3B, 0x3B), QColor(0x7D, 0x5B, 0xA6), QColor(0x3A, 0xA6, 0xA0),
                                     QColor(0xC7, 0x6B, 0xA8), QColor(0x8C, 0x8C, 0x8C), QColor(0xB5, 0xA6, 0x2E),
                                     QColor(0x4F, 0x7C, 0xC9)};
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = image.width(), h = image.height();
    const double radius = std::min(w * 0.55 / 2.0, h * 0.9);
    const QPointF centre(radius + 10, h - (h - radius) / 2.0);
    const QRectF outer(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    const QRectF inner = outer.adjusted(radius * 0.45, radius * 0.45, -radius * 0.45, -radius * 0.45);
    double angle = 180.0;
    QFont font = p.font();
    font.setPixelSize(std::max(10, h / 14));
    p.setFont(font);
    const double lineHeight = font.pixelSize() * 1.5;
    double legendY = std::max(4.0, (h - lineHeight * slices.size()) / 2.0);
    for (int i = 0; i < slices.size(); ++i) {
        const double span = -180.0 * slices[i].value / total;
        QPainterPath path;
        path.arcMoveTo(outer, angle);
        path.arcTo(outer, angle, span);
        path.arcTo(inner, angle + span, -span);
        path.closeSubpath();
        const QColor colour = palette[i % std::size(palette)];
        p.fillPath(path, colour);
        p.setPen(QPen(Qt::white, 1));
        p.drawPath(path);
        angle += span;
        const QRectF mark(2 * radius + 30, legendY, lineHeight * 0.6, lineHeight * 0.6);
        p.fillRect(mark, colour);
        p.setPen(Qt::black);
        p.drawText(QPointF(mark.right() + 6, mark.bottom()),
                   QStringLiteral("%1 (%2 %)").arg(slices[i].label, QString::number(100.0 * slices[i].value / total, 'f', 1)));
        legendY += lineHeight;
    }
    return image;
}

report::PreparedReport TDMDecomptes::PrepareReport()
{
    if (!RepX)
        throw Failure(QStringLiteral("Le décompte n'est pas préparé"));
    return RepX->prepare();
}

void TDMDecomptes::WritePdf(const report::PreparedReport& prepared) const
{
    report::writePdf(prepared, exPDF.fileName);
}

} // namespace vesk::statements
