/*
 * Lays out three printed reports on films and prepares the rows of the first. FillFilmListRows
 * writes one row per film and work into a memory table, and FilmListReport groups such rows by
 * idfilm so that a film is printed once above its works. The two check reports take datasets
 * already filled by the caller. Reports keep the plain dataset pointers and read them again while
 * printing, so a dataset must live as long as the report that uses it.
 */
#include "FilmReports.h"

#include "FilmRules.h"
#include "ReportBands.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

namespace vesk::films {

using namespace report;
using reportbands::shadeEveryOther;
using reportbands::sumOf;

namespace {
// Shared by the two check reports. The page number is a 60 wide box ending at the right edge and
// the date takes the first 100, so a body narrower than 160 would make them overlap. The bracketed
// marks are passed on as they are, to be replaced when the page is printed.
void pageFooterOfTotal(Section& s, const Style& base)
{
    const double width = s.bodyWidth();
    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mImprime"), {0, 0, 100, 6}, QStringLiteral("Imprimé le [Date]"), base.italic());
    pf.addText(QStringLiteral("mPage"), {width - 60, 0, 60, 6}, QStringLiteral("Page [Page#] sur [TotalPages#]"),
               base.italic().right());
}
} // namespace

// The LEFT JOIN LATERAL keeps a film without works as one row with a null cocv, and its DISTINCT
// gives a work linked twice only one row. Sorting on idfilm right after codefilm keeps the rows of
// a film together even when two films share a code, which the grouping in FilmListReport depends
// on.
void FillFilmListRows(db::Connection& c, const QString& keep, const QString& leaveOut, db::MemTable& rows)
{
    db::Query q(c, QStringLiteral("SELECT f.idfilm, f.codefilm, f.titre, f.marqueur1, w.cocv, w.titrelong "
                                  "FROM films f LEFT JOIN LATERAL (SELECT DISTINCT o.cocv, o.titrelong, o.idoeu "
                                  "FROM foeu l JOIN oeu o ON o.idoeu = l.idoeu WHERE l.idfilm = f.idfilm) w ON true "
                                  "ORDER BY f.codefilm, f.idfilm, w.cocv, w.idoeu"));
    q.open();
    // The table is emptied of its old fields and defined again, so the same one can be filled
    // repeatedly. Fields are changed only while it is closed.
    rows.close();
    rows.clearFields();
    rows.addField(QStringLiteral("idfilm"), db::FieldType::Integer);
    for (const char* f : {"codefilm", "titre", "marqueur1", "cocv", "titrelong"})
        rows.addField(QString::fromLatin1(f), db::FieldType::String, 100);
    rows.open();
    // With both texts empty PassesMarkers would accept every film, so the test is skipped
    // altogether.
    const bool filtered = !keep.isEmpty() || !leaveOut.isEmpty();
    for (q.first(); !q.eof(); q.next()) {
        // The marker belongs to the film and is the same on all its rows, so a film is kept or
        // left out whole.
        if (filtered && !PassesMarkers(q.text(u"marqueur1"), keep, leaveOut))
            continue;
        // The values go in by position and must follow the order in which the fields were added
        // above.
        rows.appendRow({q.value(u"idfilm"), q.value(u"codefilm"), q.value(u"titre"), q.value(u"marqueur1"),
                        q.value(u"cocv"), q.value(u"titrelong")});
    }
    // Leaves the table on its first row, ready for the report.
    rows.first();
}

// The rows must come sorted so that those of a film are adjacent. With showWorks false the same
// rows are used, but only the group headers are printed.
std::unique_ptr<Report> FilmListReport(db::DataSet* rows, bool showWorks)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Liste des films");
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    const double width = s.bodyWidth();
    Band& t = s.title(16);
    t.addText(QStringLiteral("mTitre"), {0, 0, width - 50, 8}, QStringLiteral("Liste des films"), bold.size(14));
    t.addText(QStringLiteral("mDate"), {width - 50, 0, 50, 8}, QStringLiteral("Imprimée le [Date]"), base.right());
    t.addText(QStringLiteral("mHdrCode"), {0, 10, 35, 6}, QStringLiteral("Code film"), bold);
    t.addText(QStringLiteral("mHdrTitre"), {35, 10, 95, 6}, QStringLiteral("Titre"), bold);
    t.addText(QStringLiteral("mHdrMarqueur"), {130, 10, 60, 6}, QStringLiteral("Marqueur"), bold);
    DataList& l = s.addList(QStringLiteral("qFilms"), rows);
    // A new header starts when idfilm changes: three rows of film 7 followed by one of film 9 give
    // two headers.
    Group& g = l.addGroup(QStringLiteral("idfilm"));
    g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 6);
    g.header->addField(QStringLiteral("mCode"), {0, 0.5, 35, 5}, QStringLiteral("codefilm"), bold);
    g.header->addField(QStringLiteral("mTitreFilm"), {35, 0.5, 95, 5}, QStringLiteral("titre"), bold);
    g.header->addField(QStringLiteral("mMarqueur"), {130, 0.5, 60, 5}, QStringLiteral("marqueur1"), base);
    Band& row = l.row(5);
    // A film without works still has one row, with a null cocv; hiding it leaves the header alone
    // instead of a blank line beneath it.
    row.visibleWhen = [showWorks](Context& c) { return showWorks && !c.isNull(QStringLiteral("cocv")); };
    row.addField(QStringLiteral("mCocv"), {10, 0, 30, 5}, QStringLiteral("cocv"), base);
    row.addField(QStringLiteral("mTitreOeuvre"), {40, 0, 150, 5}, QStringLiteral("titrelong"), base);
    // The thin rule closes the works of a film, so it is left out when no works are printed.
    if (showWorks) {
        g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 2);
        g.footer->addLine({0, 1, width, 0}, 0.2);
    }
    Band& sum = s.summary(8);
    sum.addValue(
        QStringLiteral("mFin"), {0, 2, width, 6},
        [rows](Context&) -> QString {
            // There is one row per work, so the row count is not the number of films. The set
            // keeps each idfilm once: rows for 7, 7, 7 and 9 give 2. The count is made when the
            // band is printed.
            QSet<int> films;
            for (int i = 0; i < rows->rowCount(); ++i)
                films.insert(rows->valueAt(i, "idfilm").toInt());
            return QStringLiteral("Fin de la liste : ") + QString::number(films.size()) + QStringLiteral(" film(s).");
        },
        bold);
    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mPage"), {width - 60, 0, 60, 6}, QStringLiteral("Page [Page#]/[TotalPages#]"),
               base.italic().right());
    return r;
}

// The detail rows must be sorted by cocv, as a new work header starts at each change of it. The
// closures copy the CheckTitle, so the caller's own may be gone by the time the pages are made.
std::unique_ptr<Report> FilmCheckDetailReport(db::DataSet* detail, const CheckTitle& t)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Vérification du film");
    r->doublePass = true;
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    const double width = s.bodyWidth();
    Band& title = s.title(18);
    title.addValue(
        QStringLiteral("mTitre"), {0, 0, width, 8},
        [t](Context&) -> QString {
            return QStringLiteral("Vérification du film ") + t.title + QStringLiteral(" (") + t.code
                   + QStringLiteral(") - détail");
        },
        bold.size(13).center());
    title.addValue(
        QStringLiteral("mRepart"), {0, 9, width, 6},
        [t](Context&) -> QString {
            return QStringLiteral("Repartitions ") + QString::number(t.from) + QStringLiteral(" à ")
                   + QString::number(t.to);
        },
        base.center());
    DataList& l = s.addList(QStringLiteral("qDetail"), detail);
    Group& g = l.addGroup(QStringLiteral("cocv"));
    // This has to come first, since the lines after it add to g.header. The column headings start
    // 6 down, beneath what it places.
    reportbands::workGroupHeader(g, width, bold);
    g.header->addText(QStringLiteral("mHdrAd"), {0, 6, 90, 6}, QStringLiteral("Ayant Droit / Type"), bold);
    g.header->addText(QStringLiteral("mHdrSalles"), {90, 6, 35, 6}, QStringLiteral("Salles"), bold.right());
    g.header->addText(QStringLiteral("mHdrHors"), {125, 6, 35, 6}, QStringLiteral("Hors Salles"), bold.right());
    g.header->addText(QStringLiteral("mHdrQp"), {160, 6, 30, 6}, QStringLiteral("QP"), bold.right());
    Band& row = l.row(5);
    const NumberFormat money = NumberFormat::money();
    const NumberFormat pct{2, true, QStringLiteral(" %")};
    // The cells start at 0, 90, 125 and 160 like the headings above, 190 wide in all; move one and
    // its heading must move too. Shading is applied cell by cell, so a new cell left without
    // shadeEveryOther would show a gap in the stripe.
    shadeEveryOther(row.addValue(
        QStringLiteral("mAd"), {0, 0, 90, 5},
        [](Context& c) -> QString {
            return c.text(QStringLiteral("iflocal")) + QLatin1Char(' ') + c.text(QStringLiteral("codead"));
        },
        base));
    shadeEveryOther(
        row.addField(QStringLiteral("mSalle"), {90, 0, 35, 5}, QStringLiteral("montantsalle"), base.right(), money));
    shadeEveryOther(row.addField(QStringLiteral("mHors"), {125, 0, 35, 5}, QStringLiteral("montanthorssalle"),
                                 base.right(), money));
    shadeEveryOther(row.addField(QStringLiteral("mQp"), {160, 0, 30, 5}, QStringLiteral("qpdep"), base.right(), pct));
    pageFooterOfTotal(s, base);
    return r;
}

// A flat list with one line per summary row and no grouping, which is why the column headings sit
// in the title band here. The totals come from the same dataset, so they cover the rows that are
// listed.
std::unique_ptr<Report> FilmCheckSummaryReport(db::DataSet* summary, const CheckTitle& t)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Vérification du film");
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    const double width = s.bodyWidth();
    Band& title = s.title(24);
    title.addValue(
        QStringLiteral("mTitre"), {0, 0, width, 8},
        [t](Context&) -> QString {
            return QStringLiteral("Vérification du film ") + t.title + QStringLiteral(" (") + t.code
                   + QStringLiteral(") - résumé");
        },
        bold.size(13).center());
    title.addValue(
        QStringLiteral("mRepart"), {0, 9, width, 6},
        [t](Context&) -> QString {
            return QStringLiteral("Répartitions ") + QString::number(t.from) + QStringLiteral(" à ")
                   + QString::number(t.to);
        },
        base.center());
    // The headings start at 17 and are 6 high, ending at 23 within the title band of 24. A taller
    // heading needs a taller band.
    title.addText(QStringLiteral("mHdrOeuvre"), {0, 17, 90, 6}, QStringLiteral("Oeuvre / cocv"), bold);
    title.addText(QStringLiteral("mHdrSalles"), {90, 17, 35, 6}, QStringLiteral("Salles"), bold.right());
    title.addText(QStringLiteral("mHdrHors"), {125, 17, 35, 6}, QStringLiteral("Hors Salles"), bold.right());
    title.addText(QStringLiteral("mHdrQp"), {160, 17, 30, 6}, QStringLiteral("QP"), bold.right());
    DataList& l = s.addList(QStringLiteral("qResume"), summary);
    Band& row = l.row(5);
    const NumberFormat money = NumberFormat::money();
    shadeEveryOther(row.addValue(
        QStringLiteral("mOeuvre"), {0, 0, 90, 5},
        [](Context& c) -> QString {
            return c.text(QStringLiteral("titrelong")) + QStringLiteral(" / ") + c.text(QStringLiteral("cocv"));
        },
        base));
    shadeEveryOther(
        row.addField(QStringLiteral("mSalle"), {90, 0, 35, 5}, QStringLiteral("montantsalle"), base.right(), money));
    shadeEveryOther(row.addField(QStringLiteral("mHors"), {125, 0, 35, 5}, QStringLiteral("montanthorssalle"),
                                 base.right(), money));
    shadeEveryOther(row.addField(QStringLiteral("mQp"), {160, 0, 30, 5}, QStringLiteral("qpdep"), base.right(),
                                 NumberFormat{2, true, QStringLiteral(" %")}));
    Band& sum = s.summary(8);
    sum.addText(QStringLiteral("mTotal"), {0, 1, 90, 6}, QStringLiteral("Total perçu pour le film: "), bold);
    // The closure runs after this function has returned, so it holds its own copy of the number
    // format and the pointer to the dataset. The sum is worked out at that moment, from the rows
    // then present.
    sum.addValue(
        QStringLiteral("mTotalSalles"), {90, 1, 35, 6},
        [summary, money](Context&) -> QString { return formatNumber(sumOf(summary, "montantsalle"), money); },
        bold.right());
    // Only the two amounts are totalled; the QP column has no sum.
    sum.addValue(
        QStringLiteral("mTotalHors"), {125, 1, 35, 6},
        [summary, money](Context&) -> QString { return formatNumber(sumOf(summary, "montanthorssalle"), money); },
        bold.right());
    pageFooterOfTotal(s, base);
    return r;
}

} // namespace vesk::films
