// The statements window offscreen on the fixture's quarter: the options,
// a computation whose progress reaches the bar while it runs, an
// interrupted one that leaves the estimate as it was, the estimate's boxes
// and amounts through the grid, its workbook and print, the verifications
// with their workbook and group, the payout check through its command.
#include "StatementsFixture.h"
#include "statements/DecomptesV10.h"
#include "statements/VerifReversements.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/LookupCombo.h"
#include "platform/report/ReportPreview.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "shell/FormHost.h"
#include "shell/frameUtilPeriodSelector.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace vesk;

namespace {

// Looks a holder up by number and gives the dataset row, not a grid position: the grid groups its
// rows, so callers map between the two with sourceRowOf or indexOfSourceRow. The first match wins;
// -1 means the holder has no row in the estimate.
int rowOf(const TFDecomptesV10& w, int idad)
{
    const int f = w.EstimRows.fieldNo(u"idad");
    for (int r = 0; r < w.EstimRows.rowCount(); ++r)
        if (w.EstimRows.valueAt(r, f).toInt() == idad)
            return r;
    return -1;
}

// Two decimals with a point whatever the locale, unlike the grid's footers, which show a comma. A
// null gives "-", so an amount that was never set does not pass for 0.00.
QString amount(const TFDecomptesV10& w, int row, const char* field)
{
    const QVariant v = w.EstimRows.valueAt(row, w.EstimRows.fieldNo(QLatin1String(field)));
    return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'f', 2);
}

// Closes every report preview the window opened; how many there were.
int closePreviews()
{
    int n = 0;
    // close() hides a preview, but the widget may outlive it for a while; the visibility test
    // keeps one closed by an earlier call from being counted again.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<report::ReportPreview*>(w); p && p->isVisible()) {
            p->close();
            ++n;
        }
    return n;
}

} // namespace

// The slots share one database and run in the order they are declared, so what one leaves in the
// tables is what the next computes on. That is why computeAndEstimate puts the payment dates back
// at its end, and why payoutCheck, which leaves zdroits with work 2 alone, comes last.
class TestStatementsWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Stands in for the user: messages collects what the window would have shown, texts holds the
    // answers to its text prompts. An answer has to be queued before the click that asks for it.
    std::unique_ptr<test::RecordingPrompter> m_prompter;
    QTemporaryDir m_dir;

    // Runs a computation to its end with the options as the window stands. The wait turns the
    // event loop, which the computation needs to report back, and asks for the button as well as
    // the flag, so the window has returned to its idle state before anything is read.
    void compute(TFDecomptesV10& w)
    {
        w.bCalculate->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.IsCalculating() && w.bCalculate->isVisible(), 30000);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    // The fixture's rows go in before the lookups and the configuration are opened, so that both
    // read them. RegisterStatements makes known the names that registered() looks up and that
    // payoutCheck() runs.
    void initTestCase()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec(test::StatementsFixtureSql());
        m_f->dm->OpenLookups();
        m_f->dm->fCfg.setSql(QStringLiteral("SELECT * FROM config"));
        m_f->dm->fCfg.open();
        // QTemporaryDir::path() ends without a slash, so one is added here.
        m_f->dm->CurrentFolder = m_dir.path() + QLatin1Char('/');
        m_prompter = std::make_unique<test::RecordingPrompter>();
        RegisterStatements();
    }
    // Released in the reverse order of their creation.
    void cleanupTestCase()
    {
        m_prompter.reset();
        m_f.reset();
    }

    void registered()
    {
        QVERIFY(FormClassRegistered(QStringLiteral("TFDecomptesV10")));
        QVERIFY(CommandRegistered(QStringLiteral("TFVerifReversements")));
    }

    // The options: the newest period chosen, every type ticked, the
    // shortcut buttons, fewer options at first.
    void options()
    {
        TFDecomptesV10 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The period is chosen without any action of the test; the fixture's newest one starts on
        // 1 January 2024.
        QCOMPARE(w.PeriodSubtitle(), QStringLiteral("2024T1"));
        QCOMPARE(w.ECalculationOptionsPeriod->shownText(), QStringLiteral("2024T1"));
        QCOMPARE(w.PeriodMin(), QDate(2024, 1, 1));
        QCOMPARE(w.TickedTypes().size(), 21);
        QVERIFY(!w.ECalculationDAZ->isVisible());
        QVERIFY(w.lMoreOptions->isVisible());
        w.ShowMoreOptions(true);
        QVERIFY(w.ECalculationDAZ->isVisible());
        QVERIFY(!w.lMoreOptions->isVisible());
        w.TypeButtons[0]->click(); // Effacer
        QCOMPARE(w.TickedTypes(), QList<int>());
        w.TypeButtons[1]->click(); // SACEM
        w.TypeButtons[2]->click(); // Directs
        QCOMPARE(w.TickedTypes(), QList<int>({0, 1, 2, 3, 4, 5, 6}));
        // Cleared again first, so that the 21 types counted next come from "Tous" alone and not
        // from ticks left by the two buttons before it.
        w.TypeButtons[0]->click();
        w.TypeButtons[4]->click(); // Tous
        QCOMPARE(w.TickedTypes().size(), 21);
        // Nothing ticked: nothing starts.
        w.TypeButtons[0]->click();
        // Emptied so that the comparison sees the refusal and nothing recorded earlier.
        m_prompter->messages.clear();
        w.bCalculateClick();
        QCOMPARE(m_prompter->messages, QStringList({"Vous devez cocher au moins un type de droits"}));
        QVERIFY(!w.IsCalculating());
        QVERIFY(w.bCalculate->isVisible());
    }

    // A computation: its notices reach the journal and the bar while it
    // runs (held half-way by another session); at its end the estimate,
    // the verifications and the currency warning.
    void computeAndEstimate()
    {
        TFDecomptesV10 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // With this box ticked the journal below counts 11 shares; interrupt(), which leaves the
        // box alone, finds 13 rows in zquoteparts.
        w.ECalculationOptionsIgnorePrivateCopy->setChecked(true);
        auto blocker = m_f->db.connect();
        // An ACCESS EXCLUSIVE lock makes even a plain SELECT on the table wait, so the computation
        // halts at a known step for as long as this transaction stays open. The lock has to be
        // held before the click, or the computation could run past that step.
        blocker->exec(QStringLiteral("BEGIN; LOCK TABLE stmt_conditionweights IN ACCESS EXCLUSIVE MODE"));
        w.bCalculate->click();
        // Checked straight after the click, before the event loop turns: the window has to switch
        // to its running state within the click itself.
        QVERIFY(w.IsCalculating());
        QVERIFY(w.bInterrupt->isVisible());
        QVERIFY(!w.vEstim->isVisible());
        // The lock is still held here, so a bar at 3 shows that the notices arrive during the run
        // and are not delivered together at its end.
        QTRY_COMPARE_WITH_TIMEOUT(w.pbcalcul->value(), 3, 20000);
        QVERIFY(w.m1->toPlainText().contains(QLatin1String(": progress: 2")));
        QVERIFY(w.IsCalculating());
        // Frees the table and lets the computation go on; the checks of the running state must all
        // stand above this line.
        blocker->exec(QStringLiteral("ROLLBACK"));
        QTRY_VERIFY_WITH_TIMEOUT(!w.IsCalculating() && w.bCalculate->isVisible(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(w.pbcalcul->value(), 7);
        const QString journal = w.m1->toPlainText();
        QVERIFY2(journal.contains(QLatin1String("8 lignes de droits, 11 quotes-parts")), qPrintable(journal));
        QVERIFY(journal.contains(QLatin1String("Calcul de l'estimation")));
        QVERIFY(journal.contains(QStringLiteral("Calcul des vérifications")));
        QCOMPARE(w.EstimRows.rowCount(), 5);
        QVERIFY(w.vEstim->isVisible());
        QVERIFY(w.lWarningDevises->isVisible()); // euros and dollars, one currency configured
        // Works 1 to 4. The database test of the verifications lists a fifth, W006, which comes
        // from rows that test adds itself.
        QCOMPARE(w.qVerifsGlobal.rowCount(), 4);
        QCOMPARE(w.Tabs->currentWidget(), w.tabEstimation);

        // Valider through the grid's box: A is paid (81.97 to pay), its
        // payment the opening balance, the advance and the net.
        const int a = rowOf(w, 1);
        // The model is a tree of companies, their clients and the statement rows below them. The
        // walk goes through all three levels and keeps the "Valider" cell whose source row is A's,
        // so it does not depend on how the grid sorts.
        grid::GridModel* m = w.vEstim->gridModel();
        QModelIndex cell;
        for (int g = 0; g < m->rowCount(); ++g) {
            const QModelIndex company = m->index(g, 0);
            for (int c = 0; c < m->rowCount(company); ++c) {
                const QModelIndex client = m->index(c, 0, company);
                for (int r = 0; r < m->rowCount(client); ++r) {
                    const QModelIndex i = m->index(r, w.vEstim->columnOfField(QStringLiteral("Valider")), client);
                    if (m->sourceRowOf(i) == a)
                        cell = i;
                }
            }
        }
        QVERIFY(cell.isValid());
        // Setting the check state on the model takes the path of a tick in the grid, whereas
        // SetValider, used for B below, goes to the window directly.
        QVERIFY(m->setData(cell, Qt::Checked, Qt::CheckStateRole));
        // The amounts are read once the dataset has left its editing state, so the tick and what
        // follows from it are in the row.
        QTRY_VERIFY(!w.EstimRows.isEditing());
        QCOMPARE(w.EstimRows.valueAt(a, w.EstimRows.fieldNo(u"WePay")).toBool(), true);
        QCOMPARE(amount(w, a, "PayAmount"), QStringLiteral("66.97"));
        QCOMPARE(amount(w, a, "PostponeAmount"), QStringLiteral("-"));
        // B, a company under the threshold: carried over; WePay may still be
        // ticked, which pays it.
        const int b = rowOf(w, 2);
        // The opposite outcome to A's: the tick leaves WePay off and puts the 28.00 in
        // PostponeAmount. Ticking WePay afterwards moves the same 28.00 to PayAmount.
        w.SetValider(b, true);
        QCOMPARE(w.EstimRows.valueAt(b, w.EstimRows.fieldNo(u"WePay")).toBool(), false);
        QCOMPARE(amount(w, b, "PostponeAmount"), QStringLiteral("28.00"));
        w.SetWePay(b, true);
        QCOMPARE(amount(w, b, "PayAmount"), QStringLiteral("28.00"));
        QCOMPARE(w.vEstim->footerLineText(1, QStringLiteral("Valider")), QStringLiteral("2"));
        QCOMPARE(w.vEstim->footerLineText(1, QStringLiteral("WePay")), QStringLiteral("2"));
        QCOMPARE(w.vEstim->footerLineText(1, QStringLiteral("nomad")), QStringLiteral("108,73"));
        test::Screenshot(&w, QStringLiteral("statements_estimate"));

        // "Tous" and "Aucun" act on the rows the filter shows.
        w.vEstim->setColumnFilter(QStringLiteral("nomad"), {grid::FilterOp::Contains, QStringLiteral("contrat"), {}});
        // Three and not five: A and B were already ticked, and the rows left by the filter add one
        // more. The filter is removed before "Aucun", which then has to reach every row to bring
        // the count to 0.
        w.BCheckAllClick(true);
        QCOMPARE(w.vEstim->footerLineText(1, QStringLiteral("Valider")), QStringLiteral("3"));
        w.vEstim->clearFilters();
        w.BCheckAllClick(false);
        QCOMPARE(w.vEstim->footerLineText(1, QStringLiteral("Valider")), QStringLiteral("0"));
        // Taking the tick away also empties the payment: the field goes back to null, not to zero.
        QVERIFY(w.EstimRows.valueAt(a, w.EstimRows.fieldNo(u"PayAmount")).isNull());

        // The rights detail of A's statement, and a group of its works.
        QVERIFY(!w.Tabs->isTabVisible(w.Tabs->indexOf(w.tabDetail)));
        // The detail is opened for the grid's current row, so A is made current first.
        w.vEstim->setCurrentSourceRow(a);
        w.dxBarButton2Click();
        QVERIFY(w.Tabs->isTabVisible(w.Tabs->indexOf(w.tabDetail)));
        QCOMPARE(w.Tabs->currentWidget(), w.tabDetail);
        QCOMPARE(w.qbm.rowCount(), 4);
        QCOMPARE(w.vQbm->footerText(QStringLiteral("du")), QStringLiteral("Σ 80,7320"));
        m_prompter->texts.enqueue(QStringLiteral("Œuvres d'Auteur A"));
        w.BDetailDroitsCreerGroupeClick();
        // The detail has four lines but the group two works: a work with several lines enters it
        // once. The doubled quote is SQL's way of writing the apostrophe in the name.
        QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM oegroupes og JOIN groupes g USING (idgroupe) "
                                            "WHERE g.nom = 'Œuvres d''Auteur A'")),
                 QStringLiteral("2"));
        w.Tabs->setCurrentWidget(w.tabEstimation);

        // The estimate's workbook and print.
        m_prompter->messages.clear();
        const QString file = w.bExporterEstimationClick();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Estimation_2024T1.xlsx"));
        QCOMPARE(m_prompter->messages, QStringList({"Export de l'estimation / " + file}));
        auto book = spreadsheet::WorkbookReader::open(file);
        QStringList header;
        for (int c = 0; c < 6; ++c)
            header << book->cell(0, 0, c).string;
        QCOMPARE(header, QStringList({"Société", "Client", "N°", "Nom", "Clôture", "Solde brut"}));
        int rows = 0;
        // Counts down the "N°" column from the row under the headings to the first empty cell.
        // Five is the number of estimate rows, so the sheet has no lines for the grid's groups in
        // that column.
        while (book->cell(0, rows + 1, 2).hasValue())
            ++rows;
        QCOMPARE(rows, 5);
        w.bImprimerEstimationClick();
        // Closed at once, so that the preview counted after the verification detail is that one
        // alone.
        QCOMPARE(closePreviews(), 1);

        // The verifications: their workbook and a group of their works.
        w.Tabs->setCurrentWidget(w.tabVerifs);
        const QString verifs = w.bExportVerifClick();
        QVERIFY(QFile::exists(verifs));
        QCOMPARE(QFileInfo(verifs).fileName(), QStringLiteral("Verifs 2024T1.xlsx"));
        m_prompter->texts.enqueue(QStringLiteral("Vérifs du trimestre"));
        w.bCreateGroupClick();
        QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM oegroupes og JOIN groupes g USING (idgroupe) "
                                            "WHERE g.nom = 'Vérifs du trimestre'")),
                 QStringLiteral("4"));
        w.GVerifsView->setCurrentSourceRow(0);
        w.bViewVerifDetailClick();
        QCOMPARE(closePreviews(), 1);
        // Replaces the question for the new date, so no dialog waits for an answer. 30 June lies
        // outside the quarter, which is what takes the moved lines out of a later computation.
        w.askShiftDate = [] { return std::optional<QDate>(QDate(2024, 6, 30)); };
        w.GVerifsView->selectSourceRows({w.GVerifsView->currentSourceRow()});
        const QString work = w.qVerifsGlobal.valueAt(0, w.qVerifsGlobal.fieldNo(u"idoeu")).toString();
        w.bVerifsShiftRightsDateClick();
        // As many rights at the new date as the computation had lines for this work: the whole
        // work was faulty and moved.
        QCOMPARE(
            m_f->scalar(
                QStringLiteral("SELECT count(*) FROM rights WHERE idoeu = %1 AND date_paid = '2024-06-30'").arg(work)),
            m_f->scalar(QStringLiteral("SELECT count(*) FROM zdroits WHERE idoeu = %1").arg(work)));
        // The shift kept the first payment date in date_paid_initial; putting it back and emptying
        // that column returns the rights to the fixture's state, on which the row counts of the
        // later slots depend.
        m_f->exec(QStringLiteral("UPDATE rights SET date_paid = date_paid_initial, date_paid_initial = NULL "
                                 "WHERE date_paid_initial IS NOT NULL"));
        test::Screenshot(&w, QStringLiteral("statements_verifications"));
    }

    // Interrupted while it runs: the server's cancel is shown, the estimate
    // stays as it was.
    // The estimate grid as the user sees it: its bands over their columns,
    // each company's and client's total and count, the focused row in bold,
    // the pay and preview buttons of each row.
    void estimateGrid()
    {
        TFDecomptesV10 w;
        w.resize(1600, 800);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        compute(w);
        w.Tabs->setCurrentWidget(w.tabEstimation);
        // Lets the layout settle before positions are read from the bands and the header.
        QCoreApplication::processEvents();
        grid::DataGrid* g = w.vEstim;
        grid::GridBands* bands = g->bandStrip();
        QVERIFY(bands->isVisible());
        QStringList captions;
        for (const grid::GridBand& b : bands->bands())
            captions << b.caption;
        QCOMPARE(captions, QStringList({"Acteurs", "Dernière clôture", "Brut", "Net", "Final"}));
        // each band over its shown columns, in order, "Final" ending on the right
        int left = -1;
        for (int b = 0; b < 5; ++b) {
            const QList<QRect> r = bands->bandRects(b);
            QCOMPARE(r.size(), 1);
            QVERIFY(r.first().left() > left);
            left = r.first().right();
        }
        const QHeaderView* h = g->view()->header();
        const int payAmount = g->columnOfField(QStringLiteral("PayAmount"));
        // The header gives positions relative to the viewport, the strip relative to itself, hence
        // the viewport's x added. With a column at 1400, 80 wide, and a viewport at 2, the point
        // tested is 1400 + 40 + 2 = 1442.
        QVERIFY(bands->bandRects(4).first().contains(QPoint(
            h->sectionViewportPosition(payAmount) + h->sectionSize(payAmount) / 2 + g->view()->viewport()->x(), 1)));
        QCOMPARE(bands->bandRects(0).first().left(), g->view()->viewport()->x());

        // group rows: the company, then its clients
        grid::GridModel* m = g->gridModel();
        const QModelIndex company = m->index(0, 0);
        QCOMPARE(m->kindOf(company), grid::GridModel::NodeKind::Group);
        // The sum runs over all the rows because all five belong to this one company, as the count
        // in its caption confirms.
        double total = 0;
        for (int r = 0; r < w.EstimRows.rowCount(); ++r)
            total += w.EstimRows.valueAt(r, w.EstimRows.fieldNo(u"apayer")).toDouble();
        QCOMPARE(company.data().toString(), QStringLiteral("Société : Zel Music    Montant total : ")
                                                + QLocale().toString(total, 'f', 2)
                                                + QStringLiteral(" €    Nb Déc : 5"));
        QVERIFY(m->index(0, 0, company).data().toString().contains(QStringLiteral("    Nb Déc : ")));

        // the focused row in bold, the others not
        const int a = rowOf(w, 1), c = rowOf(w, 3);
        g->setCurrentSourceRow(a);
        g->syncCurrentRow();
        // A cell that returns no font gives a default QFont, which is not bold, so ordinary rows
        // need not supply one.
        auto bold = [&](int row) { return m->indexOfSourceRow(row, 1).data(Qt::FontRole).value<QFont>().bold(); };
        QVERIFY(bold(a));
        QVERIFY(!bold(c));
        g->setCurrentSourceRow(c);
        g->syncCurrentRow();
        QVERIFY(bold(c));
        QVERIFY(!bold(a));

        // the buttons of a row act on that row
        auto click = [&](int row, const char* field) {
            // The row is scrolled into view first, since a click outside the viewport would reach
            // nothing. visualRect is in viewport coordinates, so the click goes to the viewport
            // and not to the view.
            const QModelIndex i = m->indexOfSourceRow(row, g->columnOfField(QLatin1String(field)));
            g->view()->scrollTo(i);
            const QRect r = g->view()->visualRect(i);
            QVERIFY(r.isValid());
            QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, {}, r.center());
        };
        std::optional<report::PreparedReport> shown;
        w.previewStatement = [&](const report::PreparedReport& p) { shown = p; };
        click(a, "vEstimBPreview");
        QVERIFY(shown.has_value());
        // C was the current row until this click: the button moves the focus to its own row as
        // well as acting on it.
        QCOMPARE(g->currentSourceRow(), a);
        QList<double> asked;
        // Notes the amount proposed and returns no details, which stands for a user who cancels.
        w.askPayment = [&](double& amount, bool) -> std::optional<statements::PaymentDetails> {
            asked << amount;
            return std::nullopt;
        };
        click(c, "vEstimBoutonPayer"); // not paid now: nothing asked
        QVERIFY(asked.isEmpty());
        w.SetValider(a, true);
        click(a, "vEstimBoutonPayer");
        // Compared with the field rather than a fixed figure. A null would read as 0 here, so the
        // next line asks for more than zero to rule that out.
        QCOMPARE(asked, QList<double>({w.EstimRows.valueAt(a, w.EstimRows.fieldNo(u"PayAmount")).toDouble()}));
        QVERIFY(asked.first() > 0);
        QCOMPARE(w.bExporter->toolTip(), QStringLiteral("Exporter les décomptes des acteurs sélectionnés"));
        QCOMPARE(w.bValider->toolTip(), QStringLiteral("Exporter, imprimer et clôturer"));
        test::Screenshot(&w, QStringLiteral("statements_estimate_grid"));
    }

    // Cancels a computation held at the lock and checks that the window and the tables still show
    // the one completed before it.
    void interrupt()
    {
        TFDecomptesV10 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        compute(w);
        QCOMPARE(w.EstimRows.rowCount(), 5);
        auto blocker = m_f->db.connect();
        blocker->exec(QStringLiteral("BEGIN; LOCK TABLE stmt_conditionweights IN ACCESS EXCLUSIVE MODE"));
        w.bCalculate->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.pbcalcul->value(), 3, 20000);
        // Emptied while the computation is held, so that the cancellation is the one message
        // counted afterwards.
        m_prompter->messages.clear();
        w.bInterrupt->click();
        QTRY_VERIFY_WITH_TIMEOUT(!w.IsCalculating() && w.bCalculate->isVisible(), 20000);
        // Released after the window is idle again. Any earlier, the computation could finish
        // before the cancel reached it.
        blocker->exec(QStringLiteral("ROLLBACK"));
        QCOMPARE(w.FinalResult, 1);
        QCOMPARE(m_prompter->messages.size(), 1);
        QVERIFY2(m_prompter->messages.first().contains(QLatin1String("cancel")),
                 qPrintable(m_prompter->messages.first()));
        QCOMPARE(w.EstimRows.rowCount(), 5);
        QVERIFY(w.vEstim->isVisible());
        // The rows of the first computation: what the interrupted one had done by then was not
        // kept.
        QCOMPARE(m_f->scalar(QStringLiteral("SELECT count(*) FROM zquoteparts")), QStringLiteral("13"));
    }

    // Closing the window while it computes stops the computation first.
    void closeWhileComputing()
    {
        // Created with new and never deleted here, because the window destroys itself once closed.
        auto* w = new TFDecomptesV10;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        auto blocker = m_f->db.connect();
        blocker->exec(QStringLiteral("BEGIN; LOCK TABLE stmt_conditionweights IN ACCESS EXCLUSIVE MODE"));
        w->bCalculate->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->pbcalcul->value(), 3, 20000);
        QPointer<TFDecomptesV10> alive(w);
        w->close();
        // The pointer turns null when the window is destroyed. The lock is still held at this
        // point, so the computation cannot have run to its end: the window can go only because it
        // was stopped.
        QTRY_VERIFY_WITH_TIMEOUT(alive.isNull(), 20000);
        blocker->exec(QStringLiteral("ROLLBACK"));
    }

    // The payout check of work 2 through its command: the work's
    // statements alone, the report, the window closed.
    void payoutCheck()
    {
        bool shown = false;
        // RunCommand blocks in the modal dialog, so the code that operates it has to be scheduled
        // beforehand; it fires in the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TFVerifReversements*>(QApplication::activeModalWidget());
            QVERIFY(d);
            shown = true;
            d->frmPeriod->EDateMin->setDate(QDate(2024, 1, 1));
            d->frmPeriod->EDateMax->setDate(QDate(2024, 3, 31));
            test::Screenshot(d, QStringLiteral("statements_payoutcheck"));
            QVERIFY(d->BVisualiserClick());
        });
        QVERIFY(RunCommand(QStringLiteral("TFVerifReversements"), nullptr, {2}));
        // A failed check inside the timer's function leaves that function only; this one makes
        // sure the dialog was really found.
        QVERIFY(shown);
        QCOMPARE(m_f->scalar(QStringLiteral("SELECT string_agg(DISTINCT idoeu::text, ',') FROM zdroits")),
                 QStringLiteral("2"));
        QCOMPARE(closePreviews(), 1);
    }
};

VESK_GUI_TEST_MAIN(TestStatementsWindow)
#include "tst_statements_window.moc"
