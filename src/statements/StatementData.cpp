/*
 * Gathers what one holder's statement needs and hands it to the report. InitializeReport drives
 * the work: it prepares and opens the lines, derives the summaries from them, opens the balance
 * and the queries that depend on it, then creates the report and names its PDF. The holder's row
 * decides the language, which in turn sets labels, formats and file name, so it is read first. The
 * summaries are kept twice, in vChartValues for the charts and in one table per chart name for the
 * listings. PrepareReport and WritePdf come last and rely on what InitializeReport left.
 */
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

// Flags that are null read as false, except decvoirdetail and ispayable, which read as true. The
// join is a left one, so a holder without a territory still gives a row; isfrench is then decided
// by stmt_showfrenchvat alone.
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

// Blank initials fall back to the company's name, so the file name built by ExportFileName has
// something to start with. Null thresholds, header and footer come as 0 and empty text.
const char* const kSocSql = R"SQL(
SELECT idsociete, left(nom, 30)::varchar(30) AS nom, left(ville, 40)::varchar(40) AS ville,
       left(fichierlogohaut, 150)::varchar(150) AS fichierlogohaut, left(fichierlogobas, 150)::varchar(150) AS fichierlogobas,
       COALESCE(header, '') AS header, COALESCE(footer, '') AS footer,
       left(COALESCE(NULLIF(btrim(initiales), ''), nom), 100)::varchar(100) AS initiales,
       COALESCE(seuillocal, 0) AS seuillocal, COALESCE(seuiletranger, 0) AS seuiletranger, imgtop, imgbottom
FROM societes WHERE idsociete = :idsoc
)SQL";

// The balance brought forward and, below, the payments since: those of the
// statement's currency (all when it names none).
const char* const kCompteSql = R"SQL(
SELECT date_closingperiod, newbalance, postponed_gross_master, soldenet, laststatementnet, grossamountearnedexternally
FROM soldes
WHERE idad = :idad AND idsociete = :idsoc AND (date_closingperiod < :datemin OR date_closingperiod IS NULL)
  AND (NULLIF(btrim(:devise::text), '') IS NULL OR upper(devise) = upper(btrim(:devise::text)))
ORDER BY date_closingperiod DESC NULLS LAST
LIMIT 1
)SQL";

// The function itself receives the gross for DEP and DRM separately. The period totals brutperiode
// and brutperiodemaster are not passed to it; they only come back as columns beside its result.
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
    const QString net =
        advances ? QStringLiteral("COALESCE(c.isnet, false)") : QStringLiteral("NOT COALESCE(c.isnet, false)");
    // The text holds %1 twice and one arg call fills both, so the two halves of the union filter
    // alike. A share is a percentage, and a null share counts the whole amount. ORDER BY 3 sorts
    // the union by the date of the credit.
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
)SQL")
        .arg(net);
}

// The lower bound is excluded and the upper one included: datemin receives the closing date of the
// balance brought forward, and a payment dated that day belongs to that balance. A blank currency
// selects the payments of all currencies.
const char* const kPaymentsSql = R"SQL(
SELECT left(COALESCE(btrim(description), ''), 200)::varchar(200) AS description, amount, paymentdate
FROM payments
WHERE idsociete = :soc AND idad = :idad AND dateinperiod > :datemin AND dateinperiod <= :datemax
  AND (NULLIF(btrim(:devise::text), '') IS NULL OR upper(devise) = upper(btrim(:devise::text)))
ORDER BY paymentdate
)SQL";

// Lists every living holder linked to the deceased one, heir or not; is_heir tells them apart.
const char* const kHeritiersSql = R"SQL(
SELECT a.nom, dal.share, dal.is_heir
FROM deceasedadlinks dal JOIN ad a ON a.idad = dal.idadalive
WHERE dal.idaddeceased = :idad
ORDER BY a.nom
)SQL";

// The six summaries: the due and collected amounts of the lines of a
// positive share per key, each key's part of the total due; the table
// lists every key, the chart every key of at least 2 % and one rest slice
// for the others.
struct SummaryDef {
    // Also the key under which openSummaries files the rows and under which SummaryTable and
    // SummaryChart find them.
    const char* chartname;
    const char* key;   // the line's field that groups
    const char* label; // the line's field that names the group; its English form
    const char* labelEn;
    // Serves in summarise as the rest row's label, where it settles ties of the sort;
    // openSummaries then shows the translated kRestLabel in its place.
    const char* rest;
    bool top10;       // the ten keys of the highest part only
    bool nonBlankKey; // lines of a blank key left out
};

// The initialisers follow the order of the fields. Only the country has a separate English field;
// types of right carry their code as label, which openSummaries translates. The names
// bytypeofright and byfilm are tested there too, so renaming one here needs the same change there.
const SummaryDef kSummaries[] = {
    {"bytypeofright", "codetypedroits", "codetypedroits", "codetypedroits", "rest", false, false},
    {"bycatalogue", "idadreel", "nomadreel", "nomadreel", kRestLabel, false, false},
    {"bycountry", "idterritoire", "nompays", "nompays_en", kRestLabel, false, false},
    {"byfamily", "idfamilyofrights", "familyname", "familyname", kRestLabel, false, false},
    {"bytopearner", "idoeu", "titrefull", "titrefull", kRestLabel, true, false},
    {"byfilm", "contrattiredufilm", "contrattiredufilm", "contrattiredufilm", kRestLabel, false, true},
};

// Amounts in ten-thousandths, as the lines give them (four decimals).
qint64 units(const QVariant& v)
{
    // Rounds and does not truncate, so a product that falls just under a whole number, such as
    // 2899.9999, still counts as 2900. A null value counts as 0.
    return std::llround(v.toDouble() * 10000.0);
}

// Ten-thousandths rounded to the cent, halves away from zero.
double cents(qint64 u)
{
    // The sign is set aside so that both directions round alike: 50 units (0.005) give 0.01 and
    // -50 give -0.01, while 12345 units give 1.23.
    const qint64 m = u < 0 ? -u : u;
    const qint64 c = (m + 50) / 100;
    return double(u < 0 ? -c : c) / 100.0;
}

// The two flags split the uses of a row: a key of 2 % or more is in both the table and the chart,
// a smaller key only in the table, and the rest row only in the chart.
struct SummaryRow {
    QString label;
    double du, montant, pct;
    bool intable, ingraph;
};

// Groups the lines by key in one pass, adding in whole ten-thousandths so that no floating-point
// drift builds up, then turns the sums into percentages and rows. Rounding to the cent waits until
// a row is made. The result is sorted by due amount, the highest first.
QList<SummaryRow> summarise(const db::DataSet& lines, const SummaryDef& s, bool english)
{
    struct Group {
        QString label;
        qint64 du = 0, montant = 0;
        double pct = 0;
    };
    const int fk = lines.fieldNo(QLatin1String(s.key)),
              fl = lines.fieldNo(QLatin1String(english ? s.labelEn : s.label)), fdu = lines.fieldNo(u"du"),
              fm = lines.fieldNo(u"montant"), fin = lines.fieldNo(u"insummary");
    QHash<QString, int> index; // the key's text, "\0" for none
    std::vector<Group> groups;
    for (int r = 0; r < lines.rowCount(); ++r) {
        // Lines not flagged insummary count neither in a group nor in the total the percentages
        // refer to.
        if (!lines.valueAt(r, fin).toBool())
            continue;
        const QVariant k = lines.valueAt(r, fk);
        if (s.nonBlankKey && k.toString().trimmed().isEmpty())
            continue;
        // The null key gets a text of its own, so that it does not merge with an empty key.
        const QString key = k.isNull() ? QStringLiteral("\0") : k.toString();
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, int(groups.size()));
            // The group's label is that of the first line met with this key, cut to the 100
            // characters of the summary table's field.
            groups.push_back({lines.valueAt(r, fl).toString().left(100)});
        }
        // Taken after the push_back, which may move the groups in memory and would leave an
        // earlier reference dangling.
        Group& g = groups[size_t(*it)];
        g.du += units(lines.valueAt(r, fdu));
        g.montant += units(lines.valueAt(r, fm));
    }
    qint64 total = 0;
    for (const Group& g : groups)
        total += g.du;
    // A total of zero would divide by zero; every key then gets 0 % and goes into the rest slice.
    for (Group& g : groups)
        g.pct = total == 0 ? 0.0 : 100.0 * double(g.du) / double(total);
    // The cut comes after the percentages, which therefore still refer to all the keys. Keys
    // beyond the tenth are dropped altogether: they are not added to the rest slice. Equal
    // percentages keep the order in which the lines gave them.
    if (s.top10) {
        std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.pct > b.pct; });
        if (groups.size() > 10)
            groups.resize(10);
    }
    QList<SummaryRow> rows;
    qint64 restDu = 0, restMontant = 0;
    bool hasRest = false;
    for (const Group& g : groups) {
        const bool inGraph = g.pct >= 2;
        rows.append({g.label, cents(g.du), cents(g.montant), g.pct, true, inGraph});
        if (!inGraph) {
            hasRest = true;
            // The rest adds the unrounded units and not the rounded amounts: three keys of 40
            // units each show 0.00, but together their 120 units give 0.01.
            restDu += g.du;
            restMontant += g.montant;
        }
    }
    // The rest row exists as soon as one key is below 2 %, even if the small amounts cancel out.
    if (hasRest)
        rows.append({QString::fromLatin1(s.rest), cents(restDu), cents(restMontant), 0, false, true});
    // The rest row is sorted by its amount like the others, so it is not necessarily last. The
    // label settles equal amounts and keeps the order stable from one run to the next.
    std::stable_sort(rows.begin(), rows.end(), [](const SummaryRow& a, const SummaryRow& b) {
        return a.du != b.du ? a.du > b.du : a.label < b.label;
    });
    return rows;
}

// A group's due amounts per member and type of right (1 to 15), without
// conversion. The keys are the program's integers.
QString crossTabSql(int idad, int idsoc)
{
    // This query is itself placed inside a quoted SQL literal, hence the doubled quotes and the
    // two integers written straight into the text. It groups by the shortened name, so members
    // with the same first 100 characters share a row. The sort is needed as well: crosstab expects
    // the rows of one name to follow each other.
    const QString source =
        QStringLiteral(
            "SELECT left(m.nom, 100)::varchar(100) AS nomadreel, ''td'' || d.typedroits, "
            "round(sum(arrondis4(q.selectedqp / 100 * d.montant * COALESCE(q.baseredevance, 100) / 100)), 2) "
            "FROM zquoteparts q JOIN zdroits d ON d.idzdroits = q.idzdroits "
            "JOIN groupesadlink gl ON gl.idadmembre = q.idad JOIN ad m ON m.idad = q.idad "
            "WHERE gl.idadgroupe = %1 AND q.idsoc = %2 AND q.selectedqp > 0 AND d.typedroits BETWEEN 1 AND 15 "
            "GROUP BY 1, 2 ORDER BY 1, 2")
            .arg(idad)
            .arg(idsoc);
    // The column list must match what crosstab returns: the name, then one column per category,
    // td1 to td15. Changing the range of types means changing it here, in the source query and in
    // the generate_series below.
    QStringList columns{QStringLiteral("nomadreel varchar(100)")};
    for (int i = 1; i <= 15; ++i)
        columns << QStringLiteral("td%1 numeric(18,2)").arg(i);
    // The second query fixes the categories, so a type without an amount leaves its own column
    // null and does not shift the following ones. Both texts are filled in by one arg call, so a
    // percent sign in one is not taken for a placeholder.
    return QStringLiteral("SELECT * FROM crosstab('%1', 'SELECT ''td'' || g FROM generate_series(1, 15) g') AS ct(%2) "
                          "ORDER BY nomadreel")
        .arg(source, columns.join(QStringLiteral(", ")));
}

} // namespace

// --- formats ------------------------------------------------------------------

void SetCurrencySign(StatementFormat& format, const QString& devise)
{
    // A code other than these three is shown as given, without its outer spaces, in front of the
    // amount.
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
    // With 2 decimals, 1234.565 becomes 12345650 units; the divisor is 100, rounded is 123457 and
    // scale is 100, which leaves 1234 and 57. The English format shows 1,234.57.
    qint64 divisor = 1;
    for (int i = decimals; i < 4; ++i)
        divisor *= 10;
    const qint64 magnitude = units < 0 ? -units : units;
    const qint64 rounded = (magnitude + divisor / 2) / divisor;
    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    QString whole = QString::number(rounded / scale);
    // Works from the right, so an insertion does not disturb the positions still to come. Stopping
    // above 0 avoids a separator in front: 123456 gets just one, at 3.
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, format.thousands);
    // No sign when the rounded figure is zero: -0.004 with 2 decimals shows 0 and not -0.
    QString out = units < 0 && rounded != 0 ? QStringLiteral("-") + whole : whole;
    // Padded on the left, as 5.03 leaves a remainder of 3 that must read 03.
    if (decimals > 0)
        out += format.decimal + QString::number(rounded % scale).rightJustified(decimals, QLatin1Char('0'));
    return out;
}

double TruncateToCent(double value)
{
    // A small margin keeps 0.29 (0.28999...) at 0.29.
    const double cents = value * 100.0;
    // Truncates towards zero on both sides, with a margin that follows the sign: 12.349 gives
    // 12.34 and -12.349 gives -12.34.
    return std::trunc(cents + (cents >= 0 ? 1e-7 : -1e-7)) / 100.0;
}

// Finds a text for a token when the database has none: the built-in text, else the token without
// its prefix, else the token itself.
QString StatementDefaultText(const QString& language, const QString& token)
{
    if (const QString text = BuiltInStatementText(language, token); !text.isNull())
        return text;
    static const QRegularExpression prefix(QStringLiteral("^_\\w+?_(.*)$"));
    static const QRegularExpression torPrefix(QStringLiteral("^_tor_(?:long_)?(.*)$"));
    // Tried before the general prefix, which stops at the second underscore and would turn
    // _tor_long_X into long_X; here it gives X.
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
    // A text column absent from the row reads as empty, so rows with fewer columns are accepted.
    // The two dates have no such fallback.
    auto text = [&](const char* f) {
        return p.fieldIndex(QLatin1String(f)) >= 0 ? p.text(QLatin1String(f)) : QString();
    };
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
      qSoc(connection, QString::fromUtf8(kSocSql).trimmed()),
      qCompte(connection, QString::fromUtf8(kCompteSql).trimmed()),
      qCotisations(connection, QString::fromUtf8(kCotisationsSql).trimmed()),
      qCreditsEx(connection, creditsSql(false).trimmed()), qAvances(connection, creditsSql(true).trimmed()),
      qPayments(connection, QString::fromUtf8(kPaymentsSql).trimmed()),
      qHeritiers(connection, QString::fromUtf8(kHeritiersSql).trimmed()), qbm(connection), qSummaryCrossTab(connection),
      qCFG(connection, QStringLiteral("SELECT * FROM config ORDER BY idconfig LIMIT 1")), m_conn(connection)
{
    // Rows are appended by position in openSummaries, so the order of these fields must match the
    // values listed there.
    vChartValues.addField(QStringLiteral("chartname"), db::FieldType::String, 40);
    vChartValues.addField(QStringLiteral("label"), db::FieldType::String, 40);
    vChartValues.addField(QStringLiteral("value"), db::FieldType::Float);
    vChartValues.addField(QStringLiteral("value2"), db::FieldType::Float);
    vChartValues.addField(QStringLiteral("ingraph"), db::FieldType::Boolean);
    vChartValues.addField(QStringLiteral("intable"), db::FieldType::Boolean);
    vChartValues.addField(QStringLiteral("code"), db::FieldType::String, 40);
}

TDMDecomptes::~TDMDecomptes() = default;

// False as long as the holder's row is not open or is empty, so a text translated before
// PrepareQBM comes out in the other language.
bool TDMDecomptes::english() const
{
    return qAD.isActive() && !qAD.isEmpty() && qAD.value(u"enanglais").toBool();
}

// Looks in the cache, then in the table, then falls back to the default text. A missing token is
// inserted with that default, so that it can be found and edited in the table; an empty stored
// translation is replaced only in the answer, not in the row. Once cached, a text is not read
// again, and a later change in the table goes unseen.
QString TDMDecomptes::TranslateIn(const QString& language, const QString& token)
{
    // The line feed keeps the language and the token apart, so two different pairs cannot form the
    // same key.
    const QString key = language + QLatin1Char('\n') + token;
    if (auto it = m_translations.constFind(key); it != m_translations.constEnd())
        return *it;
    const db::Result r = m_conn.exec(
        QStringLiteral(
            "SELECT translation FROM translations WHERE language = $1 AND context = 'Statement' AND token = $2"),
        {db::toWire(language), db::toWire(token)});
    QString text;
    if (r.rowCount() > 0) {
        text = r.text(0, 0);
        if (text.isEmpty())
            text = StatementDefaultText(language, token);
    } else {
        text = StatementDefaultText(language, token);
        // Another session may have added the same token since the SELECT; the conflict is then
        // ignored.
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

// Reads the holder, and the configuration the first time, then has the lines query built in qbm
// without opening it: the caller can still set macros. A holder that does not exist raises nothing
// here; it just counts as neither a group nor compact.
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
    // Without a configuration row or with a blank currency, the amounts are taken to be in EUR.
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

// Turns each summary's rows into chart values and table rows. It needs qbm open, as it scans all
// the lines once per summary, and it only appends, so InitializeReport has to empty the targets
// first.
void TDMDecomptes::openSummaries()
{
    const bool en = english();
    for (const SummaryDef& s : kSummaries) {
        const QString chart = QString::fromLatin1(s.chartname);
        const bool types = chart == u"bytypeofright";
        db::MemTable& table = *SummaryTable(chart);
        const QList<SummaryRow> rows = summarise(qbm, s, en);
        for (const SummaryRow& row : rows) {
            // For types of right the label is the code itself: it is kept for the code column,
            // while the label becomes the translation of _tor_ and the code.
            const QString code = row.label;
            QString label = code;
            if (!row.intable)
                label = Translate(QString::fromLatin1(kRestLabel));
            else if (types)
                label = Translate(QStringLiteral("_tor_") + code);
            vChartValues.appendRow(
                {chart, label, row.du, row.montant, row.ingraph, row.intable, types && row.intable ? code : QString()});
            if (row.intable)
                table.appendRow({label, types ? code : QString(), row.du, row.montant});
        }
        // When no summary line names a film, grouping by film has nothing to group on and is
        // switched off for this statement.
        if (chart == u"byfilm" && rows.isEmpty())
            m_groupByFilm = false;
    }
}

// Everything is rebuilt for the request, in an order that matters: the holder before the language,
// the macros before the lines are opened, the balance before the deductions and the payments, and
// all the data before the report is created. It raises when the holder does not exist.
void TDMDecomptes::InitializeReport(const StatementRequest& request, const StatementPeriod& period)
{
    m_request = request;
    qPeriodes = period;
    // A copy, because the grouping may be switched off further down while the request stays as it
    // was asked.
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
    // The macros are set between PrepareQBM, which builds the query, and the opening, which runs
    // it. Setting one later would leave the lines already read unchanged.
    if (en)
        qbm.setMacro(u"family_name", QStringLiteral("name_en"));
    // The trailing comma belongs to the fragment, which is put in front of other sort keys.
    if (request.GroupByFilm)
        qbm.setMacro(u"orderby", QStringLiteral("contrattiredufilm,"));
    if (request.SubtotalByCountry)
        qbm.setMacro(u"orderbypays", QStringLiteral("nompays,"));
    qbm.open();

    // Formats.
    tfs = StatementFormat();
    // The format was just reset to its defaults, so an English statement leaves nothing behind for
    // the next one; only the differences are set here.
    if (en) {
        tfs.thousands = QLatin1Char(',');
        tfs.decimal = QLatin1Char('.');
        tfs.dateFormat = QStringLiteral("MM/dd/yyyy");
    }

    // Summaries.
    const bool multi = !qCFG.isEmpty() && qCFG.value(u"multidevise").toBool();
    m_hasLines = !qbm.isEmpty();
    if (m_hasLines)
        openSummaries();
    else
        m_groupByFilm = false;

    // Holder's company and balance.
    qSoc.close();
    qSoc.setParam(u"idsoc", request.idsoc);
    qSoc.open();
    qCompte.close();
    qCompte.setParam(u"idad", request.idad);
    qCompte.setParam(u"idsoc", request.idsoc);
    // Picks the most recent balance closed before the period starts. One without a closing date is
    // taken only when no dated balance matches.
    qCompte.setParam(u"datemin", period.datemin);
    qCompte.setParam(u"devise", request.wanteddevise);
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
    // Null when there is no earlier balance, which is why qCompte has to be open by now.
    qCotisations.setParam(u"grossamountearnedexternally",
                          qCompte.isEmpty() ? QVariant() : qCompte.value(u"grossamountearnedexternally"));
    qCotisations.open();
    // The two queries differ only in their filter and take the same parameters; both bounds of the
    // period are included.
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
    // Payments are counted from the closing date of the balance brought forward and not from the
    // start of the period, so one made between the two is not lost. Without a closing date the
    // count starts at the Delphi epoch.
    const QVariant closing = qCompte.isEmpty() ? QVariant() : qCompte.value(u"date_closingperiod");
    qPayments.setParam(u"datemin", closing.isNull() ? DelphiEpoch() : closing.toDate());
    qPayments.setParam(u"datemax", period.datemax);
    qPayments.setParam(u"devise", request.wanteddevise);
    qPayments.open();
    qHeritiers.close();
    qHeritiers.setParam(u"idad", request.idad);
    qHeritiers.open();
    qSummaryCrossTab.close();
    // The ids are part of the query's text and not parameters, so the SQL is set again for each
    // group. For a single holder the query stays closed.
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
    // The producer field carries the holder's email address.
    exPDF.producer = qAD.text(u"email");
    exPDF.subject = subtitle;
    // The name draws on the holder, the company and the period, so it can only be built once these
    // are loaded.
    exPDF.fileName = ExportFileName(request.wanteddevise, QStringLiteral(".pdf"));
    RepX->title = Translate(QStringLiteral("Royalty statement")) + QStringLiteral(" - ") + subtitle;
    RepX->setVariable(QStringLiteral("SousTitre"), subtitle);
    RepX->setVariable(QStringLiteral("message"), QString());
}

QString TDMDecomptes::ExportFileName(const QString& devise, const QString& suffixe)
{
    const bool en = english();
    // All parts go through one arg call, so a percent sign in a name is not taken for a
    // placeholder. The underscore before the currency stays when that is blank, and the name then
    // ends in _.pdf.
    const QString name = QStringLiteral("%1_%2_%3_%4_%5%6")
                             .arg(qSoc.isActive() && !qSoc.isEmpty() ? qSoc.text(u"initiales") : QString(),
                                  qAD.text(u"nom"), Translate(QStringLiteral("Royalty statement")),
                                  en ? qPeriodes.subtitle_en_short : qPeriodes.subtitle_lo_short, devise, suffixe);
    QString dir = ExportDir;
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    // Only the name is sanitised; the folder keeps its separators.
    return dir + SanitizeFileName(name);
}

QString TDMDecomptes::FCURR(double v) const
{
    const QString n = FormatStatementNumber(v, 2, tfs);
    return tfs.currencyBefore ? tfs.currency + QLatin1Char(' ') + n : n + QLatin1Char(' ') + tfs.currency;
}

// The sign goes in front of the whole amount, currency included: -5 in pounds gives - £ 5.00,
// where FCURR gives £ -5.00. Zero has no sign.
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
    // The Delphi epoch stands for no date, so it shows as empty, like a null or an invalid date.
    if (!d.isValid() || d == DelphiEpoch())
        return {};
    return d.toString(tfs.dateFormat);
}

QString TDMDecomptes::REPLACE(QString before, const QString& find, const QString& replaceby)
{
    // Qt would insert the replacement around every character if the searched text were empty.
    if (find.isEmpty())
        return before;
    return before.replace(find, replaceby, Qt::CaseInsensitive);
}

// Creates the table on first use, so an unknown name gives an empty table and not null. The object
// keeps ownership, and InitializeReport clears the rows without dropping the tables, so a pointer
// obtained earlier stays valid from one statement to the next.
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

// Read from a variable of the report, hence empty until InitializeReport has created one.
QStringList TDMDecomptes::unknownTypeCodes() const
{
    return RepX ? RepX->variable(QStringLiteral("ErrOnTypeDroits")).toStringList() : QStringList();
}

// Draws the rows marked ingraph as a half ring on the left, with a legend on the right. It reads
// only vChartValues, so it works once the summaries are filled.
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
        // A negative amount cannot have a slice: it counts as 0, keeps its legend line at 0.0 %
        // and does not reduce the total.
        const double v = std::max(0.0, vChartValues.valueAt(r, fv).toDouble());
        slices.append({vChartValues.valueAt(r, fl).toString(), v});
        total += v;
    }
    QImage image(size.expandedTo(QSize(10, 10)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // Stops at a white image, since the angles below divide by the total.
    if (slices.isEmpty() || total <= 0)
        return image;
    static const QColor palette[] = {QColor(0x2E, 0x5E, 0x8C), QColor(0xE0, 0x8A, 0x2C), QColor(0x5B, 0x9E, 0x4D),
                                     QColor(0xB8, 0x3B, 0x3B), QColor(0x7D, 0x5B, 0xA6), QColor(0x3A, 0xA6, 0xA0),
                                     QColor(0xC7, 0x6B, 0xA8), QColor(0x8C, 0x8C, 0x8C), QColor(0xB5, 0xA6, 0x2E),
                                     QColor(0x4F, 0x7C, 0xC9)};
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const int w = image.width(), h = image.height();
    // Limited by the width, to leave room for the legend, and by the height. A 400 by 200 image
    // gives min(110, 180) = 110, with the centre at (120, 155), so the half ring runs from 45 to
    // 155, centred in the height.
    const double radius = std::min(w * 0.55 / 2.0, h * 0.9);
    const QPointF centre(radius + 10, h - (h - radius) / 2.0);
    const QRectF outer(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Leaves a hole of 55 % of the radius.
    const QRectF inner = outer.adjusted(radius * 0.45, radius * 0.45, -radius * 0.45, -radius * 0.45);
    double angle = 180.0;
    QFont font = p.font();
    font.setPixelSize(std::max(10, h / 14));
    p.setFont(font);
    const double lineHeight = font.pixelSize() * 1.5;
    double legendY = std::max(4.0, (h - lineHeight * slices.size()) / 2.0);
    for (int i = 0; i < slices.size(); ++i) {
        // Qt measures angles counter-clockwise from the right, so starting at 180 with negative
        // spans goes clockwise over the top. A quarter of the total takes -45 degrees, and all the
        // slices together end at 0.
        const double span = -180.0 * slices[i].value / total;
        QPainterPath path;
        path.arcMoveTo(outer, angle);
        path.arcTo(outer, angle, span);
        // Runs back along the inner arc from the slice's end to its start; the joining line and
        // closeSubpath make the two straight edges.
        path.arcTo(inner, angle + span, -span);
        path.closeSubpath();
        // The colours start again from the first after the tenth slice.
        const QColor colour = palette[i % std::size(palette)];
        p.fillPath(path, colour);
        p.setPen(QPen(Qt::white, 1));
        p.drawPath(path);
        angle += span;
        // The ring ends at 2 * radius + 10, which leaves 20 pixels before the legend.
        const QRectF mark(2 * radius + 30, legendY, lineHeight * 0.6, lineHeight * 0.6);
        p.fillRect(mark, colour);
        p.setPen(Qt::black);
        p.drawText(
            QPointF(mark.right() + 6, mark.bottom()),
            QStringLiteral("%1 (%2 %)").arg(slices[i].label, QString::number(100.0 * slices[i].value / total, 'f', 1)));
        legendY += lineHeight;
    }
    return image;
}

// InitializeReport must have run first; without it there is no report, and this raises.
report::PreparedReport TDMDecomptes::PrepareReport()
{
    if (!RepX)
        throw Failure(QStringLiteral("Le décompte n'est pas préparé"));
    return RepX->prepare();
}

// The file name is that of the latest InitializeReport, so a prepared report has to be written
// before the next statement is initialised.
void TDMDecomptes::WritePdf(const report::PreparedReport& prepared) const
{
    report::writePdf(prepared, exPDF.fileName);
}

} // namespace vesk::statements
