#include "DiscReports.h"

#include "platform/db/DataSet.h"

namespace vesk::discs {

using namespace report;

namespace {
const QColor Shade(235, 235, 235);

void shadeEveryOther(TextElement& e)
{
    e.onFormat = [](Context& c, Style& st) {
        if (c.line() % 2 == 0)
            st.background = Shade;
    };
}

void pageFooter(Section& s, const Style& base, bool ofTotal)
{
    const double width = s.bodyWidth();
    Band& pf = s.pageFooter(6);
    pf.addText(QStringLiteral("mImprime"), {0, 0, 100, 6}, QStringLiteral("Imprimé le [Date] [Time]"), base.italic());
    pf.addText(QStringLiteral("mPage"), {width - 60, 0, 60, 6},
               ofTotal ? QStringLiteral("Page [Page#] sur [TotalPages#]") : QStringLiteral("Page [Page#]"),
               base.italic().right());
}

QString rangeText(const CheckTitle& t)
{
    return QStringLiteral("Repartitions ") + QString::number(t.from) + QStringLiteral(" à ") + QString::number(t.to);
}
} // namespace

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
    const Col cols[] = {{"reference", "Référence", 0, 35, false},
                        {"nom", "Titre", 35, 70, false},
                        {"artiste", "Artiste", 105, 50, false},
                        {"qte", "Quantités", 155, 22, true},
                        {"nb", "Nb", 177, 13, true}};
    Band& ph = s.pageHeader(6);
    for (const Col& c : cols)
        ph.addText(QStringLiteral("mHdr_") + QString::fromLatin1(c.field), {c.x, 0, c.w, 6},
                   QString::fromUtf8(c.caption), c.right ? bold.right() : bold);
    ph.addLine({0, 6, width, 0}, 0.2);
    DataList& l = s.addList(QStringLiteral("qHitParade"), rows);
    Band& row = l.row(5);
    for (const Col& c : cols) {
        TextElement& e = row.addField(QStringLiteral("m_") + QString::fromLatin1(c.field), {c.x, 0, c.w, 5},
                                      QString::fromLatin1(c.field), c.right ? base.right() : base,
                                      c.right ? std::optional<NumberFormat>(NumberFormat::grouped(0)) : std::nullopt);
        shadeEveryOther(e);
    }
    pageFooter(s, base, false);
    return r;
}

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
    title.addValue(
        QStringLiteral("mSupport"), {0, 9, width, 6},
        [t](Context&) -> QString { return t.disc + QStringLiteral(" (") + t.reference + QStringLiteral(")"); },
        bold.center());
    title.addValue(
        QStringLiteral("mRepart"), {0, 16, width, 6}, [t](Context&) -> QString { return rangeText(t); }, base.center());

    DataList& l = s.addList(QStringLiteral("qDetail"), detail);
    Group& g = l.addGroup(QStringLiteral("cocv"));
    g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 12);
    g.header->repeatOnNewPage = true;
    g.header->addValue(
        QStringLiteral("mOeuvre"), {0, 0, width, 6},
        [](Context& c) -> QString {
            return c.text(QStringLiteral("titrelong")) + QStringLiteral("  ") + c.text(QStringLiteral("cocv"));
        },
        bold);
    struct Col {
        const char* caption;
        double x, w;
        bool right;
    };
    const Col cols[] = {{"Ayant droit", 0, 70, false}, {"Type", 70, 15, true}, {"Quantité", 85, 25, true},
                        {"Montant", 110, 30, true},    {"QP", 140, 20, true},  {"Repart (o/r)", 160, 30, true}};
    for (const Col& c : cols)
        g.header->addText(QStringLiteral("mHdr"), {c.x, 6, c.w, 6}, QString::fromUtf8(c.caption),
                          c.right ? bold.right() : bold);
    Band& row = l.row(5);
    const NumberFormat money = NumberFormat::money();
    const NumberFormat pct = {2, true, QStringLiteral(" %")};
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
    shadeEveryOther(row.addValue(
        QStringLiteral("mRepart"), {160, 0, 30, 5},
        [](Context& c) -> QString {
            return c.text(QStringLiteral("repartorigine")) + QLatin1Char('/') + c.text(QStringLiteral("numrepart"));
        },
        base.right()));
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
    sum.addValue(
        QStringLiteral("mTotalMontant"), {100, 1, 40, 6},
        [detail, money](Context&) -> QString {
            double total = 0;
            for (int i = 0; i < detail->rowCount(); ++i)
                total += detail->valueAt(i, "montant").toDouble();
            return formatNumber(total, money);
        },
        bold.right());
    pageFooter(s, base, true);
    return r;
}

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
    const char* heads[] = {"Titre", "Quantité", "Montant", "QP"};
    const double xs[] = {0, 110, 140, 170}, ws[] = {110, 30, 30, 20};
    for (int i = 0; i < 4; ++i)
        title.addText(QStringLiteral("mHdr"), {xs[i], 24, ws[i], 6}, QString::fromUtf8(heads[i]),
                      i ? bold.right() : bold);
    // One line per work: its rows summed, the share of its last row.
    DataList& l = s.addList(QStringLiteral("tBenef"), perBeneficiary);
    Group& g = l.addGroup(QStringLiteral("idoeu"));
    g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 5);
    auto shadeWork = [](Context& c, Style& st) {
        if (c.groupNumber() % 2 == 0)
            st.background = Shade;
    };
    g.footer->addField(QStringLiteral("mTitre"), {0, 0, 110, 5}, QStringLiteral("titrelong"), base).onFormat =
        shadeWork;
    g.footer
        ->addValue(
            QStringLiteral("mQte"), {110, 0, 30, 5},
            [](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("qte")), NumberFormat::grouped(0)); },
            base.right())
        .onFormat = shadeWork;
    g.footer
        ->addValue(
            QStringLiteral("mMontant"), {140, 0, 30, 5},
            [](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("montant")), NumberFormat::money()); },
            base.right())
        .onFormat = shadeWork;
    g.footer
        ->addField(QStringLiteral("mQp"), {170, 0, 20, 5}, QStringLiteral("qp"), base.right(),
                   NumberFormat{2, true, QStringLiteral(" %")})
        .onFormat = shadeWork;
    Band& row = l.row(0);
    row.visibleWhen = [](Context&) { return false; };
    Band& sum = s.summary(8);
    sum.addText(QStringLiteral("mTotal"), {0, 1, 80, 6}, QStringLiteral("Total :"), bold);
    sum.addValue(
        QStringLiteral("mTotalMontant"), {120, 1, 50, 6},
        [perBeneficiary](Context&) -> QString {
            double total = 0;
            for (int i = 0; i < perBeneficiary->rowCount(); ++i)
                total += perBeneficiary->valueAt(i, "montant").toDouble();
            return formatNumber(total, NumberFormat::money());
        },
        bold.right());
    pageFooter(s, base, true);
    return r;
}

} // namespace vesk::discs
