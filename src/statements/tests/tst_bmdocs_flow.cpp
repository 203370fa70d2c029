// A quote's life, offscreen through the real windows: made in the sheet,
// its document generated from the list, converted to an invoice (opened in
// the sheet by its key), the invoice paid through the payment dialog, with
// its royalty lines; screenshots on the way.
#include "BMdocsFixture.h"

#include "lists/ListeBMDocs.h"
#include "statements/AskReglement.h"
#include "statements/FicheBMdoc.h"
#include "statements/GenDocsWindow.h"

#include "shell/FormHost.h"

#include "platform/docs/PdfDocumentView.h"
#include "platform/docs/WordDocument.h"
#include "platform/grid/LookupCombo.h"

#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPdfDocument>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vesk;
using namespace vesk::test;

namespace {
// The windows of type T among those the form host holds, in the host's order. An empty list means
// that none is open, so callers check the size or emptiness before they take first().
template<typename T> QList<T*> open()
{
    QList<T*> list;
    for (QWidget* w : FormHost::current().forms())
        if (auto* t = qobject_cast<T*>(w))
            list << t;
    return list;
}
} // namespace

// One test function, whose steps feed each other: the quote made first is the one listed,
// generated and converted. A failed check leaves the function, so the later steps do not run after
// it.
class TestBMdocsFlow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        RegisterStatementsDocuments();
        RegisterBMdocsLists();
    }

    void quoteToPaidInvoice()
    {
        BMdocsFixture f;
        // The messages it records are joined into the failure text of the file checks below, so
        // that a missing document is explained.
        RecordingPrompter prompter;
        QTemporaryDir out;
        // Without a WHERE, every company gets the temporary folder. The generated file is looked
        // for there, so out has to live until the end of the test.
        f.exec(QStringLiteral("UPDATE societes SET path_documents_quotes='%1'").arg(out.path()));
        // The prefix P of this template comes back in the name of the generated file, between the
        // quote's number and the client's name.
        f.exec(QStringLiteral("INSERT INTO documenttemplates (name, path, objecttype, fileformat, prefix) VALUES "
                              "('Devis', '%1/devis.docx', 'D', 'DOCX', 'P')")
                   .arg(QStringLiteral(VESK_DOC_TEMPLATES)));

        // the quote, made in its sheet
        auto* sheet = qobject_cast<TFFicheBMdoc*>(CreateForm("TFFicheBMdoc:D"));
        // open() sees only what the host holds: a sheet left out of it would make the emptiness
        // check after BOk pass for nothing.
        FormHost::current().addForm(sheet);
        sheet->resize(900, 700);
        sheet->cbSociete->setKeyValue(1);
        sheet->cbClient->setKeyValue(6);
        QTest::mouseClick(sheet->BCreate, Qt::LeftButton);
        // Kept to show later that the conversion made another document and did not turn this one
        // into an invoice.
        const int quote = sheet->qBMdocs.value("idbmdoc").toInt();
        sheet->DropWorks({1, 2});
        auto& lines = sheet->qBMDocItems;
        for (int r = 0; r < 2; ++r) {
            lines.moveTo(r);
            lines.edit();
            // 100 × (0 + 1) = 100 on the first row and 200 on the second, one unit each: 300 in
            // all, and 360 once the 20 % are added.
            lines.setValue("unitprice", 100.0 * (r + 1));
            lines.setValue("units", 1);
            lines.post();
        }
        // Queued events are delivered before the totals are read, as no event loop runs between
        // the statements of a test.
        QCoreApplication::processEvents();
        QCOMPARE(sheet->qBMdocs.value("amountgross").toDouble(), 300.0);
        QCOMPARE(sheet->qBMdocs.value("amountit").toDouble(), 360.0);
        Screenshot(sheet, "flow_quote_sheet");
        QTest::mouseClick(sheet->BOk, Qt::LeftButton);
        // A deletion put off with deleteLater waits for an event loop, so it is forced here. The
        // sheet must not be used after this line; the amount is read back from the database
        // instead.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(open<TFFicheBMdoc>().isEmpty());
        QCOMPARE(f.scalar("SELECT amountit FROM bmdocs"), QStringLiteral("360"));

        // its document, from the list's menu, by the generator's window
        auto* quotes = qobject_cast<TFBMdocs*>(CreateForm("TFBMdocs:D"));
        FormHost::current().addForm(quotes);
        quotes->resize(1000, 400);
        QCOMPARE(quotes->frame->qList().rowCount(), 1);
        // The entry is found by its place, first of the first submenu, not by its text: another
        // entry put before it would be triggered in its stead. The file is checked right after,
        // without waiting.
        quotes->CreateGlobalMenu()->actions().first()->menu()->actions().first()->trigger();
        const QString number = f.scalar("SELECT number FROM bmdocs");
        const QString file = out.filePath(QStringLiteral("D%1_P_Agence Lumière.docx").arg(number));
        QVERIFY2(QFile::exists(file), qPrintable(prompter.messages.join("\n")));
        QCOMPARE(open<TFGenDocs>().size(), 1);
        TFGenDocs* gen = open<TFGenDocs>().first();
        QCOMPARE(gen->tabs->currentWidget(), gen->document);
        // Read from the engine's document, not from the rendering, so these text checks need not
        // wait for the PDF.
        const QString text = gen->engine().document().plainText();
        QVERIFY(text.startsWith(QStringLiteral("Devis n° %1 du ").arg(number)));
        QVERIFY(text.contains("Total TTC : 360,00"));
        // shown as it prints: its PDF rendering, read-only
        gen->resize(800, 700);
        // The wait keeps the event loop turning, for up to 60 seconds. The page count is asked for
        // only once the rendering is there.
        QTRY_VERIFY_WITH_TIMEOUT(gen->document->isRendered(), 60000);
        QCOMPARE(gen->document->pageCount(), 1);
        QCOMPARE(gen->document->fileName(), file);
        QTest::qWait(1500); // the view draws its pages in the background
        Screenshot(gen, "flow_generator");
        // printed (to a PDF printer, after a page set-up in landscape): its page
        QTemporaryDir printed;
        // A reference to the view's own printer: the landscape set here is what print() receives,
        // and the page read back must be wider than high.
        QPrinter& printer = gen->document->printer();
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed.filePath("printed.pdf"));
        gen->document->print(printer);
        QPdfDocument back;
        QCOMPARE(back.load(printed.filePath("printed.pdf")), QPdfDocument::Error::None);
        QCOMPARE(back.pageCount(), 1);
        QVERIFY(back.pagePointSize(0).width() > back.pagePointSize(0).height());
        // The same QPdfDocument then reads the saved copy, so it lets go of the printed file
        // first.
        back.close();
        // saved as a PDF and as a document; saved again under its own name
        gen->document->saveAs(printed.filePath("copie.pdf"));
        QCOMPARE(back.load(printed.filePath("copie.pdf")), QPdfDocument::Error::None);
        QCOMPARE(back.pageCount(), 1);
        gen->document->saveAs(printed.filePath("copie.docx"));
        QVERIFY(docs::WordDocument::load(printed.filePath("copie.docx")).plainText().contains("Total TTC : 360,00"));
        // Saving as a document moves the shown name to the copy.
        QCOMPARE(gen->document->fileName(), printed.filePath("copie.docx"));
        // "Export PDF": the shown document beside the file
        gen->aExportToPDF->trigger();
        // Built from the first file's path, although the shown name is now copie.docx: the export
        // must land beside the generated document, not beside the last copy. QString(file) makes a
        // copy because replace() changes its string in place.
        const QString pdf = QString(file).replace(".docx", ".pdf");
        QVERIFY2(QFile::exists(pdf), qPrintable(prompter.messages.join("\n")));
        gen->close();

        // converted to an invoice, opened in its sheet by its key
        QTest::mouseClick(quotes->frame->navButton(16 + quotes->NavBtn_ConvertToInvoice), Qt::LeftButton);
        // The quote's sheet was closed above, so the only one open has to be the invoice's.
        QCOMPARE(open<TFFicheBMdoc>().size(), 1);
        TFFicheBMdoc* invoiceSheet = open<TFFicheBMdoc>().first();
        QCOMPARE(invoiceSheet->windowTitle(), QStringLiteral("Fiche facture"));
        QCOMPARE(invoiceSheet->qBMDocItems.rowCount(), 2);
        const int invoice = invoiceSheet->qBMdocs.value("idbmdoc").toInt();
        QVERIFY(invoice != quote);
        invoiceSheet->close();

        // paid through the payment dialog, answered as a person would
        auto* invoices = qobject_cast<TFBMdocs*>(CreateForm("TFBMdocs:F"));
        FormHost::current().addForm(invoices);
        invoices->resize(1000, 400);
        QCOMPARE(invoices->frame->qList().rowCount(), 1);
        // Filled in by the lambda and compared after the dialog has closed, since a failed check
        // inside the lambda leaves only the lambda. The starting values fail those comparisons if
        // it never runs.
        double shownAmount = 0;
        QString refusal;
        bool refused = false;
        // Queued before RegisterPayment, which does not return until the dialog is answered: the
        // timer fires inside the dialog's own event loop, when it is the active modal window.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<TFAskReglement*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            shownAmount = dialog->EMontant->value();
            Screenshot(dialog, "flow_payment_dialog");
            dialog->EDate->setText("01/07/2024");
            dialog->EDateInPeriod->clear();
            // no date in the period: the dialog stays, saying why
            dialog->bEnregistrer->click();
            // The refusal also disables the button. Filling in the date has to enable it again,
            // because click() does nothing on a disabled button.
            refused = dialog->isVisible() && !dialog->bEnregistrer->isEnabled();
            refusal = dialog->lError->text();
            dialog->EDateInPeriod->setText("30/06/2024");
            dialog->EMontant->setValue(360);
            dialog->bEnregistrer->click();
        });
        invoices->RegisterPayment();
        QCOMPARE(shownAmount, 360.0);
        QVERIFY(refused);
        QCOMPARE(refusal, QStringLiteral("Vous devez indiquer une date pour le règlement"));
        // The payment keeps the date typed first, 01/07/2024 read day first, while the royalty
        // lines below carry the date in the period, 30/06/2024.
        QCOMPARE(f.scalar(QStringLiteral("SELECT concat_ws('|', datepaid, amount) FROM bmdocspayments WHERE idbmdoc=%1")
                              .arg(invoice)),
                 QStringLiteral("2024-07-01|360"));
        // One line per work, with its own price: 100 and 200 add up to the 300 before tax, not to
        // the 360 paid.
        QCOMPARE(
            f.scalar(QStringLiteral("SELECT string_agg(idoeu||':'||amountpaid||':'||date_paid, ',' ORDER BY idoeu) "
                                    "FROM rights WHERE idtypeofright=21 AND idbmdoc=%1")
                         .arg(invoice)),
            QStringLiteral("1:100:2024-06-30,2:200:2024-06-30"));
        // 360 invoiced less 360 paid. The list shows it without being reopened.
        QCOMPARE(invoices->frame->qList().value("amountdue").toDouble(), 0.0);
        QCOMPARE(invoices->frame->qList().value("bmdocnumber").toString(),
                 QStringLiteral("FA%1-0001").arg(QDate::currentDate().year()));
        Screenshot(invoices, "flow_invoices_list");
        // The windows left open go while the fixture and the temporary folders, locals of this
        // function, still exist.
        for (QWidget* w : FormHost::current().forms())
            delete w;
    }
};

VESK_GUI_TEST_MAIN(TestBMdocsFlow)
#include "tst_bmdocs_flow.moc"
