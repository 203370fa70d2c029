/*
 * Builds printable royalty listings in two steps: a builder opens its SQL selection, then
 * describes the title, columns and totals laid over it. The SQL does the grouping, the split by
 * kind of right and the ordering, while the layout code formats values and adds up what is
 * printed. Each query is stored in the returned SmallReport and the report holds only a plain
 * pointer to it, so the two must be kept together until the report has been prepared. One Columns
 * list usually drives the titles, the cells and the sums, which keeps them aligned. Values named
 * in square brackets in a title come from variables set on the report.
 */
#include "SmallReportsRules.h"

#include "ReportBands.h"

#include "platform/i18n/ResourceString.h"
#include "shell/Utils_SACEM.h"

namespace vesk {

namespace {
// The %1 in these texts is filled with QString::arg when the report is built or laid out, so a
// translation has to keep the marker for the number to appear.
VESK_RESOURCESTRING(ListeRepartImport, Title_ImportedDistributions, "Liste des répartitions importées");
VESK_RESOURCESTRING(ListeRepartImport, Msg_TotalLines, "Total lignes: %1");
VESK_RESOURCESTRING(OeSansSacem, Msg_WorksCount, "Nombre d'oeuvres sans droits SACEM: %1");
VESK_RESOURCESTRING(cumulrepart, Msg_DistributionTotal, "Total répart. %1");
VESK_RESOURCESTRING(cumulrepart, Txt_PayeeAccount, "AD à payer");
VESK_RESOURCESTRING(cumulrepart, Txt_OriginAccount, "AD d'origine");
VESK_RESOURCESTRING(RecetteOeuPeriode, Txt_OutsideSociety, "Hors SACEM");
} // namespace

using namespace report;
using reportbands::Column;
using reportbands::Columns;
using reportbands::openQuery;

namespace {

const NumberFormat kMoney = NumberFormat::money();
const NumberFormat kPlain = NumberFormat::grouped(2); // "# ### ##0.00"

// Shared starting styles. Both are const, so a chain such as kBold.size(14).center() yields a new
// style and leaves these as they are.
const Style kBase;
const Style kBold = Style().bold();

Band& reportTitle(Section& s, const QString& title, const QString& subtitle = {})
{
    // The title takes 0 to 9 and the subtitle 10 to 16. A height of 12 is enough for the title
    // alone, but the second line needs the 18.
    Band& t = s.title(subtitle.isEmpty() ? 12 : 18);
    t.addText(QStringLiteral("mTitre"), {0, 0, s.bodyWidth(), 9}, title, kBold.size(14).center());
    if (!subtitle.isEmpty())
        t.addText(QStringLiteral("mSousTitre"), {0, 10, s.bodyWidth(), 6}, subtitle, kBase.center());
    return t;
}

// A list of rows under its column titles, repeated on every page, with its
// titles and zero totals also when there is no row.
DataList& table(Section& s, const QString& name, db::DataSet* data, const Columns& cols)
{
    DataList& l = s.addList(name, data);
    l.printWhenEmpty = true;
    Band& h = l.header(6);
    h.repeatOnNewPage = true;
    // Header and row are both built from cols, so moving a column moves its title and its cells
    // together. The footer is left to the caller, which adds a count, sums or nothing to the
    // returned list.
    reportbands::titles(h, cols, kBold);
    reportbands::fields(l.row(5), cols, kBase);
    return l;
}

// The name of the rights holder whose SACEM holder code is `code` (an SQL
// expression); the first in name order when several carry it.
QString holderNameOf(const QString& code)
{
    // The expression is joined into the SQL text and not bound, so it has to be a column reference
    // of the enclosing query, such as l.adapayer. LIMIT 1 keeps the subquery scalar: two holders
    // sharing a code would otherwise make PostgreSQL raise an error. A code with no holder gives
    // NULL, which callers have to sort and print.
    return QStringLiteral("(SELECT a.nom FROM codesad ca JOIN ad a ON a.idad = ca.idad "
                          "WHERE ca.codetype = 'CoAd' AND ca.code = ")
           + code + QStringLiteral(" ORDER BY a.nom LIMIT 1)");
}

} // namespace

DepDrmThresholds ReadDepDrmThresholds(db::Connection& c)
{
    const db::Result r = c.exec(QStringLiteral("SELECT coalesce(drmmini, 0), coalesce(coeffdepdrm, 0), "
                                               "coalesce(erreurdepdrm, 0) FROM config LIMIT 1"));
    DepDrmThresholds t;
    // With no configuration row the struct keeps its default zeros, the same result as a row whose
    // three settings are NULL, since coalesce turns those into 0.
    if (r.rowCount() > 0) {
        t.drmmini = r.value(0, 0).toDouble();
        t.coeffdepdrm = r.value(0, 1).toDouble();
        t.erreurdepdrm = r.value(0, 2).toDouble();
    }
    return t;
}

// Pure DRM

SmallReport DrmPursReport(db::Connection& c, double drmmini)
{
    SmallReport out;
    // IS DISTINCT FROM keeps lines whose rubrique is NULL, which a plain <> would drop. Both
    // amount tests are in HAVING and so apply to the sum of a group, not to its lines: with
    // drmmini 10, DRM lines of 6 and 7 make 13 and are listed, and DEP lines of 5 and -5 count as
    // no DEP. coalesce lets a group with no DEP amount at all pass the first test, as NULL = 0
    // would not be true.
    out.data.push_back(
        openQuery(c,
                  QStringLiteral("SELECT d.cocv, d.repartorigine, d.titreoeuvre, d.typerepart, d.rubrique, d.codead, "
                                 "d.indicatifordre, d.codefilm, rb.nom AS rubnom, "
                                 "coalesce(sum(d.montantdrm::numeric), 0) AS montantdrm "
                                 "FROM repartdg d LEFT JOIN rubriques rb ON rb.scode = d.rubrique "
                                 "WHERE d.rubrique IS DISTINCT FROM '0701' "
                                 "GROUP BY d.cocv, d.repartorigine, d.titreoeuvre, d.typerepart, d.rubrique, d.codead, "
                                 "d.indicatifordre, d.codefilm, rb.nom "
                                 "HAVING coalesce(sum(d.montantdep::numeric), 0) = 0 "
                                 "AND coalesce(sum(d.montantdrm::numeric), 0) >= :drmmini "
                                 "ORDER BY d.repartorigine DESC, d.titreoeuvre"),
                  {{QStringLiteral("drmmini"), drmmini}}));

    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Rapport des DRM purs");
    // The variable holds text already formatted as money, because the subtitle inserts it through
    // [drmin]; the query above is bound to the unformatted number.
    r->setVariable(QStringLiteral("drmin"), formatNumber(drmmini, kMoney));
    Section& s = r->addSection();
    reportTitle(s, QStringLiteral("RAPPORT DES DRM PURS"), QStringLiteral("Seuil : [drmin]"));
    const Columns cols{
        {QStringLiteral("Cocv"), QStringLiteral("cocv"), 0, 28},
        {QStringLiteral("Titre"), QStringLiteral("titreoeuvre"), 28, 72},
        {QStringLiteral("Rubrique"), QStringLiteral("rubrique"), 100, 45, Qt::AlignLeft,
         [](Context& x) -> QString {
             // trimmed() removes the separating space when the code or the name is empty, for
             // instance for a rubrique that the LEFT JOIN finds no name for.
             return QString(x.text(QStringLiteral("rubrique")) + QLatin1Char(' ') + x.text(QStringLiteral("rubnom")))
                 .trimmed();
         }},
        {QStringLiteral("Repart"), QStringLiteral("repartorigine"), 145, 15, Qt::AlignHCenter},
        {QStringLiteral("Montant DRM"), QStringLiteral("montantdrm"), 160, 30, kMoney, Qt::AlignRight},
    };
    // get() lends the query while out.data keeps ownership. Returning out may move the unique_ptr
    // but not the query it points to, so the address held by the list stays valid in the caller.
    table(s, QStringLiteral("qDrmPurs"), out.data[0].get(), cols);
    reportbands::pageFooter(s);
    out.report = std::move(r);
    return out;
}

// DEP/DRM ratio

SmallReport CoeffDepDrmReport(db::Connection& c, const DepDrmThresholds& t)
{
    // The two lines of a pair agree on every attribute of the use; two
    // missing values agree.
    QStringList same;
    // Each name yields a test such as drm.sacem_codefilm IS NOT DISTINCT FROM dep.sacem_codefilm;
    // arg() replaces both %1 at once. With a plain = two NULLs would not match and the pair would
    // be lost. Removing a name from this list loosens the join, so that one DEP line may pair with
    // several DRM lines.
    for (const char* col : {"sacem_rubrique4car", "sacem_codefilm", "sacem_repartorigine", "sacem_adorigine",
                            "sacem_adapayer", "sacem_indicatifordre", "sacem_distributioncategory", "sacem_paysorigine",
                            "sacem_rubcolfeuillet", "sacem_felix_typeutil", "sacem_felix_codeutil", "sacem_numrepart"})
        same << QStringLiteral("drm.%1 IS NOT DISTINCT FROM dep.%1").arg(QLatin1String(col));
    SmallReport out;
    // Both amounts must reach drmmini, then the ratio DEP / DRM must fall outside lo to hi, bounds
    // included in the tolerance. With a coefficient of 3 and a margin of 0.5 the range is 2.5 to
    // 3.5: 90 / 30 = 3 is left out and 120 / 30 = 4 is listed. NULLIF is needed beside the test
    // for zero because SQL does not promise to evaluate OR from left to right, and a division by
    // zero would stop the query. A zero DRM gets that far only when drmmini is 0 or less.
    out.data.push_back(openQuery(
        c,
        QStringLiteral("SELECT dep.sacem_cocv AS cocv, o.titrelong AS titre, "
                       "coalesce(rb.nom, drm.sacem_rubnom) AS rubnom, dep.sacem_repartorigine AS repartorigine, "
                       "drm.sharecollected AS qpdrm, dep.sharecollected AS qpdep, "
                       "drm.amountpaid::numeric AS montantdrm, dep.amountpaid::numeric AS montantdep, "
                       "dep.sacem_nomadorigine AS nomadorigine "
                       "FROM rights dep "
                       "JOIN rights drm ON drm.idoeu = dep.idoeu AND drm.typeofrights_text = 'DRM' AND ")
            + same.join(QStringLiteral(" AND "))
            + QStringLiteral(" LEFT JOIN oeu o ON o.idoeu = dep.idoeu "
                             "LEFT JOIN rubriques rb ON rb.scode = drm.sacem_rubrique4car "
                             "WHERE dep.typeofrights_text = 'DEP' "
                             "AND dep.amountpaid >= :drmmini AND drm.amountpaid >= :drmmini "
                             "AND (drm.amountpaid = 0 OR dep.amountpaid::numeric / NULLIF(drm.amountpaid::numeric, 0) "
                             "NOT BETWEEN :lo::numeric AND :hi::numeric) "
                             "ORDER BY dep.sacem_cocv, dep.sacem_repartorigine"),
        {{QStringLiteral("drmmini"), t.drmmini},
         {QStringLiteral("lo"), t.coeffdepdrm - t.erreurdepdrm},
         {QStringLiteral("hi"), t.coeffdepdrm + t.erreurdepdrm}}));

    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Erreurs sur coefficient DEP/DRM");
    // These variables are for display and carry two decimals; the query compares with the full
    // values of the thresholds.
    r->setVariable(QStringLiteral("drmcoef"), formatNumber(t.coeffdepdrm, NumberFormat::grouped(2)));
    r->setVariable(QStringLiteral("drmin"), formatNumber(t.drmmini, kMoney));
    r->setVariable(QStringLiteral("err"), formatNumber(t.erreurdepdrm, NumberFormat::grouped(2)));
    Section& s = r->addSection();
    // The columns below reach 229 + 48 = 277, against 190 for the portrait lists of this file. The
    // orientation is set before reportTitle, which reads bodyWidth() to size and centre its texts.
    s.landscape = true;
    reportTitle(s, QStringLiteral("RAPPORT DES ERREURS SUR COEFICIENT DEP/DRM"),
                QStringLiteral("Coeficient : [drmcoef], Drm Minimum : [drmin], Marge d'erreur : [err]"));
    // Makes a formatter for one percentage field. The name is captured by value because the
    // formatter runs during layout, after this function has returned. A NULL share prints as blank
    // instead of a lone percent sign.
    auto share = [](const char* field) {
        const QString f = QString::fromLatin1(field);
        return [f](Context& x) -> QString { return x.isNull(f) ? QString() : x.text(f) + QStringLiteral(" %"); };
    };
    const Columns cols{
        {QStringLiteral("Cocv"), QStringLiteral("cocv"), 0, 25},
        {QStringLiteral("Titre"), QStringLiteral("titre"), 25, 60},
        {QStringLiteral("Rubrique"), QStringLiteral("rubnom"), 85, 40},
        {QStringLiteral("Repart"), QStringLiteral("repartorigine"), 125, 14, Qt::AlignHCenter},
        {QStringLiteral("QP DRM"), QStringLiteral("qpdrm"), 139, 16, Qt::AlignRight, share("qpdrm")},
        {QStringLiteral("QP DEP"), QStringLiteral("qpdep"), 155, 16, Qt::AlignRight, share("qpdep")},
        {QStringLiteral("Montant DRM"), QStringLiteral("montantdrm"), 171, 28, kMoney, Qt::AlignRight},
        {QStringLiteral("Montant Dep"), QStringLiteral("montantdep"), 199, 28, kMoney, Qt::AlignRight},
        {QStringLiteral("AD origine"), QStringLiteral("nomadorigine"), 229, 48},
    };
    table(s, QStringLiteral("qCoeff"), out.data[0].get(), cols);
    reportbands::pageFooter(s);
    out.report = std::move(r);
    return out;
}

// Works never paid by the society

SmallReport OeSansSacemReport(db::Connection& c)
{
    SmallReport out;
    // The test looks for a line that has a distribution number, so a work whose rights lines all
    // lack one is listed just like a work with no line. NOT EXISTS is also unaffected by rights
    // lines with a NULL idoeu, where NOT IN would return no work at all. The idoeu in the ordering
    // keeps works with the same title in a stable order.
    out.data.push_back(
        openQuery(c, QStringLiteral("SELECT o.cocv, o.titrelong FROM oeu o WHERE NOT EXISTS (SELECT 1 FROM rights r "
                                    "WHERE r.idoeu = o.idoeu AND r.sacem_numrepart IS NOT NULL) "
                                    "ORDER BY o.titrelong, o.idoeu")));
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Oeuvres n'ayant jamais généré de droits");
    Section& s = r->addSection();
    // Title and column captions share the page header here, instead of the reportTitle and table()
    // pair, so the list below is given no header of its own. The captions end at 13 + 6 = 19,
    // inside the height of 20, and their positions 0 and 150 have to match those of the row
    // fields.
    Band& ph = s.pageHeader(20);
    ph.addText(QStringLiteral("mTitre"), {0, 0, s.bodyWidth(), 9},
               QStringLiteral("OEUVRES N'AYANT GENERE AUCUN DROIT SACEM"), kBold.size(14).center());
    ph.addText(QStringLiteral("mHdrTitre"), {0, 13, 150, 6}, QStringLiteral("TITRE"), kBold);
    ph.addText(QStringLiteral("mHdrCocv"), {150, 13, 40, 6}, QStringLiteral("COCV"), kBold);
    DataList& l = s.addList(QStringLiteral("qSansSacem"), out.data[0].get());
    // Needed for the footer to appear when no work qualifies, so that the page states a count of
    // zero.
    l.printWhenEmpty = true;
    Band& row = l.row(5);
    row.addField(QStringLiteral("mTitrelong"), {0, 0, 150, 5}, QStringLiteral("titrelong"), kBase);
    row.addField(QStringLiteral("mCocv"), {150, 0, 40, 5}, QStringLiteral("cocv"), kBase);
    Band& f = l.footer(8);
    // The text is made when the footer is laid out, with the row count in place of %1. One row is
    // one work, since the query joins nothing that could repeat it.
    f.addValue(
        QStringLiteral("mNombre"), {0, 2, 190, 6},
        [](Context& x) -> QString { return Msg_WorksCount.text().arg(x.count()); }, kBold);
    reportbands::pageFooter(s);
    out.report = std::move(r);
    return out;
}

// Imported distributions

SmallReport ListeRepartImportReport(db::Connection& c)
{
    SmallReport out;
    // One pass counts two kinds of line per distribution. A distribution with 4 PHONO, 2 DEP and 2
    // DRM lines shows 4 and 2: DRM lines enter neither count, and a distribution holding only
    // other kinds still appears, with two zeros. nomrepart() is a function of the database, and
    // its result fills the date column.
    out.data.push_back(
        openQuery(c, QStringLiteral("SELECT sacem_numrepart AS numrepart, nomrepart(sacem_numrepart) AS nomrepart, "
                                    "count(*) FILTER (WHERE typeofrights_text = 'PHONO') AS nbphono, "
                                    "count(*) FILTER (WHERE typeofrights_text = 'DEP') AS nbdep "
                                    "FROM rights WHERE sacem_numrepart IS NOT NULL "
                                    "GROUP BY sacem_numrepart ORDER BY sacem_numrepart")));
    auto r = std::make_unique<Report>();
    r->title = Title_ImportedDistributions.text();
    Section& s = r->addSection();
    reportTitle(s, QStringLiteral("LISTE DES REPARTITIONS IMPORTEES"));
    const Columns cols{
        {QStringLiteral("N° répartition"), QStringLiteral("numrepart"), 0, 35, Qt::AlignHCenter},
        {QStringLiteral("Nb lignes droits phono"), QStringLiteral("nbphono"), 35, 50, Qt::AlignRight},
        {QStringLiteral("Nb lignes droits généraux"), QStringLiteral("nbdep"), 85, 55, Qt::AlignRight},
        {QStringLiteral("Date répartition"), QStringLiteral("nomrepart"), 145, 45},
    };
    DataList& l = table(s, QStringLiteral("qRepart"), out.data[0].get(), cols);
    // Counts the rows of this list, which are distributions, and not the royalty lines behind
    // them: three distributions give 3, whatever their two counts are.
    l.footer(8).addValue(
        QStringLiteral("mTotal"), {0, 2, 190, 6},
        [](Context& x) -> QString { return Msg_TotalLines.text().arg(x.count()); }, kBold);
    reportbands::pageFooter(s, QStringLiteral("Imprimée le"));
    out.report = std::move(r);
    return out;
}

// Proportional attributions

SmallReport AttributionsProportionnellesReport(db::Connection& c, int from, int to)
{
    SmallReport out;
    // The inner query makes one row per work and payee code, with the kinds of right spread over
    // three columns. A CASE without ELSE gives NULL when a kind has no line, and NULL + 5 is NULL,
    // so the total wraps each part in coalesce: 12 of DEP, no DRM and 3 of PHONO make 15. Other
    // values of idtypeofright are added to no column. Choosing the works with IN instead of a join
    // keeps the amounts from doubling if a work has the same code twice. Payees without a holder
    // name come last.
    out.data.push_back(openQuery(
        c,
        QStringLiteral(
            "WITH lines AS ( "
            "SELECT r.idoeu, r.sacem_adapayer AS adapayer, "
            "sum(CASE WHEN r.idtypeofright = 1 THEN r.amountpaid::numeric END) AS dep, "
            "sum(CASE WHEN r.idtypeofright = 2 THEN r.amountpaid::numeric END) AS drm, "
            "sum(CASE WHEN r.idtypeofright = 3 THEN r.amountpaid::numeric END) AS phono "
            "FROM rights r "
            "WHERE r.idoeu IN (SELECT idoeu FROM codesoeuvres WHERE codetype = 'CoCv' AND code = '0000000000') "
            "AND r.sacem_numrepart BETWEEN :du AND :au "
            "GROUP BY r.idoeu, r.sacem_adapayer) "
            "SELECT l.*, coalesce(l.dep, 0) + coalesce(l.drm, 0) + coalesce(l.phono, 0) AS total, ")
            + holderNameOf(QStringLiteral("l.adapayer"))
            + QStringLiteral(" AS nom FROM lines l ORDER BY nom NULLS LAST, l.adapayer, l.idoeu"),
        {{QStringLiteral("du"), from}, {QStringLiteral("au"), to}}));

    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Détail des attributions proportionnelles");
    // The query knows the bounds as du and au, the report as rdu and rau. The subtitle sees only
    // the report's names, so a renamed variable has to be renamed there too.
    r->setVariable(QStringLiteral("rdu"), from);
    r->setVariable(QStringLiteral("rau"), to);
    Section& s = r->addSection();
    reportTitle(s, QStringLiteral("DETAIL DES ATTRIBUTIONS PROPORTIONNELLES"),
                QStringLiteral("Répartitions [rdu] à [rau]"));
    const Columns cols{
        {QStringLiteral("Editeur"), QStringLiteral("nom"), 0, 70, Qt::AlignLeft,
         [](Context& x) -> QString {
             // Printing the code after the name keeps a payee identifiable when no holder matches;
             // trimmed() then drops the leading space.
             return QString(x.text(QStringLiteral("nom")) + QLatin1Char(' ') + x.text(QStringLiteral("adapayer")))
                 .trimmed();
         }},
        {QStringLiteral("DEP"), QStringLiteral("dep"), 70, 30, kMoney, Qt::AlignRight},
        {QStringLiteral("DRM"), QStringLiteral("drm"), 100, 30, kMoney, Qt::AlignRight},
        {QStringLiteral("PHONO"), QStringLiteral("phono"), 130, 30, kMoney, Qt::AlignRight},
        {QStringLiteral("TOTAL"), QStringLiteral("total"), 160, 30, kMoney, Qt::AlignRight},
    };
    DataList& l = table(s, QStringLiteral("qAttributions"), out.data[0].get(), cols);
    Band& f = l.footer(7);
    // The label fills 0 to 70, the width of the Editeur column, and the amounts start right after
    // it. Passing the same cols to sums puts each total under its own column.
    f.addText(QStringLiteral("mTotaux"), {0, 0, 70, 7}, QStringLiteral("TOTAUX"), kBold);
    reportbands::sums(f, cols, kBold);
    reportbands::pageFooter(s);
    out.report = std::move(r);
    return out;
}

// Cumulated amounts per account

SmallReport CumulRepartReport(db::Connection& c, int from, int to, CumulAccount account)
{
    // The column name comes from this fixed choice between two literals, because it enters the SQL
    // as text: a bound parameter can stand for a value but not for a column.
    const QString column =
        account == CumulAccount::Payee ? QStringLiteral("accountpaidcode") : QStringLiteral("accountcode");
    SmallReport out;
    // Built by hand because the macro has to be set before open(), while the openQuery calls in
    // this file hand over parameters only. The macro stands both in the select list and in GROUP
    // BY, which must name the same column for the query to be valid. As in the proportional
    // report, a missing kind stays NULL in its own column and counts as 0 in the total.
    auto q = std::make_unique<db::Query>(
        c, QStringLiteral("WITH lines AS ( "
                          "SELECT r.sacem_numrepart AS numrepart, r.&account AS compte, "
                          "sum(CASE WHEN r.typeofrights_text = 'DEP' THEN r.amountpaid::numeric END) AS dep, "
                          "sum(CASE WHEN r.typeofrights_text = 'DRM' THEN r.amountpaid::numeric END) AS drm, "
                          "sum(CASE WHEN r.typeofrights_text = 'PHONO' THEN r.amountpaid::numeric END) AS phono "
                          "FROM rights r WHERE r.sacem_numrepart BETWEEN :du AND :au "
                          "GROUP BY r.sacem_numrepart, r.&account) "
                          "SELECT l.*, coalesce(l.dep, 0) + coalesce(l.drm, 0) + coalesce(l.phono, 0) AS total, ")
               + holderNameOf(QStringLiteral("l.compte"))
               + QStringLiteral(" AS nom FROM lines l ORDER BY l.numrepart, l.compte"));
    // Replaces both places of the macro; for Payee, r.&account becomes r.accountpaidcode.
    q->setMacro(u"account", column);
    q->setParam(u"du", from);
    q->setParam(u"au", to);
    q->open();
    // q is empty after this move, so the layout below reaches the open query through out.data[0].
    out.data.push_back(std::move(q));

    // Repeats the test that chose the column, so that the title names the account the amounts are
    // really grouped by. A new CumulAccount value has to be handled in both places.
    const QString by = account == CumulAccount::Payee ? Txt_PayeeAccount.text() : Txt_OriginAccount.text();
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Cumul des répartitions");
    r->setVariable(QStringLiteral("du"), from);
    r->setVariable(QStringLiteral("au"), to);
    r->setVariable(QStringLiteral("adcode"), by);
    Section& s = r->addSection();
    reportTitle(s, QStringLiteral("CUMUL DES REPARTITIONS [du] à [au] par [adcode]"));
    const NumberFormat amount = kPlain;
    // The distribution number is printed only on the first row of its group and left blank below
    // it. Each column starts where the one before ends, up to 165 + 25 = 190, and the footers rely
    // on the amounts starting at 90.
    const Columns cols{
        {QStringLiteral("Répart."), QStringLiteral("numrepart"), 0, 15, Qt::AlignHCenter,
         [](Context& x) -> QString { return x.firstInGroup() ? x.text(QStringLiteral("numrepart")) : QString(); }},
        {QStringLiteral("Compte"), QStringLiteral("compte"), 15, 25},
        {QStringLiteral("Nom"), QStringLiteral("nom"), 40, 50},
        {QStringLiteral("DEP"), QStringLiteral("dep"), 90, 25, amount, Qt::AlignRight},
        {QStringLiteral("DRM"), QStringLiteral("drm"), 115, 25, amount, Qt::AlignRight},
        {QStringLiteral("Phono"), QStringLiteral("phono"), 140, 25, amount, Qt::AlignRight},
        {QStringLiteral("Total"), QStringLiteral("total"), 165, 25, amount, Qt::AlignRight},
    };
    // table() is not used because it puts the column titles in the list header, while here they
    // belong to the header of each distribution.
    DataList& l = s.addList(QStringLiteral("qCumul"), out.data[0].get());
    l.printWhenEmpty = true;
    // A group ends when numrepart changes from one row to the next, so the rows of a distribution
    // have to be adjacent. The query's ordering by l.numrepart ensures this; sorting by account
    // first would split a distribution into several blocks with partial totals.
    Group& g = l.addGroup(QStringLiteral("numrepart"));
    g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 6);
    reportbands::titles(*g.header, cols, kBold);
    g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 7);
    // The label spans the three text columns, 15 + 25 + 50 = 90, and names the distribution being
    // closed.
    g.footer->addValue(
        QStringLiteral("mTotalRepart"), {0, 0, 90, 7},
        [](Context& x) -> QString { return Msg_DistributionTotal.text().arg(x.text(QStringLiteral("numrepart"))); },
        kBold);
    // The same call serves the list footer further down. The band it fills decides the range: one
    // distribution here, the whole list there.
    reportbands::sums(*g.footer, cols, kBold);
    reportbands::fields(l.row(5), cols, kBase);
    Band& f = l.footer(8);
    f.addText(QStringLiteral("mTotalGeneral"), {0, 1, 90, 7}, QStringLiteral("Total général"), kBold);
    reportbands::sums(f, cols, kBold);
    // This report has its own page footer in place of the shared one, so that the range stays
    // readable on later pages; [du] and [au] are the variables set above.
    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mPied"), {0, 0, s.bodyWidth(), 6},
               QStringLiteral("CUMUL DES REPARTITIONS [du] à [au] - Imprimé le [Date]"), kBase.italic());
    out.report = std::move(r);
    return out;
}

// Repayments of advances

SmallReport RembAvanceReport(db::Connection& c, int from, int to)
{
    // One map serves both queries, which contain :du and :au through the shared condition below.
    const QVariantMap range{{QStringLiteral("du"), from}, {QStringLiteral("au"), to}};
    // The comparison with <> also drops lines whose sacem_adorigine is NULL. The trailing space
    // matters, as each query continues directly with AND.
    const QString where =
        QStringLiteral("WHERE sacem_adorigine <> '000000000' AND sacem_numrepart BETWEEN :du AND :au ");
    SmallReport out;
    // Grouping is by code and name together, so a code recorded under two spellings gives two
    // rows, next to each other because the order is by code and then name.
    out.data.push_back(openQuery(c,
                                 QStringLiteral("SELECT sacem_adorigine AS code, sacem_nomadorigine AS nom, "
                                                "sum(amountpaid::numeric) AS phono FROM rights ")
                                     + where
                                     + QStringLiteral("AND typeofrights_text = 'PHONO' "
                                                      "GROUP BY sacem_adorigine, sacem_nomadorigine ORDER BY 1, 2"),
                                 range));
    // Second data set, for the other two kinds of right. The total needs no split because the
    // condition admits only DEP and DRM: 40 of DEP and no DRM gives 40, NULL and 40.
    out.data.push_back(
        openQuery(c,
                  QStringLiteral("SELECT sacem_adorigine AS code, sacem_nomadorigine AS nom, "
                                 "sum(CASE WHEN typeofrights_text = 'DEP' THEN amountpaid::numeric END) AS dep, "
                                 "sum(CASE WHEN typeofrights_text = 'DRM' THEN amountpaid::numeric END) AS drm, "
                                 "coalesce(sum(amountpaid::numeric), 0) AS total FROM rights ")
                      + where
                      + QStringLiteral("AND typeofrights_text IN ('DEP', 'DRM') "
                                       "GROUP BY sacem_adorigine, sacem_nomadorigine ORDER BY 1, 2"),
                  range));

    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Liste des remboursements d'avances");
    Section& s = r->addSection();
    s.pageHeader(12).addText(QStringLiteral("mTitre"), {0, 0, s.bodyWidth(), 9},
                             QStringLiteral("Liste des remboursements d'avances"), kBold.size(14).center());
    auto origin = [](Context& x) -> QString {
        return x.text(QStringLiteral("code")) + QLatin1Char(' ') + x.text(QStringLiteral("nom"));
    };
    // The first column of both lists is declared on code, but the shared origin formatter prints
    // the code followed by the name.
    const Columns phono{
        {QStringLiteral("Ayant droit d'origine"), QStringLiteral("code"), 0, 140, Qt::AlignLeft, origin},
        {QStringLiteral("Phono"), QStringLiteral("phono"), 140, 50, kMoney, Qt::AlignRight},
    };
    const Columns general{
        {QStringLiteral("Ayant droit d'origine"), QStringLiteral("code"), 0, 100, Qt::AlignLeft, origin},
        {QStringLiteral("DEP"), QStringLiteral("dep"), 100, 30, kMoney, Qt::AlignRight},
        {QStringLiteral("DRM"), QStringLiteral("drm"), 130, 30, kMoney, Qt::AlignRight},
        {QStringLiteral("Total"), QStringLiteral("total"), 160, 30, kMoney, Qt::AlignRight},
    };
    // Adds a heading and then its list, in the order they follow each other on the page. The list
    // name is appended to the item names, giving mHead_qPhono and mHead_qGeneraux, so the two
    // calls do not create items with the same name. Capturing by reference is fine because the
    // lambda is called only before this function returns.
    auto list = [&](const QString& name, db::DataSet* data, const QString& heading, const Columns& cols) {
        s.addBand(9).addText(QStringLiteral("mHead_") + name, {0, 2, 190, 7}, heading, kBold.size(11));
        DataList& l = table(s, name, data, cols);
        Band& f = l.footer(8);
        f.addText(QStringLiteral("mTotal_") + name, {0, 0, 60, 7}, QStringLiteral("Total:"), kBold);
        reportbands::sums(f, cols, kBold);
    };
    // The indexes follow the order in which the queries were stored above. Swapped, each list
    // would ask for fields that its data set does not have, such as phono in the second.
    list(QStringLiteral("qPhono"), out.data[0].get(), QStringLiteral("Remboursements droits phono"), phono);
    list(QStringLiteral("qGeneraux"), out.data[1].get(), QStringLiteral("Remboursements droits généraux"), general);
    out.report = std::move(r);
    return out;
}

// Income per work and period

SmallReport RecetteOeuPeriodeReport(db::Connection& c, PeriodWorks selection, int id, const QString& name)
{
    // Holds a selection with the single column idoeu, which becomes the body of the works CTE. The
    // :idsel parameter appears in the Company and Group texts only.
    QString works;
    switch (selection) {
    case PeriodWorks::All: works = QStringLiteral("SELECT idoeu FROM oeu"); break;
    case PeriodWorks::Company: works = QStringLiteral("SELECT idoeu FROM oeu WHERE idsociete = :idsel"); break;
    case PeriodWorks::Group:
        works = QStringLiteral("SELECT DISTINCT idoeu FROM oegroupes WHERE idgroupe = :idsel");
        break;
    }
    auto q = std::make_unique<db::Query>(
        c, QStringLiteral("WITH works AS (") + works
               + QStringLiteral(
                   "), "
                   "holders AS ( "
                   "SELECT ca.idoeu, string_agg(substring(btrim(coalesce(a.nom, '')) from '^\\S*'), ',' "
                   "ORDER BY ca.idcopyright) AS noms "
                   "FROM copyrightad ca JOIN works w ON w.idoeu = ca.idoeu LEFT JOIN ad a ON a.idad = ca.idad "
                   "GROUP BY ca.idoeu) "
                   "SELECT o.idoeu, o.titrelong, o.cocv, h.noms, r.sacem_numrepart AS numrepart, "
                   "coalesce(sum(CASE WHEN r.idtypeofright = 1 THEN r.amountpaid::numeric END), 0) AS dep, "
                   "coalesce(sum(CASE WHEN r.idtypeofright = 2 THEN r.amountpaid::numeric END), 0) AS drm, "
                   "coalesce(sum(CASE WHEN r.idtypeofright = 3 THEN r.amountpaid::numeric END), 0) AS phono, "
                   "coalesce(sum(CASE WHEN r.idtypeofright > 3 THEN r.amountpaid::numeric END), 0) AS directs, "
                   "coalesce(sum(r.qty), 0) AS qte "
                   "FROM rights r JOIN holders h ON h.idoeu = r.idoeu JOIN oeu o ON o.idoeu = r.idoeu "
                   "GROUP BY o.idoeu, o.titrelong, o.cocv, h.noms, r.sacem_numrepart "
                   "ORDER BY o.titrelong, o.idoeu, r.sacem_numrepart NULLS LAST"));
    // Mirrors the switch above: the text for all works has no :idsel, so id is then ignored.
    if (selection != PeriodWorks::All)
        q->setParam(u"idsel", id);
    q->open();
    SmallReport out;
    out.data.push_back(std::move(q));

    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Recettes par oeuvre et par période");
    // For all works the cover line stays blank, whatever name was passed.
    r->setVariable(QStringLiteral("cursoc"), selection == PeriodWorks::All ? QString() : name);

    // The cover and the note hold fixed bands and no list, so their content does not depend on the
    // rows of the query.
    Section& cover = r->addSection(QStringLiteral("Couverture"));
    Band& cb = cover.addBand(60);
    cb.addText(QStringLiteral("mCouvTitre"), {0, 30, cover.bodyWidth(), 12},
               QStringLiteral("RECETTES PAR OEUVRE ET PAR PERIODE"), kBold.size(18).center());
    cb.addValue(
        QStringLiteral("mCouvNom"), {0, 45, cover.bodyWidth(), 10},
        [](Context& x) -> QString { return x.var(QStringLiteral("cursoc")).toString(); }, kBold.size(14).center());

    Section& nota = r->addSection(QStringLiteral("Nota"));
    Band& nb = nota.addBand(40);
    nb.addText(QStringLiteral("mNota"), {0, 0, nota.bodyWidth(), 8}, QStringLiteral("NOTA"), kBold.size(12));
    nb.addText(
        QStringLiteral("mNotaTexte"), {0, 10, nota.bodyWidth(), 20},
        QStringLiteral("Les quantités indiquées résultent du cumul des répartitions phonographiques tous "
                       "supports confondus. Elles ne peuvent en aucun cas être rapprochées des royalties disque."),
        kBase.wrap());

    Section& s = r->addSection(QStringLiteral("Oeuvres"));
    const NumberFormat amount = kMoney;
    const Columns cols{
        {QStringLiteral("Période"), QStringLiteral("numrepart"), 0, 36, Qt::AlignLeft,
         [](Context& x) -> QString {
             // Has to come before the conversion: toInt() on a NULL value returns 0, and the line
             // would print as distribution 0 instead of under the label for rights outside the
             // society.
             if (x.isNull(QStringLiteral("numrepart")))
                 return Txt_OutsideSociety.text();
             const int n = x.value(QStringLiteral("numrepart")).toInt();
             // Prints the period label followed by the number itself, so that 617 ends in "(617)".
             return Repart2Periode(n) + QStringLiteral(" (") + QString::number(n) + QLatin1Char(')');
         }},
        {QStringLiteral("DEP"), QStringLiteral("dep"), 36, 26, amount, Qt::AlignRight},
        {QStringLiteral("DRM"), QStringLiteral("drm"), 62, 26, amount, Qt::AlignRight},
        {QStringLiteral("Phono"), QStringLiteral("phono"), 88, 26, amount, Qt::AlignRight},
        {QStringLiteral("Quantité"), QStringLiteral("qte"), 114, 20, NumberFormat::grouped(0), Qt::AlignRight},
        {QStringLiteral("Droits directs"), QStringLiteral("directs"), 134, 28, amount, Qt::AlignRight},
    };
    // Generic so that it accepts both the Context of a printed line and a Context::Row met while
    // summing, which keeps the two totals on one rule. The quantity is left out, being no amount.
    // It adds the fields without a NULL check because the query wraps each in coalesce: 10, 4, 6
    // and 0 make 20.
    auto lineTotal = [](const auto& row) {
        return row.number(QStringLiteral("dep")) + row.number(QStringLiteral("drm"))
               + row.number(QStringLiteral("phono")) + row.number(QStringLiteral("directs"));
    };
    DataList& l = s.addList(QStringLiteral("qRecettes"), out.data[0].get());
    // Grouping is on idoeu and not on the title, so two works with the same title stay apart. This
    // depends on the query ordering by title and then idoeu, which keeps the rows of a work
    // together.
    Group& g = l.addGroup(QStringLiteral("idoeu"));
    g.startNewPage = true;
    g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 22);
    // Each work starts a page; when its distributions overflow onto another, the title, the names
    // and the captions are printed again there.
    g.header->repeatOnNewPage = true;
    g.header->addField(QStringLiteral("mOeuTitre"), {0, 0, 190, 7}, QStringLiteral("titrelong"), kBold.size(12));
    g.header->addField(QStringLiteral("mOeuCode"), {0, 7, 40, 6}, QStringLiteral("cocv"), kBase);
    g.header->addValue(
        QStringLiteral("mOeuNoms"), {40, 7, 150, 6},
        [](Context& x) -> QString { return QStringLiteral("[") + x.text(QStringLiteral("noms")) + QLatin1Char(']'); },
        kBase);
    // The total is not a field of the query, so it is added to a copy used for captions and cells.
    // The unchanged cols goes to sums, which would otherwise be given a field name the data set
    // lacks. The new column starts at 134 + 28 = 162.
    Columns withTotal = cols;
    withTotal.push_back({QStringLiteral("Total"), QStringLiteral("total"), 162, 28, Qt::AlignRight,
                         [lineTotal, amount](Context& x) -> QString { return formatNumber(lineTotal(x), amount); }});
    // The captions are placed by hand because they share the band with the title and names above
    // them; they take 15 to 21 of the height of 22.
    for (const Column& col : withTotal)
        g.header->addText(QStringLiteral("mHdr_") + col.field, {col.x, 15, col.w, 6}, col.caption,
                          kBold.align(col.align));
    reportbands::fields(l.row(5), withTotal, kBase);
    g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 7);
    g.footer->addText(QStringLiteral("mTotal"), {0, 0, 36, 7}, QStringLiteral("Total"), kBold);
    reportbands::sums(*g.footer, cols, kBold);
    // The total of the Total column is made by hand, at the position 162 and width 28 given to it
    // above.
    g.footer->addValue(
        QStringLiteral("mSumTotal"), {162, 0, 28, 7},
        [lineTotal, amount](Context& x) -> QString {
            // Adds lineTotal over the rows of the work. The outer lambda copies what it captures
            // because it runs after this function has returned, whereas the inner one is used only
            // during the call to sum.
            return formatNumber(x.sum([&](const Context::Row& row) { return lineTotal(row); }), amount);
        },
        kBold.right());
    reportbands::pageFooter(s);
    out.report = std::move(r);
    return out;
}

// Hands the number on to RepartLabel with no check of its own; the NULL case is settled earlier,
// in the Période column.
QString Repart2Periode(int repart)
{
    return RepartLabel(repart);
}

} // namespace vesk
