/*
 * Builds the royalty statement as a report of several sections: a main page, summary pages with
 * charts, a legend, a catalogue cross table and the detailed lines. CreateRepX copies the options
 * of the request into report variables, registers the data sets and lets Builder lay out the
 * bands, whose texts and conditions are lambdas that run later, when the report prints. The
 * sections share state through the variables of Context: the type footers of the detail section
 * add up the gross totals that the main page shows. Since the main page prints before the detail
 * section, the report runs in two passes, the first to gather these totals and the final one to
 * show them.
 */
#include "StatementReport.h"
#include "StatementData.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace vesk::statements {

using namespace report;

// Labels a line with the quarter of its origin date, or of its payment date when there is no
// usable origin date. The quarter number comes first, then Q in English or T in French, then the
// year padded to four digits: 17 May 2023 gives 2Q2023 or 2T2023.
QString QuarterLabel(const QVariant& dateorigine, const QVariant& datePaid, bool english)
{
    QDate d = dateorigine.toDate();
    // 30 December 1899 is day zero of OLE automation dates, so a stored zero arrives as this valid
    // looking date and has to count as no date; otherwise the line would read 4T1899.
    if (dateorigine.isNull() || !d.isValid() || d == QDate(1899, 12, 30))
        d = datePaid.toDate();
    // With neither date usable the label stays empty, which leaves the period cell of the line
    // blank.
    if (!d.isValid())
        return {};
    // Integer division puts the months in groups of three: May gives (5 - 1) / 3 + 1 = 2 and
    // December gives (12 - 1) / 3 + 1 = 4.
    const int quarter = (d.month() - 1) / 3 + 1;
    return QStringLiteral("%1%2%3")
        .arg(quarter)
        .arg(english ? QLatin1Char('Q') : QLatin1Char('T'))
        .arg(d.year(), 4, 10, QLatin1Char('0'));
}

// Fills the source template of the configuration for one line. The dates arrive already formatted,
// and an empty string means that the date is missing. With the template "%p% %dpi%", the source
// Radio, no initial date and a payment date of 31/03/2023, the result is "Radio [31/03/2023]".
QString SourceText(const QString& templ, const QString& provenance, const QString& payer, const QString& initialDate,
                   const QString& datePaid)
{
    if (templ.isEmpty())
        return provenance;
    QString t = templ;
    // This marker stands for the initial date alone and vanishes without it, brackets included,
    // whereas %dpi% below falls back to the payment date and keeps its brackets even around an
    // empty text.
    t.replace(QStringLiteral("%dpim%"),
              initialDate.isEmpty() ? QString() : QStringLiteral("[") + initialDate + QLatin1Char(']'),
              Qt::CaseInsensitive);
    const QString dpi = initialDate.isEmpty() ? datePaid : initialDate;
    t.replace(QStringLiteral("%dpi%"), QStringLiteral("[") + dpi + QLatin1Char(']'), Qt::CaseInsensitive);
    // Replacements run one after the other on the same string, so a payer name that itself held
    // %p% would have it replaced by the next step. The source text goes in last and is not scanned
    // again.
    t.replace(QStringLiteral("%tp%"), payer, Qt::CaseInsensitive);
    t.replace(QStringLiteral("%p%"), provenance, Qt::CaseInsensitive);
    return t;
}

// Expands the two printf markers that the translated captions use, "%2.2f" and "%%", by walking
// the text by hand. "CSG (%2.2f%% from %2.2f%% of gross)" with 9.2 and 98.25 and a decimal comma
// gives "CSG (9,20% from 98,25% of gross)". Values are taken in the order of the markers, so a
// translation that swaps the two rates would print them swapped.
QString FillPercentCaption(const QString& caption, const QList<double>& values, QChar decimal)
{
    QString out;
    int next = 0;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('%')) {
            // A doubled percent sign is consumed as a pair. The extra step of i keeps its second
            // half from being read as the start of a new marker, as in "%2.2f%%" followed by more
            // text.
            if (caption.mid(i, 2) == QLatin1String("%%")) {
                out += QLatin1Char('%');
                ++i;
                continue;
            }
            // A marker beyond the end of the list prints 0,00 instead of reading past it, and
            // surplus values are ignored. Any other use of a percent sign falls through and is
            // copied as it stands.
            if (caption.mid(i, 5) == QLatin1String("%2.2f")) {
                QString n = QString::number(next < values.size() ? values.at(next) : 0.0, 'f', 2);
                n.replace(QLatin1Char('.'), decimal);
                out += n;
                ++next;
                // The marker has five characters: four are skipped here and the fifth by the
                // loop's own increment.
                i += 4;
                continue;
            }
        }
        out += caption.at(i);
    }
    return out;
}

namespace {

// Type codes the per-work totals know.
bool KnownTypeCode(const QString& code)
{
    // A1 to A5, MAS and VOI are accepted here although WorkTotalOf has no total for them, so they
    // are missing from the summary of the work without being reported as unknown. A new type code
    // has to be added here, or the type footer lists it in ErrOnTypeDroits.
    static const QSet<QString> known{QStringLiteral("DEP"), QStringLiteral("DRM"), QStringLiteral("PHONO"),
                                     QStringLiteral("PHO"), QStringLiteral("DIV"), QStringLiteral("PAP"),
                                     QStringLiteral("ALB"), QStringLiteral("LIC"), QStringLiteral("A1"),
                                     QStringLiteral("A2"),  QStringLiteral("A3"),  QStringLiteral("A4"),
                                     QStringLiteral("A5"),  QStringLiteral("MAS"), QStringLiteral("VOI")};
    return known.contains(code) || code.startsWith(QLatin1String("ET"));
}

// The work total a type's amount goes to.
QString WorkTotalOf(const QString& code)
{
    if (code == u"DEP")
        return QStringLiteral("totdep");
    if (code == u"DRM")
        return QStringLiteral("totdrm");
    // Two spellings of the code share one total, so a work that has both shows their sum in a
    // single column.
    if (code == u"PHO" || code == u"PHONO")
        return QStringLiteral("totpho");
    if (code == u"DIV")
        return QStringLiteral("totdiv");
    // The prefix test gathers the whole ET family in one foreign total: ETALB goes to totetr and
    // not to totalb.
    if (code.startsWith(QLatin1String("ET")))
        return QStringLiteral("totetr");
    if (code == u"PAP")
        return QStringLiteral("totpap");
    if (code == u"ALB")
        return QStringLiteral("totalb");
    if (code == u"LIC")
        return QStringLiteral("totlic");
    // An empty name tells the type footer to leave the totals of the work alone; the amount still
    // counts in the gross total of the statement.
    return {};
}

// The order matters: detailPage pairs these names by index with its own list of column heads, so
// the fifth name, totetr, stands under "_tor_FOR". An entry added, removed or moved here needs the
// same change there. The work header also walks this list to zero the totals.
const char* const kWorkTotals[] = {"totdep", "totdrm", "totpho", "totdiv", "totetr", "totpap", "totalb", "totlic"};

// Lays out the sections while CreateRepX runs and is gone once it returns. The lambdas stored in
// bands and elements run after that, so they copy the data module pointer into a local or an init
// capture and must not capture this or a local by reference. The pointers are borrowed, not owned.
struct Builder {
    TDMDecomptes* d;
    Report* r;
    // The two styles below are derived from this one through default member initializers, which
    // run in declaration order, so base has to stay declared before them.
    Style base = Style().font(QStringLiteral("Arial"), 9);
    Style bold = base.bold();
    Style small = base.size(7.5);

    double var(Context& c, const char* name) const { return c.var(QLatin1String(name)).toDouble(); }
    bool flag(Context& c, const char* field) const { return c.boolean(QLatin1String(field)); }
    double num(Context& c, const char* field) const { return c.number(QLatin1String(field)); }

    // Adds a fixed caption given by its translation token. The token is translated when the
    // element prints and not while the layout is built, which is why the lambda keeps a copy of
    // it.
    TextElement& caption(Band& b, const QString& name, const QRectF& rect, const QString& token, const Style& style)
    {
        return b.addValue(
            name, rect, [dm = d, token](Context&) -> QString { return dm->Translate(token); }, style);
    }
    TextElement& value(Band& b, const QString& name, const QRectF& rect, TextFn fn, const Style& style)
    {
        return b.addValue(name, rect, std::move(fn), style);
    }
    // A caption and an amount on one line of the first page.
    Band& amountLine(Section& s, const QString& name, const QString& token, TextFn amount, Predicate when,
                     const Style& style)
    {
        // The caption starts at 10 and the amount ends at 140 + 50 = 190, the right edge that the
        // other amounts of the main page share. The band is returned so that a caller can put more
        // on the line, such as the date of the postponed gross. The amount takes the given style
        // aligned to the right.
        Band& b = s.addBand(5);
        b.name = name;
        b.visibleWhen = std::move(when);
        caption(b, name + QStringLiteral("Caption"), {10, 0, 130, 5}, token, style);
        value(b, name + QStringLiteral("Amount"), {140, 0, 50, 5}, std::move(amount), style.right());
        return b;
    }
    Band& titleLine(Section& s, const QString& name, const QString& token, Predicate when)
    {
        // The title band is returned because callers attach a beforePrint hook to it: the rights
        // and net amounts titles compute the variables that the lines under them print.
        Band& b = s.addBand(7);
        b.name = name;
        b.visibleWhen = std::move(when);
        caption(b, name + QStringLiteral("Title"), {0, 1.5, 190, 5}, token, bold.size(10));
        b.addLine({0, 6.5, 190, 0}, 0.2, QColor(0x80, 0x80, 0x80));
        return b;
    }

    void mainPage();
    void summaryPage(const QString& name, const QString& chart, const QString& picture, const QString& title,
                     const QString& head, Predicate when);
    void legendPage();
    void crossTabPage();
    void detailPage();
    void pageFooter(Section& s);
};

// --- first page ------------------------------------------------------------------

void Builder::mainPage()
{
    // This section has no condition of its own, unlike the others. The order of the bands is part
    // of the logic here: hooks of earlier bands set variables that later bands read in their texts
    // and conditions.
    Section& s = r->addSection(QStringLiteral("Main"));
    TDMDecomptes* dm = d;
    // The language is read once, while the layout is built, and the lambdas keep the copy. The
    // data module therefore needs its language settled before CreateRepX is called.
    const bool en = dm->english();

    // 1. Header.
    Band& h = s.addBand(34);
    h.name = QStringLiteral("bHeader");
    // The logo is decoded from the company's image column at print time. It shares its place with
    // the text header below, and the two conditions are exact opposites, so one of them shows and
    // not both.
    h.addPicture(QStringLiteral("imgtop"), {0, 0, 90, 30}, [dm](Context&) {
         QImage img;
         img.loadFromData(dm->qSoc.value(u"imgtop").toByteArray());
         return img;
     }).visibleWhen = [dm](Context&) { return !dm->qSoc.isEmpty() && !dm->qSoc.value(u"imgtop").isNull(); };
    TextElement& header = value(
        h, QStringLiteral("mHeader"), {0, 0, 90, 30},
        [](Context& c) -> QString { return c.text(QStringLiteral("frxSOC.header")); }, base);
    header.html = true;
    // A statement without a company row also takes this branch, which keeps the picture lambda
    // from being the one in use when there is no row to read.
    header.visibleWhen = [dm](Context&) { return dm->qSoc.isEmpty() || dm->qSoc.value(u"imgtop").isNull(); };
    value(
        h, QStringLiteral("mPlaceDate"), {110, 0, 80, 5},
        [dm, en](Context& c) -> QString {
            // English statements print the place and date as "London, 03/31/2023", month first,
            // and French ones as "Paris, le 31/03/2023".
            const QDate date = c.var(QStringLiteral("DateDecompte")).toDate();
            return c.text(QStringLiteral("frxSOC.ville")) + (en ? QStringLiteral(", ") : QStringLiteral(", le "))
                   + date.toString(en ? QStringLiteral("MM/dd/yyyy") : QStringLiteral("dd/MM/yyyy"));
        },
        base);
    // The name comes from a variable that the beforePrint hook of this same band fills: the postal
    // addressee when there is one, otherwise the holder's own name.
    value(
        h, QStringLiteral("mNomDest"), {110, 10, 80, 5},
        [](Context& c) -> QString { return c.var(QStringLiteral("nomdest")).toString(); }, bold);
    TextElement& address = value(
        h, QStringLiteral("mAdresse"), {110, 15, 80, 15},
        [](Context& c) -> QString { return c.text(QStringLiteral("frxAD.adresse")); }, base.wrap());
    address.canGrow = true;
    // Computes the figures and switches that the rest of the main page reads: the addressee, the
    // opening balance, the sum of the advances and whether the charges are hidden. The header has
    // to remain the first band, since a band printed before it would read these variables unset.
    // The hook runs in both passes and assigns fresh values, so running twice does no harm to the
    // sums.
    h.beforePrint = [dm](Context& c) {
        const QString dest = c.text(QStringLiteral("frxAD.destinatairepostal")).trimmed();
        c.setVar(QStringLiteral("nomad"), c.text(QStringLiteral("frxAD.nom")));
        c.setVar(QStringLiteral("nomdest"), dest.isEmpty() ? c.text(QStringLiteral("frxAD.nom")) : dest);
        double payments = 0;
        // The rows are read by index, and an empty amount counts as 0 because a null variant
        // converts to 0.
        for (int i = 0; i < dm->qPayments.rowCount(); ++i)
            payments += dm->qPayments.valueAt(i, dm->qPayments.fieldNo(u"amount")).toDouble();
        c.setVar(QStringLiteral("totPaiements"), payments);
        // Four cases suppress the charges whatever the gross: a foreign holder, a company, a
        // statement that is not paid out, and a holder who is not payable. The two variables below
        // add a gross of 0 or less as a fifth, tested separately for the ordinary and the master
        // royalties, so one section can show its charges while the other does not.
        const bool common = c.boolean(QStringLiteral("frxAD.etranger")) || c.boolean(QStringLiteral("frxAD.issociete"))
                            || !c.var(QStringLiteral("WePay")).toBool()
                            || !c.boolean(QStringLiteral("frxAD.ispayable"));
        c.setVar(QStringLiteral("CacherCharges"), common || c.number(QStringLiteral("frxCotisations.brut")) <= 0);
        c.setVar(QStringLiteral("CacherChargesMaster"),
                 common || c.number(QStringLiteral("frxCotisations.brutmaster")) <= 0);
        // What was left of the last statement after the payments made since: a last net of 500
        // with payments of 300 and 150 opens at 50. Payments above the last net make the balance
        // negative.
        c.setVar(QStringLiteral("OpeningBalance"), c.number(QStringLiteral("frxCompte.laststatementnet")) - payments);
        double credits = 0, advances = 0;
        for (int i = 0; i < dm->qCreditsEx.rowCount(); ++i)
            credits += dm->qCreditsEx.valueAt(i, dm->qCreditsEx.fieldNo(u"montant")).toDouble();
        for (int i = 0; i < dm->qAvances.rowCount(); ++i)
            advances += dm->qAvances.valueAt(i, dm->qAvances.fieldNo(u"montant")).toDouble();
        c.setVar(QStringLiteral("totCreditsEx"), credits);
        c.setVar(QStringLiteral("totAvances"), advances);
    };

    Band& t = s.addBand(24);
    t.name = QStringLiteral("bTitle");
    value(
        t, QStringLiteral("mNumSecu"), {0, 0, 100, 5},
        [dm](Context& c) -> QString {
            return dm->Translate(QStringLiteral("N°S.S. : ")) + c.text(QStringLiteral("frxAD.numsecu"));
        },
        small)
        .visibleWhen = [](Context& c) { return !c.text(QStringLiteral("frxAD.numsecu")).trimmed().isEmpty(); };
    // The line disappears when the number is blank, so that its label is not printed alone.
    value(
        t, QStringLiteral("mStatementTitle"), {0, 5, 190, 7},
        [dm](Context&) -> QString { return dm->Translate(QStringLiteral("Royalty statement")).toUpper(); },
        bold.size(14).center());
    value(
        t, QStringLiteral("mSousTitre"), {0, 12, 190, 5},
        [](Context& c) -> QString { return c.var(QStringLiteral("SousTitre")).toString(); }, bold.center());
    value(
        t, QStringLiteral("mLibelleDecompte"), {0, 17, 120, 5},
        [](Context& c) -> QString { return c.text(QStringLiteral("frxAD.libelledecompte")); }, base);
    value(
        t, QStringLiteral("mAccount"), {120, 17, 70, 5},
        [dm](Context& c) -> QString {
            return dm->Translate(QStringLiteral("Account number")) + QStringLiteral(" : ")
                   + c.text(QStringLiteral("frxAD.idad"));
        },
        base.right());

    // 2. Previous statement and its payments; 3. opening balance.
    auto previous = [](Context& c) {
        // One condition for the title, the last net, the payments and the opening balance, so that
        // the block shows or hides as a whole. A last net of exactly 0 hides it, yet payments can
        // still make OpeningBalance differ from 0, and the net section further down then shows it.
        return c.var(QStringLiteral("showlaststatementsection")).toBool()
               && c.boolean(QStringLiteral("frxAD.ispayable"))
               && c.number(QStringLiteral("frxCompte.laststatementnet")) != 0;
    };
    Band& prev =
        titleLine(s, QStringLiteral("bPreviousStatement"), QStringLiteral("PreviousStatement_section"), previous);
    value(
        prev, QStringLiteral("mClosingDate"), {140, 1.5, 50, 5},
        [dm](Context& c) -> QString { return dm->FORMATDATE(c.value(QStringLiteral("frxCompte.date_closingperiod"))); },
        base.right());
    amountLine(
        s, QStringLiteral("bLastNet"), QStringLiteral("Last statement net amount"),
        [dm](Context& c) -> QString { return dm->FCURR(c.number(QStringLiteral("frxCompte.laststatementnet"))); },
        previous, base);
    {
        // The nested list needs a place among the bands of the section, so it hangs as a child
        // under a band of height 0, which also carries the condition. The credits and the advances
        // below are built the same way.
        Band& holder = s.addBand(0);
        holder.visibleWhen = previous;
        // Inside a list, plain field names such as "amount" refer to the row of that list, while
        // names with a prefix such as "frxAD.nom" refer to the data sets registered by CreateRepX.
        auto list = std::make_unique<DataList>(QStringLiteral("frxPayments"), &dm->qPayments);
        Band& row = list->row(5);
        row.name = QStringLiteral("bPayment");
        // The sign is turned because a payment to the holder lowers what is still owed: a payment
        // of 300 appears as -300 between the last net and the opening balance.
        value(
            row, QStringLiteral("mPaymentAmount"), {140, 0, 50, 5},
            [dm](Context& c) -> QString { return dm->FCURRPM(-c.number(QStringLiteral("amount"))); }, base.right());
        value(
            row, QStringLiteral("mPaymentDescription"), {15, 0, 95, 5},
            [dm](Context& c) -> QString {
                const QString t = c.text(QStringLiteral("description"));
                return t.isEmpty() ? dm->Translate(QStringLiteral("EMPTY_PAYMENT_DESCRIPTION")) : t;
            },
            base);
        value(
            row, QStringLiteral("mPaymentDate"), {110, 0, 28, 5},
            [dm](Context& c) -> QString { return dm->FORMATDATE(c.value(QStringLiteral("paymentdate"))); }, base);
        // Ownership of the list passes to the node here. The reference to its row stays valid,
        // since the pointer moves and not the list itself.
        holder.children().push_back(std::make_unique<Node>(std::move(list)));
    }
    amountLine(
        s, QStringLiteral("bOpeningBalance"), QStringLiteral("Opening balance"),
        [dm](Context& c) -> QString { return dm->FCURR(c.var(QStringLiteral("OpeningBalance")).toDouble()); }, previous,
        bold);

    // 4. Royalties of the period and credits.
    Band& rights = titleLine(s, QStringLiteral("bRights"), QStringLiteral("Rights_section"), {});
    // When the detail section is hidden its type footers do not add anything up, so the gross of
    // the period comes from the computed frxCotisations.brutperiode instead. Without this the line
    // would print the zero set at the start.
    rights.beforePrint = [](Context& c) {
        if (c.boolean(QStringLiteral("frxAD.hidestatementdetail")))
            c.setVar(QStringLiteral("totbrut"), TruncateToCent(c.number(QStringLiteral("frxCotisations.brutperiode"))));
        // The totals are truncated in place and not just for display, so the closing band of the
        // detail section, which prints later from the same variables, shows the same cents as the
        // main page. In the first pass this step comes before the summing and does not cut it
        // short.
        c.setVar(QStringLiteral("totbrut"), TruncateToCent(c.var(QStringLiteral("totbrut")).toDouble()));
        c.setVar(QStringLiteral("totbrutmaster"), TruncateToCent(c.var(QStringLiteral("totbrutmaster")).toDouble()));
        // The master section appears when the period and the postponed master gross do not cancel
        // out, or when the holder's settings ask for it in any case. Because it reads a total
        // summed by the detail section, its value is final in the second pass. The bands of the
        // master section are placed after this one and depend on it.
        c.setVar(QStringLiteral("ShowMasterSection"),
                 c.var(QStringLiteral("totbrutmaster")).toDouble()
                             + c.number(QStringLiteral("frxCompte.postponed_gross_master"))
                         != 0
                     || c.boolean(QStringLiteral("frxAD.stmt_alwaysshowmastertotals")));
    };
    amountLine(
        s, QStringLiteral("bRightsPeriod"), QStringLiteral("Royalties earned for the period"),
        [dm](Context& c) { return dm->FCURR(c.var(QStringLiteral("totbrut")).toDouble()); }, {}, base);
    {
        Band& holder = s.addBand(0);
        auto list = std::make_unique<DataList>(QStringLiteral("frxCreditsEx"), &dm->qCreditsEx);
        Band& row = list->row(5);
        row.name = QStringLiteral("bCredit");
        value(
            row, QStringLiteral("mCreditLabel"), {15, 0, 95, 5},
            [](Context& c) -> QString { return c.text(QStringLiteral("libelle")); }, base);
        value(
            row, QStringLiteral("mCreditDate"), {110, 0, 28, 5},
            [dm](Context& c) -> QString { return dm->FORMATDATE(c.value(QStringLiteral("datecredit"))); }, base);
        value(
            row, QStringLiteral("mCreditAmount"), {140, 0, 50, 5},
            [dm](Context& c) -> QString { return dm->FCURRPM(c.number(QStringLiteral("montant"))); }, base.right());
        holder.children().push_back(std::make_unique<Node>(std::move(list)));
    }

    // 5. Postponed gross; 6. gross total.
    Band& postponed = amountLine(
        s, QStringLiteral("bPostponed"), QStringLiteral("Postponed gross royalties"),
        [dm](Context& c) { return dm->FCURR(c.number(QStringLiteral("frxCompte.newbalance"))); },
        [](Context& c) { return c.number(QStringLiteral("frxCompte.newbalance")) != 0; }, base);
    // The postponed gross comes from the earlier closing, so the date beside it is that closing's
    // date and not the one of the present statement.
    value(
        postponed, QStringLiteral("mPostponedDate"), {110, 0, 28, 5},
        [dm](Context& c) -> QString { return dm->FORMATDATE(c.value(QStringLiteral("frxCompte.date_closingperiod"))); },
        base);
    Band& gross = s.addBand(6);
    gross.name = QStringLiteral("bGrossTotal");
    // A company sees the same amount under the caption "Total tax excluded". The figure is the
    // computed gross of frxCotisations and not a sum of the lines printed above it.
    value(
        gross, QStringLiteral("mGrossCaption"), {10, 0.5, 130, 5},
        [dm](Context& c) -> QString {
            return dm->Translate(c.boolean(QStringLiteral("frxAD.issociete")) ? QStringLiteral("Total tax excluded")
                                                                              : QStringLiteral("Gross total"));
        },
        bold);
    value(
        gross, QStringLiteral("mGrossAmount"), {140, 0.5, 50, 5},
        [dm](Context& c) -> QString { return dm->FCURR(c.number(QStringLiteral("frxCotisations.brut"))); },
        bold.right());

    // 7. Taxes.
    auto wepay = [](Context& c) { return c.var(QStringLiteral("WePay")).toBool(); };
    auto payable = [](Context& c) { return c.boolean(QStringLiteral("frxAD.ispayable")); };
    // The section needs a withholding rate or a VAT amount of at least one hundredth. The first
    // test is on a percentage and the other two on amounts, taken without their sign so that a
    // negative VAT also opens the section.
    auto taxes = [wepay, payable](Context& c) {
        return wepay(c) && payable(c)
               && (c.number(QStringLiteral("frxAD.retenuesource")) >= 0.01
                   || std::fabs(c.number(QStringLiteral("frxCotisations.tvaplus"))) >= 0.01
                   || std::fabs(c.number(QStringLiteral("frxCotisations.tvamoins"))) >= 0.01);
    };
    // Makes a lambda that prints a deduction with a leading minus. The field name is kept as a
    // bare pointer until the report prints, so callers have to pass string literals; a temporary
    // string would be gone by then.
    auto minus = [dm](const char* field) {
        return [dm, field](Context& c) -> QString {
            return QStringLiteral("- ") + dm->FCURR(c.number(QLatin1String(field)));
        };
    };
    // Makes a caption with its rate in brackets: a token translated as VAT and a rate of 5.5 give
    // "VAT (5,50 %)" where the number settings use a decimal comma. Token and field are kept as
    // pointers, with the same need for literals as above.
    auto withPct = [dm](const char* token, const char* pctField) {
        return [dm, token, pctField](Context& c) -> QString {
            return dm->Translate(QLatin1String(token)) + QStringLiteral(" (")
                   + FormatStatementNumber(c.number(QLatin1String(pctField)), 2, dm->tfs) + QStringLiteral(" %)");
        };
    };
    titleLine(s, QStringLiteral("bTaxes"), QStringLiteral("Taxes_section"), taxes);
    // Joins the condition of the line with that of the whole section, so no tax line can show
    // without the section title. The helper may capture by reference because it is called while
    // the page is being built, but the condition it stores holds copies, since that one runs after
    // this function has returned.
    auto taxLine = [&](const QString& name, TextFn label, TextFn amount, Predicate when) {
        Band& b = s.addBand(5);
        b.name = name;
        b.visibleWhen = [taxes, when](Context& c) { return taxes(c) && when(c); };
        value(b, name + QStringLiteral("Caption"), {10, 0, 130, 5}, std::move(label), base);
        value(b, name + QStringLiteral("Amount"), {140, 0, 50, 5}, std::move(amount), base.right());
        return &b;
    };
    taxLine(QStringLiteral("bWtDep"), withPct("WithholdingtaxPerf", "frxAD.retenuesourcedep"),
            minus("frxCotisations.witholdingtaxdep"),
            [](Context& c) { return c.number(QStringLiteral("frxCotisations.witholdingtaxdep")) > 0; });
    taxLine(QStringLiteral("bWtDrm"), withPct("WithholdingtaxMechPerf", "frxAD.retenuesourcedrm"),
            minus("frxCotisations.witholdingtaxdrm"),
            [](Context& c) { return c.number(QStringLiteral("frxCotisations.witholdingtaxdrm")) > 0; });
    // This line follows the rate, while the two above follow their amounts. A holder with a rate
    // of 10 and nothing withheld still sees the line with an amount of zero.
    taxLine(QStringLiteral("bWtRest"), withPct("Withholdingtax", "frxAD.retenuesource"),
            minus("frxCotisations.witholdingtaxrest"),
            [](Context& c) { return c.number(QStringLiteral("frxAD.retenuesource")) >= 0.01; });
    // CacherCharges already excludes foreign holders, companies and statements that are not paid
    // out, so just the holder's own VAT switch remains to be tested here.
    auto vat = [](Context& c) {
        return !c.var(QStringLiteral("CacherCharges")).toBool()
               && c.boolean(QStringLiteral("frxAD.stmt_showfrenchvat"));
    };
    taxLine(
        QStringLiteral("bVatPlus"), withPct("VAT", "frxCFG.tauxtva"),
        [dm](Context& c) -> QString {
            return QStringLiteral("+ ") + dm->FCURR(c.number(QStringLiteral("frxCotisations.tvaplus")));
        },
        vat);
    auto vatMinus = [vat](Context& c) { return vat(c) && !c.boolean(QStringLiteral("frxAD.stmt_dispenseretenuetva")); };
    Band* vm = taxLine(
        QStringLiteral("bVatMinus"),
        [dm](Context&) -> QString {
            return dm->Translate(QStringLiteral("VAT paid for you to the revenue department"));
        },
        minus("frxCotisations.tvamoins"), vatMinus);
    // The band grows from 5 to 9 to make room for the explanation below, which starts at 4.5 and
    // is 4 high.
    vm->height = 9;
    value(
        *vm, QStringLiteral("mVatExplanation"), {15, 4.5, 125, 4},
        [](Context& c) -> QString {
            auto plain = [](double v) {
                QString n = QString::number(v, 'f', 2);
                return n.replace(QLatin1Char('.'), QLatin1Char(','));
            };
            // Spells out the rate applied, for example "(10,00% - 0,80% = 9,20%)". The 0,80 is
            // fixed text while both other rates come from the configuration, so the sentence adds
            // up when the configured tauxtvareversee is tauxtva less 0.8. The two rates print with
            // a comma whatever the number settings are.
            return formatNumber(c.number(QStringLiteral("frxCotisations.brut")), NumberFormat::money())
                   + QStringLiteral(" x (") + plain(c.number(QStringLiteral("frxCFG.tauxtva")))
                   + QStringLiteral("% - 0,80% = ") + plain(c.number(QStringLiteral("frxCFG.tauxtvareversee")))
                   + QStringLiteral("%)");
        },
        small.italic());
    // VAT added less VAT kept back and the three withholdings: 55 - 46 - 10 - 0 - 0 gives -1. The
    // amounts are taken from frxCotisations and not from the lines shown. The condition that
    // returns true still goes through taxLine, so the total follows the section.
    taxLine(
        QStringLiteral("bTotalTaxes"),
        [dm](Context&) -> QString { return dm->Translate(QStringLiteral("TOTAL TAXES")); },
        [dm](Context& c) -> QString {
            return dm->FCURRPM(c.number(QStringLiteral("frxCotisations.tvaplus"))
                               - c.number(QStringLiteral("frxCotisations.tvamoins"))
                               - c.number(QStringLiteral("frxCotisations.witholdingtaxrest"))
                               - c.number(QStringLiteral("frxCotisations.witholdingtaxdep"))
                               - c.number(QStringLiteral("frxCotisations.witholdingtaxdrm")));
        },
        [](Context&) { return true; });

    // 8. Social insurance.
    auto social = [wepay](Context& c) { return !c.var(QStringLiteral("CacherCharges")).toBool() && wepay(c); };
    // The single deductions are left out for a deceased holder and for one exempted by
    // stmt_dispenseprecompteagessa, while the section title and its total depend on the wider
    // condition above.
    auto precompte = [social](Context& c) {
        return social(c) && !c.boolean(QStringLiteral("frxAD.decede"))
               && !c.boolean(QStringLiteral("frxAD.stmt_dispenseprecompteagessa"));
    };
    titleLine(s, QStringLiteral("bSocial"), QStringLiteral("SocialInsurance_section"), social);
    // Unlike taxLine, this helper adds no section condition, so the predicate passed in has to be
    // complete. The master deductions use it too, with a condition of another section.
    auto socialLine = [&](const QString& name, TextFn label, TextFn amount, Predicate when) {
        Band& b = s.addBand(5);
        b.name = name;
        b.visibleWhen = std::move(when);
        value(b, name + QStringLiteral("Caption"), {10, 0, 130, 5}, std::move(label), base);
        value(b, name + QStringLiteral("Amount"), {140, 0, 50, 5}, std::move(amount), base.right());
    };
    // Makes a caption whose rates are read at print time and filled in by FillPercentCaption. The
    // fields have to be listed in the order of the markers of the token: with the CSG captions,
    // the rate first and then the share of the gross it applies to.
    auto pctCaption = [dm](const char* token, std::vector<const char*> fields) {
        return [dm, token, fields](Context& c) -> QString {
            QList<double> values;
            for (const char* f : fields)
                values << c.number(QLatin1String(f));
            return FillPercentCaption(dm->Translate(QLatin1String(token)), values, dm->tfs.decimal);
        };
    };
    socialLine(QStringLiteral("bAgessa"), withPct("Deduced social insurance", "frxCFG.decagessa"),
               minus("frxCotisations.agessa"), [precompte](Context& c) {
                   return precompte(c) && c.number(QStringLiteral("frxCotisations.agessa")) > 0;
               });
    // The lines below need this stricter condition; the agessa line above does not. The variable
    // isheritier is set by CreateRepX from hascotisationsheritier of the request.
    auto notHeir = [precompte](Context& c) { return precompte(c) && !c.var(QStringLiteral("isheritier")).toBool(); };
    socialLine(
        QStringLiteral("bCsgi"),
        pctCaption("Taxable deducted CSG (%2.2f%% from %2.2f%% of gross)", {"frxCFG.deccsgi", "frxCFG.decasscsgi"}),
        minus("frxCotisations.csgi"), notHeir);
    socialLine(QStringLiteral("bCsgni"),
               pctCaption("Non-taxable deducted CSG (%2.2f%% from %2.2f%% of gross)",
                          {"frxCFG.deccsgni", "frxCFG.decasscsgni"}),
               minus("frxCotisations.csgni"), notHeir);
    socialLine(QStringLiteral("bRds"),
               pctCaption("Deduced RDS (%2.2f%% from %2.2f%% of gross)", {"frxCFG.decrds", "frxCFG.decassrds"}),
               minus("frxCotisations.rds"), notHeir);
    socialLine(QStringLiteral("bFormPro"), pctCaption("Deduced professional training (%2.2f%%)", {"frxCFG.decformpro"}),
               minus("frxCotisations.formpro"), notHeir);
    // A missing or zero rate means that this contribution is not in use, and the line is then
    // dropped instead of printing a rate of 0,00.
    socialLine(QStringLiteral("bVieillesse"),
               pctCaption("Assurance vieillesse plafonnée (%2.2f%%)", {"frxCFG.decvieillesse"}),
               minus("frxCotisations.vieillesse"), [notHeir](Context& c) {
                   return notHeir(c) && !c.isNull(QStringLiteral("frxCFG.decvieillesse"))
                          && c.number(QStringLiteral("frxCFG.decvieillesse")) > 0;
               });
    // Sums the six contributions by building their field names, and serves both the total below
    // and the publisher's band near the end of the page. A new contribution needs its name in this
    // list as well as a line of its own, or the totals will not match the lines.
    auto contributions = [](Context& c) {
        double t = 0;
        for (const char* f : {"agessa", "csgi", "csgni", "rds", "formpro", "vieillesse"})
            t += c.number(QStringLiteral("frxCotisations.") + QLatin1String(f));
        return t;
    };
    // The sum is negated because it is taken off the gross. The total follows the section and not
    // the single lines, so it can print when those are hidden, as for a deceased holder.
    socialLine(
        QStringLiteral("bTotalCotisations"),
        [dm](Context&) -> QString { return dm->Translate(QStringLiteral("TOTAL COTISATIONS")); },
        [dm, contributions](Context& c) -> QString { return dm->FCURRPM(-contributions(c)); }, social);

    // 9. Master royalties; 10. their deductions.
    auto master = [](Context& c) { return c.var(QStringLiteral("ShowMasterSection")).toBool(); };
    titleLine(s, QStringLiteral("bMaster"), QStringLiteral("Master_Rights_section"), master);
    amountLine(
        s, QStringLiteral("bMasterPeriod"), QStringLiteral("Royalties earned for the period"),
        [dm](Context& c) { return dm->FCURR(c.var(QStringLiteral("totbrutmaster")).toDouble()); }, master, base);
    Band& mp = amountLine(
        s, QStringLiteral("bMasterPostponed"), QStringLiteral("Postponed gross royalties"),
        [dm](Context& c) { return dm->FCURR(c.number(QStringLiteral("frxCompte.postponed_gross_master"))); },
        [master](Context& c) { return master(c) && c.number(QStringLiteral("frxCompte.postponed_gross_master")) != 0; },
        base);
    value(
        mp, QStringLiteral("mMasterPostponedDate"), {110, 0, 28, 5},
        [dm](Context& c) -> QString { return dm->FORMATDATE(c.value(QStringLiteral("frxCompte.date_closingperiod"))); },
        base);
    Band& mg = s.addBand(6);
    mg.name = QStringLiteral("bMasterGross");
    // The gross total of the master royalties shows when there is a postponed amount to go with
    // that of the period; without one the period line stands alone.
    mg.visibleWhen = [master](Context& c) {
        return master(c) && c.number(QStringLiteral("frxCompte.postponed_gross_master")) != 0;
    };
    value(
        mg, QStringLiteral("mMasterGrossCaption"), {10, 0.5, 130, 5},
        [dm](Context& c) -> QString {
            return dm->Translate(c.boolean(QStringLiteral("frxAD.issociete")) ? QStringLiteral("Total tax excluded")
                                                                              : QStringLiteral("Gross total"));
        },
        bold);
    value(
        mg, QStringLiteral("mMasterGrossAmount"), {140, 0.5, 50, 5},
        [dm](Context& c) -> QString { return dm->FCURR(c.number(QStringLiteral("frxCotisations.brutmaster"))); },
        bold.right());
    // The master charges have a switch of their own, based on brutmaster, so they can appear on a
    // statement whose ordinary gross is 0.
    auto masterCharges = [master, wepay](Context& c) {
        return !c.var(QStringLiteral("CacherChargesMaster")).toBool() && wepay(c) && master(c);
    };
    titleLine(s, QStringLiteral("bMasterSocial"), QStringLiteral("Master_SocialInsurance_section"), masterCharges);
    // One test on csgimaster governs the four deduction lines. When that amount is 0 the other
    // three are left out with it, whatever they hold.
    auto masterDetail = [masterCharges](Context& c) {
        return masterCharges(c) && !c.boolean(QStringLiteral("frxAD.decede"))
               && !c.boolean(QStringLiteral("frxAD.stmt_dispenseprecompteagessa"))
               && c.number(QStringLiteral("frxCotisations.csgimaster")) > 0;
    };
    socialLine(QStringLiteral("bCsgiMaster"), pctCaption("Taxable deducted CSG (%2.2f%% of gross)", {"frxCFG.deccsgi"}),
               minus("frxCotisations.csgimaster"), masterDetail);
    socialLine(QStringLiteral("bCsgniMaster"),
               pctCaption("Non-taxable deducted CSG (%2.2f%% of gross)", {"frxCFG.deccsgni"}),
               minus("frxCotisations.csgnimaster"), masterDetail);
    socialLine(QStringLiteral("bRdsMaster"), pctCaption("Deduced RDS (%2.2f%% of gross)", {"frxCFG.decrds"}),
               minus("frxCotisations.rdsmaster"), masterDetail);
    socialLine(
        QStringLiteral("bPusMaster"),
        pctCaption("Prélèvement unique de solidarité (%2.2f%% du brut)", {"frxCFG.decmasterpreluniquesolidarite"}),
        minus("frxCotisations.pusmaster"), masterDetail);
    // The total covers four master deductions and is negated like the ordinary one. It depends on
    // masterCharges alone, so it does not disappear with its detail lines.
    socialLine(
        QStringLiteral("bTotalMaster"),
        [dm](Context&) -> QString { return dm->Translate(QStringLiteral("TOTAL COTISATIONS MASTER")); },
        [dm](Context& c) -> QString {
            double t = 0;
            for (const char* f : {"pusmaster", "csgimaster", "csgnimaster", "rdsmaster"})
                t += c.number(QStringLiteral("frxCotisations.") + QLatin1String(f));
            return dm->FCURRPM(-t);
        },
        masterCharges);

    // 12 (computed first, printed below). The final computation.
    auto computeFinal = [](Context& c) {
        // Settles what the holder is left with. Opening balance 50, advances -200 and net payable
        // 400 give a final net of 250 and nothing postponed. If the same statement is not paid
        // out, the final net is 50 - 200 = -150 and the whole gross is carried over as postponed.
        // The results go into variables so that two bands can print them.
        const double b =
            c.number(QStringLiteral("frxCotisations.brut")) + c.number(QStringLiteral("frxCotisations.brutmaster"));
        // With the previous statement section switched off, the opening balance is also left out
        // of the arithmetic and not just of the page, so the final net agrees with the lines
        // shown.
        const double o = c.var(QStringLiteral("showlaststatementsection")).toBool()
                             ? c.var(QStringLiteral("OpeningBalance")).toDouble()
                             : 0.0;
        const double advances = c.var(QStringLiteral("totAvances")).toDouble();
        QString caption = QStringLiteral("New net balance");
        double totNet = 0, finalNet = o + advances, finalGross = b;
        // A negative gross is not paid even when the statement is paid out: with a gross of -30
        // and an opening balance of 50 the final net is 50 under "New net balance", and -30 is
        // carried over as postponed gross. A gross of exactly 0 takes the paid branch.
        if (b >= 0 && c.var(QStringLiteral("WePay")).toBool()) {
            totNet = c.number(QStringLiteral("frxCotisations.netpayable"));
            finalNet = o + advances + totNet;
            caption =
                finalNet >= 0 ? QStringLiteral("Balance in your favour") : QStringLiteral("Balance in our favour");
            finalGross = 0;
        }
        c.setVar(QStringLiteral("TotNet"), totNet);
        c.setVar(QStringLiteral("FinalNet"), finalNet);
        c.setVar(QStringLiteral("FinalGross"), finalGross);
        c.setVar(QStringLiteral("FinalCaption"), caption);
    };

    // 11. Net amounts.
    Band& net = titleLine(s, QStringLiteral("bNetAmounts"), QStringLiteral("NetAmounts_section"), payable);
    // The computation has to run on the title because the subtotal line just below already prints
    // TotNet.
    net.beforePrint = computeFinal;
    amountLine(
        s, QStringLiteral("bSubtotalNet"), QStringLiteral("Subtotal net"),
        [dm](Context& c) { return dm->FCURR(c.var(QStringLiteral("TotNet")).toDouble()); },
        [wepay, payable](Context& c) { return wepay(c) && payable(c); }, base);
    Band& ob = s.addBand(5);
    ob.name = QStringLiteral("bNetOpening");
    // The opening balance is repeated among the net amounts when it takes part in the final sum,
    // under the same option that computeFinal tests. It looks at the balance itself, not at the
    // last net as the section higher up does.
    ob.visibleWhen = [payable](Context& c) {
        return payable(c) && c.var(QStringLiteral("OpeningBalance")).toDouble() != 0
               && c.var(QStringLiteral("showlaststatementsection")).toBool();
    };
    value(
        ob, QStringLiteral("mNetOpeningCaption"), {10, 0, 100, 5},
        [dm](Context&) -> QString {
            return dm->Translate(QStringLiteral("Opening balance")) + QStringLiteral(" (")
                   + dm->Translate(QStringLiteral("PreviousStatement_section")) + QLatin1Char(')');
        },
        base);
    value(
        ob, QStringLiteral("mNetOpeningDate"), {110, 0, 28, 5},
        [dm](Context& c) -> QString { return dm->FORMATDATE(c.value(QStringLiteral("frxCompte.date_closingperiod"))); },
        base);
    value(
        ob, QStringLiteral("mNetOpeningAmount"), {140, 0, 50, 5},
        [dm](Context& c) -> QString { return dm->FCURR(c.var(QStringLiteral("OpeningBalance")).toDouble()); },
        base.right());
    {
        Band& holder = s.addBand(0);
        holder.visibleWhen = payable;
        auto list = std::make_unique<DataList>(QStringLiteral("frxAvances"), &dm->qAvances);
        Band& row = list->row(5);
        row.name = QStringLiteral("bAdvance");
        value(
            row, QStringLiteral("mAdvanceLabel"), {15, 0, 95, 5},
            [](Context& c) -> QString { return c.text(QStringLiteral("libelle")); }, base);
        value(
            row, QStringLiteral("mAdvanceDate"), {110, 0, 28, 5},
            [dm](Context& c) -> QString { return dm->FORMATDATE(c.value(QStringLiteral("datecredit"))); }, base);
        value(
            row, QStringLiteral("mAdvanceAmount"), {140, 0, 50, 5},
            [dm](Context& c) -> QString { return dm->FCURR(c.number(QStringLiteral("montant"))); }, base.right());
        // The footer adds up the montant of the listed advances, the same rows and column that the
        // header summed into totAvances for the final computation.
        Band& foot = list->footer(5);
        foot.name = QStringLiteral("bAdvancesFooter");
        caption(foot, QStringLiteral("mAdvancesTotalCaption"), {15, 0, 95, 5}, QStringLiteral("Total advances"),
                base.italic());
        value(
            foot, QStringLiteral("mAdvancesTotal"), {140, 0, 50, 5},
            [dm](Context& c) -> QString { return dm->FCURR(c.sum(QStringLiteral("montant"))); }, base.right().italic());
        holder.children().push_back(std::make_unique<Node>(std::move(list)));
    }

    // 12. The final lines.
    Band& fin = s.addBand(12);
    fin.name = QStringLiteral("bFinal");
    // The band as a whole is for payable holders; inside it the net and the postponed gross have
    // separate conditions, so a statement that is not paid out can show the postponed gross alone.
    fin.visibleWhen = payable;
    // Run a second time on the band that prints the results. Its inputs do not change between the
    // two bands, so it arrives at the same values.
    fin.beforePrint = computeFinal;
    value(
        fin, QStringLiteral("mFinalCaption"), {10, 1, 130, 5},
        [dm](Context& c) -> QString { return dm->Translate(c.var(QStringLiteral("FinalCaption")).toString()); },
        bold.size(10))
        .visibleWhen = wepay;
    value(
        fin, QStringLiteral("mFinalNet"), {140, 1, 50, 5},
        [dm](Context& c) -> QString { return dm->FCURR(c.var(QStringLiteral("FinalNet")).toDouble()); },
        bold.size(10).right())
        .visibleWhen = wepay;
    // FinalGross is 0 once the gross has been paid out, which removes the caption and the amount
    // together. A negative carry-over is shown as well, since the test is for a difference from 0.
    auto postponedGross = [](Context& c) { return c.var(QStringLiteral("FinalGross")).toDouble() != 0; };
    caption(fin, QStringLiteral("mFinalGrossCaption"), {10, 6, 130, 5}, QStringLiteral("Postponed gross amount"), bold)
        .visibleWhen = postponedGross;
    value(
        fin, QStringLiteral("mFinalGross"), {140, 6, 50, 5},
        [dm](Context& c) -> QString { return dm->FCURR(c.var(QStringLiteral("FinalGross")).toDouble()); }, bold.right())
        .visibleWhen = postponedGross;
    fin.addLine({0, 11.5, 190, 0}, 0.4);

    // 13. The publisher's contribution.
    Band& ag = s.addBand(15);
    ag.name = QStringLiteral("bAgessaDiffuseur");
    // An informative band that does not enter the holder's balance. It needs a paid statement with
    // a positive gross for a French holder who is not a company, and the configuration can switch
    // it off.
    ag.visibleWhen = [wepay](Context& c) {
        return !c.boolean(QStringLiteral("frxAD.issociete")) && !c.boolean(QStringLiteral("frxCFG.hideagessadiffuseur"))
               && wepay(c) && c.number(QStringLiteral("frxCotisations.brut")) > 0
               && c.boolean(QStringLiteral("frxAD.isfrench"));
    };
    // The publisher's share is the gross times a rate in percent: 1000 at 1.1 gives 11. It is
    // truncated to the cent once, here, so that the three lines of the band work with the same
    // figure.
    auto contribution = [](Context& c) {
        return TruncateToCent(c.number(QStringLiteral("frxCotisations.brut"))
                              * c.number(QStringLiteral("frxCFG.cotisationagessa")) / 100);
    };
    value(
        ag, QStringLiteral("mAgessaDiffuseur"), {10, 0, 180, 5},
        [dm, contribution](Context& c) -> QString {
            return dm->Translate(QStringLiteral("Pour information, cotisation AGESSA")) + QLatin1Char(' ')
                   + dm->FFLOAT(c.number(QStringLiteral("frxCFG.cotisationagessa"))) + QStringLiteral(" % ")
                   + dm->Translate(QStringLiteral("payée par l'éditeur :")) + QLatin1Char(' ')
                   + dm->FCURR(contribution(c));
        },
        small);
    // This switch takes away the two totals and leaves the contribution line above them.
    auto details = [](Context& c) { return !c.boolean(QStringLiteral("frxCFG.hidebullshitagessadiffuseur")); };
    value(
        ag, QStringLiteral("mTotalGeneral"), {10, 5, 180, 5},
        [dm, contribution](Context& c) -> QString {
            return dm->Translate(QStringLiteral("Total général =")) + QLatin1Char(' ')
                   + dm->FCURR(c.number(QStringLiteral("frxCotisations.brut")) + contribution(c));
        },
        small)
        .visibleWhen = details;
    // Adds what was deducted from the holder to what the publisher pays, so the figure is larger
    // than the TOTAL COTISATIONS of the social section whenever the publisher's part is above 0.
    value(
        ag, QStringLiteral("mTotalCotisationsDiffuseur"), {10, 10, 180, 5},
        [dm, contribution, contributions](Context& c) -> QString {
            return dm->Translate(QStringLiteral("Total cotisations = "))
                   + dm->FCURR(contributions(c) + contribution(c));
        },
        small)
        .visibleWhen = details;

    // 14. Heirs.
    {
        Band& heirs = s.addBand(6);
        heirs.name = QStringLiteral("bHeritiers");
        // The band with the column titles holds the list of heirs as its child, and both are meant
        // for a deceased holder.
        heirs.visibleWhen = [](Context& c) { return c.boolean(QStringLiteral("frxAD.decede")); };
        caption(heirs, QStringLiteral("mHeirsTitle"), {0, 1, 100, 5}, QStringLiteral("Ayants droit (succession)"),
                bold);
        caption(heirs, QStringLiteral("mHeirsPart"), {100, 1, 40, 5}, QStringLiteral("Part"), bold.right());
        caption(heirs, QStringLiteral("mHeirsAmount"), {140, 1, 50, 5}, QStringLiteral("Montant"), bold.right());
        auto list = std::make_unique<DataList>(QStringLiteral("frxHeritiers"), &dm->qHeritiers);
        Band& row = list->row(5);
        value(
            row, QStringLiteral("mHeirName"), {10, 0, 90, 5},
            [](Context& c) -> QString { return c.text(QStringLiteral("nom")); }, base);
        value(
            row, QStringLiteral("mHeirShare"), {100, 0, 40, 5},
            [dm](Context& c) -> QString {
                return dm->FFLOAT(c.number(QStringLiteral("share"))) + QStringLiteral(" %");
            },
            base.right());
        // An heir's amount is a share in percent of the ordinary gross, before deductions and
        // without the master royalties: a share of 25 on a gross of 1200 gives 300.
        value(
            row, QStringLiteral("mHeirAmount"), {140, 0, 50, 5},
            [dm](Context& c) -> QString {
                return dm->FCURR(c.number(QStringLiteral("share")) * c.number(QStringLiteral("frxCotisations.brut"))
                                 / 100);
            },
            base.right());
        heirs.children().push_back(std::make_unique<Node>(std::move(list)));
    }

    // 15. Messages.
    Band& msg = s.addBand(6);
    msg.name = QStringLiteral("bMessages");
    // Collects up to three groups of text in a fixed order: the message of the holder, the
    // automatic ones of the configuration and the message of the run. Empty texts are skipped, so
    // they leave no blank lines, and the rest are joined one per line.
    TextElement& messages = value(
        msg, QStringLiteral("mMessages"), {0, 1, 190, 5},
        [dm, en, wepay](Context& c) -> QString {
            QStringList parts;
            if (const QString m = c.text(QStringLiteral("frxAD.messagedecompte")).trimmed(); !m.isEmpty())
                parts << m;
            if (!c.boolean(QStringLiteral("frxAD.stmt_noautomessages"))) {
                const double net = c.number(QStringLiteral("frxCotisations.netpayable"));
                const double threshold = c.number(QStringLiteral("frxCotisations.paymentthreshold"));
                const bool company = c.boolean(QStringLiteral("frxAD.issociete"));
                // Reads a message column in the language of the statement: English takes the
                // column with the suffix "_en" and does not fall back to the French text when that
                // is empty. The helper uses references and is called at once, inside this lambda.
                auto cfg = [&](const char* column) {
                    return c
                        .text(QStringLiteral("frxCFG.") + QLatin1String(column)
                              + (en ? QStringLiteral("_en") : QString()))
                        .trimmed();
                };
                QStringList automatic;
                // The threshold message is for a positive net that is not paid out: a net of 12
                // with a threshold of 50 prints the text with %threshold replaced by the formatted
                // 50. A net equal to the threshold does not count as below it.
                if (net > 0 && net < threshold && !wepay(c))
                    automatic << TDMDecomptes::REPLACE(cfg("messagebelowthreshold"), QStringLiteral("%threshold"),
                                                       dm->FCURR(threshold));
                if (company && wepay(c))
                    automatic << cfg("messagepaidcompany");
                if (!company && wepay(c))
                    automatic << cfg("messagepaidnotcompany");
                // The conditions are tested one by one and not as alternatives, so a paid
                // statement with a net of 0 gets both its payment message and the one for nothing
                // to pay.
                if (net < 0)
                    automatic << cfg("messagedebitbalance");
                if (net == 0)
                    automatic << cfg("messagenothingtopay");
                for (const QString& a : automatic)
                    if (!a.isEmpty())
                        parts << a;
            }
            if (const QString m = c.var(QStringLiteral("message")).toString().trimmed(); !m.isEmpty())
                parts << m;
            return parts.join(QLatin1Char('\n'));
        },
        base.wrap());
    // The element starts one line high and grows with the number and length of the messages;
    // without this the text would be limited to the height of 5.
    messages.canGrow = true;

    // 16. Page footer.
    Band& pf = s.pageFooter(20);
    // The same arrangement as in the header: the picture if the company has one, otherwise the
    // text footer, under opposite conditions.
    pf.addPicture(QStringLiteral("imgbottom"), {0, 0, 190, 20}, [dm](Context&) {
          QImage img;
          img.loadFromData(dm->qSoc.value(u"imgbottom").toByteArray());
          return img;
      }).visibleWhen = [dm](Context&) { return !dm->qSoc.isEmpty() && !dm->qSoc.value(u"imgbottom").isNull(); };
    TextElement& footer = value(
        pf, QStringLiteral("mFooter"), {0, 0, 190, 20},
        [](Context& c) -> QString { return c.text(QStringLiteral("frxSOC.footer")); }, small.center());
    footer.html = true;
    footer.visibleWhen = [dm](Context&) { return dm->qSoc.isEmpty() || dm->qSoc.value(u"imgbottom").isNull(); };
}

// --- summaries, legend, cross table -----------------------------------------------

void Builder::pageFooter(Section& s)
{
    // The footer shared by the summary pages, the cross table and the detail section. It depends
    // on the width of the section it is given, so it fits the orientation already chosen there.
    // The last 40 units of the width are kept for the page number.
    TDMDecomptes* dm = d;
    Band& pf = s.pageFooter(6);
    pf.addLine({0, 0.5, s.bodyWidth(), 0}, 0.2);
    value(
        pf, QStringLiteral("mPageFooter"), {0, 1, s.bodyWidth() - 40, 5},
        [dm](Context& c) -> QString {
            return dm->Translate(QStringLiteral("Royalty statement")) + QStringLiteral(" - ")
                   + c.var(QStringLiteral("SousTitre")).toString() + QStringLiteral(" - ")
                   + c.var(QStringLiteral("nomad")).toString();
        },
        small);
    pf.addText(QStringLiteral("mPageNumber"), {s.bodyWidth() - 40, 1, 40, 5},
               QStringLiteral("Page [Page#] / [TotalPages#]"), small.right());
}

// Adds one landscape summary page: a title, a chart and a table with its total. The key passed as
// chart selects both the picture and the rows, so the two show the same breakdown. The name
// prefixes the elements of the page and therefore has to differ from call to call.
void Builder::summaryPage(const QString& name, const QString& chart, const QString& picture, const QString& title,
                          const QString& head, Predicate when)
{
    TDMDecomptes* dm = d;
    Section& s = r->addSection(name);
    s.landscape = true;
    // A statement without lines has nothing to summarise, so that test is joined here to the
    // caller's own condition and callers need not repeat it.
    s.visibleWhen = [dm, when](Context& c) { return dm->hasLines() && when(c); };
    // Read after the section has been turned to landscape, because the title, the picture and the
    // footer are stretched over this width.
    const double w = s.bodyWidth();
    Band& t = s.title(10);
    value(
        t, name + QStringLiteral("Title"), {0, 0, w, 8},
        [dm, title](Context&) -> QString { return dm->Translate(title).toUpper(); }, bold.size(14));
    Band& pic = s.addBand(72);
    // The chart is drawn when the page prints, whereas the rows of the table below are requested
    // from the data module now, during the layout. The statement's lines therefore have to be
    // prepared before the report is created.
    pic.addPicture(picture, {0, 0, w, 70}, [dm, chart](Context&) { return dm->SummaryChart(chart, QSize(1400, 350)); });

    // The top earner table has an extra rank column of 10, and its label column gives up that
    // width: it starts at 10 and is 130 wide instead of 140, so the amounts stay in the same place
    // in all the tables.
    const bool top = chart == u"bytopearner";
    const double x0 = top ? 10 : 0;
    DataList& l = s.addList(name + QStringLiteral("Table"), dm->SummaryTable(chart));
    Band& hd = l.header(6);
    if (top)
        hd.addText(name + QStringLiteral("HeadRank"), {0, 0, 10, 6}, QStringLiteral("#"), bold);
    caption(hd, name + QStringLiteral("HeadLabel"), {x0, 0, 140 - x0, 6}, head, bold);
    caption(hd, name + QStringLiteral("HeadDue"), {140, 0, 45, 6}, QStringLiteral("Amount due"), bold.right());
    // The holder's setting governs the collected amounts in three places, the head, the rows and
    // the total, which have to share this predicate to keep the column whole.
    auto collected = [](Context& c) { return c.boolean(QStringLiteral("frxAD.showcollectedinsummaries")); };
    caption(hd, name + QStringLiteral("HeadCollected"), {190, 0, 45, 6}, QStringLiteral("Amount collected"),
            bold.right())
        .visibleWhen = collected;
    hd.addLine({0, 6, 235, 0}, 0.3);
    Band& row = l.row(5);
    // The rank is simply the line number, so it is right as long as the summary table arrives
    // already sorted from the highest earner down.
    if (top)
        value(
            row, name + QStringLiteral("Rank"), {0, 0, 10, 5},
            [](Context& c) -> QString { return QString::number(c.line()); }, base);
    value(
        row, name + QStringLiteral("Label"), {x0, 0, 140 - x0, 5},
        [](Context& c) -> QString { return c.text(QStringLiteral("label")); }, base);
    value(
        row, name + QStringLiteral("Due"), {140, 0, 45, 5},
        [dm](Context& c) -> QString { return dm->FFLOAT(c.number(QStringLiteral("value"))); }, base.right());
    value(
        row, name + QStringLiteral("Collected"), {190, 0, 45, 5},
        [dm](Context& c) -> QString { return dm->FFLOAT(c.number(QStringLiteral("value2"))); }, base.right())
        .visibleWhen = collected;
    Band& ft = l.footer(6);
    ft.visibleWhen = [](Context& c) { return !c.boolean(QStringLiteral("frxCFG.stmt_hidesummarytotals")); };
    ft.addLine({0, 0.3, 235, 0}, 0.3);
    // The caption differs because the sum covers the rows listed in the table, and for the top
    // earners it is named as the total of that list.
    caption(ft, name + QStringLiteral("TotalCaption"), {x0, 0.5, 140 - x0, 5},
            top ? QStringLiteral("Top earner total") : QStringLiteral("Total"), bold);
    value(
        ft, name + QStringLiteral("TotalDue"), {140, 0.5, 45, 5},
        [dm](Context& c) -> QString { return dm->FFLOAT(c.sum(QStringLiteral("value"))); }, bold.right());
    value(
        ft, name + QStringLiteral("TotalCollected"), {190, 0.5, 45, 5},
        [dm](Context& c) -> QString { return dm->FFLOAT(c.sum(QStringLiteral("value2"))); }, bold.right())
        .visibleWhen = collected;
    pageFooter(s);
}

// Explains the type codes of the statement with their short and long names. It takes its rows from
// the same table as the income type summary, so it lists the types of this statement and not a
// fixed catalogue of codes.
void Builder::legendPage()
{
    TDMDecomptes* dm = d;
    Section& s = r->addSection(QStringLiteral("Legend"));
    s.landscape = true;
    s.visibleWhen = [dm](Context&) { return dm->hasLines(); };
    const double w = s.bodyWidth();
    Band& t = s.title(10);
    caption(t, QStringLiteral("mLegendTitle"), {0, 0, w, 8}, QStringLiteral("Legend"), bold.size(14));
    DataList& l = s.addList(QStringLiteral("LegendTypes"), dm->SummaryTable(QStringLiteral("bytypeofright")));
    Band& row = l.row(5);
    // A row without a code has no translation token to look up and is passed over.
    row.visibleWhen = [](Context& c) { return !c.text(QStringLiteral("code")).isEmpty(); };
    // The names are found by building the token from the code: DRM gives "_tor_DRM" for the short
    // name and "_tor_long_DRM" for the long one. A new type therefore needs both entries in the
    // translations.
    value(
        row, QStringLiteral("mLegendShort"), {0, 0, 60, 5},
        [dm](Context& c) -> QString { return dm->Translate(QStringLiteral("_tor_") + c.text(QStringLiteral("code"))); },
        bold);
    value(
        row, QStringLiteral("mLegendLong"), {60, 0, w - 60, 5},
        [dm](Context& c) -> QString {
            return dm->Translate(QStringLiteral("_tor_long_") + c.text(QStringLiteral("code")));
        },
        base);
    Band& pf = s.pageFooter(6);
    value(
        pf, QStringLiteral("mLegendFooter"), {0, 1, w - 40, 5},
        [](Context& c) -> QString {
            return QStringLiteral("Décompte de royalties ") + c.var(QStringLiteral("nomad")).toString();
        },
        small);
    pf.addText(QStringLiteral("mLegendPage"), {w - 40, 1, 40, 5}, QStringLiteral("Page [Page#] / [TotalPages#]"),
               small.right());
}

// Shows a group's royalties by member and type of right, with three lines for each member: the
// sum, the domestic part and the foreign part. The amounts come from fifteen numbered columns, td1
// to td15, of one row of qSummaryCrossTab.
void Builder::crossTabPage()
{
    TDMDecomptes* dm = d;
    Section& s = r->addSection(QStringLiteral("SummaryByCatalogueAndTypeOfRights"));
    s.landscape = true;
    s.printWhenEmpty = false;
    s.visibleWhen = [](Context& c) {
        return c.boolean(QStringLiteral("frxAD.isgroupead"))
               && !c.boolean(QStringLiteral("frxAD.hidesummaryforgroups"));
    };
    const double w = s.bodyWidth();
    // The label and nine columns take 67 + 9 x 23.3 = 276.7, just under the 277 that the columns
    // of the detail section occupy.
    const double label = 67, col = 23.3;
    Band& t = s.title(10);
    caption(t, QStringLiteral("mCtTitle"), {0, 0, w, 8}, QStringLiteral("Catalogue summary"), bold.size(14));
    static const char* const heads[] = {"_tor_DEP", "_tor_DRM", "_tor_PHO", "_tor_DIV", "_tor_PAP",
                                        "_tor_ALB", "_tor_LIC", "_tor_FOR", "Total"};
    DataList& l = s.addList(QStringLiteral("ct"), &dm->qSummaryCrossTab);
    Band& hd = l.header(6);
    for (int i = 0; i < 9; ++i)
        caption(hd, QStringLiteral("mCtHead%1").arg(i), {label + i * col, 0, col, 6}, QLatin1String(heads[i]),
                bold.right());
    hd.addLine({0, 6, w, 0}, 0.3);
    // Columns of each row: domestic td1..td8, foreign td9..td12, -, td13..td15.
    static const int foreign[] = {9, 10, 11, 12, 0, 13, 14, 15};
    // Index 0 marks a type that has no foreign column and yields 0 without looking up a field. For
    // the sixth type, i = 5, the domestic amount is td6 and the foreign one td13; for the fifth, i
    // = 4, there is td5 alone. The table above is static, so lambdas that run later can read it
    // without capturing it.
    auto td = [](Context& c, int i) { return i > 0 ? c.number(QStringLiteral("td%1").arg(i)) : 0.0; };
    // The height of 16 holds three lines of 5 and the grey rule drawn at 15.5.
    Band& row = l.row(16);
    value(
        row, QStringLiteral("mCtMember"), {0, 0, label, 5},
        [](Context& c) -> QString { return c.text(QStringLiteral("nomadreel")); }, bold);
    caption(row, QStringLiteral("mCtDomestic"), {5, 5, label - 5, 5}, QStringLiteral("Domestic"), base);
    caption(row, QStringLiteral("mCtForeign"), {5, 10, label - 5, 5}, QStringLiteral("Foreign"), base);
    for (int i = 0; i < 8; ++i) {
        value(
            row, QStringLiteral("mCtAll%1").arg(i), {label + i * col, 0, col, 5},
            [td, i](Context& c) -> QString { return QString::number(td(c, i + 1) + td(c, foreign[i]), 'f', 2); },
            bold.right());
        value(
            row, QStringLiteral("mCtDom%1").arg(i), {label + i * col, 5, col, 5},
            [td, i](Context& c) -> QString { return QString::number(td(c, i + 1), 'f', 2); }, base.right());
        // The foreign cell is not created for a type without a foreign column, so the place stays
        // blank instead of showing 0.00.
        if (foreign[i] > 0)
            value(
                row, QStringLiteral("mCtFor%1").arg(i), {label + i * col, 10, col, 5},
                [td, i](Context& c) -> QString { return QString::number(td(c, foreign[i]), 'f', 2); }, base.right());
    }
    // Adds a run of columns with both ends included: 1 to 15 for the whole row, 1 to 8 for the
    // domestic line and 9 to 15 for the foreign line. The first total is thus the sum of the other
    // two.
    auto sum = [td](Context& c, int from, int to) {
        double t = 0;
        for (int i = from; i <= to; ++i)
            t += td(c, i);
        return t;
    };
    value(
        row, QStringLiteral("mCtAllTotal"), {label + 8 * col, 0, col, 5},
        [sum](Context& c) -> QString { return QString::number(sum(c, 1, 15), 'f', 2); }, bold.right());
    value(
        row, QStringLiteral("mCtDomTotal"), {label + 8 * col, 5, col, 5},
        [sum](Context& c) -> QString { return QString::number(sum(c, 1, 8), 'f', 2); }, base.right());
    value(
        row, QStringLiteral("mCtForTotal"), {label + 8 * col, 10, col, 5},
        [sum](Context& c) -> QString { return QString::number(sum(c, 9, 15), 'f', 2); }, base.right());
    row.addLine({0, 15.5, w, 0}, 0.1, QColor(0xAA, 0xAA, 0xAA));
    Band& ft = l.footer(6);
    ft.addLine({0, 0.3, w, 0}, 0.3);
    // Each column total joins two fields of a row, the domestic and the foreign one, so it passes
    // a function to sum instead of a field name. The index is captured by value because the loop
    // has ended long before the footer prints.
    for (int i = 0; i < 8; ++i)
        value(
            ft, QStringLiteral("mCtSum%1").arg(i), {label + i * col, 0.5, col, 5},
            [i](Context& c) -> QString {
                const int f = foreign[i];
                return QString::number(c.sum([i, f](const Context::Row& r) {
                    return r.number(QStringLiteral("td%1").arg(i + 1))
                           + (f > 0 ? r.number(QStringLiteral("td%1").arg(f)) : 0.0);
                }),
                                       'f', 2);
            },
            bold.right());
    value(
        ft, QStringLiteral("mCtSumTotal"), {label + 8 * col, 0.5, col, 5},
        [](Context& c) -> QString {
            return QString::number(c.sum([](const Context::Row& r) {
                double t = 0;
                for (int i = 1; i <= 15; ++i)
                    t += r.number(QStringLiteral("td%1").arg(i));
                return t;
            }),
                                   'f', 2);
        },
        bold.right());
    pageFooter(s);
}

// --- the lines ---------------------------------------------------------------------

void Builder::detailPage()
{
    // Prints the lines grouped by work, type and source, with optional groups for film and
    // country. Besides printing, its type footers produce the gross totals of the whole statement,
    // so a change to the grouping or to those footers also affects the main page.
    TDMDecomptes* dm = d;
    const bool en = dm->english();
    Section& s = r->addSection(QStringLiteral("StatementDetail"));
    s.landscape = true;
    s.printWhenEmpty = false;
    // Hiding this section also stops the summing done in its type footers, a case that the rights
    // band of the main page handles by taking the computed gross instead.
    s.visibleWhen = [dm](Context& c) {
        return dm->hasLines() && !c.boolean(QStringLiteral("frxAD.hidestatementdetail"));
    };
    const double w = s.bodyWidth();

    // A column of the detail table, given by its left edge and width. The method at turns it into
    // the rectangle of a cell, so heads, lines and totals of a column stay aligned when its
    // figures change.
    struct C {
        double x, w;
        QRectF at(double y = 0, double h = 4.5) const { return {x, y, w, h}; }
    };
    // The columns follow one another without gaps, each starting where the one before ends: 54 +
    // 60 = 114 for the copies, and the last ends at 240 + 37 = 277. Changing one width means
    // moving the columns to its right.
    const C type{0, 38}, period{38, 16}, source{54, 60}, copies{114, 18}, country{132, 14}, family{146, 32},
        collected{178, 26}, share{204, 18}, rcvd{222, 18}, due{240, 37};
    const Style line = base.size(8);
    const Style lineBold = line.bold();
    // Despite its name this predicate is true when the received percentage is to be shown.
    auto hidePct = [](Context& c) { return !c.boolean(QStringLiteral("frxAD.hidepctreceived")); };

    Band& t = s.title(14);
    t.name = QStringLiteral("bDetailTitle");
    caption(t, QStringLiteral("mDetailTitle"), {0, 0, w, 7}, QStringLiteral("Royalty statement"), bold.size(13));
    value(
        t, QStringLiteral("mDetailSubtitle"), {0, 7, w, 5},
        [](Context& c) -> QString {
            return c.var(QStringLiteral("SousTitre")).toString() + QStringLiteral(" - ")
                   + c.var(QStringLiteral("nomad")).toString();
        },
        bold);

    // Groups are added from the outside in: film, work, country, type of right, source. The
    // nesting matters for the amounts, since the footer of a work prints totals that the type
    // footers inside it have built up.
    DataList& l = s.addList(QStringLiteral("frxKbm"), &dm->qbm);

    // Whether the film group exists is decided during the layout and not by a condition at print
    // time, so the report has to be created again after this option changes.
    if (dm->groupByFilm()) {
        Group& film = l.addGroup(QStringLiteral("contrattiredufilm"));
        film.header = std::make_unique<Band>(Band::Kind::GroupHeader, 7);
        film.header->visibleWhen = [](Context& c) {
            return !c.text(QStringLiteral("contrattiredufilm")).trimmed().isEmpty();
        };
        value(
            *film.header, QStringLiteral("mFilm"), {0, 1, w, 5},
            [dm](Context& c) -> QString {
                return dm->Translate(QStringLiteral("Film")) + QStringLiteral(" : ")
                       + c.text(QStringLiteral("contrattiredufilm"));
            },
            bold.size(10));
        film.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 6);
        // The footer takes over the condition of the header, so lines that belong to no film print
        // without a heading and without a subtotal.
        film.footer->visibleWhen = film.header->visibleWhen;
        value(
            *film.footer, QStringLiteral("mFilmSubtotal"), {0, 0.5, due.x - 5, 5},
            [dm](Context& c) -> QString {
                return dm->Translate(QStringLiteral("Film subtotal")) + QLatin1Char(' ')
                       + c.text(QStringLiteral("contrattiredufilm"));
            },
            lineBold);
        value(
            *film.footer, QStringLiteral("mFilmSubtotalDue"), due.at(0.5, 5),
            [dm](Context& c) -> QString { return dm->FFLOAT4(c.sum(QStringLiteral("du"))); }, lineBold.right());
    }

    // A work: its header, reprinted on each new page, and its totals.
    Group& work = l.addGroup(QStringLiteral("idoeu"));
    work.header = std::make_unique<Band>(Band::Kind::GroupHeader, 12);
    Band& wh = *work.header;
    wh.name = QStringLiteral("bWork");
    wh.repeatOnNewPage = true;
    wh.background = QColor(0xEE, 0xEE, 0xEE);
    // The totals by type start from zero with each new work. A header repeated at the top of a
    // page falls in the middle of a work, and resetting there would lose the amounts already added
    // on the page before.
    wh.beforePrint = [](Context& c) {
        if (!c.reprinting())
            for (const char* v : kWorkTotals)
                c.setVar(QLatin1String(v), 0.0);
    };
    value(
        wh, QStringLiteral("mWorkTitle"), {0, 0.5, w, 5},
        [dm](Context& c) -> QString {
            QString t = c.text(QStringLiteral("titrefull"));
            if (const QString a = c.text(QStringLiteral("nomsauteurs")); !a.isEmpty())
                t += QStringLiteral(" (") + a + QLatin1Char(')');
            if (const QString cocv = c.text(QStringLiteral("cocv")); !cocv.isEmpty())
                t += QStringLiteral(" - ") + cocv;
            // Marks a header that is printed again on a following page, so the reader does not
            // take it for a second work of the same title.
            if (c.reprinting())
                t += QStringLiteral(" (") + dm->Translate(QStringLiteral("continued")) + QLatin1Char(')');
            return t;
        },
        bold);
    const std::pair<C, const char*> heads[] = {
        {type, "Type of rights"}, {period, "Period"},           {source, "Source / Reference"},  {copies, "Copies"},
        {country, "Country"},     {family, "Family of rights"}, {collected, "Amount collected"}, {share, "Your share"},
        {rcvd, "% rcvd"},         {due, "Amount due"}};
    for (const auto& [col, token] : heads) {
        // Heads of numeric columns are aligned to the right like the figures below them. The
        // columns from the copies onwards are numeric except for country and family; they are told
        // apart by their left edge, which is different for each column.
        const bool number = col.x >= copies.x && col.x != country.x && col.x != family.x;
        // The element name is the token without its non-word characters: "Source / Reference"
        // becomes mHeadSourceReference. Two tokens that differ in punctuation alone would get the
        // same name.
        TextElement& e = caption(
            wh, QStringLiteral("mHead") + QString::fromLatin1(token).remove(QRegularExpression(QStringLiteral("\\W"))),
            col.at(6.5, 5), QLatin1String(token), number ? lineBold.right() : lineBold);
        if (col.x == rcvd.x)
            e.visibleWhen = hidePct;
    }

    work.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 7);
    Band& wf = *work.footer;
    wf.name = QStringLiteral("bWorkFooter");
    value(
        wf, QStringLiteral("mWorkTotal"), {0, 0.5, collected.x - 2, 5},
        [dm](Context& c) -> QString {
            return dm->Translate(QStringLiteral("Total for work")) + QLatin1Char(' ')
                   + c.text(QStringLiteral("titrefull"));
        },
        lineBold);
    value(
        wf, QStringLiteral("mWorkTotalCollected"), collected.at(0.5, 5),
        [dm](Context& c) -> QString { return dm->FFLOAT4(c.sum(QStringLiteral("montant"))); }, lineBold.right());
    value(
        wf, QStringLiteral("mWorkTotalDue"), due.at(0.5, 5),
        [dm](Context& c) -> QString { return dm->FFLOAT4(c.sum(QStringLiteral("du"))); }, lineBold.right());
    {
        // The work's totals by type, then its note.
        auto summary = std::make_unique<Band>(Band::Kind::Static, 10);
        // The plain pointer stays valid after the band has been handed to its node below, because
        // the move transfers ownership and leaves the band where it is.
        Band* sb = summary.get();
        sb->name = QStringLiteral("bWorkSummary");
        sb->visibleWhen = [](Context& c) { return c.boolean(QStringLiteral("frxAD.decvoirresume")); };
        caption(*sb, QStringLiteral("mWorkSummaryHead"), {0, 0, 38, 4.5}, QStringLiteral("Type of rights"), lineBold);
        static const char* const types[] = {"_tor_DEP", "_tor_DRM", "_tor_PHO", "_tor_DIV",
                                            "_tor_FOR", "_tor_PAP", "_tor_ALB", "_tor_LIC"};
        // The index ties the head to its total in kWorkTotals. Eight columns of 29 after the first
        // 38 end at 38 + 8 x 29 = 270, within the width of the table.
        for (int i = 0; i < 8; ++i) {
            const QRectF head{38 + i * 29.0, 0, 29, 4.5};
            caption(*sb, QStringLiteral("mWorkSummaryType%1").arg(i), head, QLatin1String(types[i]), lineBold.right());
            const QString v = QLatin1String(kWorkTotals[i]);
            // The value sits 5 below its head and comes from the variables filled by the type
            // footers, not from a sum over the rows of this band.
            value(
                *sb, QStringLiteral("mWorkSummaryValue%1").arg(i), head.translated(0, 5),
                [dm, v](Context& c) -> QString { return dm->FFLOAT4(c.var(v).toDouble()); }, line.right());
        }
        // The order of the children is the order on the page: the summary, then the note, then the
        // rule that separates one work from the next. The rule has no condition, so it closes the
        // work also when the other two are hidden.
        wf.children().push_back(std::make_unique<Node>(std::move(summary)));
        auto note = std::make_unique<Band>(Band::Kind::Static, 5);
        note->visibleWhen = [](Context& c) { return !c.text(QStringLiteral("notesdecompte")).trimmed().isEmpty(); };
        TextElement& n = note->addValue(
            QStringLiteral("mWorkNote"), {0, 0, w, 5},
            [](Context& c) -> QString { return c.text(QStringLiteral("notesdecompte")); }, line.italic().wrap());
        n.canGrow = true;
        wf.children().push_back(std::make_unique<Node>(std::move(note)));
        auto rule = std::make_unique<Band>(Band::Kind::Static, 2);
        rule->addLine({0, 1, w, 0}, 0.4);
        wf.children().push_back(std::make_unique<Node>(std::move(rule)));
    }

    if (dm->request().SubtotalByCountry) {
        // Grouping uses the name column of the statement's language, the same one that the footer
        // prints, so the label matches the group it closes. There is a footer but no header.
        Group& ctry = l.addGroup(en ? QStringLiteral("nompays_en") : QStringLiteral("nompays"));
        ctry.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 5);
        ctry.footer->name = QStringLiteral("bCountryFooter");
        value(
            *ctry.footer, QStringLiteral("mCountryTotal"), {0, 0, collected.x - 2, 4.5},
            [dm, en](Context& c) -> QString {
                return dm->Translate(QStringLiteral("Total "))
                       + c.text(en ? QStringLiteral("nompays_en") : QStringLiteral("nompays"));
            },
            lineBold);
        value(
            *ctry.footer, QStringLiteral("mCountryCollected"), collected.at(),
            [dm](Context& c) -> QString { return dm->FFLOAT4(c.sum(QStringLiteral("montant"))); }, lineBold.right());
        value(
            *ctry.footer, QStringLiteral("mCountryDue"), due.at(),
            [dm](Context& c) -> QString { return dm->FFLOAT4(c.sum(QStringLiteral("du"))); }, lineBold.right());
    }

    auto typeName = [dm](Context& c) {
        return dm->Translate(QStringLiteral("_tor_") + c.text(QStringLiteral("codetypedroits")));
    };
    // This group has a second task beside its subtotal: the hook on its footer feeds the totals of
    // the work and of the statement.
    Group& tp = l.addGroup(QStringLiteral("codetypedroits"));
    tp.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 5);
    Band& tf = *tp.footer;
    tf.name = QStringLiteral("bTypeFooter");
    tf.visibleWhen = [](Context& c) { return c.boolean(QStringLiteral("frxAD.decvoirtottype")); };
    // Adds the amount due of one type within its groups to the running totals. The footer itself
    // may be hidden by decvoirtottype, yet the totals are needed all the same, so they rely on
    // this hook running for a hidden footer too.
    tf.beforePrint = [](Context& c) {
        const QString code = c.text(QStringLiteral("codetypedroits"));
        const double du = c.sum(QStringLiteral("du"));
        // This part runs in both passes, because the work header zeroes these totals at the start
        // of each work and the summary of the work prints them in the final pass.
        if (const QString total = WorkTotalOf(code); !total.isEmpty())
            c.setVar(total, c.var(total).toDouble() + du);
        // The statement totals are added up in the first pass alone. Adding them again in the
        // final one would double them: a gross of 1000 would appear as 1000 on the main page and
        // as 2000 at the end of the detail.
        if (!c.finalPass()) {
            // MAS and VOI form the master royalties and everything else goes to the ordinary
            // gross, including amounts whose code is unknown.
            const QString target =
                code == u"MAS" || code == u"VOI" ? QStringLiteral("totbrutmaster") : QStringLiteral("totbrut");
            c.setVar(target, c.var(target).toDouble() + du);
            if (!KnownTypeCode(code)) {
                QStringList unknown = c.var(QStringLiteral("ErrOnTypeDroits")).toStringList();
                // An unknown code is noted once, however many footers carry it, so the list names
                // the codes and does not count them.
                if (!unknown.contains(code)) {
                    unknown << code;
                    c.setVar(QStringLiteral("ErrOnTypeDroits"), unknown);
                }
            }
        }
    };
    value(
        tf, QStringLiteral("mTypeTotal"), {0, 0, copies.x - 2, 4.5},
        [dm, typeName](Context& c) -> QString { return dm->Translate(QStringLiteral("Total ")) + typeName(c); },
        lineBold);
    // The sum of the copies is cut to a whole number for display, so a fractional quantity loses
    // its decimals here though not on its own line.
    value(
        tf, QStringLiteral("mTypeCopies"), copies.at(),
        [](Context& c) -> QString { return QString::number(qint64(c.sum(QStringLiteral("quantite")))); },
        lineBold.right());
    value(
        tf, QStringLiteral("mTypeCollected"), collected.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT4(c.sum(QStringLiteral("montant"))); }, lineBold.right());
    // The share is a percentage read from a row and not added up, since the sum of the shares of
    // several lines would mean nothing.
    value(
        tf, QStringLiteral("mTypeShare"), share.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT(c.number(QStringLiteral("qp"))) + QStringLiteral(" %"); },
        lineBold.right());
    value(
        tf, QStringLiteral("mTypeDue"), due.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT4(c.sum(QStringLiteral("du"))); }, lineBold.right());

    Group& src = l.addGroup(QStringLiteral("provenance"));
    src.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 5);
    Band& sf = *src.footer;
    sf.name = QStringLiteral("bSourceFooter");
    // Source totals, type totals, single lines and the summary of a work have separate switches
    // among the holder's settings: decvoirtotrub, decvoirtottype, decvoirdetail and decvoirresume.
    // Any combination of them can occur.
    sf.visibleWhen = [](Context& c) { return c.boolean(QStringLiteral("frxAD.decvoirtotrub")); };
    value(
        sf, QStringLiteral("mSourceTotal"), {0, 0, copies.x - 2, 4.5},
        [dm, typeName](Context& c) -> QString {
            return c.text(QStringLiteral("provenance")) + QLatin1Char(' ') + typeName(c) + QLatin1Char(' ')
                   + dm->Translate(QStringLiteral("(sum)"));
        },
        line.italic());
    value(
        sf, QStringLiteral("mSourceCopies"), copies.at(),
        [](Context& c) -> QString { return QString::number(qint64(c.sum(QStringLiteral("quantite")))); },
        line.italic().right());
    value(
        sf, QStringLiteral("mSourceCollected"), collected.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT4(c.sum(QStringLiteral("montant"))); }, line.italic().right());
    value(
        sf, QStringLiteral("mSourceShare"), share.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT(c.number(QStringLiteral("qp"))) + QStringLiteral(" %"); },
        line.italic().right());
    value(
        sf, QStringLiteral("mSourceDue"), due.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT4(c.sum(QStringLiteral("du"))); }, line.italic().right());

    // A line.
    Band& row = l.row(4.5);
    row.name = QStringLiteral("bLine");
    row.visibleWhen = [](Context& c) { return c.boolean(QStringLiteral("frxAD.decvoirdetail")); };
    value(row, QStringLiteral("mLineType"), type.at(), typeName, line);
    value(
        row, QStringLiteral("mLinePeriod"), period.at(),
        [en](Context& c) -> QString {
            // The language is the copy taken during the layout, and the two dates go in raw
            // because QuarterLabel has to tell a missing origin date from a real one.
            return QuarterLabel(c.value(QStringLiteral("dateorigine")), c.value(QStringLiteral("date_paid")), en);
        },
        line);
    value(
        row, QStringLiteral("mLineSource"), source.at(),
        [dm](Context& c) -> QString {
            // The initial payment date comes before the payment date in this call. Both are
            // strings by now, so exchanging them would compile and print the wrong date in the
            // brackets.
            return SourceText(c.text(QStringLiteral("frxCFG.modele_provenance")), c.text(QStringLiteral("provenance")),
                              c.text(QStringLiteral("nomtiers")),
                              dm->FORMATDATE(c.value(QStringLiteral("date_paid_initial"))),
                              dm->FORMATDATE(c.value(QStringLiteral("date_paid"))));
        },
        line);
    value(
        row, QStringLiteral("mLineCopies"), copies.at(),
        [](Context& c) -> QString { return c.text(QStringLiteral("quantite")); }, line.right());
    value(
        row, QStringLiteral("mLineCountry"), country.at(),
        [](Context& c) -> QString { return c.text(QStringLiteral("codeterr")); }, line);
    value(
        row, QStringLiteral("mLineFamily"), family.at(),
        [](Context& c) -> QString { return c.text(QStringLiteral("familyname")); }, line);
    value(
        row, QStringLiteral("mLineCollected"), collected.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT4(c.number(QStringLiteral("montant"))); }, line.right());
    value(
        row, QStringLiteral("mLineShare"), share.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT(c.number(QStringLiteral("qp"))) + QStringLiteral(" %"); },
        line.right());
    // The cell needs both the column to be shown and a percentage to be there; an empty value
    // leaves a blank instead of "0 %".
    value(
        row, QStringLiteral("mLineReceived"), rcvd.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT(c.number(QStringLiteral("qprecue"))) + QStringLiteral(" %"); },
        line.right())
        .visibleWhen = [hidePct](Context& c) { return hidePct(c) && !c.isNull(QStringLiteral("qprecue")); };
    value(
        row, QStringLiteral("mLineDue"), due.at(),
        [dm](Context& c) -> QString { return dm->FFLOAT4(c.number(QStringLiteral("du"))); }, line.right());
    {
        auto album = std::make_unique<Band>(Band::Kind::Static, 4.5);
        album->visibleWhen = [](Context& c) {
            const QString code = c.text(QStringLiteral("codetypedroits"));
            // A child band does its own check of decvoirdetail next to the album codes, so the two
            // labels are not printed without the line they belong to.
            return c.boolean(QStringLiteral("frxAD.decvoirdetail")) && (code == u"ALB" || code == u"ETALB");
        };
        album->addValue(
            QStringLiteral("mLineLibelles"), {period.x, 0, w - period.x, 4.5},
            [](Context& c) -> QString {
                return QString(c.text(QStringLiteral("libelle1")) + QLatin1Char(' ')
                               + c.text(QStringLiteral("libelle2")))
                    .trimmed();
            },
            line.italic());
        row.children().push_back(std::make_unique<Node>(std::move(album)));
    }

    // The holder's totals.
    Band& sum = s.summary(12);
    // Prints the totals gathered in the first pass. By the time it prints in the final pass, the
    // rights band of the main page has truncated them, so both places show the same figures.
    sum.name = QStringLiteral("bHolderFooter");
    caption(sum, QStringLiteral("mHolderGross"), {0, 1, 100, 5}, QStringLiteral("Gross total"), bold);
    value(
        sum, QStringLiteral("mHolderGrossAmount"), {w - 60, 1, 60, 5},
        [dm](Context& c) -> QString { return dm->FCURR(c.var(QStringLiteral("totbrut")).toDouble()); }, bold.right());
    // The master line shows whenever its total differs from 0, negative amounts included; its
    // caption and amount share this test.
    auto hasMaster = [](Context& c) { return c.var(QStringLiteral("totbrutmaster")).toDouble() != 0; };
    caption(sum, QStringLiteral("mHolderMaster"), {0, 6, 100, 5}, QStringLiteral("Gross master total"), bold)
        .visibleWhen = hasMaster;
    value(
        sum, QStringLiteral("mHolderMasterAmount"), {w - 60, 6, 60, 5},
        [dm](Context& c) -> QString { return dm->FCURR(c.var(QStringLiteral("totbrutmaster")).toDouble()); },
        bold.right())
        .visibleWhen = hasMaster;
    pageFooter(s);
}

} // namespace

// Creates the report of one prepared statement and hands it over to the caller. The data sets are
// registered by address and the lambdas hold a pointer to the data module, so the module has to
// outlive the report and keep the statement's data until printing is done.
std::unique_ptr<Report> CreateRepX(TDMDecomptes& dm)
{
    auto r = std::make_unique<Report>();
    // Needed for the main page: it prints before the detail section whose footers compute the
    // gross totals. In a single pass it would show the zeros set at the start.
    r->doublePass = true;
    r->defaultStyle = Style().font(QStringLiteral("Arial"), 9);
    const StatementRequest& q = dm.request();
    // Without a valid statement date the report is dated today.
    r->setVariable(QStringLiteral("DateDecompte"), q.DateDecompte.isValid() ? q.DateDecompte : QDate::currentDate());
    r->setVariable(QStringLiteral("soustotalparpays"), q.SubtotalByCountry);
    r->setVariable(QStringLiteral("syntheseparfamille"), q.SummaryByFamily);
    r->setVariable(QStringLiteral("GroupByFilm"), dm.groupByFilm());
    r->setVariable(QStringLiteral("WePay"), q.wepay);
    r->setVariable(QStringLiteral("isheritier"), q.hascotisationsheritier);
    r->setVariable(QStringLiteral("showlaststatementsection"), q.ShowLastStatementSection);
    r->setVariable(QStringLiteral("dateformat"), dm.tfs.dateFormat);
    // These prefixes are the ones used in the field names throughout the lambdas. The lists for
    // payments, credits, advances, heirs and lines bring their own data sets and are not
    // registered here.
    r->addDataSet(QStringLiteral("frxAD"), &dm.qAD);
    r->addDataSet(QStringLiteral("frxSOC"), &dm.qSoc);
    r->addDataSet(QStringLiteral("frxCompte"), &dm.qCompte);
    r->addDataSet(QStringLiteral("frxCFG"), &dm.qCFG);
    r->addDataSet(QStringLiteral("frxCotisations"), &dm.qCotisations);
    // Gives the totals and the list of unknown codes a starting value, so that the type footers
    // can add to them. The name is set here as well, ahead of the header of the main page that
    // sets it again.
    r->onStart = [](Context& c) {
        c.setVar(QStringLiteral("ErrOnTypeDroits"), QStringList());
        c.setVar(QStringLiteral("totbrut"), 0.0);
        c.setVar(QStringLiteral("totbrutmaster"), 0.0);
        c.setVar(QStringLiteral("nomad"), c.text(QStringLiteral("frxAD.nom")));
    };

    // The order of the calls below is the order of the sections in the document. The builder is
    // needed during the layout alone; the finished report keeps nothing of it.
    Builder b{&dm, r.get()};
    b.mainPage();
    // The cachersynthese setting applies to the summaries by family, catalogue and country. The
    // income type, top earner and film pages do not look at it.
    auto notHidden = [](Context& c) { return !c.boolean(QStringLiteral("frxAD.cachersynthese")); };
    b.summaryPage(QStringLiteral("sumIncomeType"), QStringLiteral("bytypeofright"), QStringLiteral("Picture3"),
                  QStringLiteral("Income type summary"), QStringLiteral("Type of rights"),
                  [](Context&) { return true; });
    b.legendPage();
    // Without a configured threshold the page has no minimum. With one, the ordinary gross has to
    // reach it: with a threshold of 500, a gross of 500 shows the page and 499.99 does not. Master
    // royalties are not counted.
    b.summaryPage(QStringLiteral("TopEarner"), QStringLiteral("bytopearner"), QStringLiteral("Picture6"),
                  QStringLiteral("Top earner"), QStringLiteral("Title"), [](Context& c) {
                      return c.isNull(QStringLiteral("frxCFG.stmt_threshold_topearner"))
                             || c.number(QStringLiteral("frxCotisations.brut"))
                                    >= c.number(QStringLiteral("frxCFG.stmt_threshold_topearner"));
                  });
    b.summaryPage(QStringLiteral("sumFamily"), QStringLiteral("byfamily"), QStringLiteral("Picture8"),
                  QStringLiteral("Summary by family"), QStringLiteral("Family of rights"), [notHidden](Context& c) {
                      return c.var(QStringLiteral("syntheseparfamille")).toBool() && notHidden(c);
                  });
    // Like the cross table, this page is for group accounts and can be switched off for them by
    // hidesummaryforgroups, but it also obeys cachersynthese, which the cross table does not.
    b.summaryPage(QStringLiteral("sumCatalogue"), QStringLiteral("bycatalogue"), QStringLiteral("Picture4"),
                  QStringLiteral("Catalogue summary"), QStringLiteral("Catalogue"), [notHidden](Context& c) {
                      return c.boolean(QStringLiteral("frxAD.isgroupead"))
                             && !c.boolean(QStringLiteral("frxAD.hidesummaryforgroups")) && notHidden(c);
                  });
    b.summaryPage(QStringLiteral("sumCountry"), QStringLiteral("bycountry"), QStringLiteral("Picture5"),
                  QStringLiteral("Country summary"), QStringLiteral("Country"), [notHidden](Context& c) {
                      return c.var(QStringLiteral("soustotalparpays")).toBool() && notHidden(c);
                  });
    // Follows the same film option that adds the film groups to the detail section, so the summary
    // and the subtotals there appear together.
    b.summaryPage(QStringLiteral("sumFilm"), QStringLiteral("byfilm"), QStringLiteral("Picture7"),
                  QStringLiteral("Summary by film"), QStringLiteral("Film title"),
                  [](Context& c) { return c.var(QStringLiteral("GroupByFilm")).toBool(); });
    b.crossTabPage();
    b.detailPage();
    return r;
}

} // namespace vesk::statements
