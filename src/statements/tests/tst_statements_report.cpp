// The statement of each holder of the fixture's quarter, produced to PDF and
// read back with pdftotext, in French and in English: the figures of the
// first page, the summaries with their rest rule, the lines by work with
// their quarters and totals; a group's cross table, an heir's share.
#include "StatementsFixture.h"
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"
#include "statements/StatementData.h"
#include "statements/StatementProduction.h"

#include "testsupport/PdfText.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::statements;

// Each test runs the same path: init builds a new database, the test alters a few rows, compute
// fills the estimate table, and statement produces one holder's PDF and returns its text page by
// page. Changes made before compute feed the calculation; changes made after it touch only what
// the report reads, because the estimate rows are already in memory. Expected figures are written
// out as text, so a change to the fixture's amounts has to be carried into the lists here.
class TestStatementsReport : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Declared after m_db, so that even implicit destruction closes the connection before the
    // database object goes.
    std::unique_ptr<db::Connection> m_conn;
    // Lives as long as the test object, unlike the database: the PDFs of all the test functions go
    // to this one directory.
    QTemporaryDir m_dir;
    // Filled by compute and kept in memory: later SQL does not alter these rows until the next
    // compute.
    EstimateTable m_rows;

    // Runs the calculation over the quarter, then loads the estimate query's result into m_rows.
    // Must come before statement, which looks its holder up in those rows. The dates here and the
    // period with id 2 loaded elsewhere in the class stand for the same quarter and have to be
    // changed together.
    void compute()
    {
        CalculationOptions o = CalculationOptions::allTypes(QDate(2024, 1, 1), QDate(2024, 3, 31));
        o.ignorecp = true;
        RunCalculeDecomptes(*m_conn, o);
        db::Query q(*m_conn);
        OpenEstimate(q, {QDate(2024, 1, 1), QDate(2024, 3, 31), false, QStringLiteral("EUR"), ZeroStatements::No});
        m_rows.load(q, QDate(2024, 3, 31));
    }
    // Linear search by holder id; gives the first matching row, or -1 when the estimate has no row
    // for the holder.
    int rowOf(int idad)
    {
        for (int r = 0; r < m_rows.rowCount(); ++r)
            if (m_rows.valueAt(r, m_rows.fieldNo(u"idad")).toInt() == idad)
                return r;
        return -1;
    }
    // The statement of a holder's estimate row, ticked (and paid or not), as PDF text.
    QStringList statement(TDMDecomptes& dm, int idad, bool wepay, PrintOptions options = {})
    {
        // Looked up on each call, since the row's position depends on what the estimate query
        // returned for this test's data.
        const int r = rowOf(idad);
        // An empty list rather than a failure: the callers' checks on the page count or on
        // expected text then report the missing row.
        if (r < 0)
            return {};
        // The edit, setValue and post calls below act on the current row, so the cursor has to be
        // on the holder's row first.
        m_rows.moveTo(r);
        m_rows.edit();
        m_rows.setValue(u"Valider", true);
        m_rows.setValue(u"WePay", wepay);
        // Derives the paid and carried-over amounts from the WePay box just set, so it comes after
        // setValue and before post, while the row is still being edited.
        UpdatePayAmounts(m_rows);
        m_rows.post();
        // options is a by-value copy, so setting the directory and date leaves the caller's object
        // alone. The date is the one the first page prints after the town, 15/04/2024 in French
        // and 04/15/2024 in English.
        options.exportDir = m_dir.path();
        options.DateDecompte = QDate(2024, 4, 15);
        // The request is built from the posted row, so the boxes and amounts set above are part of
        // it.
        ProduceStatement(dm, RequestFromEstimateRow(m_rows, r, options), StatementPeriod::load(*m_conn, 2),
                         QStringLiteral("F"), options, {}, false);
        // The production leaves the file's path in dm, which is why the caller passes its own
        // module: it can go on to examine the file name, the unknown codes or the summaries.
        return test::PdfPages(dm.exPDF.fileName);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    // Qt Test calls this before each test function and again before each data row, so the UPDATE
    // and DELETE statements of one case never reach the next.
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_conn->exec(test::StatementsFixtureSql());
        // Gives the fixture values that can be recognised in the output: the long subtitles appear
        // on the first page, the short ones and the initials in the file name, the town in front
        // of the date.
        m_conn->exec(QStringLiteral(
            "UPDATE periodes SET subtitle_lo = '1er trimestre 2024', subtitle_en = 'First quarter 2024', "
            "subtitle_lo_short = '2024T1', subtitle_en_short = '2024Q1' WHERE idperiode = 2;"
            "UPDATE societes SET ville = 'Paris', initiales = 'ZM';"));
    }
    void cleanup()
    {
        // The connection was opened from m_db, so it is released first.
        m_conn.reset();
        m_db.reset();
    }

    // Auteur A, paid: balance brought forward, credit, advance, payment
    // since the last closing, VAT and contributions; first page and lines.
    void paidStatement_data()
    {
        QTest::addColumn<bool>("english");
        // Whole lines expected on the first page, in this order.
        QTest::addColumn<QStringList>("firstPage");
        // Whole lines expected on the last page, in no particular order.
        QTest::addColumn<QStringList>("detail");
        // Captions that must appear on no page. Each data row passes the list of the other
        // language, so a caption left untranslated fails the test.
        QTest::addColumn<QStringList>("otherLanguage");
        // Only captions that differ between the languages belong in these two lists. Texts such as
        // the work's title or "Crédit" print the same in both statements and would fail the check.
        const QStringList french{"DÉCOMPTE DE DROITS",
                                 "Numéro de compte",
                                 "Droits de la période",
                                 "Total brut",
                                 "Sous-total net",
                                 "TOTAL COTISATIONS",
                                 "Solde en votre faveur",
                                 "Total des avances",
                                 "SYNTHÈSE PAR TYPE DE REVENU",
                                 "Total de l'œuvre"};
        const QStringList english{
            "ROYALTY STATEMENT",   "Account number",      "Royalties earned for the period", "Gross total",
            "Subtotal net",        "TOTAL CONTRIBUTIONS", "Balance in your favour",          "Total advances",
            "INCOME TYPE SUMMARY", "Total for work"};
        // Gross: 80.73 + 5.00 + 10.00 = 95.73. VAT: 10 % gives 9.57, less 9.20 % or 8.81, leaves
        // 0.76. Contributions: 1.05 + 6.40 + 2.26 + 0.47 + 0.34 = 10.52, the CSG and CRDS being
        // taken on 98.25 % of the gross. Net: 95.73 + 0.76 - 10.52 = 85.97; less the balance of
        // 4.00 and the advance of 15.00, 66.97 is left. In the lines, the first work makes 50 +
        // 5.40 + 13.332 = 68.732 and the second adds 12, hence 80.73.
        QTest::newRow("French") << false
                                << QStringList{"Paris, le 15/04/2024",
                                               "Auteur A",
                                               "DÉCOMPTE DE DROITS",
                                               "1er trimestre 2024",
                                               "Numéro de compte : 1",
                                               "Droits de la période 80,73 €",
                                               "Crédit 01/03/2024 + 5,00 €",
                                               "Droits bruts reportés 31/12/2023 10,00 €",
                                               "Total brut 95,73 €",
                                               "TVA (10,00 %) + 9,57 €",
                                               "TVA reversée pour vous au Trésor public - 8,81 €",
                                               "95,73 € x (10,00% - 0,80% = 9,20%)",
                                               "TOTAL TAXES + 0,76 €",
                                               "Cotisation sécurité sociale précomptée (1,10 %) - 1,05 €",
                                               "CSG déductible précomptée (6,80% sur 98,25% du brut) - 6,40 €",
                                               "CSG non déductible précomptée (2,40% sur 98,25% du brut) - 2,26 €",
                                               "CRDS précomptée (0,50% sur 98,25% du brut) - 0,47 €",
                                               "Formation professionnelle précomptée (0,35%) - 0,34 €",
                                               "TOTAL COTISATIONS - 10,52 €",
                                               "Sous-total net 85,97 €",
                                               "Solde à nouveau (Décompte précédent) 31/12/2023 -4,00 €",
                                               "Avance 02/03/2024 -15,00 €",
                                               "Total des avances -15,00 €",
                                               "Solde en votre faveur 66,97 €"}
                                << QStringList{"Premier titre - W001",
                                               "DEP 1T2024 0 100,0000 50,00 % 50,0000",
                                               "DIV 1T2024 0 9,0000 60,00 % 5,4000",
                                               "DRM 1T2024 0 33,3300 40,00 % 13,3320",
                                               "Total de l'œuvre Premier titre 142,3300 68,7320",
                                               "DEP 1T2024 0 30,0000 40,00 % 12,0000",
                                               "Total brut 80,73 €"}
                                << english;
        // Same amounts as the French row; what changes is the captions, the decimal point, the
        // month-first dates and the quarter's label, 1Q2024 instead of 1T2024.
        QTest::newRow("English") << true
                                 << QStringList{"Paris, 04/15/2024",
                                                "ROYALTY STATEMENT",
                                                "First quarter 2024",
                                                "Account number : 1",
                                                "Royalties earned for the period 80.73 €",
                                                "Crédit 03/01/2024 + 5.00 €",
                                                "Postponed gross royalties 12/31/2023 10.00 €",
                                                "Gross total 95.73 €",
                                                "TOTAL TAXES + 0.76 €",
                                                "Taxable deducted CSG (6.80% from 98.25% of gross) - 6.40 €",
                                                "TOTAL CONTRIBUTIONS - 10.52 €",
                                                "Subtotal net 85.97 €",
                                                "Opening balance (Previous statement) 12/31/2023 -4.00 €",
                                                "Total advances -15.00 €",
                                                "Balance in your favour 66.97 €"}
                                 << QStringList{"DEP 1Q2024 0 100.0000 50.00 % 50.0000",
                                                "Total for work Premier titre 142.3300 68.7320", "Gross total 80.73 €"}
                                 << french;
    }
    void paidStatement()
    {
        QFETCH(bool, english);
        QFETCH(QStringList, firstPage);
        QFETCH(QStringList, detail);
        QFETCH(QStringList, otherLanguage);
        // The language comes from the holder's own record and not from a print option, so the flag
        // is set in the database.
        m_conn->exec(QStringLiteral("UPDATE ad SET enanglais = %1 WHERE idad = 1").arg(english ? "true" : "false"));
        compute();
        TDMDecomptes dm(*m_conn);
        const QStringList pages = statement(dm, 1, true);
        // First page, summary by type, legend, top earner, lines.
        QCOMPARE(pages.size(), 5);
        // Split into lines because indexOf on a string list compares whole elements: a wrong
        // amount or an extra word on the line counts as missing.
        const QStringList first = pages.first().split(QLatin1Char('\n'));
        // Starts at -1, which is also what indexOf returns for a missing line, so the single test
        // found > at catches both a missing line and one out of order.
        int at = -1;
        for (const QString& l : firstPage) {
            const int found = first.indexOf(l);
            QVERIFY2(found > at, qPrintable(QStringLiteral("%1 missing or out of order in\n%2").arg(l, pages.first())));
            at = found;
        }
        // The lines by work are on the last page; contains on the list again asks for a complete
        // line, but not for an order.
        const QStringList last = pages.last().split(QLatin1Char('\n'));
        for (const QString& l : detail)
            QVERIFY2(last.contains(l), qPrintable(QStringLiteral("%1 missing in\n%2").arg(l, pages.last())));
        // none of the other language's captions on any page
        for (const QString& page : pages)
            for (const QString& caption : otherLanguage)
                QVERIFY2(!page.contains(caption), qPrintable(caption + QStringLiteral(" left in\n") + page));
        // From here contains works on the page's whole text, so a fragment is enough.
        QVERIFY(pages.at(1).contains(english ? QStringLiteral("INCOME TYPE SUMMARY")
                                             : QStringLiteral("SYNTHÈSE PAR TYPE DE REVENU")));
        // DEP adds up over both works: 50.00 + 12.00 = 62.00.
        QVERIFY(pages.at(1).contains(english ? QStringLiteral("DEP 62.00") : QStringLiteral("DEP 62,00")));
        // The work ranked first carries its total of 68.7320, rounded to two decimals.
        QVERIFY(pages.at(3).contains(english ? QStringLiteral("1 Premier titre 68.73")
                                             : QStringLiteral("1 Premier titre 68,73")));
        // The file's name: initials, holder, caption, period, currency.
        QCOMPARE(QFileInfo(dm.exPDF.fileName).fileName(),
                 english ? QStringLiteral("ZM_Auteur A_Royalty statement_2024Q1_EUR.pdf")
                         : QStringLiteral("ZM_Auteur A_Décompte de droits_2024T1_EUR.pdf"));
        // The fixture's types of right are all known to the totals; unknownTypeCode covers the
        // opposite case.
        QVERIFY(dm.unknownTypeCodes().isEmpty());
    }

    // Not paid now: no deduction, no net amounts, the gross carried over.
    void unpaidStatement()
    {
        compute();
        TDMDecomptes dm(*m_conn);
        // value(0) yields an empty string when there is no page, where first() would need a
        // non-empty list. The positive checks come first, so an empty page cannot pass on the
        // absent captions alone.
        const QString first = statement(dm, 1, false).value(0);
        QVERIFY(first.contains(QStringLiteral("Total brut 95,73 €")));
        // The full gross of 95.73 is carried over, with no tax or contribution taken from it.
        QVERIFY(first.contains(QStringLiteral("Montant brut reporté 95,73 €")));
        for (const char* absent : {"TOTAL COTISATIONS", "TOTAL TAXES", "Sous-total net", "Solde en votre faveur"})
            QVERIFY2(!first.contains(QLatin1String(absent)), absent);
        // The advance stays listed even though nothing is paid.
        QVERIFY(first.contains(QStringLiteral("Total des avances -15,00 €")));
    }

    // A holder that is not payable: no previous statement, net or final block.
    void notPayable()
    {
        m_conn->exec(QStringLiteral("UPDATE ad SET ispayable = false WHERE idad = 1"));
        compute();
        TDMDecomptes dm(*m_conn);
        // WePay is ticked here on purpose: the holder's flag prevails over the box, and the final
        // block stays out.
        const QString first = statement(dm, 1, true).value(0);
        QVERIFY(first.contains(QStringLiteral("Total brut 95,73 €")));
        for (const char* absent :
             {"Montants nets", "Solde en votre faveur", "Montant brut reporté", "Total des avances"})
            QVERIFY2(!first.contains(QLatin1String(absent)), absent);
    }

    // The rest rule of the summaries: keys under 2 % chart as one rest
    // slice while the table lists every key; a total of zero charts the
    // rest alone.
    void summaryRest_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QStringList>("graph");
        QTest::addColumn<QStringList>("table");
        // The smallest share is DIV with 5.40 of 80.73, about 6.7 %, so no rest slice is made and
        // both lists agree.
        QTest::newRow("every key above 2 %") << QString() << QStringList{"DEP|62", "DRM|13.33", "DIV|5.4"}
                                             << QStringList{"DEP|62", "DRM|13.33", "DIV|5.4"};
        // DEP becomes 10000 x 50 % + 12 = 5012. Of a total of 5030.73, DRM with 13.33 and DIV with
        // 5.40 are each far below 2 %, so the graph merges them into 13.33 + 5.40 = 18.73 while
        // the table keeps them apart.
        QTest::newRow("two keys under 2 %")
            << QStringLiteral("UPDATE zdroits SET montant = 10000 WHERE typedroits = 1 AND idoeu = 1")
            << QStringList{"DEP|5012", "Autres|18.73"} << QStringList{"DEP|5012", "DRM|13.33", "DIV|5.4"};
        // With a total of zero no share can be worked out; the graph holds the rest slice alone.
        // The table's expected keys are in alphabetical order because the test sorts them.
        QTest::newRow("total zero") << QStringLiteral("UPDATE zdroits SET montant = 0") << QStringList{"Autres|0"}
                                    << QStringList{"DEP|0", "DIV|0", "DRM|0"};
    }
    void summaryRest()
    {
        QFETCH(QString, update);
        QFETCH(QStringList, graph);
        QFETCH(QStringList, table);
        compute();
        // Applied after compute, so the changed amounts are the ones InitializeReport reads.
        if (!update.isEmpty())
            m_conn->exec(update);
        TDMDecomptes dm(*m_conn);
        // Filled by hand instead of from an estimate row: holder and company are enough to load
        // the summaries, and no PDF is produced.
        StatementRequest r;
        r.idad = 1;
        r.idsoc = 1;
        dm.InitializeReport(r, StatementPeriod::load(*m_conn, 2));
        QStringList g, t;
        const db::MemTable& v = dm.vChartValues;
        for (int i = 0; i < v.rowCount(); ++i) {
            // The table holds the values of several charts, told apart by chartname.
            if (v.valueAt(i, v.fieldNo(u"chartname")).toString() != u"bytypeofright")
                continue;
            // QString::number keeps six significant digits, so an unrounded 13.332 would show as
            // such and not match 13.33.
            const QString cell = v.valueAt(i, v.fieldNo(u"label")).toString() + QLatin1Char('|')
                                 + QString::number(v.valueAt(i, v.fieldNo(u"value")).toDouble());
            // The two flags are independent: a row can feed the graph, the table or both, and the
            // rest slice is in the graph only.
            if (v.valueAt(i, v.fieldNo(u"ingraph")).toBool())
                g << cell;
            if (v.valueAt(i, v.fieldNo(u"intable")).toBool())
                t << cell;
        }
        QCOMPARE(g, graph);
        // Only the zero case matches this text. Its keys all tie at 0, so their order is not
        // checked; in the other cases the order, largest first, is part of the expectation.
        if (update.contains(QLatin1String("= 0")))
            t.sort();
        QCOMPARE(t, table);
        // The chart draws its graph rows.
        const QImage chart = dm.SummaryChart(QStringLiteral("bytypeofright"), QSize(400, 120));
        QCOMPARE(chart.size(), QSize(400, 120));
    }

    // A group: its members' lines, the catalogue summary and the table by
    // member and type of right (amounts unconverted).
    void groupStatement()
    {
        // Holder 10 is the group and has holders 1 and 2 as members; the link is in place before
        // compute so that the estimate has a row for the group.
        m_conn->exec(QStringLiteral("INSERT INTO ad (idad, nom, isgroupead) VALUES (10, 'Groupe AB', true);"
                                    "INSERT INTO groupesadlink (idadgroupe, idadmembre) VALUES (10, 1), (10, 2);"));
        compute();
        TDMDecomptes dm(*m_conn);
        const QStringList pages = statement(dm, 10, false);
        QVERIFY(!pages.isEmpty());
        // The pages are searched as one text, so the test does not depend on which page holds
        // which summary.
        const QString all = pages.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(QStringLiteral("SYNTHÈSE PAR CATALOGUE")), qPrintable(all));
        // Members in the catalogue summary: A 80.73, B 28.
        QVERIFY(all.contains(QStringLiteral("Auteur A 80,73")));
        QVERIFY(all.contains(QStringLiteral("Editions B 28,00")));
        // The cross table: A's DEP 62, DRM 13.33, DIV 6 (10 USD unconverted), total 81.33.
        QVERIFY2(all.contains(QStringLiteral("Auteur A 62.00 13.33 0.00 6.00 0.00 0.00 0.00 0.00 81.33")),
                 qPrintable(all));
        // One row per member. The table's total for A, 62 + 13.33 + 6 = 81.33, is 0.60 above the
        // 80.73 of the catalogue summary, where DIV counts as 5.40 after conversion.
        QVERIFY(dm.qSummaryCrossTab.rowCount() == 2);
    }

    // A type of right the totals do not know: its lines print and count in
    // the gross, and the user is told of the code once.
    void unknownTypeCode()
    {
        compute();
        // Type 2 is the one printed as DRM in the other tests. Renaming it after compute leaves
        // the amounts as calculated and changes only the code the report meets.
        m_conn->exec(QStringLiteral("UPDATE typesofrights SET code = 'ZZZ' WHERE idtypeofright = 2"));
        test::RecordingPrompter prompter;
        Prompter::install(&prompter);
        TDMDecomptes dm(*m_conn);
        const QStringList pages = statement(dm, 1, true);
        // Uninstalled before the first check: a failing QCOMPARE returns from the function at
        // once, and the installed pointer would then outlive the local prompter.
        Prompter::install(nullptr);
        QCOMPARE(dm.unknownTypeCodes(), QStringList{QStringLiteral("ZZZ")});
        // Comparing the whole list also proves that there was exactly one message.
        QCOMPARE(prompter.messages, QStringList{QStringLiteral("Types de droits inconnus : ZZZ")});
        QVERIFY(pages.last().contains(QStringLiteral("ZZZ 1T2024 0 33,3300 40,00 % 13,3320")));
        // The gross is the same as with a known code, so the 13.33 of the ZZZ line is still
        // counted.
        QVERIFY(pages.last().contains(QStringLiteral("Total brut 80,73 €")));
    }

    // Without lines: the first page alone.
    void withoutLines()
    {
        compute();
        // Deleted after compute, so the holder's estimate row is already loaded and statement
        // still finds it.
        m_conn->exec(QStringLiteral("DELETE FROM zquoteparts WHERE idad = 1"));
        TDMDecomptes dm(*m_conn);
        const QStringList pages = statement(dm, 1, true);
        // Neither the summary, legend and top earner pages nor the lines are printed.
        QCOMPARE(pages.size(), 1);
        QVERIFY(!dm.hasLines());
        QVERIFY(pages.first().contains(QStringLiteral("Droits de la période 0,00 €")));
    }
};

// The .moc include has to come after the class: with Q_OBJECT in a .cpp file, the generated
// meta-object code is compiled as part of this file.
VESK_PAINT_TEST_MAIN(TestStatementsReport)
#include "tst_statements_report.moc"
