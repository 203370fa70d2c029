/*
 * Turns the options of the two hit parades into SQL, and the resulting rows into reports or a
 * workbook. WorksStatement() and GroupsStatement() fill a fixed text with macros, for the parts of
 * the SQL that vary, and parameters, for the values; Statement::openOn() then runs it on a query.
 * The ranking, block sums and grand totals are computed by the database, so the report code mostly
 * places fields. The column aliases in the SQL are therefore a contract with the report bands and
 * the workbook writer, which look them up by name.
 */
#include "HitParadeRules.h"

#include "platform/db/SqlText.h"
#include "platform/i18n/ResourceString.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace vesk::hitparade {

VESK_RESOURCESTRING(HitParade, Err_YouMustChooseASACEMCategory, "Vous devez choisir une rubrique");
VESK_RESOURCESTRING(HitParade, Err_YouMustChooseATag, "Vous devez choisir un tag");
VESK_RESOURCESTRING(HitParade, Err_YouMustChooseATypeOfRight, "Vous devez cocher au moins un type de droits");
VESK_RESOURCESTRING(HitParade, Err_YouMustChooseACompany, "Vous devez choisir une société");
VESK_RESOURCESTRING(HitParade, Err_YouMustChooseAGroup, "Vous devez choisir un groupe d'oeuvres");
VESK_RESOURCESTRING(HitParade, Err_YouMustChooseAGroupOfCategories, "Vous devez choisir un groupe de rubriques");

using namespace report;

// WorksStatement() and GroupsStatement() leave out the macros of options that are off, such as
// &limit, and count on an absent macro expanding to nothing.
QString Statement::expanded() const
{
    return db::expandMacros(text, macros);
}

// Closes the query before changing its text, then sets the parameters, since they belong to the
// new text.
void Statement::applyTo(db::Query& query) const
{
    query.close();
    query.setSql(expanded());
    for (auto it = params.begin(); it != params.end(); ++it)
        query.setParam(it.key(), it.value());
}

// Runs the statement with PostgreSQL's JIT compilation off and then puts the session's setting
// back. The previous value is read first, not assumed, because the connection is shared with other
// queries.
void Statement::openOn(db::Query& query) const
{
    db::Connection& c = query.connection();
    const QString jit = c.exec(QStringLiteral("SELECT current_setting('jit')")).text(0, 0);
    // The last argument, false, sets the value for the session and not just for the current
    // transaction, as SET does below.
    auto restore = [&c, &jit] { db::exec(c, QStringLiteral("SELECT set_config('jit', $1, false)"), {jit}); };
    c.exec(QStringLiteral("SET jit = off"));
    try {
        applyTo(query);
        query.open();
    } catch (...) {
        // Inside a transaction that the failed statement has aborted, PostgreSQL refuses further
        // commands, so the restore can fail too. Its exception is swallowed so that the rethrow
        // below passes on the first one.
        try {
            restore();
        } catch (...) { // the statement's own failure is the one to tell
        }
        throw;
    }
    // Outside the try block, so that a failure here reaches the caller and does not trigger a
    // second restore.
    restore();
}

// Splits the typed text at commas and brings each account to nine characters. The first blank
// piece ends the list, whatever follows it. For example "123, 4567890123,,55" gives "000000123"
// and "456789012"; 55 comes after the blank piece and is dropped.
QStringList SacemAccounts(const QString& typed)
{
    QStringList pieces;
    QString piece;
    bool ended = false;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        const QChar c = typed.at(i);
        // A backslash takes the next character literally, so "12\,3" is one piece, "12,3". At the
        // very end of the text it has nothing to escape and is kept as an ordinary character.
        if (c == QLatin1Char('\\') && i + 1 < typed.size()) {
            piece += typed.at(++i);
        } else if (c == QLatin1Char(',')) {
            pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    // The last piece has no comma after it. Empty input also arrives here as one empty piece,
    // which the loop below turns into an empty list.
    pieces << piece;
    QStringList accounts;
    for (const QString& p : std::as_const(pieces)) {
        const QString t = p.trimmed();
        // Once set, ended stays set, so later pieces are skipped even when they hold text.
        if (t.isEmpty() || ended) {
            ended = true;
            continue;
        }
        // Longer entries keep their first nine characters; shorter ones are padded with zeros on
        // the left.
        accounts << (t.size() >= 9 ? t.left(9) : t.rightJustified(9, QLatin1Char('0')));
    }
    return accounts;
}

// Makes a text usable as a single file name: control characters and those that separate paths or
// are reserved on Windows become underscores, one for one, and runs of dots shrink to one dot. It
// must get a name and not a path, as it would replace the path's slashes.
QString SafeFileNamePart(const QString& text)
{
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 32 || c.unicode() == 127 || forbidden.contains(c))
            c = QLatin1Char('_');
    // Repeated because one pass can leave a pair behind: "a...b" becomes "a..b" after the first
    // pass and "a.b" after the second.
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("."));
    return out;
}

namespace {

QString monthYear(QDate d)
{
    return d.toString(QStringLiteral("MM-yyyy"));
}

QString money(double v)
{
    return formatNumber(v, NumberFormat::money());
}

} // namespace

// --- Hit parade of works ---------------------------------------------------

void CheckWorks(const WorksOptions& o)
{
    using S = WorksOptions::Scope;
    // Each test throws, so the user hears of the first problem only, and the order of the tests
    // decides which one. The tests on the scope and on the group of categories also guarantee the
    // optionals that WorksStatement() dereferences.
    if (o.rubriques == 1 && !o.rubCode)
        throw Refusal(Err_YouMustChooseASACEMCategory.text());
    if (o.scope == S::Tags && !o.idtag)
        throw Refusal(Err_YouMustChooseATag.text());
    // With no type ticked, WorksStatement() would write an empty IN list, which is not valid SQL.
    if (!o.dep && !o.drm && !o.phono && !o.dd)
        throw Refusal(Err_YouMustChooseATypeOfRight.text());
    if (o.scope == S::Company && !o.idsociete)
        throw Refusal(Err_YouMustChooseACompany.text());
    if (o.scope == S::Group && !o.idgroupe)
        throw Refusal(Err_YouMustChooseAGroup.text());
    if (o.rubriques == 2 && !o.idgrouperub)
        throw Refusal(Err_YouMustChooseAGroupOfCategories.text());
}

// The ranking, then the runs of consecutive rows of one work (the report's
// blocks): their numbers and their sums, and the sums of all the rows. The
// amounts are stored as floating numbers: each work's sums are made as
// such (a sum of numerics costs three times as much over a million lines)
// and handed on as numerics, which drop the floating noise; the sums over
// rows and blocks add those numerics. Quantities add up in 64 bits. The
// names are looked up for the rows kept only.
static const char* const kWorksText =
    "WITH toeuvres AS ( &selectoeuvres ) "
    ", sums AS ( "
    "SELECT r.idoeu, "
    "SUM(CASE WHEN r.idtypeofright = 1 THEN r.amountpaid END)::numeric AS dep, "
    "SUM(CASE WHEN r.idtypeofright = 2 THEN r.amountpaid END)::numeric AS drm, "
    "SUM(CASE WHEN r.idtypeofright = 3 THEN r.amountpaid END)::numeric AS phono, "
    "SUM(CASE WHEN r.idtypeofright BETWEEN 4 AND 20 THEN r.amountpaid END)::numeric AS dd, "
    "SUM(r.amountpaid)::numeric AS bigsum, SUM(r.qty) AS qte, "
    "&paysorigine AS pays, (&producteur)::text AS prod "
    "FROM rights r &jointoeuvres "
    "WHERE r.date_paid BETWEEN :datemin::date AND :datemax::date "
    "&filter_tor &devise &rectifs &remboursements &comptesacem &rubrique &genre "
    "GROUP BY r.idoeu &groupby ) "
    ", ranking AS ( "
    "SELECT s.idoeu, o.cocv, o.titrelong, s.pays, s.dep, s.drm, s.phono, s.dd, "
    "COALESCE(s.dep, 0) + COALESCE(s.drm, 0) + COALESCE(s.phono, 0) + COALESCE(s.dd, 0) AS total, "
    "s.bigsum, s.qte, s.prod "
    "FROM sums s JOIN oeu o ON o.idoeu = s.idoeu "
    "WHERE s.idoeu <> -1 &seuil "
    "ORDER BY &orderby &limit ) "
    ", numbered AS ( SELECT k.*, row_number() OVER (ORDER BY &orderby) AS ligne FROM ranking k ) "
    ", runs AS ( SELECT n.*, n.ligne - row_number() OVER (PARTITION BY n.idoeu ORDER BY n.ligne) AS suite "
    "FROM numbered n ) "
    ", blocks AS ( SELECT u.*, min(u.ligne) OVER (PARTITION BY u.idoeu, u.suite) AS debutbloc FROM runs u ) "
    "SELECT b.idoeu, b.cocv, b.titrelong, b.pays, b.dep, b.drm, b.phono, b.dd, b.total, b.bigsum, b.qte, "
    "COALESCE((SELECT t.nom FROM territoires t WHERE t.tisn = b.pays ORDER BY t.isobsolete, t.idterritoire "
    "LIMIT 1), '')::text AS nompays, "
    "COALESCE((SELECT c.nom FROM codesproducteurs c WHERE c.code = b.prod ORDER BY c.nom LIMIT 1), '')::text "
    "AS nomprod, "
    "b.prod, (SELECT n.aggname FROM nomsad n WHERE n.idoeu = b.idoeu) AS actorsnames, b.ligne, "
    "dense_rank() OVER (ORDER BY b.debutbloc) AS rang, "
    "SUM(b.dep) OVER bloc AS blocdep, SUM(b.drm) OVER bloc AS blocdrm, SUM(b.phono) OVER bloc AS blocphono, "
    "SUM(b.dd) OVER bloc AS blocdd, SUM(b.total) OVER bloc AS bloctotal, SUM(b.qte) OVER bloc AS blocqte, "
    "SUM(b.dep) OVER () AS sumdep, SUM(b.drm) OVER () AS sumdrm, SUM(b.phono) OVER () AS sumphono, "
    "SUM(b.dd) OVER () AS sumdd, SUM(b.total) OVER () AS sumtotal, SUM(b.qte) OVER () AS sumqte "
    "FROM blocks b WINDOW bloc AS (PARTITION BY b.debutbloc) "
    "ORDER BY b.ligne";

// Fills kWorksText for the given options. User values travel as parameters; the macros hold fixed
// fragments and formatted integers, so typed text does not enter the SQL itself. Options out of
// range are clamped to the nearest choice, but missing mandatory ones are refused with an
// exception.
Statement WorksStatement(const WorksOptions& o)
{
    using S = WorksOptions::Scope;
    // Has to come first: the scope and category branches below dereference optionals without
    // testing them.
    CheckWorks(o);
    Statement st;
    st.text = QString::fromLatin1(kWorksText);
    auto macro = [&st](const char* name, const QString& text) { st.macros.insert(QString::fromLatin1(name), text); };

    // scope; every work is read through the ranking's own join on the works,
    // so that all of them need no join of their own
    if (o.scope != S::All && o.scope != S::Account)
        macro("jointoeuvres", QStringLiteral("JOIN toeuvres t ON t.idoeu = r.idoeu"));
    switch (o.scope) {
    // The text names the toeuvres query in every case, so it needs a body here too. Without the
    // join nothing reads it, and PostgreSQL does not run an unreferenced WITH query.
    case S::All:
    case S::Account: macro("selectoeuvres", QStringLiteral("SELECT idoeu FROM oeu")); break;
    case S::Company:
        macro("selectoeuvres", QStringLiteral("SELECT idoeu FROM oeu WHERE idsociete = :socid"));
        st.params.insert(QStringLiteral("socid"), *o.idsociete);
        break;
    case S::Group:
        macro("selectoeuvres", QStringLiteral("SELECT idoeu FROM oegroupes WHERE idgroupe = :idgr"));
        st.params.insert(QStringLiteral("idgr"), *o.idgroupe);
        break;
    case S::Tags:
        // DISTINCT matters because a work can sit in several groups carrying the tag. Listed
        // twice, it would join each of its lines twice and double its amounts.
        macro("selectoeuvres", QStringLiteral("SELECT DISTINCT og.idoeu FROM oegroupes og "
                                              "JOIN taglinks tl ON tl.idgroupe = og.idgroupe WHERE tl.idtag = :idtag"));
        st.params.insert(QStringLiteral("idtag"), *o.idtag);
        break;
    }

    // types of right, in the order of the boxes
    if (!(o.dep && o.drm && o.phono && o.dd)) {
        // Reached when at least one box is unticked. With all four ticked no filter is written, so
        // bigsum and qte would also take in lines whose type lies outside 1 to 20, while the four
        // separate sums would not.
        QStringList types;
        if (o.dep)
            types << QStringLiteral("1");
        if (o.drm)
            types << QStringLiteral("2");
        if (o.phono)
            types << QStringLiteral("3");
        // The same range, 4 to 20, as the dd sum in the statement; the two have to change
        // together.
        if (o.dd)
            for (int t = 4; t <= 20; ++t)
                types << QString::number(t);
        macro("filter_tor", QStringLiteral("AND r.idtypeofright IN (") + types.join(QLatin1Char(',')) + u')');
    }

    // a line without a country of origin is of country 0, in the row and in
    // the grouping alike (one row, not two showing 0)
    macro("paysorigine", o.sepPays ? QStringLiteral("COALESCE(r.paysorigine, 0)") : QStringLiteral("0"));
    // When producers are not separated the column is a constant, which is why it can stay out of
    // the grouping.
    macro("producteur", o.sepProd ? QStringLiteral("r.producteur") : QStringLiteral("''"));
    // Each piece starts with a comma because it follows r.idoeu in the statement. The country
    // expression must match the selected one, as PostgreSQL accepts a selected column only if it
    // is grouped or aggregated. With neither option the macro is empty and each work has one row.
    QString groupBy;
    if (o.sepPays)
        groupBy += QStringLiteral(", COALESCE(r.paysorigine, 0)");
    if (o.sepProd)
        groupBy += QStringLiteral(", r.producteur");
    macro("groupby", groupBy);

    // The index is the option's value: 0 adds no condition, and 4 covers the values that 2, 3 and
    // 5 select one by one. A value outside 0 to 5 is clamped, so 7 acts as 5.
    static const std::array<const char*, 6> rectifs{"",
                                                    "AND r.sacem_typerepart = 1",
                                                    "AND r.sacem_typerepart = 2",
                                                    "AND r.sacem_typerepart = 3",
                                                    "AND r.sacem_typerepart IN (2, 3, 8)",
                                                    "AND r.sacem_typerepart = 8"};
    macro("rectifs", QString::fromLatin1(rectifs.at(size_t(std::clamp(o.rectifs, 0, 5)))));

    // A blank account text adds no condition, so the account scope then ranks all works. Otherwise
    // the accounts travel as one array parameter, however many there are.
    if (o.scope == S::Account && !o.accounts.trimmed().isEmpty()) {
        macro("comptesacem", QStringLiteral("AND r.sacem_adapayer = ANY (:comptes::text[])"));
        st.params.insert(QStringLiteral("comptes"), db::textArrayLiteral(SacemAccounts(o.accounts)));
    }

    // A single category is compared as text with rubScode. A group of categories goes through
    // integers, because its members are matched by coderub.
    if (o.rubriques == 1) {
        macro("rubrique", QStringLiteral("AND r.sacem_rubrique4car = :rubscode"));
        st.params.insert(QStringLiteral("rubscode"), o.rubScode);
    } else if (o.rubriques == 2) {
        macro("rubrique", QStringLiteral("AND r.sacem_rubrique4car::integer IN "
                                         "(SELECT coderub FROM rubsdugroupe WHERE idgrouperub = :idgrouperub)"));
        st.params.insert(QStringLiteral("idgrouperub"), *o.idgrouperub);
    }

    // IS NOT TRUE keeps the lines whose flag is null among those that are not refunds; a plain
    // comparison with false would lose them.
    if (o.remboursements == 1)
        macro("remboursements", QStringLiteral("AND r.sacem_isremboursement IS NOT TRUE"));
    else if (o.remboursements == 2)
        macro("remboursements", QStringLiteral("AND r.sacem_isremboursement IS TRUE"));

    if (!o.genre.isEmpty()) {
        macro("genre", QStringLiteral("AND r.sacem_genre = :genre"));
        // Only the first three characters are compared, while WorksTypesLine() shows the genre in
        // full.
        st.params.insert(QStringLiteral("genre"), o.genre.left(3));
    }

    if (!o.devise.isEmpty()) {
        macro("devise", QStringLiteral("AND r.devise = :devise"));
        st.params.insert(QStringLiteral("devise"), o.devise);
    }

    // The threshold applies after grouping, to each row's bigsum, and is strict: with 100, a row
    // of exactly 100 is left out. When rows are split by producer or country, each part has to
    // pass it alone. Zero or less means no threshold, so negative sums stay in.
    if (o.seuil > 0) {
        macro("seuil", QStringLiteral("AND s.bigsum > :seuil::numeric"));
        st.params.insert(QStringLiteral("seuil"), o.seuil);
    }

    // the work's key last, so that equal amounts keep one order from run to run
    static const std::array<const char*, 3> orders{"bigsum DESC", "titrelong", "cocv"};
    // The same text orders the rows kept by the limit and numbers them afterwards, so both agree.
    // The names must stay plain column names of the ranking: PostgreSQL resolves a bare name in
    // ORDER BY to the output column first, which settles idoeu although both joined tables have
    // one.
    macro("orderby",
          QString::fromLatin1(orders.at(size_t(std::clamp(o.order, 0, 2)))) + QStringLiteral(", prod, pays, idoeu"));
    // The limit counts rows, not works: a work split over three countries can use up three. The
    // totals are computed after it and so cover the kept rows only. A negative limit becomes 0 and
    // returns nothing; no limit at all leaves the clause out.
    if (o.limit)
        macro("limit", QStringLiteral("LIMIT ") + QString::number(std::max(0, *o.limit)));

    // BETWEEN includes both dates.
    st.params.insert(QStringLiteral("datemin"), o.datemin);
    st.params.insert(QStringLiteral("datemax"), o.datemax);
    return st;
}

namespace {

// Two wordings of the same scope: label goes into the report title, tag into file names.
struct ScopeTexts {
    QString label, tag;
};

ScopeTexts scopeTexts(const WorksOptions& o)
{
    using S = WorksOptions::Scope;
    switch (o.scope) {
    case S::All: return {QStringLiteral("Toutes les oeuvres"), {}};
    case S::Company: return {QStringLiteral("Société ") + o.companyName, QStringLiteral("Soc[") + o.companyName + u']'};
    case S::Group: return {QStringLiteral("Groupe ") + o.groupName, QStringLiteral("Grp[") + o.groupName + u']'};
    case S::Tags: return {QStringLiteral("Tags/Groupe : ") + o.tagName, QStringLiteral("Tags[") + o.tagName + u']'};
    case S::Account: return {QStringLiteral("Compte ") + o.accounts, QStringLiteral("Cpt[") + o.accounts + u']'};
    }
    // Reached only if scope holds a value outside the enumerators handled above; both texts are
    // then empty.
    return {};
}

// The order is fixed and matches the report's columns. The types line and the default file name
// both start from this list.
QStringList tickedTypes(const WorksOptions& o)
{
    QStringList t;
    if (o.dep)
        t << QStringLiteral("DEP");
    if (o.drm)
        t << QStringLiteral("DRM");
    if (o.phono)
        t << QStringLiteral("Phono");
    if (o.dd)
        t << QStringLiteral("DroitsDirects");
    return t;
}

} // namespace

// Example with all works, January to March 2024 and remboursements 0: "Toutes les oeuvres -
// Répart. 01-2024 à 03-2024 - y compris remboursements". The wordings follow the values
// WorksStatement() tests: 1 leaves refunds out, 2 keeps refunds alone.
QString WorksTitle(const WorksOptions& o)
{
    static const std::array<const char*, 3> refunds{"y compris remboursements", "hors remboursements",
                                                    "uniquement remboursements"};
    return scopeTexts(o).label + QStringLiteral(" - Répart. ") + monthYear(o.datemin) + QStringLiteral(" à ")
           + monthYear(o.datemax) + QStringLiteral(" - ")
           + QString::fromUtf8(refunds.at(size_t(std::clamp(o.remboursements, 0, 2))));
}

// With dep and phono ticked and no category chosen this gives "DEP+Phono Rubrique(s) : Toutes".
// The missing code is tolerated, since the options need not have passed CheckWorks().
QString WorksTypesLine(const WorksOptions& o)
{
    QString line = tickedTypes(o).join(QLatin1Char('+')) + QStringLiteral(" Rubrique(s) : ");
    if (o.rubriques == 1)
        line += QStringLiteral(" n°") + (o.rubCode ? QString::number(*o.rubCode) : QString());
    else if (o.rubriques == 2)
        line += u' ' + o.groupeRubNom;
    else
        line += QStringLiteral("Toutes");
    if (!o.genre.isEmpty())
        line += QStringLiteral(" - Genre : ") + o.genre;
    return line;
}

// Months only, the days are dropped: 1 January to 31 March 2024 gives "01-2024-03-2024".
QString WorksPeriod(const WorksOptions& o)
{
    return monthYear(o.datemin) + u'-' + monthYear(o.datemax);
}

QString WorksFileLabel(const WorksOptions& o)
{
    return scopeTexts(o).tag + u' ' + WorksPeriod(o);
}

// Fills the Rubrique column of the workbook, with the same text on every row.
QString WorksHeadingText(const WorksOptions& o)
{
    if (o.rubriques == 1)
        return (o.rubCode ? QString::number(*o.rubCode) : QString()) + u' ' + o.rubNom;
    if (o.rubriques == 2)
        return o.groupeRubNom;
    return QStringLiteral("Toutes rubs");
}

// Composes the name from scope, period, types and category. For company Abc, January to March
// 2024, the first three types and category 12 it gives "Soc[Abc] 01-2024-03-2024 - DEP-DRM+Phono
// rub 12.XLS".
QString WorksDefaultFileName(const WorksOptions& o, const QString& folder)
{
    QString types = tickedTypes(o).join(QLatin1Char('+'));
    // Changes the first plus sign only; with a single type there is none and the text stays as it
    // is.
    if (const qsizetype plus = types.indexOf(QLatin1Char('+')); plus >= 0)
        types[plus] = QLatin1Char('-');
    QString name = WorksFileLabel(o) + QStringLiteral(" - ") + types;
    if (o.rubriques == 1)
        name += QStringLiteral(" rub ") + (o.rubCode ? QString::number(*o.rubCode) : QString());
    else if (o.rubriques == 2)
        name += u' ' + o.groupeRubNom;
    // The cleaning covers the composed name, which can hold typed text and names from the
    // database; the folder is joined afterwards so that its separators survive.
    return QDir(folder).filePath(SafeFileNamePart(name) + QStringLiteral(".XLS"));
}

// --- The works report ------------------------------------------------------
//
// A4 landscape. Title lines, the column headings on each page, one block per
// run of rows of one work (its heading line carries the block's sums, read
// from the statement), the detail rows under it when rows are split, the
// total of all rows and the page footer. Every band that shows amounts
// reads the same table of columns.

namespace {

// One amount column across all bands. The three field names are aliases in kWorksText: the row's
// own amount, the sum of its block and the sum of all rows.
struct AmountColumn {
    const char* caption;
    const char* detail; // field of a row
    const char* block;  // field of the block's sums
    const char* total;  // field of the sums of all rows
    double x, w;
    bool quantity;
};

// The columns touch: each x is the previous x plus its w, from 127 to 251 + 26 = 277. Changing a
// width means moving every column after it. The texts to the left of the amounts end at 127.
const std::array<AmountColumn, 6> kAmountColumns{{
    {"DEP", "dep", "blocdep", "sumdep", 127, 24, false},
    {"DRM", "drm", "blocdrm", "sumdrm", 151, 24, false},
    {"Phono", "phono", "blocphono", "sumphono", 175, 24, false},
    {"DroitsDirects", "dd", "blocdd", "sumdd", 199, 26, false},
    {"Total", "total", "bloctotal", "sumtotal", 225, 26, false},
    {"Quantités", "qte", "blocqte", "sumqte", 251, 26, true},
}};

NumberFormat quantityFormat()
{
    return NumberFormat::grouped(0);
}

NumberFormat formatOf(const AmountColumn& c)
{
    return c.quantity ? quantityFormat() : NumberFormat::money();
}

// The member order matters: bold and small are derived from base, and members are initialised in
// the order of their declaration.
struct Styles {
    Style base = Style().font(QStringLiteral("Arial"), 8);
    Style bold = base.bold();
    Style small = base.size(7);
};

// The bracketed names are report variables, set by CreateWorksReport().
void titleBand(Section& s, const Styles& st)
{
    const double width = s.bodyWidth();
    Band& t = s.title(20);
    t.addText(QStringLiteral("mTitre"), {0, 0, width, 7}, QStringLiteral("HIT PARADE"), st.bold.size(14).center());
    t.addText(QStringLiteral("mGroupe"), {0, 7, width, 6}, QStringLiteral("[groupe]"), st.bold.size(10).center());
    t.addText(QStringLiteral("mTypeDroits"), {0, 13, width, 6}, QStringLiteral("[typedroits]"), st.base.center());
}

void columnHeadingsBand(Section& s, const Styles& st)
{
    Band& h = s.pageHeader(6);
    h.addText(QStringLiteral("mHdrRang"), {0, 0, 12, 6}, QStringLiteral("Rang"), st.bold);
    h.addText(QStringLiteral("mHdrOeuvre"), {12, 0, 115, 6}, QStringLiteral("Oeuvre"), st.bold);
    for (const AmountColumn& c : kAmountColumns)
        h.addText(QStringLiteral("mHdr") + QLatin1String(c.detail), {c.x, 0, c.w, 6}, QString::fromUtf8(c.caption),
                  st.bold.right());
    h.addLine({0, 6, s.bodyWidth(), 0}, 0.3);
}

// The block sums are window sums repeated on every row of the block, so the heading can read them
// from the block's first row, before the others are laid out.
void blockHeadingBand(Band& b, const Styles& st)
{
    b.addField(QStringLiteral("mRang"), {0, 0, 12, 5}, QStringLiteral("rang"), st.bold);
    b.addField(QStringLiteral("mTitrelong"), {12, 0, 90, 5}, QStringLiteral("titrelong"), st.bold);
    b.addField(QStringLiteral("mCocv"), {102, 0, 25, 5}, QStringLiteral("cocv"), st.base);
    for (const AmountColumn& c : kAmountColumns)
        b.addField(QStringLiteral("mBloc") + QLatin1String(c.detail), {c.x, 0, c.w, 5}, QLatin1String(c.block),
                   st.bold.right(), formatOf(c));
}

// Shown when rows are split by producer or country. Otherwise a work has a single row and the
// heading line above already carries its amounts. Zeros are left blank here, unlike in the
// heading.
void detailBand(Band& d, const Styles& st)
{
    d.visibleWhen = [](Context& c) { return c.var(QStringLiteral("showdetail")).toBool(); };
    d.addField(QStringLiteral("mProd"), {12, 0, 10, 4.5}, QStringLiteral("prod"), st.small);
    d.addField(QStringLiteral("mNomProd"), {22, 0, 48, 4.5}, QStringLiteral("nomprod"), st.small);
    d.addField(QStringLiteral("mPays"), {70, 0, 10, 4.5}, QStringLiteral("pays"), st.small);
    d.addField(QStringLiteral("mNomPays"), {80, 0, 47, 4.5}, QStringLiteral("nompays"), st.small);
    for (const AmountColumn& c : kAmountColumns)
        d.addField(QStringLiteral("mDet") + QLatin1String(c.detail), {c.x, 0, c.w, 4.5}, QLatin1String(c.detail),
                   st.small.right(), formatOf(c).blankingZero());
}

// The totals come from windows over the whole result, so each row carries the same values and row
// 0 is enough. An empty result has no row 0 and shows zeros.
void totalBand(Section& s, const Styles& st, const db::DataSet& rows)
{
    Band& t = s.summary(7);
    t.addLine({0, 0.5, s.bodyWidth(), 0}, 0.3);
    t.addText(QStringLiteral("mTotal"), {12, 1, 115, 6}, QStringLiteral("Total"), st.bold);
    for (const AmountColumn& c : kAmountColumns) {
        // the sums of all rows, read from the statement before layout
        const double v = rows.isEmpty() ? 0 : rows.valueAt(0, QLatin1String(c.total)).toDouble();
        const QString shown = formatNumber(v, formatOf(c));
        // The text is captured by value because the function runs during layout, after this loop
        // has ended.
        t.addValue(
            QStringLiteral("mTot") + QLatin1String(c.detail), {c.x, 1, c.w, 6}, [shown](Context&) { return shown; },
            st.bold.right());
    }
}

void pageFooterBand(Section& s, const Styles& st)
{
    Band& f = s.pageFooter(6);
    f.addText(QStringLiteral("mImprime"), {0, 0, 150, 6}, QStringLiteral("Imprimé le [Date]"), st.small.italic());
    f.addText(QStringLiteral("mPage"), {150, 0, s.bodyWidth() - 150, 6},
              QStringLiteral("Page [Page#] sur [TotalPages#]"), st.small.italic().right());
}

} // namespace

// Builds the report without laying it out. The list keeps a pointer to rows, so the data set must
// stay open and outlive the report's preparation.
std::unique_ptr<Report> CreateWorksReport(db::DataSet& rows, const WorksOptions& o)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Hit Parade");
    r->setVariable(QStringLiteral("groupe"), WorksTitle(o));
    r->setVariable(QStringLiteral("typedroits"), WorksTypesLine(o));
    // Read by the detail band for each row; it follows the same two options that split the rows in
    // the statement.
    r->setVariable(QStringLiteral("showdetail"), o.sepProd || o.sepPays);
    const Styles st;
    Section& s = r->addSection(QStringLiteral("Page1"));
    s.landscape = true;
    titleBand(s, st);
    columnHeadingsBand(s, st);
    DataList& l = s.addList(QStringLiteral("q1"), &rows);
    Group& block = l.addGroup(QStringLiteral("rang"));
    block.header = std::make_unique<Band>(Band::Kind::GroupHeader, 5);
    blockHeadingBand(*block.header, st);
    detailBand(l.row(4.5), st);
    totalBand(s, st, rows);
    pageFooterBand(s, st);
    return r;
}

// --- The works workbook ----------------------------------------------------

void WriteWorksWorkbook(const db::DataSet& rows, const WorksOptions& o, const QString& fileName)
{
    using namespace spreadsheet;
    // The position is the column number used by the writes below, so inserting a heading means
    // shifting them. Columns 10 and 11 get a heading but no cells.
    static const std::array<const char*, 18> headings{"Titre",
                                                      "Cocv",
                                                      "DEP",
                                                      "DRM",
                                                      "PHONO",
                                                      "DroitsDirects",
                                                      "Total",
                                                      "TotalOeuvre",
                                                      "Qte",
                                                      "Periode",
                                                      "MontantOeuvre (phono)",
                                                      "TauxGestion",
                                                      "Rubrique",
                                                      "CodeProd",
                                                      "Producteur",
                                                      "CodePays",
                                                      "Pays",
                                                      "Auteurs"};
    auto w = WorkbookWriter::create(WorkbookWriter::Kind::Xls);
    const int sh = w->addSheet();
    CellFormat bold;
    bold.bold = true;
    // Longest text so far in the first eight columns, starting with the headings; the columns
    // after them keep their default width.
    std::array<qsizetype, 8> widths{};
    for (int c = 0; c < int(headings.size()); ++c) {
        const QString h = QString::fromLatin1(headings.at(size_t(c)));
        w->writeText(sh, 0, c, h, bold);
        if (c < 8)
            widths.at(size_t(c)) = h.size();
    }
    const QString period = WorksPeriod(o);
    const QString heading = WorksHeadingText(o);
    // Entry a goes to column 2 + a, so this order must follow the headings from DEP to
    // TotalOeuvre. The last one, bigsum, is the sum made without regard to type.
    const char* const amounts[] = {"dep", "drm", "phono", "dd", "total", "bigsum"};
    for (int i = 0; i < rows.rowCount(); ++i) {
        // Row 0 holds the headings.
        const int row = i + 1;
        auto text = [&](int col, const char* field) {
            const QString v = rows.valueAt(i, QLatin1String(field)).toString();
            w->writeText(sh, row, col, v);
            if (col < 8)
                widths.at(size_t(col)) = std::max(widths.at(size_t(col)), v.size());
        };
        text(0, "titrelong");
        text(1, "cocv");
        for (int a = 0; a < 6; ++a) {
            const double v = rows.valueAt(i, QLatin1String(amounts[a])).toDouble(); // null written as 0
            w->writeNumber(sh, row, 2 + a, v);
            // Measures the number with two decimals: 1234.5 counts as "1234.50", 7 characters.
            widths.at(size_t(2 + a)) = std::max(widths.at(size_t(2 + a)), QString::number(v, 'f', 2).size());
        }
        // a quantity is written whole, whatever its size
        w->writeNumber(sh, row, 8, double(rows.valueAt(i, "qte").toLongLong()));
        w->writeText(sh, row, 9, period);
        w->writeText(sh, row, 12, heading);
        text(13, "prod");
        text(14, "nomprod");
        w->writeNumber(sh, row, 15, rows.valueAt(i, "pays").toInt());
        text(16, "nompays");
        text(17, "actorsnames");
    }
    // Two characters of margin, with the text capped at 80: a title of 30 gives 32, one of 120
    // gives 82 and overruns its column.
    for (int c = 0; c < 8; ++c)
        w->setColumnWidth(sh, c, double(std::min<qsizetype>(widths.at(size_t(c)), 80)) + 2);
    w->save(fileName);
}

// --- Hit parade of work groups ---------------------------------------------

const std::vector<GroupType>& GroupTypes()
{
    // The index of an entry links the form's check boxes, GroupsOptions::ticked and the
    // statement's parameters, so the order counts as well as the contents. The list is static, so
    // the returned reference stays valid. A type missing here has no case in the statement and
    // adds 0.
    static const std::vector<GroupType> types{
        {"DEP", "DEP", "showDEP", 1},
        {"DRM", "DRM", "showDRM", 2},
        {"Phono", "Phono", "showPhono", 3},
        {"DIVers", "DIV", "showDIV", 4},
        {"ETRanger", "ETR", "showETR", 5},
        {"PAPier", "PAP", "showPAP", 6},
        {"ALBums", "ALB", "showALB", 7},
        {"LICences", "LIC", "showLIC", 8},
        {"DEP étranger", "ETDEP", "showETDEP", 9},
        {"DRM étranger", "ETDRM", "showETDRM", 10},
        {"Phono étranger", "ETPHO", "showETPHO", 11},
        {"Divers étranger", "ETDIV", "showETDIV", 12},
        {"Papier étranger", "ETPAP", "showETPAP", 13},
        {"Albums étranger", "ETALB", "showETALB", 14},
        {"Licences étranger", "ETLIC", "showETLIC", 15},
        {"Autre 1", "A1", "showA1", 16},
        {"Autre 2", "A2", "showA2", 17},
        {"Autre 3", "A3", "showA3", 18},
        {"Autre 4", "A4", "showA4", 19},
        {"Autre 5", "A5", "showA5", 20},
    };
    return types;
}

// Per line, its amount by its type: the amount paid, times the currency's
// rate for the foreign rights, times the quantity for sheet music; a
// songbook line counts for each work of its songbook, a type 7 line then
// for the songbook's share of it divided by its number of works.
static const char* const kGroupsText =
    "WITH taux AS ( SELECT DISTINCT ON (code) code, taux FROM parites WHERE taux IS NOT NULL ORDER BY code, taux ) "
    ", groupesvus AS ( SELECT g.idgroupe, g.nom FROM groupes g "
    "WHERE EXISTS (SELECT 1 FROM oegroupes og WHERE og.idgroupe = g.idgroupe) &jointags ) "
    ", oeuvres AS ( SELECT DISTINCT og.idoeu FROM oegroupes og JOIN groupesvus gv ON gv.idgroupe = og.idgroupe ) "
    ", lignes AS ( "
    "SELECT COALESCE(ro.idoeu, r.idoeu) AS idoeu, r.idtypeofright AS type, "
    "CASE WHEN r.idtypeofright IN (5, 9, 10, 11, 12, 13, 14, 15) "
    "THEN r.amountpaid::numeric * COALESCE(t.taux, 1) "
    "WHEN r.idtypeofright = 6 THEN r.qty::numeric * r.amountpaid::numeric "
    "WHEN r.idtypeofright = 7 THEN r.qty::numeric * r.amountpaid::numeric * rc.pctrevers::numeric / 100 "
    "/ COALESCE(rc.nbo, 1) "
    "ELSE r.amountpaid::numeric END AS montant "
    "FROM rights r "
    "LEFT JOIN recueils rc ON rc.id_recueil = r.id_recueil "
    "LEFT JOIN (SELECT DISTINCT id_recueil, idoeu FROM roeu) ro ON ro.id_recueil = r.id_recueil "
    "LEFT JOIN taux t ON t.code = r.currency "
    "WHERE r.date_paid BETWEEN :datemin::date AND :datemax::date ) "
    ", paroeuvre AS ( "
    "SELECT l.idoeu, SUM(CASE &types ELSE 0 END) AS montant "
    "FROM lignes l JOIN oeuvres o ON o.idoeu = l.idoeu GROUP BY l.idoeu ) "
    "SELECT gv.nom, SUM(COALESCE(p.montant, 0)) AS montant, SUM(SUM(COALESCE(p.montant, 0))) OVER () AS total "
    "FROM groupesvus gv JOIN oegroupes og ON og.idgroupe = gv.idgroupe "
    "LEFT JOIN paroeuvre p ON p.idoeu = og.idoeu "
    "GROUP BY gv.nom ORDER BY montant DESC, gv.nom";

// Fills kGroupsText with one case and one boolean parameter per type. Amounts are summed per work
// before they meet the groups, so a work in two groups counts in full in both, and twice in the
// total. For a type 7 line with quantity 100, amount 2, a share of 50 and 4 works, each work gets
// 100 * 2 * 50 / 100 / 4 = 25.
Statement GroupsStatement(const GroupsOptions& o)
{
    Statement st;
    st.text = QString::fromLatin1(kGroupsText);
    QString cases;
    const auto& types = GroupTypes();
    for (size_t i = 0; i < types.size(); ++i) {
        const QString param = QString::fromLatin1(types[i].param);
        // For the first type this reads "WHEN l.type = 1 AND :showDEP::boolean THEN
        // COALESCE(l.montant, 0)". An unticked type falls through to ELSE 0, so groups stay listed
        // with a zero amount. A null amount, such as a type 7 line without a songbook, counts as 0
        // too.
        cases += QStringLiteral("WHEN l.type = %1 AND :%2::boolean THEN COALESCE(l.montant, 0) ")
                     .arg(types[i].typeOfRight)
                     .arg(param);
        // A ticked list shorter than the types leaves the remaining ones off. Every parameter is
        // set in any case, since the text names them all.
        st.params.insert(param, i < o.ticked.size() && o.ticked[i]);
    }
    st.macros.insert(QStringLiteral("types"), cases);
    // Filters the groups, not the works: a work of a tagged group keeps all its lines of the
    // period.
    if (o.idtag) {
        st.macros.insert(QStringLiteral("jointags"),
                         QStringLiteral("AND EXISTS (SELECT 1 FROM taglinks tl WHERE tl.idgroupe = g.idgroupe "
                                        "AND tl.idtag = :idtag)"));
        st.params.insert(QStringLiteral("idtag"), *o.idtag);
    }
    st.params.insert(QStringLiteral("datemin"), o.datemin);
    st.params.insert(QStringLiteral("datemax"), o.datemax);
    return st;
}

// Lists the ticked codes, for example "DEP,ETR". With a tag a second line follows, which is why
// the report lets this text grow.
QString GroupsTypesLine(const GroupsOptions& o)
{
    QStringList codes;
    const auto& types = GroupTypes();
    for (size_t i = 0; i < types.size(); ++i)
        if (i < o.ticked.size() && o.ticked[i])
            codes << QString::fromLatin1(types[i].code);
    QString line = codes.join(QLatin1Char(','));
    if (o.idtag)
        line += QStringLiteral("\r\nTags : ") + o.tagName;
    return line;
}

// Names the songbooks whose work count of zero would be a divisor in GroupsStatement(); an empty
// list means the ranking can go ahead. Call it with the same options, as it looks at the same
// period.
QStringList SongbooksWithoutWorks(db::Connection& c, const GroupsOptions& o)
{
    const auto& types = GroupTypes();
    // Finds type 7 by its number and not by its place in the list. The index is the distance from
    // the first element, which holds because the lambda takes a reference into the vector and not
    // a copy.
    const bool albums = std::any_of(types.begin(), types.end(), [&](const GroupType& t) {
        const size_t i = size_t(&t - types.data());
        return t.typeOfRight == 7 && i < o.ticked.size() && o.ticked[i];
    });
    if (!albums)
        return {};
    // Looks for nbo = 0 only, since the ranking treats a null count as 1. A null share is left out
    // because it makes the amount null before the division, and PostgreSQL returns null for null
    // divided by zero. A songbook without a name is shown by its number.
    db::Query q(c, QStringLiteral("SELECT DISTINCT COALESCE(rc.nom, rc.id_recueil::text) AS nom FROM rights r "
                                  "JOIN recueils rc ON rc.id_recueil = r.id_recueil "
                                  "WHERE r.idtypeofright = 7 AND rc.nbo = 0 AND rc.pctrevers IS NOT NULL "
                                  "AND r.date_paid BETWEEN :datemin::date AND :datemax::date ORDER BY 1"));
    q.setParam(u"datemin", o.datemin);
    q.setParam(u"datemax", o.datemax);
    q.open();
    QStringList names;
    for (int i = 0; i < q.rowCount(); ++i)
        names << q.valueAt(i, "nom").toString();
    return names;
}

// --- The groups report -----------------------------------------------------

std::unique_ptr<Report> CreateGroupsReport(db::DataSet& rows, const GroupsOptions& o)
{
    // Same pattern as the works report: the variables fill the bracketed names in the title, and
    // the list points to rows, which must stay open until the report has been prepared.
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Hit parade des groupes");
    r->setVariable(QStringLiteral("tags"), GroupsTypesLine(o));
    r->setVariable(QStringLiteral("datemin"), o.datemin);
    r->setVariable(QStringLiteral("datemax"), o.datemax);
    const Styles st;
    Section& s = r->addSection(QStringLiteral("Page1"));
    const double width = s.bodyWidth();

    Band& t = s.title(24);
    t.addText(QStringLiteral("mTitre"), {0, 0, width, 8}, QStringLiteral("Hit parade des groupes"),
              st.bold.size(14).center());
    t.addText(QStringLiteral("mPeriode"), {0, 8, width, 6}, QStringLiteral("Périodes [datemin] à [datemax]"),
              st.base.size(10).center());
    TextElement& types =
        t.addText(QStringLiteral("mTypes"), {0, 14, width, 5}, QStringLiteral("[tags]"), st.base.center());
    // The text holds up to twenty codes and perhaps a tag line, more than the fixed height of 5
    // may take.
    types.canGrow = true;

    Band& h = s.pageHeader(6);
    h.addText(QStringLiteral("mHdrGroupe"), {0, 0, 150, 6}, QStringLiteral("Groupe"), st.bold);
    h.addText(QStringLiteral("mHdrMontant"), {150, 0, width - 150, 6}, QStringLiteral("Montant"), st.bold.right());
    h.addLine({0, 6, width, 0}, 0.3);

    DataList& l = s.addList(QStringLiteral("q1"), &rows);
    Band& row = l.row(5);
    row.addField(QStringLiteral("mNom"), {0, 0, 150, 5}, QStringLiteral("nom"), st.base);
    row.addField(QStringLiteral("mMontant"), {150, 0, width - 150, 5}, QStringLiteral("montant"), st.base.right(),
                 NumberFormat::money());

    Band& sum = s.summary(7);
    sum.addLine({0, 0.5, width, 0}, 0.3);
    sum.addText(QStringLiteral("mTotal"), {0, 1, 150, 6}, QStringLiteral("Total"), st.bold);
    // The total is a window sum repeated on each row, so row 0 is enough; it is formatted now and
    // captured by value for the layout.
    const QString total = money(rows.isEmpty() ? 0 : rows.valueAt(0, "total").toDouble());
    sum.addValue(
        QStringLiteral("mTotalMontant"), {150, 1, width - 150, 6}, [total](Context&) { return total; },
        st.bold.right());

    Band& f = s.pageFooter(6);
    f.addText(QStringLiteral("mImprime"), {0, 0, 120, 6}, QStringLiteral("Imprimé le [Date] à [Time]"),
              st.small.italic());
    f.addText(QStringLiteral("mPage"), {120, 0, width - 120, 6}, QStringLiteral("Page [Page#]"),
              st.small.italic().right());
    return r;
}

} // namespace vesk::hitparade
