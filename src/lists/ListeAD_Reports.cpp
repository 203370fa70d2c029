/*
 * Produces the balances report, the weighted profitability report and the address directory. The
 * SQL does most of the arithmetic; the Create functions bind its column names to bands laid out in
 * millimetres, while EtatSoldes and RentabilitePonderee open the query, build the report,
 * translate it and only then prepare it. A report reads the member queries through pointers, so it
 * has to be prepared while its TListeADReports still exists. The directory shares none of this: it
 * runs its own query and writes the rows straight to a workbook.
 */
#include "ListeAD_Reports.h"

#include "shell/DataModule_Services.h"

#include "platform/spreadsheet/WorkbookWriter.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace vesk {

VESK_RESOURCESTRING(ListeAD, Msg_ExportCompleted, "Export terminé : %s");

using namespace report;

namespace {

// rang numbers a holder's balances in one company from the latest closing date down, and rang=1
// keeps the latest. A missing date counts as 1900-01-01 because PostgreSQL sorts nulls first in
// descending order, so an undated balance would otherwise win over every dated one. DISTINCT
// merges identical lines. The LEFT JOIN keeps balances whose company has no row in societes; their
// nomsoc is null. idad and idsociete are selected because the credits query takes its parameters
// from them.
const QString kEtatComptes =
    QStringLiteral("WITH lastsoldes AS ( "
                   "SELECT DISTINCT idad,idsociete,rank() OVER (PARTITION BY idad,idsociete ORDER BY "
                   "COALESCE(date_closingperiod,'1900-01-01') DESC ) AS rang, date_closingperiod, newbalance "
                   "FROM soldes "
                   ") "
                   ",lastsoldes2 AS ( "
                   "SELECT idad,idsociete,date_closingperiod, newbalance "
                   "FROM lastsoldes "
                   "WHERE rang=1 "
                   ") "
                   "SELECT a.nom, s.nom AS nomsoc, date_closingperiod, newbalance, a.idad, ls.idsociete "
                   "FROM lastsoldes2 ls  "
                   "JOIN ad a USING(idad) "
                   "LEFT JOIN societes s USING(idsociete) "
                   "ORDER BY s.nom,a.nom");

// Both parameters are filled from the current balance row through setMaster in the constructor, so
// their names have to match the ones listed there.
const QString kCreditsEx = QStringLiteral("SELECT idsociete, datecredit, montant, libelle "
                                          "FROM creditsex "
                                          "WHERE idad=:idad AND idsociete=:idsociete "
                                          "ORDER BY idsociete, datecredit");

// The writers' quota of each SACEM share (roles of authors, composers and
// arrangers) and the holder's own, per work; the royalties of each kind; the
// holder's percentage of the writers' quota and that part of the royalties.
QString rentSql()
{
    struct Kind {
        const char* quota;
        const char* ac;
        const char* ad;
        const char* amount;
        const char* part;
        const char* prorata;
        int typeOfRight;
    };
    // The part and prorata aliases must end in dep, drm and pho: CreateRepRent builds its field
    // names from those endings, and a renamed alias would leave its column without data.
    const std::array<Kind, 3> kinds{{
        {"qpdepsacem", "qpdepac", "qpdepad", "dep", "partdep", "proratadep", 1},
        {"qpdrmsacem", "qpdrmac", "qpdrmad", "drm", "partdrm", "proratadrm", 2},
        {"qpphonosacem", "qpphoac", "qpphoad", "pho", "partpho", "proratapho", 3},
    }};
    // Each kind adds its pieces to three lists, which become the columns of the qp step, of the
    // droits step and of the final SELECT.
    QStringList qp, droits, result;
    for (const Kind& k : kinds) {
        // The first sum is limited by role, the second by holder only: it takes the holder's lines
        // in whatever role they have. ELSE 0 makes the quota 0 rather than null when no line
        // matches, and NULLIF below relies on seeing that 0.
        qp << QStringLiteral("SUM(CASE WHEN ca.role IN ('A','C','AC','CA','AR','AD') THEN ca.%1 ELSE 0 END) AS %2")
                  .arg(QLatin1String(k.quota), QLatin1String(k.ac))
           << QStringLiteral("SUM(CASE WHEN ca.idad=:idad THEN ca.%1 ELSE 0 END) AS %2")
                  .arg(QLatin1String(k.quota), QLatin1String(k.ad));
        // Without an ELSE the sum stays null when nothing was paid for this kind, which lets the
        // report tell "no payment" (blank) from a payment of zero.
        droits << QStringLiteral("SUM(CASE WHEN r.idtypeofright=%1 THEN r.amountpaid END) AS %2")
                      .arg(k.typeOfRight)
                      .arg(QLatin1String(k.amount));
        // A work whose writers hold none of a share has no part of it (rather
        // than a division by zero that would stop the whole report).
        result << QStringLiteral("%1, %2, %3, ARRONDIS(%2*100/NULLIF(%1,0)) AS %4, ARRONDIS(%3*%2/NULLIF(%1,0)) AS %5")
                      .arg(QLatin1String(k.ac), QLatin1String(k.ad), QLatin1String(k.amount), QLatin1String(k.part),
                           QLatin1String(k.prorata));
    }
    return QStringLiteral(
               "WITH oeuvres AS ( SELECT DISTINCT idoeu FROM copyrightad WHERE idad=:idad ) "
               ",qp AS ( SELECT idoeu, %1 FROM copyrightad ca JOIN oeuvres USING (idoeu) GROUP BY idoeu ) "
               ",droits AS ( SELECT idoeu, %2 FROM rights r JOIN oeuvres USING (idoeu) GROUP BY idoeu ) "
               "SELECT o.idoeu, o.cocv, o.titrelong, %3 "
               "FROM oeuvres oe JOIN oeu o USING(idoeu) LEFT JOIN droits d USING(idoeu) JOIN qp USING(idoeu) "
               "order by o.titrelong, o.cocv")
        .arg(qp.join(QStringLiteral(", ")), droits.join(QStringLiteral(", ")), result.join(QStringLiteral(", ")));
}

// The first two greys belong to the balances report, the third to the even lines of the
// profitability report.
const QColor kHeaderGrey(0xE9, 0xE9, 0xE9);
const QColor kRowGrey(0xF7, 0xF7, 0xF7);
const QColor kAlternateGrey(0xE4, 0xE4, 0xE4);

} // namespace

// Only prepares the statements; the two main queries are opened by the methods that produce the
// documents.
TListeADReports::TListeADReports(db::Connection& connection)
    : qEtatComptes1(connection, kEtatComptes), qECCreditsEx(connection, kCreditsEx), qrent(connection, rentSql())
{
    // Ties the credits to the balance row being printed, on holder and company together. With idad
    // alone, a holder's credits would be repeated under each of the holder's companies.
    qECCreditsEx.setMaster(&qEtatComptes1, {QStringLiteral("idad"), QStringLiteral("idsociete")},
                           {QStringLiteral("idad"), QStringLiteral("idsociete")});
}

// Balances: A4 portrait, margins 10 mm.
std::unique_ptr<Report> TListeADReports::CreateRepEtatComptes()
{
    // Column positions run on without gaps to 190 mm, the 210 mm page less its two margins: 15 +
    // 85 + 35 + 30 + 25. Header and row bands repeat the same offsets, so a column moved in one
    // has to be moved in the other.
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Etat des comptes");
    const Style base;
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));

    s.title(10).addText(QStringLiteral("mTitre"), {0, 0, 190, 8}, QStringLiteral("Etat des comptes"), bold.size(14));

    Band& ph = s.pageHeader(6);
    ph.background = kHeaderGrey;
    ph.addText(QStringLiteral("mHdrNo"), {0, 0, 15, 6}, QStringLiteral("N°"), bold.center());
    ph.addText(QStringLiteral("mHdrNom"), {15, 0, 85, 6}, QStringLiteral("Nom"), bold);
    ph.addText(QStringLiteral("mHdrSoc"), {100, 0, 35, 6}, QStringLiteral("Soc"), bold);
    ph.addText(QStringLiteral("mHdrSolde"), {135, 0, 30, 6}, QStringLiteral("Solde"), bold.right());
    ph.addText(QStringLiteral("mHdrDate"), {165, 0, 25, 6}, QStringLiteral("Date"), bold.center());

    DataList& l = s.addList(QStringLiteral("qEtatComptes1"), &qEtatComptes1);
    l.addGroup(QStringLiteral("idad")).keepTogether = true;
    Band& row = l.row(5.5);
    row.background = kRowGrey;
    row.addField(QStringLiteral("mIdad"), {0, 0, 15, 5.5}, QStringLiteral("idad"), bold.center());
    row.addField(QStringLiteral("mNom"), {15, 0, 85, 5.5}, QStringLiteral("nom"), bold);
    row.addField(QStringLiteral("mNomsoc"), {100, 0, 35, 5.5}, QStringLiteral("nomsoc"), bold);
    row.addField(QStringLiteral("mNewbalance"), {135, 0, 30, 5.5}, QStringLiteral("newbalance"), bold.right(),
                 NumberFormat::plain(2));
    row.addField(QStringLiteral("mDate"), {165, 0, 25, 5.5}, QStringLiteral("date_closingperiod"), bold.center());

    // The credits are a list nested in the balance row, with a heading band of their own. The
    // columns start at 15 mm, under the holder's name, and end at the same 190 mm.
    auto credits = std::make_unique<DataList>(QStringLiteral("qECCreditsEx"), &qECCreditsEx);
    Band& ch = credits->header(5);
    ch.addText(QStringLiteral("mCrSoc"), {15, 0, 20, 5}, QStringLiteral("Soc"), bold.center());
    ch.addText(QStringLiteral("mCrDate"), {35, 0, 25, 5}, QStringLiteral("Date"), bold.center());
    ch.addText(QStringLiteral("mCrMontant"), {60, 0, 30, 5}, QStringLiteral("Montant"), bold.right());
    ch.addText(QStringLiteral("mCrLibelle"), {92, 0, 98, 5}, QStringLiteral("Libellé - Crédits Exceptionnels"), bold);
    Band& cr = credits->row(5);
    cr.addField(QStringLiteral("mCrIdsociete"), {15, 0, 20, 5}, QStringLiteral("idsociete"), base.center());
    cr.addField(QStringLiteral("mCrDatecredit"), {35, 0, 25, 5}, QStringLiteral("datecredit"), base.center());
    cr.addField(QStringLiteral("mCrMontantV"), {60, 0, 30, 5}, QStringLiteral("montant"), base.right(),
                NumberFormat::plain(2));
    cr.addField(QStringLiteral("mCrLibelleV"), {92, 0, 98, 5}, QStringLiteral("libelle"), base);
    // Hands the finished list over to the row, which owns it from here on; the credits pointer is
    // empty after the move.
    row.children().push_back(std::make_unique<Node>(std::move(credits)));

    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mPied"), {0, 0, 140, 6},
               QStringLiteral("Etat des comptes - Imprimé le [<Date>] à [<Time>]"), base.italic());
    pf.addText(QStringLiteral("mPage"), {140, 0, 50, 6}, QStringLiteral("Page [Page#]"), base.italic().right());
    return r;
}

// Weighted profitability: A4 landscape, margins 10 mm; Arial, rows narrow.
std::unique_ptr<Report> TListeADReports::CreateRepRent(db::DataSet* holder)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Rentabilité des oeuvres");
    // Registers the holder's dataset under the name the title text uses in [frdbdsAD.nom]; the two
    // have to agree. The name printed is that of the dataset's current row when the report is
    // prepared.
    r->addDataSet(QStringLiteral("frdbdsAD"), holder);
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    const Style narrow = base.condensed();
    Section& s = r->addSection(QStringLiteral("Page1"));
    s.landscape = true;
    const double width = s.bodyWidth(); // 277

    Band& t = s.title(12);
    t.addText(QStringLiteral("mTitre"), {0, 0, width, 9},
              QStringLiteral("Rentabilité des oeuvres pour : [frdbdsAD.nom]"), bold.size(13));
    t.addLine({0, 9.5, width, 0}, 0.5);

    // Columns: code, title, then per kind its percentage and amount, total.
    struct Col {
        double x, w;
    };
    // The columns fill the 277 mm exactly: code 25 and title 82 reach 107, three pairs of 22 + 28
    // reach 257, and the total takes the last 20. In each pair the first column is the percentage,
    // the second the amount.
    const Col code{0, 25}, title{25, 82}, total{257, 20};
    const Col kinds[3][2] = {{{107, 22}, {129, 28}}, {{157, 22}, {179, 28}}, {{207, 22}, {229, 28}}};
    const char* names[3] = {"dep", "drm", "pho"};
    const char* captions[3] = {"DEP ", "DRM ", "PHONO "};

    Band& ph = s.pageHeader(6);
    ph.addText(QStringLiteral("mHdrCode"), {code.x, 0, code.w, 6}, QStringLiteral("Code oeuvre"), bold.right());
    ph.addText(QStringLiteral("mHdrTitre"), {title.x, 0, title.w, 6}, QStringLiteral("Titre"), bold);
    // One caption spans both columns of its kind; for dep it starts at 107 and is 22 + 28 = 50
    // wide.
    for (int k = 0; k < 3; ++k)
        ph.addText(QStringLiteral("mHdr%1").arg(QString::fromLatin1(names[k]).toUpper()),
                   {kinds[k][0].x, 0, kinds[k][0].w + kinds[k][1].w, 6}, QString::fromLatin1(captions[k]),
                   bold.center());
    ph.addText(QStringLiteral("mHdrTotal"), {total.x, 0, total.w, 6}, QStringLiteral("TOTAL"), bold.right());
    ph.addLine({0, 6, width, 0}, 0.2);

    DataList& l = s.addList(QStringLiteral("qrent"), &qrent);
    // A holder without works still gets the list, with its total line, instead of a page holding
    // only headings.
    l.printWhenEmpty = true;
    Band& row = l.row(5);
    // Tints even lines. Only the code and title cells are given this handler.
    auto alternate = [](Context& c, Style& st) {
        if (c.line() % 2 == 0)
            st.background = kAlternateGrey;
    };
    row.addField(QStringLiteral("mCocv"), {code.x, 0, code.w, 5}, QStringLiteral("cocv"), narrow.right()).onFormat =
        alternate;
    row.addField(QStringLiteral("mTitrelong"), {title.x, 0, title.w, 5}, QStringLiteral("titrelong"), narrow).onFormat =
        alternate;
    const NumberFormat amount = NumberFormat::grouped(2);
    const NumberFormat percent = NumberFormat::percent(2);
    for (int k = 0; k < 3; ++k) {
        const QString n = QString::fromLatin1(names[k]);
        row.addField(QStringLiteral("mPart%1").arg(n), {kinds[k][0].x, 0, kinds[k][0].w, 5}, QStringLiteral("part") + n,
                     narrow.right(), percent);
        row.addField(QStringLiteral("mProrata%1").arg(n), {kinds[k][1].x, 0, kinds[k][1].w, 5},
                     QStringLiteral("prorata") + n, narrow.right(), amount);
    }
    // Adds up the line's three amounts, counting a null as 0, but prints nothing when all three
    // are null. So 12.5 with two nulls prints 12.50, while a work without amounts stays blank and
    // does not look like a work that earned zero. The format is captured by value because the
    // function runs in prepare(), after CreateRepRent has returned.
    row.addValue(
        QStringLiteral("mTotalLigne"), {total.x, 0, total.w, 5},
        [amount](Context& c) -> QString {
            const QStringList fields{QStringLiteral("proratadep"), QStringLiteral("proratadrm"),
                                     QStringLiteral("proratapho")};
            bool any = false;
            double sum = 0;
            for (const QString& f : fields) {
                const QVariant v = c.value(f);
                any = any || !v.isNull();
                sum += v.toDouble();
            }
            return any ? formatNumber(sum, amount) : QString();
        },
        narrow.right());

    Band& f = l.footer(7);
    f.addLine({0, 0.5, width, 0}, 0.3);
    f.addText(QStringLiteral("mTotal"), {title.x, 1, title.w, 6}, QStringLiteral("TOTAL"), bold);
    const NumberFormat euros = NumberFormat::money();
    for (int k = 0; k < 3; ++k) {
        const QString field = QStringLiteral("prorata") + QString::fromLatin1(names[k]);
        // The box starts 6 mm further left than its column and is 6 mm wider, so a larger total
        // has room while the right edge stays in line with the amounts above: for dep, 123 + 34 =
        // 157, the same as 129 + 28.
        f.addValue(
            QStringLiteral("mSum%1").arg(QString::fromLatin1(names[k])), {kinds[k][1].x - 6, 1, kinds[k][1].w + 6, 6},
            [field, euros](Context& c) -> QString { return formatNumber(c.sum(field), euros); }, bold.right());
    }
    // Adds the three amounts of each row over the whole list; the box is widened leftwards in the
    // same way, from 247 to 277.
    f.addValue(
        QStringLiteral("mSumTotal"), {total.x - 10, 1, total.w + 10, 6},
        [euros](Context& c) -> QString {
            return formatNumber(c.sum([](const Context::Row& row) {
                return row.number(QStringLiteral("proratadep")) + row.number(QStringLiteral("proratadrm"))
                       + row.number(QStringLiteral("proratapho"));
            }),
                                euros);
        },
        bold.right());

    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mImprime"), {0, 0, 120, 6}, QStringLiteral(" Imprimé le [DATE]"), base.italic());
    pf.addText(QStringLiteral("mPage"), {width - 80, 0, 80, 6}, QStringLiteral("Page [PAGE#] sur [TOTALPAGES] "),
               base.italic().right());
    return r;
}

// Closing first makes open() run the statement again, so a second call shows the current balances.
// Translation has to precede prepare(), which lays the texts out.
PreparedReport TListeADReports::EtatSoldes()
{
    qEtatComptes1.close();
    qEtatComptes1.open();
    auto r = CreateRepEtatComptes();
    TranslateReport(*r, ListeADReportPrefix);
    return r->prepare();
}

// The works come from idad but the name in the title from holder's current row, so the caller must
// pass both for the same holder. The parameter is set between close() and open() because open()
// runs the query with it. The close() at the start also covers an earlier run that an exception
// ended before its last line.
PreparedReport TListeADReports::RentabilitePonderee(int idad, db::DataSet* holder)
{
    qrent.close();
    qrent.setParam(QStringLiteral("idad"), idad);
    qrent.open();
    auto r = CreateRepRent(holder);
    TranslateReport(*r, ListeADReportPrefix);
    PreparedReport prepared = r->prepare();
    qrent.close();
    return prepared;
}

// The directory

QString AnnuaireFileName(const QDate& day)
{
    // In Qt's date format MM is the month and mm the minutes, so the capitals matter.
    return QStringLiteral("Annuaire ayants droit au %1.xls").arg(day.toString(QStringLiteral("dd-MM-yyyy")));
}

QString ExporterAnnuaire(db::Connection& connection, const QString& folder, const QDate& day)
{
    // The comparison with '' is not true for a null either, so a holder is listed only if at least
    // one address line has text; a telephone number or an email alone is not enough.
    db::Query q(
        connection,
        QStringLiteral(
            "SELECT nom, coalesce(adr1,'') AS adr1, coalesce(adr2,'') AS adr2,        coalesce(adr3,'') AS adr3, "
            "coalesce(adr4,'') AS adr4,        coalesce(tel1,'') AS tel1, coalesce(fax1,'') AS fax1, "
            "coalesce(email,'') AS email, codecle FROM ad WHERE (adr1<>'') OR (adr2<>'') OR (adr3<>'') OR "
            "(adr4<>'') "));
    q.open();
    // Values are read by position, so these nine headings have to stay in the order of the SELECT
    // columns.
    const QStringList headers{QStringLiteral("Nom"),  QStringLiteral("Adr1"),  QStringLiteral("Adr2"),
                              QStringLiteral("Adr3"), QStringLiteral("Adr4"),  QStringLiteral("Tel1"),
                              QStringLiteral("Fax1"), QStringLiteral("email"), QStringLiteral("codecle")};
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xls);
    const int sheet = w->addSheet();
    spreadsheet::CellFormat bold;
    bold.bold = true;
    // Longest text met in each column, in characters, starting with the heading.
    std::vector<int> widths(size_t(headers.size()), 0);
    for (int c = 0; c < headers.size(); ++c) {
        w->writeText(sheet, 0, c, headers[c], bold);
        widths[size_t(c)] = int(headers[c].size());
    }
    // Row 0 holds the headings.
    int row = 1;
    for (q.first(); !q.eof(); q.next(), ++row) {
        for (int c = 0; c < headers.size(); ++c) {
            // An empty value leaves its cell blank: spreadsheet programs show
            // both alike, and older .xls readers refuse a workbook holding an
            // empty text.
            const QString v = q.value(c).toString();
            if (!v.isEmpty())
                w->writeText(sheet, row, c, v);
            widths[size_t(c)] = std::max(widths[size_t(c)], int(v.size()));
        }
    }
    // Two characters of margin are added after the cap at 250: a longest text of 18 gives 20, one
    // of 300 gives 252, which stays under Excel's limit of 255 for a column.
    for (int c = 0; c < headers.size(); ++c)
        w->setColumnWidth(sheet, c, std::min(widths[size_t(c)], 250) + 2);
    const QString file = QDir(folder).absoluteFilePath(AnnuaireFileName(day));
    w->save(file);
    return file;
}

} // namespace vesk
