// The statements window producing statements offscreen: options, a missing
// export folder, "Exporter + Clôturer" over the ticked rows (one hidden by
// the grid's filter), its journal and files, the estimate reopened with the
// closings; the preview of one row; an interruption; the payment dialog's
// checks, one holder's payment and the payment of the rows shown.
#include "StatementsFixture.h"
#include "statements/AskReglement.h"
#include "statements/DecomptesV10.h"

#include "platform/grid/DataGrid.h"
#include "platform/report/ReportPreview.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace vesk;

namespace {

// Gives the row in the estimate itself, not in the filtered grid, so a hidden holder is still
// found. It is -1 when the holder is absent.
int rowOf(const TFDecomptesV10& w, int idad)
{
    const int f = w.EstimRows.fieldNo(u"idad");
    for (int r = 0; r < w.EstimRows.rowCount(); ++r)
        if (w.EstimRows.valueAt(r, f).toInt() == idad)
            return r;
    return -1;
}

} // namespace

// One data module and database serve all the tests, while each test opens its own window.
// cleanup() removes the closings and payments in between.
class TestStatementsProduction : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Stands in for the message boxes: it records titles and messages and replies from a queue, so
    // no test waits for a user.
    std::unique_ptr<test::RecordingPrompter> m_prompter;
    QTemporaryDir m_dir;

    // Runs the calculation through the window's own button. Every test that needs an estimate
    // starts here.
    void compute(TFDecomptesV10& w)
    {
        w.ECalculationOptionsIgnorePrivateCopy->setChecked(true);
        w.bCalculate->click();
        // The calculation goes on after the click returns, so the event loop must run until it
        // ends. The Calculate button being visible again shows that the window has left its
        // calculating state.
        QTRY_VERIFY_WITH_TIMEOUT(!w.IsCalculating() && w.bCalculate->isVisible(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(w.EstimRows.rowCount(), 5);
    }
    // Reads through a new connection, which sees only what has been committed.
    QStringList closings()
    {
        const db::Result r = m_f->db.connect()->exec(QStringLiteral(
            "SELECT idad, newbalance FROM soldes WHERE date_closingperiod = '2024-03-31' ORDER BY idad"));
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << r.text(i, 0) + QLatin1Char('|') + r.text(i, 1);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec(test::StatementsFixtureSql());
        // The short subtitle ends up in the names of the exported files and the message in the
        // window's message box; both are checked in produceAndClose.
        m_f->exec(
            QStringLiteral("UPDATE periodes SET subtitle_lo = '1er trimestre 2024', subtitle_lo_short = '2024T1', "
                           "messagedecompte = 'Bonne année' WHERE idperiode = 2"));
        m_f->dm->OpenLookups();
        m_f->dm->fCfg.setSql(QStringLiteral("SELECT * FROM config"));
        m_f->dm->fCfg.open();
        // The folder is set with its trailing slash.
        m_f->dm->CurrentFolder = m_dir.path() + QLatin1Char('/');
        m_prompter = std::make_unique<test::RecordingPrompter>();
        RegisterStatements();
    }
    void cleanupTestCase()
    {
        // The reverse of the order of creation.
        m_prompter.reset();
        m_f.reset();
    }
    void cleanup()
    {
        // Without this a closing left by one test would still be there when the next one computes
        // the same quarter.
        m_f->exec(QStringLiteral("DELETE FROM soldes WHERE date_closingperiod = '2024-03-31'; "
                                 "DELETE FROM payments WHERE dateinperiod > '2024-03-31'"));
    }

    void produceAndClose()
    {
        TFDecomptesV10 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.MMessage->toPlainText(), QStringLiteral("Bonne année"));
        QCOMPARE(w.EDateDecompte->date(), QDate::currentDate());
        QVERIFY(w.ckShowLastStatementSection->isChecked());
        compute(w);

        // Nothing ticked: said, nothing done.
        m_prompter->clear();
        // With no row ticked the run stops at a message, before any closing is written.
        w.bCloturer->click();
        QCOMPARE(m_prompter->messages,
                 QStringList{"Aucune ligne n'est cochée : cochez la case « Valider » des décomptes à traiter."});
        QCOMPARE(m_prompter->titles, QStringList{"Clôturer"});
        QCOMPARE(closings(), QStringList());

        // A, paid; Foreign C, carried over and hidden by the filter.
        w.SetValider(rowOf(w, 1), true);
        w.SetValider(rowOf(w, 3), true);
        // The filter narrows the grid to Auteur A, while Foreign C keeps its tick in the estimate.
        // The run below must work from the ticks and not from the rows shown.
        w.vEstim->setColumnFilter(QStringLiteral("nomad"), {grid::FilterOp::Contains, QStringLiteral("auteur"), {}});
        QCOMPARE(w.vEstim->rowCount(), 1);

        // No export folder: said, nothing done.
        w.ckPDF->setChecked(true);
        w.ckExportCSV->setChecked(true);
        w.EDirRoyal->setText(m_dir.filePath(QStringLiteral("missing")));
        m_prompter->messages.clear();
        w.bValider->click();
        // The folder is checked before the first statement, so a wrong path leaves no statement
        // closed without its files.
        QCOMPARE(m_prompter->messages, QStringList{QStringLiteral("Le répertoire d'export %1 n'existe pas/plus")
                                                       .arg(m_dir.filePath(QStringLiteral("missing")))});
        QCOMPARE(closings(), QStringList());

        const QString out = m_dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        w.EDirRoyal->setText(out);
        m_prompter->clear();
        w.bValider->click();
        // A is paid, so the new balance is 0. Foreign C is not, so its 98.89 is carried over; its
        // presence also shows that the filter did not exclude it.
        QCOMPARE(closings(), QStringList({"1|0", "3|98.89"}));
        // the run ends with its count
        QCOMPARE(m_prompter->messages, QStringList{"Exporter + Clôturer / 2 décompte(s) exporté(s) et clôturé(s)."});
        // The names are sorted to make the comparison independent of the order in which the folder
        // lists them.
        QStringList files = QDir(out).entryList(QDir::Files);
        files.sort();
        // Two holders with two formats make four files. A name joins the company, the holder, the
        // title, the period's short subtitle and the currency.
        QCOMPARE(files, QStringList({"Zel Music_Auteur A_Décompte de droits_2024T1_EUR.csv",
                                     "Zel Music_Auteur A_Décompte de droits_2024T1_EUR.pdf",
                                     "Zel Music_Foreign C_Décompte de droits_2024T1_EUR.csv",
                                     "Zel Music_Foreign C_Décompte de droits_2024T1_EUR.pdf"}));
        const QString journal = w.m1->toPlainText();
        QVERIFY2(journal.contains(QStringLiteral(": === Clôtures/validations ===\n")), qPrintable(journal));
        QVERIFY(journal.contains(QStringLiteral(":   * Auteur A\n")));
        QVERIFY(journal.contains(QStringLiteral(":     Export PDF\n")));
        QVERIFY(journal.contains(QStringLiteral(":     Export CSV")));
        QVERIFY(journal.contains(QStringLiteral(":   * Foreign C")));
        // The estimate reopened: nothing ticked, the closings in green.
        QCOMPARE(w.Tabs->currentWidget(), w.tabEstimation);
        // The tick is gone but the row is marked closed, which shows that the estimate was read
        // again after the run.
        QCOMPARE(w.EstimRows.valueAt(rowOf(w, 1), w.EstimRows.fieldNo(u"Valider")).toBool(), false);
        QCOMPARE(w.EstimRows.valueAt(rowOf(w, 1), w.EstimRows.fieldNo(u"closed")).toBool(), true);
        QVERIFY(!w.IsValidating());
        QVERIFY(w.bCalculate->isVisible());
        test::Screenshot(&w, QStringLiteral("statements_produced"));
        w.Tabs->setCurrentWidget(w.tabJournal);
        test::Screenshot(&w, QStringLiteral("statements_journal"));
        w.Tabs->setCurrentWidget(w.tabExportOptions);
        test::Screenshot(&w, QStringLiteral("statements_export_options"));
        w.Tabs->setCurrentWidget(w.tabPrintOptions);
        test::Screenshot(&w, QStringLiteral("statements_print_options"));
    }

    // One statement on screen: its pages, the period's message at the end.
    void preview()
    {
        TFDecomptesV10 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        compute(w);
        std::optional<report::PreparedReport> shown;
        // Replaces the preview window with a copy of the report. The optional stays empty if the
        // button never reaches this hook.
        w.previewStatement = [&](const report::PreparedReport& p) { shown = p; };
        // The row is chosen by its place in the estimate, and the preview works on this current
        // row; no tick is needed.
        w.vEstim->setCurrentSourceRow(rowOf(w, 1));
        QVERIFY(w.bPreview->isEnabled());
        w.bPreview->click();
        QVERIFY(shown.has_value());
        QCOMPARE(shown->pageCount(), 5);
        // A preview only shows the statement: the period stays open.
        QCOMPARE(closings(), QStringList());
        report::ReportPreview p(*shown);
        p.resize(900, 1000);
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        test::Screenshot(&p, QStringLiteral("statements_statement_page1"));
        p.lastPage();
        test::Screenshot(&p, QStringLiteral("statements_statement_detail"));
        p.setCurrentPage(1);
        test::Screenshot(&p, QStringLiteral("statements_statement_summary"));
    }

    // "Interrompre" during the run: the rows done are closed, the rest not.
    void interrupt()
    {
        TFDecomptesV10 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        compute(w);
        // Three rows are ticked so that there is still work left when the first one interrupts the
        // run.
        for (int id : {1, 3, 5})
            w.SetValider(rowOf(w, id), true);
        // The first statement's print asks for the interruption.
        w.ckPrint->setChecked(true);
        w.EDirRoyal->setText(m_dir.path());
        int printed = 0;
        // Called from within the run, at the first statement's print. Clicking here is the way to
        // press the button at a known moment, without a timer.
        w.printStatement = [&](const report::PreparedReport&) {
            ++printed;
            QVERIFY(w.bInterrupt->isVisible());
            w.bInterrupt->click();
        };
        w.bValider->click();
        QCOMPARE(printed, 1);
        // The interruption takes effect between statements: the one being printed is still
        // completed and closed, and the next is not started.
        QCOMPARE(closings().size(), 1);
        QVERIFY(w.m1->toPlainText().contains(QStringLiteral("    Impression")));
        QVERIFY(!w.IsValidating());
        w.ckPrint->setChecked(false);
    }

    // The dialog: the date within the period required, "Enregistrer" only
    // without error.
    void paymentDialog()
    {
        TFAskReglement d;
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(d.bEnregistrer->isEnabled());
        d.EDate->clear();
        // An empty payment date is accepted, unlike the date within the period, which is tested
        // next with a day that does not exist.
        QVERIFY(d.bEnregistrer->isEnabled());
        d.EDateInPeriod->setText(QStringLiteral("31/02/2024"));
        QVERIFY(!d.bEnregistrer->isEnabled());
        QCOMPARE(d.lError->text(), QStringLiteral("Vous devez indiquer une date pour le règlement"));
        test::Screenshot(&d, QStringLiteral("statements_payment_dialog"));
        m_prompter->messages.clear();
        // The handler is called directly because click() does nothing on a disabled button. It
        // makes its own check, shows the message and keeps the dialog open.
        d.bEnregistrerClick();
        QCOMPARE(m_prompter->messages, QStringList{QStringLiteral("Vous devez indiquer une date pour le règlement")});
        QVERIFY(d.isVisible());
        d.EDateInPeriod->setText(QStringLiteral("01/04/2024"));
        QVERIFY(d.bEnregistrer->isEnabled());
        QCOMPARE(d.lError->text(), QString());
        d.bEnregistrer->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The cleared field comes back as a null date, which means a payment without its date.
        QCOMPARE(d.date(), QDate());
        QCOMPARE(d.dateInPeriod(), QDate(2024, 4, 1));
    }

    void payments()
    {
        TFDecomptesV10 w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        compute(w);
        // Ticking is enough for A to be paid. Contrat E also needs SetWePay before it counts as
        // paid, which makes its absence from the payments below the work of the filter alone.
        w.SetValider(rowOf(w, 1), true); // paid: 66.97
        w.SetValider(rowOf(w, 5), true);
        w.SetWePay(rowOf(w, 5), true); // paid, then hidden
        QList<bool> editable;
        // Takes the place of the payment dialog and notes whether the amount could be changed. For
        // a single holder it can, and is set to 60 here; for the payment of all rows it cannot, as
        // each row has its own amount.
        w.askPayment = [&](double& amount, bool amountEditable) -> std::optional<statements::PaymentDetails> {
            editable << amountEditable;
            if (amountEditable)
                amount = 60;
            return statements::PaymentDetails{QDate(2024, 4, 20), QDate(2024, 4, 1), QStringLiteral("Virement")};
        };
        // The focused row's pay button: only on a row paid now.
        w.vEstim->setCurrentSourceRow(rowOf(w, 3));
        QVERIFY(!w.bPay->isEnabled());
        w.vEstim->setCurrentSourceRow(rowOf(w, 1));
        QVERIFY(w.bPay->isEnabled());
        w.bPay->click();
        // Pay all, the filter showing A only: confirmed, A paid once more.
        w.vEstim->setColumnFilter(QStringLiteral("nomad"), {grid::FilterOp::Contains, QStringLiteral("auteur"), {}});
        // Paying all the rows asks for confirmation first, so the answer must be queued before the
        // click.
        m_prompter->answers.enqueue(Answer::Yes);
        w.bPayAll->click();
        // First the single payment, then the payment of all: the dialog was asked once for each.
        QCOMPARE(editable, QList<bool>({true, false}));
        const db::Result r = m_f->db.connect()->exec(QStringLiteral(
            "SELECT idad, amount, description FROM payments WHERE dateinperiod = '2024-04-01' ORDER BY amount"));
        // Two rows, both A's: the 60 entered by hand and the estimate's 66.97, which the first
        // payment did not reduce. Contrat E is marked as paid but hidden, so it has no row.
        QCOMPARE(r.rowCount(), 2);
        QCOMPARE(r.text(0, 0) + QLatin1Char('|') + r.text(0, 1), QStringLiteral("1|60"));
        QCOMPARE(r.text(1, 0) + QLatin1Char('|') + r.text(1, 1), QStringLiteral("1|66.97"));
        // Refused at the question: nothing more.
        m_prompter->answers.enqueue(Answer::Cancel);
        // With Cancel the click ends at the question, and the count below stays at two.
        w.bPayAll->click();
        QCOMPARE(m_f->db.connect()
                     ->exec(QStringLiteral("SELECT count(*) FROM payments WHERE dateinperiod = '2024-04-01'"))
                     .text(0, 0),
                 QStringLiteral("2"));
    }
};

VESK_GUI_TEST_MAIN(TestStatementsProduction)
#include "tst_statements_production.moc"
