/*
 * Lays out two landscape reports, one checking the amounts collected against the shares paid out,
 * the other listing estimated amounts with their totals. Each function builds a section, places
 * its bands by a table of columns and returns the finished description to the caller, who owns it.
 * The data set is handed to the list, and the lambdas read its rows later through the Context,
 * when the report is printed. They therefore capture by value what they need from the building
 * function. Totals that a sum over the rows cannot give go through report variables shared by the
 * band hooks.
 */
#include "StatementReports.h"

namespace vesk::statements {

using namespace report;

namespace {

const QColor kLightGrey = QColor::fromRgb(0xE6E6E6);

// A column's place across the page. Header, row and footer cells take their rectangles from the
// same Col, so they stay aligned; collected.at(5, 1.5) gives {187, 1.5, 20, 5}.
struct Col {
    double x, w;
    QRectF at(double h, double y = 0) const { return {x, y, w, h}; }
};

} // namespace

// Rows are shares, grouped by idzdroits inside idoeu. Differences are paid minus collected at each
// level: 60 and 30 paid on an amount of 100 show -10, so a negative figure means less was paid out
// than collected.
std::unique_ptr<Report> CreateRepVerifs(db::DataSet* detail)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Vérification des reversements");
    const Style base = Style().font(QStringLiteral("Arial"), 8);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    s.landscape = true;
    const double width = s.bodyWidth(); // 277

    // The columns touch: each x is the previous x plus its width, and the last ends at 266 + 11 =
    // 277, the body width. Widening one means shifting those to its right and taking the space
    // back elsewhere.
    const Col holders{0, 95}, condition{95, 40}, origin{135, 20}, topay{155, 20}, country{175, 12}, collected{187, 20},
        paid{207, 20}, diff{227, 18}, qp{245, 11}, br{256, 10}, qpbr{266, 11};
    const NumberFormat four{4, false, {}};
    const NumberFormat pct = NumberFormat::percent(2);

    Band& t = s.title(14);
    t.addText(QStringLiteral("mTitle"), {0, 0, width, 7}, QStringLiteral("Vérification des reversements"),
              bold.size(13));
    t.addText(
        QStringLiteral("mNote"), {0, 8, width, 5},
        QStringLiteral("La colonne intitulée qp x br représente la quote part multipliée par la base de redevance"),
        base.italic());

    Band& ph = s.pageHeader(6);
    const std::pair<const char*, std::pair<Col, const char*>> heads[] = {
        {"mHAyantsDroit", {holders, "Ayants droit"}},
        {"mHCondition", {condition, "Condition"}},
        {"mHAdOrigine", {origin, "Ad d'origine"}},
        {"mHAdAPayer", {topay, "Ad à payer"}},
        {"mHPays", {country, "Pays"}},
        {"mHCollecte", {collected, "Collecté"}},
        {"mHReverse", {paid, "Reversé"}},
        {"mHDifference", {diff, "Différence"}},
        {"mHqp", {qp, "qp"}},
        {"mHbr", {br, "br"}},
        {"mHqpbr", {qpbr, "qp x br"}},
    };
    for (const auto& [name, col] : heads) {
        // Alignment follows position: from collected (187) rightwards the captions are
        // right-aligned like the figures below them, while country (175) stays left-aligned. A
        // column inserted further right becomes a number column here.
        const bool number = col.first.x >= collected.x;
        // The captions hold accented letters and need the UTF-8 conversion; the element names are
        // plain ASCII.
        ph.addText(QString::fromLatin1(name), col.first.at(6), QString::fromUtf8(col.second),
                   number ? bold.right() : bold);
    }
    ph.addLine({0, 6, width, 0}, 0.3);

    DataList& l = s.addList(QStringLiteral("detail"), detail);
    // The collected totals are kept in variables because montant belongs to the amount, not to the
    // share. Summed over the rows, an amount of 100 with three shares would count as 300.
    r->onStart = [](Context& c) {
        c.setVar(QStringLiteral("totcoll"), 0.0);
        c.setVar(QStringLiteral("totcollwork"), 0.0);
    };

    // A work.
    Group& work = l.addGroup(QStringLiteral("idoeu"));
    work.header = std::make_unique<Band>(Band::Kind::GroupHeader, 6);
    work.header->background = kLightGrey;
    work.header->addValue(
        QStringLiteral("mWork"), {0, 0.5, width, 5},
        [](Context& c) -> QString {
            return c.text(QStringLiteral("cocv")) + QStringLiteral(" - ") + c.text(QStringLiteral("titrelong"));
        },
        bold);
    // Clears the work's total before its first amount is added; without it, works of 100 and 50
    // would show 100 and 150. The reset hangs on this header band, so removing the header loses it
    // too.
    work.header->beforePrint = [](Context& c) { c.setVar(QStringLiteral("totcollwork"), 0.0); };
    work.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 7);
    work.footer->addLine({0, 0.5, width, 0}, 0.2);
    work.footer->addValue(
        QStringLiteral("mWorkTotal"), holders.at(5, 1.5),
        [](Context& c) -> QString { return QStringLiteral("Total ") + c.text(QStringLiteral("titrelong")); }, bold);
    // Read at print time, once the footers of the work's amounts have added their montant.
    work.footer->addValue(
        QStringLiteral("mWorkCollected"), collected.at(5, 1.5),
        [four](Context& c) -> QString { return formatNumber(c.var(QStringLiteral("totcollwork")).toDouble(), four); },
        bold.right());
    work.footer->addValue(
        QStringLiteral("mWorkPaid"), paid.at(5, 1.5),
        [four](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("reversement")), four); },
        bold.right());
    work.footer->addValue(
        QStringLiteral("mWorkDiff"), diff.at(5, 1.5),
        [four](Context& c) -> QString {
            return formatNumber(c.sum(QStringLiteral("reversement")) - c.var(QStringLiteral("totcollwork")).toDouble(),
                                four);
        },
        bold.right());

    // An amount: its shares, then the amount itself.
    Group& amount = l.addGroup(QStringLiteral("idzdroits"));
    amount.keepTogether = true;
    // The amount is printed as a footer, below its shares, so that the sums of reversement and
    // finalqp cover the whole group.
    amount.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 5.5);
    Band& af = *amount.footer;
    // The only place where montant enters the totals, once per amount and before the footer
    // prints. Both levels are fed here, so the work totals add up to the general total.
    af.beforePrint = [](Context& c) {
        const double m = c.number(QStringLiteral("montant"));
        c.setVar(QStringLiteral("totcollwork"), c.var(QStringLiteral("totcollwork")).toDouble() + m);
        c.setVar(QStringLiteral("totcoll"), c.var(QStringLiteral("totcoll")).toDouble() + m);
    };
    // Spans the holder and condition columns, 0 to 135, up to where origin starts.
    TextElement& rights = af.addValue(
        QStringLiteral("mDroits"), {0, 0, condition.x + condition.w, 5},
        [](Context& c) -> QString {
            // An empty date_paid gives an invalid date and so an empty text; the rest of the line
            // still prints.
            const QString date = c.value(QStringLiteral("date_paid")).toDate().toString(QStringLiteral("dd/MM/yyyy"));
            // The code is escaped because the element is rendered as HTML, where "&" or "<" would
            // be read as markup. The three-argument arg() substitutes in one pass, so a "%2"
            // inside the code stays as it is.
            return QStringLiteral("Droits <b>%1</b> - %2 (<b>%3</b>)")
                .arg(c.text(QStringLiteral("code")).toHtmlEscaped(), date, c.text(QStringLiteral("numrepart")));
        },
        base);
    rights.html = true;
    af.addField(QStringLiteral("mDadOrigine"), origin.at(5), QStringLiteral("dadorigine"), base);
    af.addField(QStringLiteral("mDadAPayer"), topay.at(5), QStringLiteral("dadapayer"), base);
    af.addField(QStringLiteral("mTerr"), country.at(5), QStringLiteral("terrname"), base);
    af.addField(QStringLiteral("mMontant"), collected.at(5), QStringLiteral("montant"), bold.right(), four);
    af.addValue(
        QStringLiteral("mSumShares"), paid.at(5),
        [four](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("reversement")), four); },
        bold.right());
    af.addValue(
        QStringLiteral("mAmountDiff"), diff.at(5),
        [four](Context& c) -> QString {
            return formatNumber(c.sum(QStringLiteral("reversement")) - c.number(QStringLiteral("montant")), four);
        },
        bold.right());
    af.addValue(
        QStringLiteral("mSumQp"), qpbr.at(5),
        [pct](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("finalqp")), pct); }, bold.right());
    af.addLine({0, 5.3, width, 0}, 0.1, QColor::fromRgb(0xAAAAAA));

    Band& row = l.row(4.5);
    row.addValue(
        QStringLiteral("mAyantsDroit"), holders.at(4.5),
        [](Context& c) -> QString {
            // With nom "A", comesfrom "B" and nomadreel "C" the cell reads "A (B) C". Empty parts
            // are left out with their brackets, and trimming removes the leading space when nom is
            // empty.
            QString t = c.text(QStringLiteral("nom"));
            const QString origin = c.text(QStringLiteral("comesfrom"));
            if (!origin.isEmpty())
                t += QStringLiteral(" (") + origin + QLatin1Char(')');
            const QString real = c.text(QStringLiteral("nomadreel"));
            if (!real.isEmpty())
                t += QLatin1Char(' ') + real;
            return t.trimmed();
        },
        base);
    row.addField(QStringLiteral("mCondition"), condition.at(4.5), QStringLiteral("conditionname"), base);
    row.addField(QStringLiteral("mReversement"), paid.at(4.5), QStringLiteral("reversement"), base.right(), four);
    row.addField(QStringLiteral("mqp"), qp.at(4.5), QStringLiteral("selectedqp"), base.right(), pct);
    row.addField(QStringLiteral("mbr"), br.at(4.5), QStringLiteral("baseredevance"), base.right(), pct);
    // The product is read from finalqp, not recomputed from the two columns before it; the
    // amount's footer sums this same field.
    row.addField(QStringLiteral("mqpbr"), qpbr.at(4.5), QStringLiteral("finalqp"), base.right(), pct);

    Band& total = l.footer(8);
    total.addLine({0, 0.5, width, 0}, 0.5);
    total.addText(QStringLiteral("mTotalGeneral"), holders.at(6, 1.5), QStringLiteral("Total Général"), bold.size(9));
    // Comes from totcoll, which is never reset between works, whereas the paid total beside it is
    // a sum over the rows.
    total.addValue(
        QStringLiteral("mTotCollected"), collected.at(6, 1.5),
        [four](Context& c) -> QString { return formatNumber(c.var(QStringLiteral("totcoll")).toDouble(), four); },
        bold.right());
    total.addValue(
        QStringLiteral("mTotPaid"), paid.at(6, 1.5),
        [four](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("reversement")), four); },
        bold.right());
    total.addValue(
        QStringLiteral("mTotDiff"), diff.at(6, 1.5),
        [four](Context& c) -> QString {
            return formatNumber(c.sum(QStringLiteral("reversement")) - c.var(QStringLiteral("totcoll")).toDouble(),
                                four);
        },
        bold.right());

    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mPage"), {width - 60, 0, 60, 6}, QStringLiteral("Page [Page#]"), base.italic().right());
    return r;
}

std::unique_ptr<Report> CreateRepEstim(db::DataSet* estimate, const QString& period)
{
    auto r = std::make_unique<Report>();
    r->title = QStringLiteral("Estimation des droits à reverser");
    // The name must match the [periode] placeholder in the title below.
    r->setVariable(QStringLiteral("periode"), period);
    const Style base = Style().font(QStringLiteral("Arial"), 8);
    const Style bold = base.bold();
    Section& s = r->addSection(QStringLiteral("Page1"));
    s.landscape = true;
    const double width = s.bodyWidth();

    Band& t = s.title(10);
    t.addText(QStringLiteral("mTitle"), {0, 0, width, 8},
              QStringLiteral("Estimation des droits à reverser - [periode]"), bold.size(13));

    // The amounts touch from 122 to 260; the currency starts at 262, leaving a gap of 2 after the
    // right-aligned figures, and ends at 277.
    const Col soc{0, 45}, holder{45, 77}, collected{122, 23}, balance{145, 23}, rights{168, 23}, credits{191, 23},
        due{214, 23}, carried{237, 23}, currency{262, 15};
    const NumberFormat money = NumberFormat::grouped(2);
    // One entry describes an amount for the header, the row and the footer. The name is a suffix:
    // "Solde" gives the elements mHSolde, mSolde and mSumSolde.
    struct Amount {
        const char* name;
        Col col;
        const char* caption;
        const char* field;
    };
    // An entry added here appears in all three bands. Its place on the page comes from its Col,
    // not from its rank in the list.
    const Amount amounts[] = {
        {"Collecte", collected, "Collecté", "collecte"}, {"Solde", balance, "Solde", "newbalance"},
        {"Droits", rights, "Droits", "droits"},          {"Credex", credits, "Crédits Exc.", "credex"},
        {"APayer", due, "À payer", "montantdu"},         {"AReporter", carried, "À reporter", "areporter"},
    };

    Band& ph = s.pageHeader(6);
    ph.addText(QStringLiteral("mHSociete"), soc.at(6), QStringLiteral("Société"), bold);
    ph.addText(QStringLiteral("mHActeur"), holder.at(6), QStringLiteral("Acteur"), bold);
    for (const Amount& a : amounts)
        ph.addText(QStringLiteral("mH") + QLatin1String(a.name), a.col.at(6), QString::fromUtf8(a.caption),
                   bold.right());
    ph.addText(QStringLiteral("mHDevise"), currency.at(6), QStringLiteral("Devise"), bold.center());
    ph.addLine({0, 6, width, 0}, 0.3);

    DataList& l = s.addList(QStringLiteral("qEstim"), estimate);
    // Asks for the list to be printed even when the estimate has no rows.
    l.printWhenEmpty = true;
    Band& row = l.row(4.5);
    row.addField(QStringLiteral("mSociete"), soc.at(4.5), QStringLiteral("nomsociete"), base);
    row.addField(QStringLiteral("mActeur"), holder.at(4.5), QStringLiteral("nomad"), base);
    for (const Amount& a : amounts)
        row.addField(QStringLiteral("m") + QLatin1String(a.name), a.col.at(4.5), QString::fromLatin1(a.field),
                     base.right(), money);
    row.addField(QStringLiteral("mDevise"), currency.at(4.5), QStringLiteral("devise"), base.center());

    Band& sum = l.footer(7);
    sum.addLine({0, 0.5, width, 0}, 0.4);
    for (const Amount& a : amounts) {
        // Copied for the lambda, which runs after this function has returned; a reference to the
        // entry would then point into a local array that no longer exists.
        const QString field = QString::fromLatin1(a.field);
        sum.addValue(
            QStringLiteral("mSum") + QLatin1String(a.name), a.col.at(5.5, 1),
            [field, money](Context& c) -> QString { return formatNumber(c.sum(field), money); }, bold.right());
    }

    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mPrinted"), {0, 0, 140, 6}, QStringLiteral("Imprimé le [DATE] à [TIME]"), base.italic());
    pf.addText(QStringLiteral("mPage"), {width - 60, 0, 60, 6}, QStringLiteral("Page [PAGE] / [TotalPages]"),
               base.italic().right());
    return r;
}

} // namespace vesk::statements
