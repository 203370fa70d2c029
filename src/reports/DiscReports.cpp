/*
 * Lays out disc reports in code: each builder creates a report with one page section, places its
 * texts and fields by coordinates and returns the finished layout to the caller. Cell and title
 * callbacks run later, when pages are printed, so they capture titles by value and data sets by
 * pointer; those data sets must outlive the report. Rows reach the pages through lists, groups
 * gather the rows of a work, and group sums come from the print context while grand totals are
 * added up over the whole data set. The summaries hide their rows and print just one footer line
 * per work.
 */
#include "DiscReports.h"

#include "ReportBands.h"

#include "platform/db/DataSet.h"

namespace vesk::discs {

using namespace report;
using reportbands::shadeEveryOther;
using reportbands::sumOf;

namespace {
// Used by the work footers and by the rows of the group detail report; the other lists get their
// shading from shadeEveryOther.
const QColor Shade(235, 235, 235);

// The bracketed names stay in the text as placeholders for the report engine to fill in while
// printing. `ofTotal` adds the page count, which the check reports ask for and the hit parade does
// not.
void pageFooter(Section& s, const Style& base, bool ofTotal)
{
    const double width = s.bodyWidth();
    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mImprime"), {0, 0, 100, 6}, QStringLiteral("Imprimé le [Date] [Time]"), base.italic());
    // Placed from the right edge: on a body 190 wide the box runs from 130 to 190, and the right
    // alignment ends the text on the margin.
    pf.addText(QStringLiteral("mPage"), {width - 60, 0, 60, 6},
               ofTotal ? QStringLiteral("Page [Page#] sur [TotalPages#]") : QStringLiteral("Page [Page#]"),
               base.italic().right());
}

// A range of 12 to 15 gives "Repartitions 12 à 15"; both ends are printed even when they are
// equal. groupRange builds the same wording for groups, so a change here belongs there too.
QString rangeText(const CheckTitle& t)
{
    return QStringLiteral("Repartitions ") + QString::number(t.from) + QStringLiteral(" à ") + QString::number(t.to);
}

// The footer of a work's lines in a check summary, the only band printed
// for them: its title, quantity, amount and share; works whose number in
// the list has the parity `shaded` on a grey ground. Elements are named
// `prefix` + Titre / Qte / Montant / Qp.
void workSumsFooter(Group& g, const Style& base, const QString& prefix, int shaded)
{
    // The band must exist before the calls below add to it. The group owns it, and any footer set
    // earlier is replaced.
    g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 5);
    // Only a matching work has its style touched; the others keep the look of `base`. With
    // `shaded` 0 the works numbered 2, 4, 6 turn grey, with 1 those numbered 1, 3, 5.
    auto shadeWork = [shaded](Context& c, Style& st) {
        if (c.groupNumber() % 2 == shaded)
            st.background = Shade;
    };
    // The background belongs to each element, not to the band, so all four elements need the
    // callback. Their boxes touch (0 to 110, 140, 170, then 190), which makes the grey one
    // unbroken strip.
    g.footer->addField(prefix + QStringLiteral("Titre"), {0, 0, 110, 5}, QStringLiteral("titrelong"), base).onFormat =
        shadeWork;
    // Adds up the rows of the current work only: beneficiary rows of 100 and 250 print 350.
    g.footer
        ->addValue(
            prefix + QStringLiteral("Qte"), {110, 0, 30, 5},
            [](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("qte")), NumberFormat::grouped(0)); },
            base.right())
        .onFormat = shadeWork;
    g.footer
        ->addValue(
            prefix + QStringLiteral("Montant"), {140, 0, 30, 5},
            [](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("montant")), NumberFormat::money()); },
            base.right())
        .onFormat = shadeWork;
    // The share is read as a field and not added up like the two values before it: two rows
    // holding 40 each print 40, not 80.
    g.footer
        ->addField(prefix + QStringLiteral("Qp"), {170, 0, 20, 5}, QStringLiteral("qp"), base.right(),
                   NumberFormat{2, true, QStringLiteral(" %")})
        .onFormat = shadeWork;
}
} // namespace

// One table of columns drives both the captions and the row cells, so the two cannot drift apart.
// The rows print in the order the data set gives them; nothing is sorted or totalled here.
std::unique_ptr<Report> HitParadeReport(db::DataSet* rows)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Hit parade des disques");
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    const double width = s.bodyWidth();
    Band& t = s.title(12);
    t.addText(QStringLiteral("mTitre"), {0, 0, width, 9}, QStringLiteral("Hit parade des disques"),
              bold.size(14).center());
    struct Col {
        const char* field;
        const char* caption;
        double x, w;
        bool right;
    };
    // `field` is both the column read from the data set and the end of the element names, so it
    // must match a column of HitParadeSql. Each x is the previous x plus its width (35 + 70 =
    // 105), so widening a column means moving those after it.
    const Col cols[] = {{"reference", "Référence", 0, 35, false},
                        {"nom", "Titre", 35, 70, false},
                        {"artiste", "Artiste", 105, 50, false},
                        {"qte", "Quantités", 155, 22, true},
                        {"nb", "Nb", 177, 13, true}};
    // Captions sit in the page header rather than in the title, so that they come back on each
    // page of a long list.
    Band& ph = s.pageHeader(6);
    for (const Col& c : cols)
        ph.addText(QStringLiteral("mHdr_") + QString::fromLatin1(c.field), {c.x, 0, c.w, 6},
                   QString::fromUtf8(c.caption), c.right ? bold.right() : bold);
    ph.addLine({0, 6, width, 0}, 0.2);
    DataList& l = s.addList(QStringLiteral("qHitParade"), rows);
    Band& row = l.row(5);
    for (const Col& c : cols) {
        // The `right` flag decides two things: the alignment and the number format. Text columns
        // get no format at all, numeric ones are grouped without decimals.
        TextElement& e = row.addField(QStringLiteral("m_") + QString::fromLatin1(c.field), {c.x, 0, c.w, 5},
                                      QString::fromLatin1(c.field), c.right ? base.right() : base,
                                      c.right ? std::optional<NumberFormat>(NumberFormat::grouped(0)) : std::nullopt);
        shadeEveryOther(e);
    }
    pageFooter(s, base, false);
    return r;
}

// Prints one block per `cocv`: a header with captions, the beneficiary rows, then the quantity and
// amount of the work. A summary band closes the report with the amount of all works.
std::unique_ptr<Report> CheckDetailReport(db::DataSet* detail, const CheckTitle& t)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("VERIFICATION DU SUPPORT (détail)");
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    const double width = s.bodyWidth();
    Band& title = s.title(24);
    title.addText(QStringLiteral("mTitre"), {0, 0, width, 8}, QStringLiteral("VERIFICATION DU SUPPORT (détail)"),
                  bold.size(14).center());
    // `t` is captured by value because the report outlives this call: a reference would dangle as
    // soon as the caller's title is gone.
    title.addValue(
        QStringLiteral("mSupport"), {0, 9, width, 6},
        [t](Context&) -> QString { return t.disc + QStringLiteral(" (") + t.reference + QStringLiteral(")"); },
        bold.center());
    title.addValue(
        QStringLiteral("mRepart"), {0, 16, width, 6}, [t](Context&) -> QString { return rangeText(t); }, base.center());

    DataList& l = s.addList(QStringLiteral("qDetail"), detail);
    Group& g = l.addGroup(QStringLiteral("cocv"));
    reportbands::workGroupHeader(g, width, bold);
    struct Col {
        const char* caption;
        double x, w;
        bool right;
    };
    // The row cells and the subtotals below repeat these positions by hand; "Montant" at 110, 30
    // wide, must agree with `mMontant` and `mSumMontant`. Move a column in all three places.
    const Col cols[] = {{"Ayant droit", 0, 70, false}, {"Type", 70, 15, true}, {"Quantité", 85, 25, true},
                        {"Montant", 110, 30, true},    {"QP", 140, 20, true},  {"Repart (o/r)", 160, 30, true}};
    // Captions start at y 6, which leaves the strip above them in the group header free.
    for (const Col& c : cols)
        g.header->addText(QStringLiteral("mHdr"), {c.x, 6, c.w, 6}, QString::fromUtf8(c.caption),
                          c.right ? bold.right() : bold);
    Band& row = l.row(5);
    const NumberFormat money = NumberFormat::money();
    const NumberFormat pct = {2, true, QStringLiteral(" %")};
    // Joins two fields in one cell, so it needs a callback instead of a plain field; the space
    // between them is printed even when the second is empty.
    shadeEveryOther(row.addValue(
        QStringLiteral("mAd"), {0, 0, 70, 5},
        [](Context& c) -> QString {
            return c.text(QStringLiteral("adapayer")) + QLatin1Char(' ') + c.text(QStringLiteral("iflocal"));
        },
        base));
    shadeEveryOther(row.addField(QStringLiteral("mType"), {70, 0, 15, 5}, QStringLiteral("typerepart"), base.right()));
    shadeEveryOther(row.addField(QStringLiteral("mQte"), {85, 0, 25, 5}, QStringLiteral("qte"), base.right(),
                                 NumberFormat::grouped(0)));
    shadeEveryOther(
        row.addField(QStringLiteral("mMontant"), {110, 0, 30, 5}, QStringLiteral("montant"), base.right(), money));
    shadeEveryOther(row.addField(QStringLiteral("mQp"), {140, 0, 20, 5}, QStringLiteral("qp"), base.right(), pct));
    // Origin first, then number, as the caption says: 3 and 45 print as 3/45.
    shadeEveryOther(row.addValue(
        QStringLiteral("mRepart"), {160, 0, 30, 5},
        [](Context& c) -> QString {
            return c.text(QStringLiteral("repartorigine")) + QLatin1Char('/') + c.text(QStringLiteral("numrepart"));
        },
        base.right()));
    // This band is set here and not by workGroupHeader. Its elements start at y 1, leaving a small
    // gap under the last row.
    g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 7);
    g.footer->addValue(
        QStringLiteral("mSumQte"), {85, 1, 25, 5},
        [](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("qte")), NumberFormat::grouped(0)); },
        bold.right());
    g.footer->addValue(
        QStringLiteral("mSumMontant"), {110, 1, 30, 5},
        [money](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("montant")), money); }, bold.right());
    Band& sum = s.summary(8);
    sum.addText(QStringLiteral("mTotal"), {0, 1, 80, 6}, QStringLiteral("TOTAL GÉNÉRAL"), bold);
    // Starts further left than the amount column to leave room for a large total, yet ends at the
    // same edge: 100 + 40 equals 110 + 30. The sum covers the whole data set, not a group.
    sum.addValue(
        QStringLiteral("mTotalMontant"), {100, 1, 40, 6},
        [detail, money](Context&) -> QString { return formatNumber(sumOf(detail, "montant"), money); }, bold.right());
    pageFooter(s, base, true);
    return r;
}

// Shares the page frame of the detail report, but the beneficiary rows serve only as input for the
// sums: what prints is the footer of each work and a final total.
std::unique_ptr<Report> CheckSummaryReport(db::DataSet* perBeneficiary, const CheckTitle& t)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("RÉSUMÉ DES VÉRIFICATIONS SUPPORT ");
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    const double width = s.bodyWidth();
    Band& title = s.title(30);
    title.addText(QStringLiteral("mTitre"), {0, 0, width, 8}, QStringLiteral("RÉSUMÉ DES VÉRIFICATIONS SUPPORT "),
                  bold.size(14).center());
    title.addValue(
        QStringLiteral("mSupport"), {0, 9, width, 6}, [t](Context&) -> QString { return t.disc; }, bold.center());
    title.addValue(
        QStringLiteral("mRepart"), {0, 16, width, 6}, [t](Context&) -> QString { return rangeText(t); }, base.center());
    // These captions belong to the title band, whose last 6 units they fill (24 + 6 = 30). The
    // positions must match the boxes of workSumsFooter: 0, 110, 140 and 170.
    const char* heads[] = {"Titre", "Quantité", "Montant", "QP"};
    const double xs[] = {0, 110, 140, 170}, ws[] = {110, 30, 30, 20};
    for (int i = 0; i < 4; ++i)
        title.addText(QStringLiteral("mHdr"), {xs[i], 24, ws[i], 6}, QString::fromUtf8(heads[i]),
                      i ? bold.right() : bold);
    // One line per work: its rows summed, the share of its last row.
    DataList& l = s.addList(QStringLiteral("tBenef"), perBeneficiary);
    Group& g = l.addGroup(QStringLiteral("idoeu"));
    // Parity 0 leaves the first work white and greys the second; the group summary passes 1 and
    // starts with grey.
    workSumsFooter(g, base, QStringLiteral("m"), 0);
    // The list still needs a row band to run through the rows and feed the sums of the footer.
    // Zero height and a condition that is false for each row keep it off the page.
    Band& row = l.row(0);
    row.visibleWhen = [](Context&) { return false; };
    Band& sum = s.summary(8);
    sum.addText(QStringLiteral("mTotal"), {0, 1, 80, 6}, QStringLiteral("Total :"), bold);
    // The right edge, 120 + 50 = 170, is that of the amount column in the work lines.
    sum.addValue(
        QStringLiteral("mTotalMontant"), {120, 1, 50, 6},
        [perBeneficiary](Context&) -> QString {
            return formatNumber(sumOf(perBeneficiary, "montant"), NumberFormat::money());
        },
        bold.right());
    pageFooter(s, base, true);
    return r;
}

namespace {
// Twin of rangeText: the two title structs are unrelated types that merely share the names `from`
// and `to`.
QString groupRange(const GroupTitle& t)
{
    return QStringLiteral("Repartitions ") + QString::number(t.from) + QStringLiteral(" à ") + QString::number(t.to);
}
} // namespace

// Differs from the single disc's detail in three ways: rows are grouped by `idoeu`, the
// distribution comes first with its origin in bold, and the shading is applied by a loop at the
// end instead of cell by cell.
std::unique_ptr<Report> GroupCheckDetailReport(db::DataSet* detail, const GroupTitle& t)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("VERIFICATION DU GROUPE (détail)");
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    const double width = s.bodyWidth();
    Band& title = s.title(18);
    title.addText(QStringLiteral("mTitre"), {0, 0, width, 8}, QStringLiteral("VERIFICATION DU GROUPE (détail)"),
                  bold.size(14).center());
    // Texts of the group go in as values: an apostrophe or a bracket prints as typed.
    title.addValue(
        QStringLiteral("mGroupe"), {0, 9, width - 60, 6},
        [t](Context&) -> QString {
            return t.name + QStringLiteral(" (") + t.performer + QStringLiteral(") ") + t.reference;
        },
        bold);
    title.addValue(
        QStringLiteral("mRepart"), {width - 60, 9, 60, 6}, [t](Context&) -> QString { return groupRange(t); },
        base.right());
    DataList& l = s.addList(QStringLiteral("qdetail"), detail);
    Group& g = l.addGroup(QStringLiteral("idoeu"));
    reportbands::workGroupHeader(g, width, bold);
    struct Col {
        const char* caption;
        double x, w;
    };
    // Again repeated by hand in the cells and subtotals. The one offset is "Réf SACEM": its cell
    // starts at 112, not 110, to keep it clear of the right-aligned type ending at 110.
    const Col cols[] = {{"Repart", 0, 28}, {"Quantité", 28, 22},   {"QP", 50, 20},          {"Montant", 70, 28},
                        {"Type", 98, 12},  {"Réf SACEM", 110, 30}, {"Ayant droit", 140, 50}};
    for (const Col& c : cols)
        g.header->addText(QStringLiteral("mHdr"), {c.x, 6, c.w, 6}, QString::fromUtf8(c.caption), bold);
    Band& row = l.row(5);
    const NumberFormat money = NumberFormat::money();
    auto shadeOdd = [](Context& c, Style& st) {
        if (c.line() % 2 == 1)
            st.background = Shade;
    };
    // The cell is rendered as HTML for the sake of the bold origin, so both values are escaped
    // first: a "<" or "&" in the data prints as itself and cannot act as a tag. Origin 3 with
    // number 45 shows a bold 3 followed by (45).
    row.addValue(
           QStringLiteral("mRepart"), {0, 0, 28, 5},
           [](Context& c) -> QString {
               return QStringLiteral("<b>") + c.text(QStringLiteral("repartorigine")).toHtmlEscaped()
                      + QStringLiteral("</b> (") + c.text(QStringLiteral("numrepart")).toHtmlEscaped()
                      + QLatin1Char(')');
           },
           base)
        .html = true;
    row.addField(QStringLiteral("mQte"), {28, 0, 22, 5}, QStringLiteral("qte"), base.right(), NumberFormat::plain(0));
    row.addField(QStringLiteral("mQp"), {50, 0, 20, 5}, QStringLiteral("qp"), base.right(),
                 NumberFormat{2, true, QStringLiteral(" %")});
    row.addField(QStringLiteral("mMontant"), {70, 0, 28, 5}, QStringLiteral("montant"), base.right(), money);
    row.addField(QStringLiteral("mType"), {98, 0, 12, 5}, QStringLiteral("typerepart"), base.right());
    row.addField(QStringLiteral("mRef"), {112, 0, 28, 5}, QStringLiteral("refsacem"), base);
    row.addValue(
        QStringLiteral("mAd"), {140, 0, 50, 5},
        [](Context& c) -> QString {
            return c.text(QStringLiteral("adapayer")) + QLatin1Char(' ') + c.text(QStringLiteral("iflocal"));
        },
        base);
    // Must come after the last element is added to the row, since a later one would stay unshaded.
    // The kind test is what makes the cast valid, as a band can also hold lines.
    for (const auto& e : row.elements())
        if (e->kind() == Element::Kind::Text)
            static_cast<TextElement&>(*e).onFormat = shadeOdd;
    g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 7);
    g.footer->addValue(
        QStringLiteral("mSumQte"), {28, 1, 22, 5},
        [](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("qte")), NumberFormat::plain(0)); },
        bold.right());
    g.footer->addValue(
        QStringLiteral("mSumMontant"), {70, 1, 28, 5},
        [money](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("montant")), money); }, bold.right());
    Band& sum = s.summary(8);
    sum.addText(QStringLiteral("mTotal"), {0, 1, 60, 6}, QStringLiteral("TOTAL GÉNÉRAL"), bold);
    // Ends at 60 + 38 = 98, under the amount column (70 + 28).
    sum.addValue(
        QStringLiteral("mTotalMontant"), {60, 1, 38, 6},
        [detail, money](Context&) -> QString { return formatNumber(sumOf(detail, "montant"), money); }, bold.right());
    pageFooter(s, base, true);
    return r;
}

// Combines three data sets in one section, in the order the bands are added: share chains, notes,
// sums per work, follow-up. That order is the order on paper, so moving a block of code moves it
// on the page.
std::unique_ptr<Report> GroupCheckSummaryReport(db::DataSet* chains, db::DataSet* perBeneficiary, db::DataSet* followUp,
                                                const GroupTitle& t)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("ANALYSE DU GROUPE DE DISQUES");
    const Style base = Style().font(QStringLiteral("Arial"), 9);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    const double width = s.bodyWidth();
    // The height is filled by hand: the five fields start at 10 and step by 5.5, the last ending
    // at 37, and the captions of the first list run from 44 to 49. A sixth field would end at 42.5
    // and still fit.
    Band& title = s.title(50);
    title.addText(QStringLiteral("mTitre"), {0, 0, width - 60, 8}, QStringLiteral("ANALYSE DU GROUPE DE DISQUES"),
                  bold.size(14));
    title.addValue(
        QStringLiteral("mRepart"), {width - 60, 0, 60, 8}, [t](Context&) -> QString { return groupRange(t); },
        base.right());
    const std::pair<const char*, QString> fields[] = {{"Nom", t.name},
                                                      {"Interprète", t.performer},
                                                      {"Date de sortie", t.releaseDate},
                                                      {"Label", t.label},
                                                      {"Référence", t.reference}};
    double y = 10;
    for (const auto& [caption, value] : fields) {
        title.addText(QStringLiteral("mCap"), {0, y, 35, 5}, QString::fromUtf8(caption), bold);
        // A plain copy is needed because a structured binding cannot be captured by a lambda in
        // C++17, and a reference to the loop's pair would dangle by print time.
        const QString v = value;
        title.addValue(
            QStringLiteral("mVal"), {35, y, width - 35, 5}, [v](Context&) -> QString { return v; }, base);
        y += 5.5;
    }
    const char* heads[] = {"Titre", "Ayants droit", "Rôle", "% DEP", "% DRM", "% PHONO"};
    // Must agree with the cells of `crow` below; the last three columns, from index 3 on, hold
    // percentages and are right-aligned.
    const double hx[] = {0, 70, 120, 135, 153, 171}, hw[] = {70, 50, 15, 18, 18, 19};
    for (int i = 0; i < 6; ++i)
        title.addText(QStringLiteral("mHdrChaine"), {hx[i], 44, hw[i], 5}, QString::fromUtf8(heads[i]),
                      i >= 3 ? bold.right() : bold);

    DataList& cl = s.addList(QStringLiteral("qChaines"), chains);
    Band& crow = cl.row(5);
    crow.addField(QStringLiteral("mChTitre"), {0, 0, 70, 5}, QStringLiteral("titrelong"), base);
    crow.addField(QStringLiteral("mChNom"), {70, 0, 50, 5}, QStringLiteral("nom"), base);
    crow.addField(QStringLiteral("mChRole"), {120, 0, 15, 5}, QStringLiteral("role"), base);
    // No percent sign is added, because the captions already carry it.
    const NumberFormat share = NumberFormat::grouped(2);
    crow.addField(QStringLiteral("mChDep"), {135, 0, 18, 5}, QStringLiteral("qpdepsacem"), base.right(), share);
    crow.addField(QStringLiteral("mChDrm"), {153, 0, 18, 5}, QStringLiteral("qpdrmsacem"), base.right(), share);
    crow.addField(QStringLiteral("mChPho"), {171, 0, 19, 5}, QStringLiteral("qpphonosacem"), base.right(), share);

    Band& notes = s.addBand(12);
    notes.addText(QStringLiteral("mNotesCap"), {0, 2, 30, 5}, QStringLiteral("Notes"), bold);
    const QString groupNotes = t.notes;
    // The box is one line high and grows with the text, so long notes push down what follows
    // instead of being cut.
    notes
        .addValue(
            QStringLiteral("mNotes"), {0, 7, width, 5}, [groupNotes](Context&) -> QString { return groupNotes; }, base)
        .canGrow = true;

    DataList& wl = s.addList(QStringLiteral("kbmad"), perBeneficiary);
    // Keeps the captions and the total on the page when the group has no beneficiary rows.
    wl.printWhenEmpty = true;
    // The captions belong to this list, not to the title, because the list starts wherever the
    // chains and notes end.
    Band& wh = wl.header(8);
    const char* wheads[] = {"Titre", "Quantité", "Montant", "QP"};
    const double wx[] = {0, 110, 140, 170}, ww[] = {110, 30, 30, 20};
    for (int i = 0; i < 4; ++i)
        wh.addText(QStringLiteral("mHdrOeuvre"), {wx[i], 2, ww[i], 5}, QString::fromUtf8(wheads[i]),
                   i ? bold.right() : bold);
    Group& g = wl.addGroup(QStringLiteral("idoeu"));
    // The prefix "mOe" sets the names apart from the other elements of the section; parity 1 greys
    // the first work, then each second one.
    workSumsFooter(g, base, QStringLiteral("mOe"), 1);
    Band& wrow = wl.row(0);
    wrow.visibleWhen = [](Context&) { return false; };
    // The total goes into the list's footer and not into a summary band, since the follow-up list
    // still comes after it.
    Band& wf = wl.footer(7);
    wf.addText(QStringLiteral("mTotal"), {0, 1, 60, 5}, QStringLiteral("Total :"), bold);
    wf.addValue(
        QStringLiteral("mTotalMontant"), {120, 1, 50, 5},
        [perBeneficiary](Context&) -> QString {
            return formatNumber(sumOf(perBeneficiary, "montant"), NumberFormat::money());
        },
        bold.right());

    DataList& fl = s.addList(QStringLiteral("qSuivi"), followUp);
    fl.printWhenEmpty = true;
    // Holds two lines: the heading from 2 to 7 and the captions from 8 to 13.
    Band& fh = fl.header(13);
    fh.addText(QStringLiteral("mSuivi"), {0, 2, width, 5}, QStringLiteral("Réclamations / Suivi"), bold.size(11));
    const char* fheads[] = {"Date", "Type", "Titre", "Confidentiel"};
    const double fx[] = {0, 25, 40, 165}, fw[] = {25, 15, 125, 25};
    for (int i = 0; i < 4; ++i)
        fh.addText(QStringLiteral("mHdrSuivi"), {fx[i], 8, fw[i], 5}, QString::fromUtf8(fheads[i]), bold);
    Band& frow = fl.row(12);
    frow.addField(QStringLiteral("mDate"), {0, 0, 25, 5}, QStringLiteral("datesuivi"), base);
    frow.addField(QStringLiteral("mType"), {25, 0, 15, 5}, QStringLiteral("type"), base);
    frow.addField(QStringLiteral("mTitreSuivi"), {40, 0, 125, 5}, QStringLiteral("titre"), bold);
    // Draws a checkbox in text. The flag only marks the entry; its title and notes print either
    // way.
    frow.addValue(
        QStringLiteral("mSecret"), {165, 0, 25, 5},
        [](Context& c) -> QString {
            return c.boolean(QStringLiteral("issecret")) ? QStringLiteral("[X]") : QStringLiteral("[ ]");
        },
        base);
    // Sits on a second line under the date and title, indented by 5 and narrowed by as much so
    // that it ends at the right margin.
    frow.addField(QStringLiteral("mNoteSuivi"), {5, 5.5, width - 5, 5}, QStringLiteral("notes"), base).canGrow = true;
    frow.addLine({0, 11.5, width, 0}, 0.2);
    pageFooter(s, base, true);
    return r;
}

} // namespace vesk::discs
