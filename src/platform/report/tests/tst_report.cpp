// The report layer: numbers as reports write them, templates, long lists
// breaking pages with their headers repeated and "n of m" right, groups
// (sums in the header, kept together, new pages), sub-reports, conditional
// visibility, the two passes, sections of their own paper, and the PDF
// itself read back by poppler (text in order, fonts embedded).
#include "platform/db/MemTable.h"
#include "platform/report/Render.h"
#include "platform/report/Report.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::report;

namespace {

// Works with a company and an amount, in company order.
std::unique_ptr<db::MemTable> works(int n, int perCompany = 0)
{
    // Builds n rows numbered from 1, where montant is 1.5 times idoeu. A whole list therefore sums
    // to 1.5 * n * (n + 1) / 2, for example 42 for seven rows, and the amounts are multiples of a
    // half, which a double holds exactly.
    auto t = std::make_unique<db::MemTable>();
    t->addField(QStringLiteral("idoeu"), db::FieldType::Integer);
    t->addField(QStringLiteral("titre"), db::FieldType::String);
    t->addField(QStringLiteral("societe"), db::FieldType::String);
    t->addField(QStringLiteral("montant"), db::FieldType::Float);
    t->open();
    for (int i = 1; i <= n; ++i) {
        // With perCompany above zero the rows are cut into consecutive runs: for 3 a run, row 4
        // gives (4 - 1) / 3 + 1 = 2, so Soc02. The rows of a company must stay adjacent, as the
        // group tests expect one group for each. Zero puts all rows under Soc and keeps the
        // division from being reached.
        const QString soc = perCompany > 0
                                ? QStringLiteral("Soc%1").arg((i - 1) / perCompany + 1, 2, 10, QLatin1Char('0'))
                                : QStringLiteral("Soc");
        // The title's number is padded to four digits, which the row pattern of the long list test
        // relies on.
        t->appendRow({i, QStringLiteral("Oeuvre %1").arg(i, 4, 10, QLatin1Char('0')), soc, i * 1.5});
    }
    return t;
}

Style plain()
{
    return Style();
}

// The page texts of a prepared report, one string a page.
QStringList pageTexts(const PreparedReport& r)
{
    // The bar between texts lets a test match whole entries: "Soc01|1|" cannot be mistaken for a
    // page whose first row is 10.
    QStringList out;
    for (const PreparedPage& p : r.pages)
        out << p.texts().join(QLatin1Char('|'));
    return out;
}

// Writes the report into dir, puts the text of the file's pages into *pages and returns the path,
// so that a caller can run further tools on the file. The file goes away with dir, so dir must
// outlive its use. Two calls with the same dir need different names.
QString writeAndRead(const PreparedReport& r, QTemporaryDir& dir, QStringList* pages, const QString& name = "r.pdf")
{
    const QString file = dir.filePath(name);
    writePdf(r, file);
    *pages = test::PdfPages(file);
    return file;
}

} // namespace

// Qt Test runs each private slot as a test, apart from numbers_data(), which supplies the rows for
// numbers(). Each test builds its own tables and reports, so none depends on another having run.
class TestReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_data();
    void numbers();
    void templates();
    void longListBreaksPages();
    void groupsSumsAndRanks();
    void groupKeptTogether();
    void groupOnNewPage();
    void subReports();
    void visibility();
    void emptySectionDropped();
    void twoPassesCarryVariables();
    void sectionsOfTheirOwnPaper();
    void fontsEmbedded();
    void failures();
};

// The values of a row go by position, so they must follow the order and the types of the columns
// added here. numbers() fetches them by column name.
void TestReport::numbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("grouping");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("blankZero");
    QTest::addColumn<QString>("expected");
    // "### ##0.00 €"
    QTest::newRow("money") << 1234.5 << 2 << true << " €" << false << "1 234,50 €";
    QTest::newRow("millions") << 1234567.891 << 2 << true << "" << false << "1 234 567,89";
    // Rounding must come before grouping: 999.999 has three digits ahead of the comma, but becomes
    // 1000.00 and then needs a separator.
    QTest::newRow("under a thousand") << 999.999 << 2 << true << "" << false << "1 000,00";
    QTest::newRow("negative") << -1234.5 << 2 << true << " €" << false << "-1 234,50 €";
    // A last digit of 5 moves away from zero on both sides: rounding half to even would give 2,34
    // here and -2,34 in the next row.
    QTest::newRow("half away from zero") << 2.345 << 2 << false << "" << false << "2,35";
    QTest::newRow("negative half away") << -2.345 << 2 << false << "" << false << "-2,35";
    // The sign has to be decided on the rounded value. -0.004 is negative, yet at two decimals
    // nothing is left of it but zero.
    QTest::newRow("rounds to zero, no minus") << -0.004 << 2 << false << "" << false << "0,00";
    QTest::newRow("zero blanked") << 0.0 << 2 << true << "" << true << "";
    // Blanking looks at the rounded value too: 0.001 would print as 0,00 and so prints nothing,
    // while 0.01 in the next row keeps a digit and stays.
    QTest::newRow("rounds to zero blanked") << 0.001 << 2 << true << "" << true << "";
    QTest::newRow("small not blanked") << 0.01 << 2 << true << "" << true << "0,01";
    QTest::newRow("four decimals") << 12.34567 << 4 << false << "" << false << "12,3457";
    // Without decimals the comma goes as well, and 1234.6 rounds up to 1235 before it is grouped.
    QTest::newRow("no decimals") << 1234.6 << 0 << true << "" << false << "1 235";
    // "#N%2.2n %%"
    QTest::newRow("percent") << 33.3333 << 2 << true << " %" << false << "33,33 %";
}

// Runs once for each row of numbers_data() and compares the whole string, so the separator
// characters and the suffix have to match exactly too.
void TestReport::numbers()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(bool, grouping);
    QFETCH(QString, suffix);
    QFETCH(bool, blankZero);
    QFETCH(QString, expected);
    // The braces fill the format by position: decimals, grouping, suffix, blankZero.
    NumberFormat f{decimals, grouping, suffix, blankZero};
    QCOMPARE(formatNumber(value, f), expected);
}

// Checks how bracketed names are resolved in a title, outside the list, and in a list row, where
// the current record supplies the values.
void TestReport::templates()
{
    auto t = works(3);
    Report r;
    // A fixed print time makes [<Date>] and [Time] predictable. The single-digit day, month and
    // second show that they are padded with zeros.
    r.printTime = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    r.setVariable(QStringLiteral("groupe"), QStringLiteral("Société A"));
    db::MemTable holder;
    holder.addField(QStringLiteral("nom"), db::FieldType::String);
    holder.open();
    holder.appendRow({QStringLiteral("Dupont")});
    // No list of this report walks through holder, so the test puts it on its record itself.
    // [frdbdsAD.nom] reads whatever record is current.
    holder.first();
    r.addDataSet(QStringLiteral("frdbdsAD"), &holder);
    Section& s = r.addSection();
    // One template mixes a data set field, a variable, the date, the time and two edge cases. "[["
    // stands for a literal bracket, so "[[crochet]" prints as "[crochet]", and a name that
    // resolves to nothing stays as written, brackets included.
    s.title(10).addText(QStringLiteral("mTitle"), {0, 0, 190, 5},
                        QStringLiteral("Pour : [frdbdsAD.nom] - [groupe] le [<Date>] à [Time], [[crochet], [inconnu]"),
                        plain());
    DataList& l = s.addList(QStringLiteral("works"), t.get());
    // [titre] has no prefix and is found in the list being printed, while [works.montant] names
    // the list. No number format is given, so 1.5 prints as "1,5" and not "1,50".
    l.row(5).addText(QStringLiteral("mRow"), {0, 0, 190, 5}, QStringLiteral("[Line#]. [titre] [works.montant]"),
                     plain());
    const PreparedReport p = r.prepare();
    const QStringList texts = p.pages.at(0).texts();
    QCOMPARE(texts.value(0),
             QStringLiteral("Pour : Dupont - Société A le 05/03/2024 à 14:07:09, [crochet], [inconnu]"));
    // The title is text 0, so the row with [Line#] n is text n.
    QCOMPARE(texts.value(1), QStringLiteral("1. Oeuvre 0001 1,5"));
    QCOMPARE(texts.value(3), QStringLiteral("3. Oeuvre 0003 4,5"));
}

// A list of several hundred rows: every page carries the page header and
// the repeated list header, the rows follow in order over the pages, the
// totals close the last page, and every page says "Page i sur n".
void TestReport::longListBreaksPages()
{
    const int n = 450;
    auto t = works(n);
    Report r;
    r.title = QStringLiteral("Liste longue");
    Section& s = r.addSection();
    s.title(12).addText(QStringLiteral("mTitre"), {0, 0, 190, 8}, QStringLiteral("LISTE DES OEUVRES"),
                        plain().size(14).bold());
    s.pageHeader(6).addText(QStringLiteral("mEntete"), {0, 0, 190, 6}, QStringLiteral("Catalogue Vesk"),
                            plain().italic());
    // The total on page 1 is known only once the last page is laid out. The report must fill it in
    // here although this test does not set doublePass.
    s.pageFooter(6).addText(QStringLiteral("mPage"), {0, 0, 190, 6}, QStringLiteral("Page [Page#] sur [TotalPages#]"),
                            plain().right());
    DataList& l = s.addList(QStringLiteral("works"), t.get());
    Band& h = l.header(6);
    // Without this the column titles would stand on the first page only, and the check of the
    // second header line would fail from page 2 on.
    h.repeatOnNewPage = true;
    h.addText(QStringLiteral("mColTitre"), {0, 0, 100, 6}, QStringLiteral("Titre"), plain().bold());
    h.addText(QStringLiteral("mColMontant"), {100, 0, 40, 6}, QStringLiteral("Montant"), plain().bold().right());
    Band& row = l.row(5);
    row.addField(QStringLiteral("mTitreOeuvre"), {0, 0, 100, 5}, QStringLiteral("titre"), plain());
    row.addField(QStringLiteral("mMontant"), {100, 0, 40, 5}, QStringLiteral("montant"), plain().right(),
                 NumberFormat::money());
    Band& f = l.footer(6);
    f.addText(QStringLiteral("mTotal"), {0, 0, 100, 6}, QStringLiteral("TOTAL"), plain().bold());
    // In the list's footer the sum covers all the rows of the list, on whichever page they were
    // printed.
    f.addValue(
        QStringLiteral("mSomme"), {100, 0, 40, 6},
        [](Context& c) -> QString { return formatNumber(c.sum(QStringLiteral("montant")), NumberFormat::money()); },
        plain().bold().right());

    const PreparedReport p = r.prepare();
    // The rows alone take 450 * 5 = 2250 mm. Five pages is a loose lower bound, so that small
    // changes of margins or band heights do not break the test.
    QVERIFY2(p.pageCount() >= 5, qPrintable(QString::number(p.pageCount())));

    QTemporaryDir dir;
    QStringList pages;
    writeAndRead(p, dir, &pages);
    // The PDF must have as many pages as the prepared report: none added or lost in writing.
    QCOMPARE(pages.size(), p.pageCount());
    const int m = pages.size();
    int expectedRow = 1;
    for (int i = 0; i < m; ++i) {
        const QStringList lines = pages[i].split(QLatin1Char('\n'));
        QVERIFY2(lines.size() > 3, qPrintable(pages[i]));
        // Index of the next line to check. After the header lines it stands at 3 on the first
        // page, which also has the title, and at 2 on the others, and the row loop starts from
        // there.
        int at = 0;
        if (i == 0)
            QCOMPARE(lines.value(at++), QStringLiteral("LISTE DES OEUVRES"));
        QCOMPARE(lines.value(at++), QStringLiteral("Catalogue Vesk"));
        // The two column titles are separate texts at the same height; read back from the PDF they
        // form one line with a space between them.
        QCOMPARE(lines.value(at++), QStringLiteral("Titre Montant"));
        QCOMPARE(lines.last(), QStringLiteral("Page %1 sur %2").arg(i + 1).arg(m));
        // Captures the row number and the amount without its euro sign, which is why the amount is
        // compared below with the grouped format and not with the money format.
        static const QRegularExpression rowLine(QStringLiteral("^Oeuvre (\\d{4}) ([\\d ]+,\\d\\d) €$"));
        // The last line is left out, as it is the page footer checked above.
        for (int k = at; k < lines.size() - 1; ++k) {
            const QRegularExpressionMatch match = rowLine.match(lines[k]);
            if (!match.hasMatch()) {
                // A line that is not a row is accepted in one place: on the last page, right above
                // the page footer. Anywhere else these checks fail.
                QCOMPARE(i, m - 1); // only the totals line is not a row
                QCOMPARE(k, lines.size() - 2);
                // The expected total is 1.5 * 450 * 451 / 2 = 152212.5, worked out from the
                // formula and not from the printed rows.
                QCOMPARE(lines[k],
                         QStringLiteral("TOTAL ") + formatNumber(1.5 * n * (n + 1) / 2, NumberFormat::money()));
                continue;
            }
            // expectedRow runs on from page to page, so a row lost, printed twice or out of order
            // at a page break fails here.
            QCOMPARE(match.captured(1).toInt(), expectedRow);
            QCOMPARE(match.captured(2), formatNumber(expectedRow * 1.5, NumberFormat::grouped()));
            ++expectedRow;
        }
    }
    // The counter is one past the last row seen. This catches rows missing at the end, which the
    // loop alone would not notice.
    QCOMPARE(expectedRow, n + 1);
}

// Group headers see their group's sums before its rows print; groups are
// numbered; the first row of a group knows it; footers sum their group.
void TestReport::groupsSumsAndRanks()
{
    auto t = works(7, 3); // Soc01: 1-3, Soc02: 4-6, Soc03: 7
    Report r;
    Section& s = r.addSection();
    DataList& l = s.addList(QStringLiteral("works"), t.get());
    Group& g = l.addGroup(QStringLiteral("societe"));
    // The group takes ownership of its header and footer bands. The kind passed to each band has
    // to agree with the place it is put in.
    g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 5);
    g.header->addValue(
        QStringLiteral("h"), {0, 0, 190, 5},
        [](Context& c) -> QString {
            // count() and sum() cover the current group, not the list: Soc01 has 3 rows and 1.5 +
            // 3 + 4.5 = 9, Soc03 a single row and 10.5.
            return QStringLiteral("%1. %2 (%3 lignes, %4)")
                .arg(c.groupNumber())
                .arg(c.text(QStringLiteral("societe")))
                .arg(c.count())
                .arg(formatNumber(c.sum(QStringLiteral("montant")), NumberFormat::plain()));
        },
        plain());
    g.footer = std::make_unique<Band>(Band::Kind::GroupFooter, 5);
    g.footer->addValue(
        QStringLiteral("f"), {0, 0, 190, 5},
        [](Context& c) -> QString {
            // Two sums side by side: the first takes a function of the row and doubles each amount
            // within the group, the second runs on over the groups. The sums 9, 22.5 and 10.5 thus
            // give 18, 45 and 21, and running totals of 9, 31.5 and 42.
            return QStringLiteral("Total %1 = %2, cumul %3")
                .arg(c.text(QStringLiteral("societe")))
                .arg(formatNumber(
                    c.sum([](const Context::Row& row) { return 2 * row.number(QStringLiteral("montant")); }),
                    NumberFormat::plain()))
                .arg(formatNumber(c.runningSum(QStringLiteral("montant")), NumberFormat::plain()));
        },
        plain());
    l.row(5).addValue(
        QStringLiteral("r"), {0, 0, 190, 5},
        [](Context& c) -> QString {
            return (c.firstInGroup() ? c.text(QStringLiteral("societe")) + QStringLiteral(" ") : QStringLiteral("- "))
                   + QString::number(c.line());
        },
        plain());
    // The summary belongs to the section and prints after the list has ended, yet its sum must
    // still see all seven rows: 42.
    Band& sum = s.summary(5);
    sum.addValue(
        QStringLiteral("s"), {0, 0, 190, 5},
        [](Context& c) -> QString {
            return QStringLiteral("Total général %1")
                .arg(formatNumber(c.sum(QStringLiteral("montant")), NumberFormat::plain()));
        },
        plain());
    // The fourteen bands of 5 mm take 70 mm, so page 0 holds them all, and their order is the
    // order of printing.
    const QStringList texts = r.prepare().pages.at(0).texts();
    const QStringList expected = {
        "1. Soc01 (3 lignes, 9,00)",
        "Soc01 1",
        "- 2",
        "- 3",
        "Total Soc01 = 18,00, cumul 9,00",
        "2. Soc02 (3 lignes, 22,50)",
        "Soc02 4",
        "- 5",
        "- 6",
        "Total Soc02 = 45,00, cumul 31,50",
        "3. Soc03 (1 lignes, 10,50)",
        "Soc03 7",
        "Total Soc03 = 21,00, cumul 42,00",
        "Total général 42,00",
    };
    QCOMPARE(texts, expected);
}

// A group kept together moves whole to the next page when it would be cut;
// the group header printed again after a break says it continues.
void TestReport::groupKeptTogether()
{
    // The same report is built twice, with one flag changed, to show that the flag alone makes the
    // difference.
    for (const bool keep : {true, false}) {
        auto t = works(60, 12); // 5 groups of 12 rows of 5 mm: 65 mm a group
        Report r;
        Section& s = r.addSection();
        s.paper = QSizeF(210, 160); // 140 mm of body: two groups fit, a third is cut
        DataList& l = s.addList(QStringLiteral("works"), t.get());
        Group& g = l.addGroup(QStringLiteral("societe"));
        g.keepTogether = keep;
        g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 5);
        g.header->repeatOnNewPage = true;
        g.header->addValue(
            QStringLiteral("h"), {0, 0, 190, 5},
            [](Context& c) -> QString {
                // reprinting() is true when the header is repeated after a page break and false
                // when it opens its group, so the suffix marks continued groups.
                return c.text(QStringLiteral("societe")) + (c.reprinting() ? QStringLiteral(" (suite)") : QString());
            },
            plain());
        l.row(5).addField(QStringLiteral("r"), {0, 0, 190, 5}, QStringLiteral("idoeu"), plain());
        const QStringList pages = pageTexts(r.prepare());
        if (keep) {
            // Two groups take 130 of the 140 mm. The third needs 65 and moves whole, which gives
            // pages of two, two and one group; page 1 ends with row 24, the last of Soc02.
            QCOMPARE(pages.size(), 3);
            QVERIFY(pages[0].startsWith(QLatin1String("Soc01|1|")));
            QVERIFY(pages[0].endsWith(QLatin1String("|24")));
            QVERIFY(pages[1].startsWith(QLatin1String("Soc03|25|")));
            // No group is cut, so no header may be printed a second time.
            QVERIFY(!pages.join(QLatin1Char('|')).contains(QLatin1String("suite")));
        } else {
            // Without the flag Soc03 starts in the 10 mm left, which hold its header and at most
            // one row. The other rows go to page 2, under the repeated header.
            QVERIFY(pages[1].startsWith(QLatin1String("Soc03 (suite)|")));
        }
    }
}

// Three groups of 15 mm would fit on one page, so the breaks come from startNewPage alone. The
// first group must not leave an empty page ahead of it.
void TestReport::groupOnNewPage()
{
    auto t = works(6, 2);
    Report r;
    Section& s = r.addSection();
    s.pageFooter(5).addText(QStringLiteral("p"), {0, 0, 190, 5}, QStringLiteral("Page [Page#]"), plain());
    DataList& l = s.addList(QStringLiteral("works"), t.get());
    Group& g = l.addGroup(QStringLiteral("societe"));
    g.startNewPage = true;
    g.header = std::make_unique<Band>(Band::Kind::GroupHeader, 5);
    g.header->addField(QStringLiteral("h"), {0, 0, 190, 5}, QStringLiteral("societe"), plain());
    l.row(5).addField(QStringLiteral("r"), {0, 0, 190, 5}, QStringLiteral("idoeu"), plain());
    const QStringList pages = pageTexts(r.prepare());
    QCOMPARE(pages, QStringList({"Soc01|1|2|Page 1", "Soc02|3|4|Page 2", "Soc03|5|6|Page 3"}));
}

// Under each master row its details, read again for that row; an empty
// detail takes no room; a detail list sums its own rows.
void TestReport::subReports()
{
    // Shows a list nested in the row of another. The holders drive the outer list; credits is one
    // table, emptied and refilled for each holder.
    db::MemTable holders;
    holders.addField(QStringLiteral("idad"), db::FieldType::Integer);
    holders.addField(QStringLiteral("nom"), db::FieldType::String);
    holders.open();
    holders.appendRow({1, QStringLiteral("Alpha")});
    holders.appendRow({2, QStringLiteral("Beta")});
    holders.appendRow({3, QStringLiteral("Gamma")});
    db::MemTable credits;
    credits.addField(QStringLiteral("idad"), db::FieldType::Integer);
    credits.addField(QStringLiteral("montant"), db::FieldType::Float);
    credits.open();
    const QList<QPair<int, double>> all = {{1, 10}, {1, 5.5}, {3, 7}};

    Report r;
    Section& s = r.addSection();
    DataList& l = s.addList(QStringLiteral("ad"), &holders);
    Band& row = l.row(6);
    row.addField(QStringLiteral("n"), {0, 0, 100, 6}, QStringLiteral("nom"), plain());
    // The detail list is set up completely before it is handed to the row, because the pointer is
    // empty after the move at the end.
    auto detail = std::make_unique<DataList>(QStringLiteral("credits"), &credits);
    // Runs each time the detail list opens, that is once for each holder, before its rows are
    // read. It captures credits and all by reference, so both must live until prepare() has
    // returned.
    detail->onOpen = [&](Context& c) {
        credits.clear();
        // The key carries the master list's name because both tables have a field idad.
        for (const auto& [id, amount] : all)
            if (id == c.value(QStringLiteral("ad.idad")).toInt())
                credits.appendRow({id, amount});
    };
    detail->row(4).addField(QStringLiteral("m"), {10, 0, 40, 4}, QStringLiteral("montant"), plain(),
                            NumberFormat::plain());
    // The sum starts afresh with each opening: Alpha gets 10 + 5.5 = 15.5 and Gamma 7, not 22.5.
    // For Beta the list is empty, and not even this footer prints.
    detail->footer(4).addValue(
        QStringLiteral("t"), {10, 0, 40, 4},
        [](Context& c) -> QString {
            return QStringLiteral("= %1").arg(formatNumber(c.sum(QStringLiteral("montant")), NumberFormat::plain()));
        },
        plain());
    row.children().push_back(std::make_unique<Node>(std::move(detail)));

    const PreparedReport p = r.prepare();
    QCOMPARE(p.pages.at(0).texts(),
             QStringList({"Alpha", "10,00", "5,50", "= 15,50", "Beta", "Gamma", "7,00", "= 7,00"}));
    // Beta's empty list took no room: Gamma sits right under Beta.
    double beta = -1, gamma = -1;
    // Both positions start at -1, so if neither text were found the difference would be 0 and the
    // check below would still fail.
    for (const PreparedItem& i : p.pages.at(0).items) {
        if (i.text == QLatin1String("Beta"))
            beta = i.rect.top();
        if (i.text == QLatin1String("Gamma"))
            gamma = i.rect.top();
    }
    // The master row is 6 mm high. If Beta's detail footer took its 4 mm, the distance would be
    // 10.
    QCOMPARE(gamma - beta, 6.0);
}

void TestReport::visibility()
{
    auto t = works(6);
    Report r;
    r.setVariable(QStringLiteral("showdetail"), false);
    Section& s = r.addSection();
    s.addBand(5).addText(QStringLiteral("never"), {0, 0, 50, 5}, QStringLiteral("CACHE"), plain());
    // body().back() is the band just added. This must come before addList(), after which the last
    // element would be the list.
    s.body().back()->band()->visibleWhen = [](Context&) { return false; };
    DataList& l = s.addList(QStringLiteral("works"), t.get());
    Band& row = l.row(5);
    row.visibleWhen = [](Context& c) { return c.number(QStringLiteral("idoeu")) != 3; };
    row.addField(QStringLiteral("id"), {0, 0, 20, 5}, QStringLiteral("idoeu"), plain());
    auto& detail = row.addText(QStringLiteral("detail"), {20, 0, 50, 5}, QStringLiteral("détail"), plain());
    // A condition on one text and not on its band: the rest of the row still prints when the
    // variable is false.
    detail.visibleWhen = [](Context& c) { return c.var(QStringLiteral("showdetail")).toBool(); };
    auto& even = row.addField(QStringLiteral("titre"), {70, 0, 50, 5}, QStringLiteral("titre"), plain());
    // The style passed in belongs to this one printing of the text. A background set on an even
    // line must not carry over to the odd line after it.
    even.onFormat = [](Context& c, Style& st) {
        if (c.line() % 2 == 0)
            st.background = QColor(0xE4, 0xE4, 0xE4);
    };
    const PreparedReport p = r.prepare();
    const QStringList texts = p.pages.at(0).texts();
    QVERIFY(!texts.contains(QStringLiteral("CACHE")));
    QVERIFY(!texts.contains(QStringLiteral("détail")));
    // The list is searched for an entry equal to "3", so the 3 within "Oeuvre 0003" would not
    // count.
    QVERIFY(!texts.contains(QStringLiteral("3")));
    QVERIFY(texts.contains(QStringLiteral("4")));
    int grey = 0;
    // A default QColor is invalid, so a valid background means that onFormat set one. The texts it
    // marks are the titles of records 2, 4 and 6.
    for (const PreparedItem& i : p.pages.at(0).items)
        if (i.kind == PreparedItem::Kind::Text && i.style->background.isValid()) {
            QVERIFY2(i.text.endsWith(QLatin1Char('2')) || i.text.endsWith(QLatin1Char('4'))
                         || i.text.endsWith(QLatin1Char('6')),
                     qPrintable(i.text));
            ++grey;
        }
    QCOMPARE(grey, 3);
}

void TestReport::emptySectionDropped()
{
    auto some = works(2);
    auto none = works(0);
    Report r;
    // Two sections built alike, one with rows and one without. The empty one must vanish with its
    // title and leave no blank page.
    for (auto* data : {some.get(), none.get()}) {
        Section& s = r.addSection();
        s.printWhenEmpty = false;
        s.title(5).addText(QStringLiteral("t"), {0, 0, 50, 5}, QStringLiteral("Section"), plain());
        s.addList(QStringLiteral("l"), data)
            .row(5)
            .addField(QStringLiteral("r"), {0, 0, 50, 5}, QStringLiteral("idoeu"), plain());
    }
    // An empty list prints its header and footer only when asked to.
    Section& last = r.addSection();
    DataList& l = last.addList(QStringLiteral("vide"), none.get());
    l.printWhenEmpty = true;
    l.header(5).addText(QStringLiteral("h"), {0, 0, 50, 5}, QStringLiteral("Titre"), plain());
    l.footer(5).addValue(
        QStringLiteral("f"), {0, 0, 50, 5},
        [](Context& c) -> QString {
            // The sum over no rows is 0 and prints as "0,00", since this format does not blank
            // zeros.
            return QStringLiteral("Total %1")
                .arg(formatNumber(c.sum(QStringLiteral("montant")), NumberFormat::plain()));
        },
        plain());
    // Each section that prints starts on its own page, hence two pages out of three sections.
    QCOMPARE(pageTexts(r.prepare()), QStringList({"Section|1|2", "Titre|Total 0,00"}));
}

// As a statement does: its first page prints a total that its detail pages,
// later in the report, accumulate in the first pass.
void TestReport::twoPassesCarryVariables()
{
    auto t = works(4);
    Report r;
    r.doublePass = true;
    // Gives the total its starting value. It must not take effect again between the passes, or the
    // first page would print 0,00 in the final one.
    r.onStart = [](Context& c) { c.setVar(QStringLiteral("totbrut"), 0.0); };
    Section& main = r.addSection(QStringLiteral("Main"));
    main.addBand(5).addValue(
        QStringLiteral("brut"), {0, 0, 100, 5},
        [](Context& c) -> QString {
            // Both values come from later in the report: in the first pass the total is still 0
            // when this band is reached, and in the final pass it is complete.
            return QStringLiteral("Brut %1 / %2 pages")
                .arg(formatNumber(c.var(QStringLiteral("totbrut")).toDouble(), NumberFormat::plain()))
                .arg(c.totalPages());
        },
        plain());
    Section& detail = r.addSection(QStringLiteral("StatementDetail"));
    detail.landscape = true;
    Band& row = detail.addList(QStringLiteral("l"), t.get()).row(5);
    // Adds 1.5 + 3 + 4.5 + 6 = 15 during the first pass. The test on finalPass() keeps the final
    // pass from adding the same rows to a total that is already complete.
    row.beforePrint = [](Context& c) {
        if (!c.finalPass())
            c.setVar(QStringLiteral("totbrut"),
                     c.var(QStringLiteral("totbrut")).toDouble() + c.number(QStringLiteral("montant")));
    };
    row.addField(QStringLiteral("m"), {0, 0, 50, 5}, QStringLiteral("montant"), plain());
    const PreparedReport p = r.prepare();
    QCOMPARE(p.pages.at(0).texts(), QStringList({"Brut 15,00 / 2 pages"}));
}

void TestReport::sectionsOfTheirOwnPaper()
{
    Report r;
    Section& a = r.addSection(QStringLiteral("portrait"));
    a.addBand(5).addText(QStringLiteral("a"), {0, 0, 50, 5}, QStringLiteral("Portrait"), plain());
    Section& b = r.addSection(QStringLiteral("paysage"));
    b.landscape = true;
    b.addBand(5).addText(QStringLiteral("b"), {0, 0, 50, 5}, QStringLiteral("Paysage"), plain());
    const PreparedReport p = r.prepare();
    QCOMPARE(p.pageCount(), 2);
    QTemporaryDir dir;
    QStringList pages;
    const QString file = writeAndRead(p, dir, &pages);
    QCOMPARE(pages, QStringList({"Portrait", "Paysage"}));
    // With a page range pdfinfo lists the size of every page in it, which is needed here because
    // the two pages differ.
    const QString info = test::runTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                   QStringLiteral("-l"), QStringLiteral("2"), file});
    static const QRegularExpression size(QStringLiteral("Page +(\\d) size: +([\\d.]+) x ([\\d.]+) pts"));
    auto it = size.globalMatch(info);
    QVERIFY(it.hasNext());
    auto m1 = it.next();
    QVERIFY(it.hasNext());
    auto m2 = it.next();
    QVERIFY2(m1.captured(2).toDouble() < m1.captured(3).toDouble(), qPrintable(info)); // A4 portrait
    QVERIFY2(m2.captured(2).toDouble() > m2.captured(3).toDouble(), qPrintable(info)); // A4 landscape
    // A4 is 210 mm wide, and 210 / 25.4 * 72 is about 595.3 points; the tolerance leaves room for
    // rounding.
    QVERIFY(std::abs(m1.captured(2).toDouble() - 595.0) < 2);
}

void TestReport::fontsEmbedded()
{
    Report r;
    Section& s = r.addSection();
    Band& b = s.addBand(10);
    // Accents, the œ ligature and the euro sign go beyond plain ASCII, so reading them back shows
    // that the file maps its glyphs to the right characters.
    b.addText(QStringLiteral("a"), {0, 0, 90, 5}, QStringLiteral("Arial : été, crédit, œuvre, 1 234,50 €"), plain());
    b.addText(QStringLiteral("b"), {90, 0, 90, 5}, QStringLiteral("Gras italique"), plain().bold().italic());
    b.addText(QStringLiteral("c"), {0, 5, 90, 5}, QStringLiteral("Étroit"), plain().condensed());
    QTemporaryDir dir;
    QStringList pages;
    const QString file = writeAndRead(r.prepare(), dir, &pages);
    // The first two texts share a height and read as one line; the third, 5 mm lower, makes a line
    // of its own.
    QCOMPARE(pages.value(0), QStringLiteral("Arial : été, crédit, œuvre, 1 234,50 € Gras italique\nÉtroit"));
    const QStringList fonts = test::PdfFonts(file);
    // Without this check an empty list would pass, as the loop below would have nothing to look
    // at.
    QVERIFY(!fonts.isEmpty());
    for (const QString& f : fonts) {
        // name type encoding emb sub uni object ID
        const QStringList cols = f.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Counted from the end, because the type can be more than one word, such as "CID
        // TrueType". The object ID takes two columns, so emb is the fifth from last.
        QVERIFY2(cols.size() >= 7 && cols[cols.size() - 5] == QLatin1String("yes"), qPrintable(f));
    }
}

// Each block has its own report, and the error expected is a ReportError in each of them.
void TestReport::failures()
{
    auto t = works(3);
    {
        Report r;
        DataList& l = r.addSection().addList(QStringLiteral("l"), t.get());
        // Adding a group on a field that the table lacks goes through while the report is built;
        // the error comes with prepare().
        l.addGroup(QStringLiteral("absent"));
        l.row(5);
        QVERIFY_THROWS_EXCEPTION(ReportError, r.prepare());
    }
    {
        db::MemTable closed;
        Report r;
        // The table was not opened, and prepare() must refuse it instead of treating it as a list
        // without rows.
        r.addSection().addList(QStringLiteral("l"), &closed).row(5);
        QVERIFY_THROWS_EXCEPTION(ReportError, r.prepare());
    }
    {
        Report r;
        r.addSection().addBand(5).addText(QStringLiteral("a"), {0, 0, 50, 5}, QStringLiteral("x"), plain());
        QTemporaryDir dir;
        // The folder "absent" does not exist. writePdf() must report that, and no file may be left
        // at the path.
        const QString file = dir.filePath(QStringLiteral("absent/r.pdf"));
        QVERIFY_THROWS_EXCEPTION(ReportError, writePdf(r.prepare(), file));
        QVERIFY(!QFile::exists(file));
        // An existing file stays as it was when the new one cannot be made.
        const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
        QFile f(kept);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("before");
        f.close();
        // A report without pages cannot make a PDF, which gives a failure that does not depend on
        // the path: this one can be written to.
        PreparedReport empty;
        QVERIFY_THROWS_EXCEPTION(ReportError, writePdf(empty, kept));
        // Reads the file back through the same QFile, closed before the call. The old content must
        // survive, so it is not enough that the file still exists.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("before"));
    }
}

VESK_PAINT_TEST_MAIN(TestReport)
#include "tst_report.moc"
