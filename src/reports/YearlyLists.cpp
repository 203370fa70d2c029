/*
 * Builds the SQL and the printed layout of two landscape lists, one of films and one of
 * advertisements, for a single year. Each report takes an already prepared data set and refers to
 * its columns by name, so the column names in a query and the field names in its report must
 * change together. Both layouts share the same title box and page footer, and place their columns
 * by fixed positions, with the header captions and the row cells set out separately.
 */
#include "YearlyLists.h"

#include "platform/db/DataSet.h"

namespace vesk::yearly {

using namespace report;

// When several works carry the link's code, min() picks the lowest id, which keeps the inner query
// to one value. A link that leads to no work is dropped by the join, and a film with no work gets
// an empty string instead of null. A film without a release date has no year and is left out.
QString FilmsOfYearSql()
{
    // Works by the link's id, or by its code for a link that has none.
    return QStringLiteral(
        "SELECT f.datesortie, COALESCE((SELECT string_agg(o.titrelong, ',' ORDER BY o.titrelong) "
        "  FROM exploitations_cine_oeuvres l JOIN oeu o ON o.idoeu = COALESCE(l.idoeu, (SELECT min(x.idoeu) "
        "  FROM oeu x WHERE x.cocv = l.cocv)) WHERE l.id_exploit_cine_film = f.id_exploit_cine_film), '') AS oeuvres, "
        "f.titre, f.producteur, f.genre, f.duree, f.nbentrees, f.support "
        "FROM exploitations_cine_films f WHERE extract(year FROM f.datesortie) = :d "
        "ORDER BY f.datesortie, f.id_exploit_cine_film");
}

// The LEFT JOIN keeps an advertisement that has no work, with null code and title. Rows of the
// same date are ordered by id, so the list prints in the same order each time.
QString PubsOfYearSql()
{
    return QStringLiteral("SELECT p.editeur, p.titrespot, p.titrecampagne, p.agence, p.periode, p.media, "
                          "p.territoires, p.dateautorisation, p.duree, p.montant, p.codesfilms, p.codesarpp, "
                          "o.cocv, o.titrelong FROM exploitations_pubs p LEFT JOIN oeu o ON o.idoeu = p.idoeu "
                          "WHERE extract(year FROM p.dateautorisation) = :d "
                          "ORDER BY p.dateautorisation, p.id_exploit_pub");
}

namespace {
// Left edge and width of a column, shared by its caption and its cells.
struct Col {
    const char* caption;
    double x, w;
};

// The box takes the middle half of the body: on a width of 280 it runs from 70 to 210. The width
// is read at the call, so the section's orientation has to be set first.
Report& frame(Report& r, Section& s, const QString& title, const Style& base)
{
    const double width = s.bodyWidth();
    Band& t = s.title(14);
    const Style framed = base.bold().size(14).center().framed(Frame::all());
    t.addText(QStringLiteral("mTitre"), {width / 4, 1, width / 2, 10}, title, framed);
    return r;
}

// The page number is right-aligned in the last 40 units, so it ends on the body's right edge.
void footer(Section& s, const Style& base)
{
    const double width = s.bodyWidth();
    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mImprime"), {0, 0, 100, 6}, QStringLiteral("Imprimée le [Date] [Time]"), base.italic());
    pf.addText(QStringLiteral("mPage"), {width - 40, 0, 40, 6}, QStringLiteral("Page [Page#]"), base.italic().right());
}
} // namespace

// The rows go to the list as a plain pointer; nothing here opens or frees them.
std::unique_ptr<Report> FilmsOfYearReport(db::DataSet* rows, int year)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Liste des exploitations");
    // The name must match the [annee] placeholder in the title passed to frame().
    r->setVariable(QStringLiteral("annee"), year);
    const Style base = Style().font(QStringLiteral("Arial"), 8);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    s.landscape = true;
    frame(*r, s, QStringLiteral("FILMS DE L'ANNEE [annee]"), base);
    // Each column starts where the one before ends (22 + 70 = 92, 92 + 55 = 147), the last ending
    // at 277. Widening one means moving all those to its right.
    const Col cols[] = {{"Date sortie", 0, 22},  {"Titre oeuvres", 22, 70}, {"Titre film", 92, 55},
                        {"Producteur", 147, 40}, {"Genre", 187, 20},        {"Durée", 207, 25},
                        {"Entrées", 232, 20},    {"Support", 252, 25}};
    // Parallel to cols: the entry at index i is printed under caption i.
    const char* fields[] = {"datesortie", "oeuvres", "titre", "producteur", "genre", "duree", "nbentrees", "support"};
    Band& ph = s.pageHeader(6);
    for (const Col& c : cols)
        ph.addText(QStringLiteral("mHdr"), {c.x, 0, c.w, 5}, QString::fromUtf8(c.caption), bold);
    ph.addLine({0, 5.5, s.bodyWidth(), 0}, 0.2);
    DataList& l = s.addList(QStringLiteral("qFilms"), rows);
    l.printWhenEmpty = true;
    Band& row = l.row(5);
    // The 8 is the length of both arrays and has to follow them. Cells are one unit narrower than
    // their column, which leaves a gap: the works end at 91 and the film title starts at 92. Index
    // 6, nbentrees, is right-aligned as a number.
    for (int i = 0; i < 8; ++i) {
        TextElement& e =
            row.addField(QStringLiteral("m_") + QString::fromLatin1(fields[i]), {cols[i].x, 0, cols[i].w - 1, 5},
                         QString::fromLatin1(fields[i]), i == 6 ? base.right() : base);
        // Several titles joined by commas can exceed the cell's width, so the cell may grow in
        // height.
        e.canGrow = true;
    }
    Band& f = l.footer(2);
    f.addLine({0, 1, s.bodyWidth(), 0}, 0.3);
    footer(s, base);
    return r;
}

std::unique_ptr<Report> PubsOfYearReport(db::DataSet* rows, int year)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Liste des exploitations");
    r->setVariable(QStringLiteral("annee"), year);
    const Style base = Style().font(QStringLiteral("Arial"), 8);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    s.landscape = true;
    frame(*r, s, QStringLiteral("PUBLICITES DE L'ANNEE [annee]"), base);
    Band& ph = s.pageHeader(6);
    ph.addText(QStringLiteral("mHdrDate"), {0, 0, 22, 5}, QStringLiteral("Date autoris."), bold.center());
    ph.addText(QStringLiteral("mHdrOeuvres"), {22, 0, 60, 5}, QStringLiteral("Oeuvres"), bold);
    ph.addText(QStringLiteral("mHdrSpot"), {82, 0, 55, 5}, QStringLiteral("Titre spot"), bold);
    ph.addText(QStringLiteral("mHdrTerritoires"), {137, 0, 35, 5}, QStringLiteral("Territoires"), bold);
    ph.addText(QStringLiteral("mHdrPeriode"), {172, 0, 25, 5}, QStringLiteral("Période"), bold);
    ph.addText(QStringLiteral("mHdrMedia"), {197, 0, 25, 5}, QStringLiteral("Media"), bold);
    // Its text comes from the translations; the editor's label until then.
    ph.addText(QStringLiteral("MAgency"), {222, 0, 30, 5}, QStringLiteral("Agence/Client"), bold);
    ph.addText(QStringLiteral("mHdrMontant"), {252, 0, 25, 5}, QStringLiteral("Montant"), bold.center());
    ph.addLine({0, 5.5, s.bodyWidth(), 0}, 0.2);
    DataList& l = s.addList(QStringLiteral("qPubs"), rows);
    l.printWhenEmpty = true;
    Band& row = l.row(5);
    row.addField(QStringLiteral("mDate"), {0, 0, 22, 5}, QStringLiteral("dateautorisation"), base.center());
    // One cell made of two fields, code and title. It ends at 81, one unit before the spot column.
    row.addValue(
           QStringLiteral("mOeuvre"), {22, 0, 59, 5},
           [](Context& c) -> QString {
               return c.text(QStringLiteral("cocv")) + QStringLiteral(" - ") + c.text(QStringLiteral("titrelong"));
           },
           base)
        .canGrow = true;
    // The campaign follows the spot's title in parentheses, under the single caption "Titre spot".
    row.addValue(
           QStringLiteral("mSpot"), {82, 0, 54, 5},
           [](Context& c) -> QString {
               return c.text(QStringLiteral("titrespot")) + QStringLiteral(" (")
                      + c.text(QStringLiteral("titrecampagne")) + QLatin1Char(')');
           },
           base)
        .canGrow = true;
    // The captions are empty because the header band already holds them; the positions repeat
    // those given there and must stay equal to them.
    const std::pair<const char*, Col> texts[] = {{"territoires", {"", 137, 35}},
                                                 {"periode", {"", 172, 25}},
                                                 {"media", {"", 197, 25}},
                                                 {"agence", {"", 222, 30}}};
    for (const auto& [field, c] : texts)
        row.addField(QStringLiteral("m_") + QString::fromLatin1(field), {c.x, 0, c.w - 1, 5},
                     QString::fromLatin1(field), base)
            .canGrow = true;
    // The last column needs no gap and uses its full width, ending at 277 like the film list.
    row.addField(QStringLiteral("mMontant"), {252, 0, 25, 5}, QStringLiteral("montant"), base.right(),
                 NumberFormat::money());
    Band& f = l.footer(2);
    f.addLine({0, 1, s.bodyWidth(), 0}, 0.3);
    footer(s, base);
    return r;
}

} // namespace vesk::yearly
