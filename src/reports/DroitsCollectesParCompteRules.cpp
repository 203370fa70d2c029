/*
 * Turns the options into rights summed per payee code, and presents them as a report or a
 * workbook. One table, indexed by the kind of rights, says which distribution lines are read,
 * which amount counts and which headings are kept; the texts and the query both look there, so
 * what is printed matches what is selected. PayeeAccountQuery() returns opened rows with the
 * columns code, nom and total. The report runs that query itself and keeps it, whereas the
 * workbook writer gets its rows from the caller; both depend on those three column names.
 */
#include "DroitsCollectesParCompteRules.h"

#include "ReportBands.h"

#include "shell/Ravav32.h"

#include "platform/db/SqlText.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <algorithm>
#include <array>

namespace vesk {

using namespace report;
using Options = PayeeAccountOptions;

namespace {

// The text in dgSum goes into the SQL as it stands, so it has to use the alias x that
// PayeeAccountQuery() gives to repartdg. It is not read when general is false and may then be
// empty.
struct RightsChoice {
    const char* caption;
    bool general;         // repartdg read
    const char* dgSum;    // its amount
    bool phono;           // repartphono read
    QStringList headings; // without leading zeros; empty: every heading
    const char* headingText;
};

// The position in this list is the Rights value, from AllSacem at 0 to Heading at 7, so entries
// and enum must keep the same order.
const std::array<RightsChoice, 8>& choices()
{
    // Where two amounts are added, each is coalesced because a null would make the whole sum null:
    // 12 and null count as 12. A single amount needs no such care, since sum() skips nulls.
    static const std::array<RightsChoice, 8> list{{
        {"Tous droits Sacem", true, "coalesce(x.montantdep, 0) + coalesce(x.montantdrm, 0)", true, {}, "Toutes rubs"},
        {"DEP  Sacem", true, "x.montantdep", false, {}, "Tous DEP"},
        {"DRM  Sacem", true, "x.montantdrm", false, {}, "Tous DRM"},
        {"PHONO Sacem", false, "", true, {}, "Tous Phonos"},
        {"Achat de musique en ligne",
         true,
         "coalesce(x.montantdep, 0) + coalesce(x.montantdrm, 0)",
         true,
         {QStringLiteral("544"), QStringLiteral("838")},
         "544, 838"},
        {"Sonneries tél. mobiles",
         true,
         "coalesce(x.montantdep, 0) + coalesce(x.montantdrm, 0)",
         true,
         {QStringLiteral("330"), QStringLiteral("543"), QStringLiteral("839"), QStringLiteral("866")},
         "330, 543, 839, 866"},
        {"Copie privée",
         true,
         "coalesce(x.montantdep, 0) + coalesce(x.montantdrm, 0)",
         true,
         {QStringLiteral("891"), QStringLiteral("892"), QStringLiteral("897")},
         "891, 892, 897"},
        {"Rubrique SACEM", true, "coalesce(x.montantdep, 0) + coalesce(x.montantdrm, 0)", true, {}, ""},
    }};
    return list;
}

const RightsChoice& choice(int rights)
{
    // Keeps any number inside the table: -1, the index of a list without a choice, becomes 0, and
    // 9 becomes 7.
    return choices().at(size_t(std::clamp(rights, 0, 7)));
}

} // namespace

QString PayeeAccountRightsCaption(int rights)
{
    return QString::fromUtf8(choice(rights).caption);
}

// For all works, origin distributions 0 to 999 and everything counted, this gives "Toutes les
// oeuvres - Répart. (réelle) 0 à 999"; the other two settings for corrections add a remark in
// brackets.
QString PayeeAccountDescription(const Options& o)
{
    QString d;
    switch (o.works) {
    case Options::Works::All: d = QStringLiteral("Toutes les oeuvres"); break;
    case Options::Works::Company: d = QStringLiteral("Société ") + o.worksName; break;
    case Options::Works::Group: d = QStringLiteral("Groupe ") + o.worksName; break;
    }
    d += QStringLiteral(" - Répart. ");
    d += o.realPeriod ? QStringLiteral("(réelle) ") : QStringLiteral("(comptable) ");
    d += QString::number(o.from) + QStringLiteral(" à ") + QString::number(o.to);
    if (o.corrections == Options::Corrections::Only)
        d += QStringLiteral(" (seulement rectificatifs) ");
    else if (o.corrections == Options::Corrections::AllBut)
        d += QStringLiteral(" (pas les rectificatifs) ");
    return d;
}

QString PayeeAccountTypeDroits(const Options& o)
{
    QString t = PayeeAccountRightsCaption(o.rights);
    if (o.rights == Options::Heading)
        t += QStringLiteral(" n°") + o.headingCode;
    return t + QStringLiteral(" - Provenance : ") + PayeeAccountDescription(o);
}

// A range of one distribution is written once: 120 to 120 gives "120", while 120 to 123 gives
// "120-123".
QString PayeeAccountPeriodText(const Options& o)
{
    return o.from == o.to ? QString::number(o.from)
                          : QString::number(o.from) + QLatin1Char('-') + QString::number(o.to);
}

// The table holds no text for Heading, so that choice is described by the code and name picked by
// the user.
QString PayeeAccountHeadingText(const Options& o)
{
    if (o.rights == Options::Heading)
        return o.headingCode + QLatin1Char(' ') + o.headingName;
    return QString::fromUtf8(choice(o.rights).headingText);
}

// A typed name is trimmed and otherwise kept, without currentFolder in front. A blank one is
// replaced by a composed name: DEP rights of all works for 0 to 999 give "DGPC- 0-999 - DEP
// Sacem" before SanitizeFileName(). The folder is put in front without a separator, so it has to
// end with one.
QString PayeeAccountFileName(const Options& o, const QString& typed, const QString& currentFolder)
{
    QString name = typed.trimmed();
    if (name.isEmpty()) {
        QString part;
        if (o.works == Options::Works::Company)
            part = QStringLiteral("Soc[") + o.worksName + QLatin1Char(']');
        else if (o.works == Options::Works::Group)
            part = QStringLiteral("Grp[") + o.worksName + QLatin1Char(']');
        QString file = QStringLiteral("DGPC-") + part + QLatin1Char(' ') + QString::number(o.from) + QLatin1Char('-')
                       + QString::number(o.to) + QStringLiteral(" - ") + PayeeAccountRightsCaption(o.rights);
        if (o.rights == Options::Heading)
            file += QStringLiteral(" n°") + o.headingCode;
        // names of companies and groups may hold characters no file name takes
        name = currentFolder + SanitizeFileName(file);
    }
    // The comparison ignores case, so "liste.XLS" stays as it is, while "liste" becomes
    // "liste.xls".
    if (!name.right(4).endsWith(QStringLiteral(".xls"), Qt::CaseInsensitive))
        name += QStringLiteral(".xls");
    return name;
}

// Builds one statement in steps: the chosen works, their CoCv codes, the distribution lines
// carrying those codes, the sum per payee code, and last the holder's name. Values are bound as
// parameters; only constant text from this code is joined into the SQL.
std::unique_ptr<db::Query> PayeeAccountQuery(db::Connection& c, const Options& o)
{
    const RightsChoice& ch = choice(o.rights);
    QVariantMap params{{QStringLiteral("du"), o.from}, {QStringLiteral("au"), o.to}};
    QString works;
    // The parameter idsel is added only in the branches whose SQL mentions it, so the map and the
    // statement stay in step.
    switch (o.works) {
    case Options::Works::All: works = QStringLiteral("SELECT idoeu FROM oeu"); break;
    case Options::Works::Company:
        works = QStringLiteral("SELECT idoeu FROM oeu WHERE idsociete = :idsel");
        params.insert(QStringLiteral("idsel"), o.id);
        break;
    case Options::Works::Group:
        works = QStringLiteral("SELECT idoeu FROM oegroupes WHERE idgroupe = :idsel");
        params.insert(QStringLiteral("idsel"), o.id);
        break;
    }
    // A column name cannot be bound as a parameter, so one of two fixed names is inserted. Both
    // tables need both columns, because the filter is shared.
    const QString period = o.realPeriod ? QStringLiteral("repartorigine") : QStringLiteral("numrepart");
    // Type 1 is an ordinary line and anything above 1 a correction. A line whose type is null
    // meets neither condition and is counted only when no condition is set.
    QString corrections;
    if (o.corrections == Options::Corrections::Only)
        corrections = QStringLiteral(" AND x.typerepart > 1");
    else if (o.corrections == Options::Corrections::AllBut)
        corrections = QStringLiteral(" AND x.typerepart = 1");
    // The general lines write their headings with leading zeros, the
    // phonographic ones without: both are compared without them.
    QString headings;
    // The heading is compared by its scode, not by the code shown to the user. Stripping zeros on
    // both sides makes "0544" and "544" equal. Choices without a list of headings get no condition
    // at all.
    if (o.rights == Options::Heading) {
        headings = QStringLiteral(" AND ltrim(x.rubrique, '0') = ltrim(:scode, '0')");
        params.insert(QStringLiteral("scode"), o.headingScode);
    } else if (!ch.headings.isEmpty()) {
        headings = QStringLiteral(" AND ltrim(x.rubrique, '0') = ANY (:headings::text[])");
        params.insert(QStringLiteral("headings"), db::textArrayLiteral(ch.headings));
    }
    // BETWEEN includes both ends, so equal bounds select exactly one distribution, and a start
    // above the end selects nothing.
    const QString filter =
        QStringLiteral(" WHERE x.") + period + QStringLiteral(" BETWEEN :du AND :au") + corrections + headings;
    // Each entry of the table reads at least one of the two sources, so this list is never empty;
    // an entry with neither would leave the parts step without a SELECT and break the statement.
    QStringList parts;
    if (ch.general)
        parts << QStringLiteral("SELECT x.codead AS code, (") + QLatin1String(ch.dgSum)
                     + QStringLiteral(")::numeric AS montant FROM repartdg x JOIN codes ON codes.code = x.cocv")
                     + filter;
    if (ch.phono)
        parts << QStringLiteral("SELECT x.adapayer AS code, x.montant::numeric AS montant FROM repartphono x "
                                "JOIN codes ON codes.code = x.cocv")
                     + filter;
    // UNION ALL keeps equal lines: two lines of 5 for one payee must add up to 10, where UNION
    // would drop one. DISTINCT on the codes is needed because a code found twice would join each
    // line twice and double its amount. Summing comes before the names are joined, so those joins
    // cannot inflate a total, and as left joins they keep a code that has no holder, with an empty
    // name.
    const QString sql = QStringLiteral("WITH works AS (") + works
                        + QStringLiteral("), codes AS (SELECT DISTINCT cw.code FROM codesoeuvres cw "
                                         "JOIN works w ON w.idoeu = cw.idoeu WHERE cw.codetype = 'CoCv'), "
                                         "parts AS (")
                        + parts.join(QStringLiteral(" UNION ALL "))
                        + QStringLiteral("), sums AS (SELECT code, coalesce(sum(montant), 0) AS total FROM parts "
                                         "GROUP BY code) "
                                         "SELECT s.code, a.nom, s.total FROM sums s "
                                         "LEFT JOIN codesad ca ON ca.code = s.code AND ca.codetype = 'CoAd' "
                                         "LEFT JOIN ad a ON a.idad = ca.idad "
                                         "ORDER BY s.code, a.nom");
    return reportbands::openQuery(c, sql, params);
}

SmallReport PayeeAccountReport(db::Connection& c, const Options& o)
{
    SmallReport out;
    // The result owns the query, and the list below only borrows a plain pointer to it, so the
    // SmallReport has to live as long as its report is in use.
    out.data.push_back(PayeeAccountQuery(c, o));
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Droits générés par compte");
    r->setVariable(QStringLiteral("typedroits"), PayeeAccountTypeDroits(o));
    r->setVariable(QStringLiteral("groupe"), QString());
    Section& s = r->addSection();
    const Style base;
    const Style bold = base.bold();
    Band& t = s.title(20);
    t.addText(QStringLiteral("mTitre"), {0, 0, s.bodyWidth(), 9}, QStringLiteral("Droits générés par compte"),
              bold.size(14).center());
    t.addText(QStringLiteral("mTypeDroits"), {0, 10, s.bodyWidth(), 6}, QStringLiteral("[typedroits]"), base.center());
    const NumberFormat money = NumberFormat::money();
    // Each column starts where the one before ends: 0 + 35 = 35, 35 + 110 = 145. The second entry
    // of each is the name of a column in the query.
    const reportbands::Columns cols{
        {QStringLiteral("Code clé"), QStringLiteral("code"), 0, 35, Qt::AlignHCenter},
        {QStringLiteral("Ayant droit"), QStringLiteral("nom"), 35, 110},
        {QStringLiteral("Droits générés"), QStringLiteral("total"), 145, 45, money},
    };
    DataList& l = s.addList(QStringLiteral("qDroits"), out.data[0].get());
    l.printWhenEmpty = true;
    Band& h = l.header(6);
    h.repeatOnNewPage = true;
    reportbands::titles(h, cols, bold);
    Band& row = l.row(5);
    reportbands::fields(row, cols, base);
    // every second row shaded
    for (const auto& e : row.elements())
        if (e->kind() == Element::Kind::Text)
            static_cast<TextElement&>(*e).onFormat = [](Context& x, Style& st) {
                if (x.line() % 2 == 0)
                    st.background = QColor(0xE4, 0xE4, 0xE4);
            };
    Band& f = l.footer(8);
    // The function given here is kept by the report and outlives this call, so the number format
    // is captured by copy.
    f.addValue(
        QStringLiteral("mTotal"), {0, 1, s.bodyWidth(), 7},
        [money](Context& x) -> QString {
            return QStringLiteral("Total : ") + formatNumber(x.sum(QStringLiteral("total")), money);
        },
        bold.right());
    reportbands::pageFooter(s);
    out.report = std::move(r);
    return out;
}

void WritePayeeAccountWorkbook(db::DataSet& rows, const Options& o, const QString& fileName)
{
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xls);
    const int sheet = w->addSheet();
    spreadsheet::CellFormat bold;
    bold.bold = true;
    const QStringList headers{QStringLiteral("Code clé"), QStringLiteral("Ayant droit"), QStringLiteral("Montant"),
                              QStringLiteral("Periode"), QStringLiteral("Rubrique")};
    std::vector<int> widths;
    for (int col = 0; col < headers.size(); ++col) {
        w->writeText(sheet, 0, col, headers[col], bold);
        widths.push_back(int(headers[col].size()));
    }
    const QString period = PayeeAccountPeriodText(o);
    const QString heading = PayeeAccountHeadingText(o);
    auto text = [&](int row, int col, const QString& v) {
        // an empty text leaves its cell blank (older readers refuse empty texts)
        if (!v.isEmpty())
            w->writeText(sheet, row, col, v);
        widths[size_t(col)] = std::max(widths[size_t(col)], int(v.size()));
    };
    for (int r = 0; r < rows.rowCount(); ++r) {
        text(r + 1, 0, rows.valueAt(r, "code").toString());
        text(r + 1, 1, rows.valueAt(r, "nom").toString());
        const double total = rows.valueAt(r, "total").toDouble();
        // Written as a number and not as text, so the spreadsheet can calculate with it.
        w->writeNumber(sheet, r + 1, 2, total);
        // The width is estimated from two decimals: 1234.5 counts as "1234.50", 7 characters, just
        // as wide as the header "Montant".
        widths[2] = std::max(widths[2], int(QString::number(total, 'f', 2).size()));
        text(r + 1, 3, period);
        text(r + 1, 4, heading);
    }
    // Two characters of margin are added after capping at 250, so a longest text of 12 gives 14
    // and one of 400 gives 252, below Excel's limit of 255.
    for (int col = 0; col < headers.size(); ++col)
        w->setColumnWidth(sheet, col, std::min(widths[size_t(col)], 250) + 2);
    w->save(fileName);
}

} // namespace vesk
