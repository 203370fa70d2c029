// The quotes and invoices list on a real database: its copies of
// documents, payments with their royalty lines, the amount due, the names
// and folders of generated documents, and the window offscreen (its
// catalogue, its buttons, its menus) with the sheet, the payment dialog
// and the generator stood in for by recorders.
#include "app/Registration.h"
#include "lists/ListeBMDocs.h"
#include "lists/ListeBMDocs_Rules.h"
#include "lists/dbBmDocs.h"

#include "shell/DataModule_Services.h"
#include "shell/DocumentServices.h"
#include "shell/FormHost.h"
#include "shell/Main.h"

#include "statements/AskReglement.h"
#include "statements/FicheBMdoc.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vesk;
using namespace vesk::test;

namespace {

// Answers the program's payment dialog once it shows: notes the amount it
// offers, then pays 100 on the given day by "Virement".
void answerPaymentDialog(double* offered, QDate day)
{
    // The zero timer fires from the event loop that the modal dialog runs, so this must be called
    // before the code that opens the dialog. The offered pointer has to stay valid until then.
    QTimer::singleShot(0, [offered, day] {
        auto* dialog = qobject_cast<TFAskReglement*>(QApplication::activeModalWidget());
        // With another modal window, or none, nothing is written and the caller's starting value
        // of offered stays, which makes its later comparison fail.
        if (!dialog)
            return;
        *offered = dialog->amount();
        // The offered amount has been read by now; setting 100 first would hide what the dialog
        // started with.
        dialog->setAmount(100);
        dialog->setDate(day);
        dialog->setLabel(QStringLiteral("Virement"));
        dialog->bEnregistrer->click();
    });
}

// Seeds the smallest set of rows a document needs: one company, one client, three works, one
// activity and a list template for each kind. The ids are fixed, so document() can name them
// directly.
struct Fixture : DataModuleFixture {
    Fixture()
    {
        // The client's name holds a slash on purpose: captions must keep "A/B" while file names
        // must turn it into "A_B". Both folder settings given here are NULL, so documents fall
        // back to the current folder unless a test sets a company path.
        exec("INSERT INTO societes (idsociete, nom, caninvoice, path_documents_quotes) VALUES (1, 'Zel', true, NULL);"
             "INSERT INTO ad (idad, nom) VALUES (6, 'A/B');"
             "INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'La Nuit'), (2, 'Le Jour'), (3, 'L''Aube');"
             "INSERT INTO codesoeuvres (idcodeoeuvre, idoeu, codetype, code, albumref) VALUES (50, 1, 'ISRC', 'X', "
             "'ALB-1');"
             "INSERT INTO bmactivities (idbmactivity, description) VALUES (3, 'Synchronisation');"
             "INSERT INTO config (path_documents) VALUES (NULL);");
        // Existing list templates go first, so the columns and the template menus depend only on
        // the rows made here.
        exec("DELETE FROM listtemplates");
        for (const char* v : {"devis", "factures"}) {
            exec(QStringLiteral(
                     "INSERT INTO listtemplates (name, maintable, virtualtablename) VALUES ('default', 'bmdocs', '%1')")
                     .arg(QLatin1String(v)));
            // max(idlisttemplate) picks the template inserted just before, so each template's
            // fields must be added before the next template is created.
            for (const char* fld : {"idbmdoc", "bmdocnumber", "datedoc", "clientname", "nomsociete", "activityname",
                                    "amountit", "amountdue"})
                exec(QStringLiteral("INSERT INTO ltfields (idlisttemplate, fieldname) SELECT max(idlisttemplate), '%1' "
                                    "FROM listtemplates")
                         .arg(QLatin1String(fld)));
        }
        // The configuration is opened only after its row has been inserted above, so that the
        // query finds it.
        dm->fCfg.setSql("SELECT * FROM config");
        dm->fCfg.open();
    }
    // Adds a document of kind "D" (quote) or "F" (invoice) and returns its id. No number is given:
    // the database assigns it, for instance F2024-0001 to the first invoice dated 2024.
    // generateRights decides whether payments will make royalty lines.
    int document(const QString& kind, bool generateRights = true)
    {
        const int id =
            scalar(QStringLiteral("INSERT INTO bmdocs (doctype, idsociete, idad, idbmactivity, datedoc, datedue, "
                                  "datepaid, title, ordernumber, amountgross, amountit, amountpaid, "
                                  "generaterights, idbmdocparent) VALUES ('%1', 1, 6, 3, '2024-03-05', "
                                  "'2024-04-05', NULL, 'Film', 'BC-7', 300, 300, 0, %2, NULL) RETURNING idbmdoc")
                       .arg(kind, generateRights ? "true" : "false"))
                .toInt();
        // The three prices, 100 + 120 + 80, add up to the document's amount of 300. Only the first
        // line has a code, so only its royalty line can carry the album reference ALB-1.
        exec(QStringLiteral("INSERT INTO bmdocitem (idbmdoc, idoeu, price, idcodeoeuvre) VALUES (%1, 1, 100, 50), "
                            "(%1, 2, 120, NULL), (%1, 3, 80, NULL)")
                 .arg(id));
        return id;
    }
};

} // namespace

// Every test function, and every data row, gets its own database fixture through init() and
// cleanup(). The two recorders are registered once for the whole run and write to the members
// opened and requests, which init() empties.
class TestListeBMDocs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        RegisterAllSubsystems();
        // Opening a record by "idbmdoc" only notes its id, so a test can check which document
        // would be shown without building its sheet.
        RegisterRecordOpener("idbmdoc", [this](int id) { opened << id; });
        // The request is kept as a copy and no document is generated, so tests can examine file
        // names, template and caption.
        RegisterDocumentGenerator([this](const DocumentRequest& r) { requests << r; });
    }
    void init()
    {
        f = std::make_unique<Fixture>();
        opened.clear();
        requests.clear();
    }
    void cleanup()
    {
        // Windows left in the form host are deleted before the fixture, so none outlives the
        // database it was opened on. Tests that add a list to the host therefore don't delete it
        // themselves.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        f.reset();
    }

    // ---- the writes

    void duplicate()
    {
        const int id = f->document("F");
        const int copy = DuplicateBMdoc(f->dm->PgConnection1, id);
        QVERIFY(copy > id);
        // concat_ws skips NULLs, so ten columns giving only five values shows that both dates, the
        // order number, the amount paid and the parent are NULL in the copy. The two "f" say that
        // number and uniqueseq are filled in.
        QCOMPARE(
            f->scalar(QStringLiteral("SELECT concat_ws('|', doctype, number IS NULL, datedoc, datedue, ordernumber, "
                                     "amountpaid, idbmdocparent, uniqueseq IS NULL, title, amountit) FROM bmdocs "
                                     "WHERE idbmdoc=%1")
                          .arg(copy)),
            QStringLiteral("F|f|f|Film|300"));
        // the database numbers the copy; its lines are copies
        QCOMPARE(f->scalar(QStringLiteral("SELECT string_agg(idoeu||':'||price, ',' ORDER BY idoeu) FROM bmdocitem "
                                          "WHERE idbmdoc=%1")
                               .arg(copy)),
                 QStringLiteral("1:100,2:120,3:80"));
        // An unknown id gives 0 and writes nothing: the count stays at two, the original and its
        // copy.
        QCOMPARE(DuplicateBMdoc(f->dm->PgConnection1, 999), 0);
        QCOMPARE(f->scalar("SELECT count(*) FROM bmdocs"), QStringLiteral("2"));
    }

    void convertQuote()
    {
        const int quote = f->document("D");
        const int invoice = ConvertQuoteToInvoice(f->dm->PgConnection1, quote);
        // Unlike a duplicate, the invoice keeps the quote's dates and order number. It takes its
        // number from the invoices' own sequence, hence F2024-0001 although a quote came first.
        QCOMPARE(f->scalar(QStringLiteral("SELECT concat_ws('|', doctype, datedoc, datedue, ordernumber, number) FROM "
                                          "bmdocs WHERE idbmdoc=%1")
                               .arg(invoice)),
                 QStringLiteral("F|2024-03-05|2024-04-05|BC-7|F2024-0001"));
        // The conversion makes a new document; the quote itself stays a quote.
        QCOMPARE(f->scalar(QStringLiteral("SELECT doctype FROM bmdocs WHERE idbmdoc=%1").arg(quote)),
                 QStringLiteral("D"));
        QCOMPARE(f->scalar(QStringLiteral("SELECT count(*) FROM bmdocitem WHERE idbmdoc=%1").arg(invoice)),
                 QStringLiteral("3"));
    }

    void copiesRollBackOnFailure()
    {
        const int id = f->document("D");
        // The existing lines satisfy this constraint, but the copy has a higher id, so its lines
        // are refused. The count of one below then proves that the copy's header was undone along
        // with them.
        f->exec("ALTER TABLE bmdocitem ADD CONSTRAINT no_more CHECK (idbmdoc <= " + QString::number(id) + ")");
        QVERIFY_THROWS_EXCEPTION(db::Error, DuplicateBMdoc(f->dm->PgConnection1, id));
        QCOMPARE(f->scalar("SELECT count(*) FROM bmdocs"), QStringLiteral("1"));
    }

    void payment_data()
    {
        QTest::addColumn<bool>("generate");
        QTest::addColumn<QDate>("paid");
        QTest::addColumn<QString>("rights");
        // Each entry reads work, amount, date, source and record reference. The source is itself
        // "activity: title", so it contains a colon. The closing colon on works 2 and 3 means an
        // empty reference, not NULL, since concat_ws would have dropped a NULL with its separator.
        QTest::newRow("with rights")
            << true << QDate(2024, 6, 1)
            << "1:100:2024-06-30:Synchronisation: Film:ALB-1,2:120:2024-06-30:Synchronisation: Film:,"
               "3:80:2024-06-30:Synchronisation: Film:";
        // With no royalty lines string_agg yields NULL, which is read back as an empty string.
        QTest::newRow("without rights") << false << QDate(2024, 6, 1) << "";
    }
    void payment()
    {
        QFETCH(bool, generate);
        QFETCH(QDate, paid);
        QFETCH(QString, rights);
        const int id = f->document("F", generate);
        // a partial payment still makes lines for the full prices
        RegisterBMdocPayment(f->dm->PgConnection1, id, {paid, QDate(2024, 6, 30), "Acompte", 100});
        QCOMPARE(f->scalar(QStringLiteral("SELECT concat_ws('|', datepaid, description, amount) FROM bmdocspayments")),
                 QStringLiteral("2024-06-01|Acompte|100"));
        // The document takes the payment's date even though only 100 of its 300 has been paid.
        QCOMPARE(f->scalar(QStringLiteral("SELECT datepaid FROM bmdocs WHERE idbmdoc=%1").arg(id)),
                 QStringLiteral("2024-06-01"));
        // ORDER BY inside the aggregate fixes the order of the lines, without which the comparison
        // could vary from run to run.
        const QString sql = "SELECT string_agg(concat_ws(':', idoeu, amountpaid, date_paid, source, recordref), ',' "
                            "ORDER BY idoeu) FROM rights WHERE idtypeofright=21 AND idbmdoc="
                            + QString::number(id);
        QCOMPARE(f->scalar(sql), rights);
        RegisterBMdocPayment(f->dm->PgConnection1, id, {paid, QDate(2024, 6, 30), "Solde", 200});
        // The second payment adds three more lines and leaves the first three in place: 2 payments
        // x 3 works = 6, or none when the document doesn't generate rights.
        QCOMPARE(f->scalar("SELECT count(*) FROM rights"), QString::number(generate ? 6 : 0));
    }

    void paymentWithoutDate()
    {
        const int id = f->document("F");
        // An invalid QDate stands for no payment date and must reach both tables as NULL.
        RegisterBMdocPayment(f->dm->PgConnection1, id, {QDate(), QDate(2024, 6, 30), QString(), 10});
        QCOMPARE(f->scalar("SELECT datepaid IS NULL FROM bmdocspayments"), QStringLiteral("t"));
        QCOMPARE(f->scalar(QStringLiteral("SELECT datepaid IS NULL FROM bmdocs WHERE idbmdoc=%1").arg(id)),
                 QStringLiteral("t"));
        // Royalty lines are dated by the payment's second date, so they have one even when the
        // payment date is missing.
        QCOMPARE(f->scalar("SELECT DISTINCT date_paid FROM rights"), QStringLiteral("2024-06-30"));
    }

    void paymentRollsBack()
    {
        const int id = f->document("F");
        // CHECK (false) refuses every new royalty line, and NOT VALID lets the constraint be added
        // without checking rows already there. The document must generate rights, as it does by
        // default, or nothing would fail.
        f->exec("ALTER TABLE rights ADD CONSTRAINT never CHECK (false) NOT VALID");
        QVERIFY_THROWS_EXCEPTION(db::Error,
                                 RegisterBMdocPayment(f->dm->PgConnection1, id, {QDate(2024, 6, 1), {}, {}, 5}));
        // The payment must not remain when its royalty lines can't be written: both belong to one
        // transaction.
        QCOMPARE(f->scalar("SELECT count(*) FROM bmdocspayments"), QStringLiteral("0"));
    }

    void documentFiles_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("companyFolder");
        QTest::addColumn<QString>("name");
        // %1 is replaced by the document's number, known only once the row exists. With F2024-0001
        // the name becomes FF2024-0001_P_A_B.docx: kind, number, prefix, then client. An empty
        // prefix also drops its underscore.
        QTest::newRow("prefix") << "P"
                                << "DOCX"
                                << ""
                                << "F%1_P_A_B.docx";
        QTest::newRow("no prefix") << ""
                                   << "DOCX"
                                   << ""
                                   << "F%1_A_B.docx";
        QTest::newRow("pdf") << ""
                             << "PDF"
                             << ""
                             << "F%1_A_B.pdf";
        // A format other than DOCX and PDF gives a name without an extension.
        QTest::newRow("other format") << ""
                                      << "ODT"
                                      << ""
                                      << "F%1_A_B";
    }
    void documentFiles()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, format);
        QFETCH(QString, name);
        const int id = f->document("F");
        const QString number = f->scalar(QStringLiteral("SELECT number FROM bmdocs WHERE idbmdoc=%1").arg(id));
        DocumentTemplate t;
        t.prefix = prefix;
        t.fileFormat = format;
        QString caption;
        const QString file = BMdocDocumentFile(f->dm->PgConnection1, id, "F", t, DocumentsFolder(), &caption);
        QCOMPARE(QFileInfo(file).fileName(), name.arg(number));
        // absolutePath() has no closing slash while CurrentFolder has one, so it is added before
        // comparing. The current folder is expected because neither the company nor the
        // configuration names one.
        QCOMPARE(QFileInfo(file).absolutePath() + "/", f->dm->CurrentFolder);
        // The caption is display text, so it keeps the slash that the file name replaces.
        QCOMPARE(caption, number + " - A/B");
    }

    void companyFolderOfTheYear()
    {
        QTemporaryDir dir;
        // The odd capitals check that the year marker is recognised whatever its case.
        // QString::arg only replaces % followed by a digit, so the marker reaches the database
        // intact.
        f->exec(QStringLiteral("UPDATE societes SET path_documents_invoices='%1/Factures %AnNeE%'").arg(dir.path()));
        const int id = f->document("F");
        DocumentTemplate t;
        t.fileFormat = "PDF";
        const QString file = BMdocDocumentFile(f->dm->PgConnection1, id, "F", t, DocumentsFolder());
        // The folder uses today's year, not the document's, which is dated 2024.
        const QString year = QString::number(QDate::currentDate().year());
        QCOMPARE(QFileInfo(file).absolutePath(), dir.filePath("Factures " + year));
        // Asking for the file name also creates the folder, so the generator can write there at
        // once.
        QVERIFY(QFileInfo(dir.filePath("Factures " + year)).isDir());
    }

    // Documents without a client keep their own number and their company's
    // folder: two of them never share a file.
    void documentFilesWithoutClient()
    {
        QTemporaryDir dir;
        f->exec(QStringLiteral("UPDATE societes SET path_documents_quotes='%1/Devis'").arg(dir.path()));
        const int a = f->document("D"), b = f->document("D");
        // The client is removed after insertion because document() always sets one.
        f->exec(QStringLiteral("UPDATE bmdocs SET idad = NULL WHERE idbmdoc IN (%1, %2)").arg(a).arg(b));
        DocumentTemplate t;
        t.fileFormat = "PDF";
        QString caption;
        const QString fa = BMdocDocumentFile(f->dm->PgConnection1, a, "D", t, DocumentsFolder(), &caption);
        const QString fb = BMdocDocumentFile(f->dm->PgConnection1, b, "D", t, DocumentsFolder());
        const QString number = f->scalar(QStringLiteral("SELECT number FROM bmdocs WHERE idbmdoc=%1").arg(a));
        // Checked first, since the name and caption below are built from this number and would
        // prove little if it were empty.
        QVERIFY(!number.isEmpty());
        // The underscore before the client's name stays even when that name is empty; the number
        // alone keeps the two files apart.
        QCOMPARE(QFileInfo(fa).fileName(), "D" + number + "_.pdf");
        QCOMPARE(QFileInfo(fa).absolutePath(), dir.filePath("Devis"));
        QVERIFY(fa != fb);
        QCOMPARE(caption, number + " - ");
    }

    // ---- the window

    void bothKindsRegistered()
    {
        for (const ActionSpec& a : MainActions()) {
            // An action may have no window class, and a null pointer becomes an empty string here.
            // For the two lists the string has the form "class:kind", and the part after the colon
            // must become the list's DocType.
            const QString cls = QString::fromLatin1(a.windowClass ? a.windowClass : "");
            // Wrapping the name in QByteArray compares the text; two plain char pointers would be
            // compared by address.
            if (QByteArray(a.name) == "aListeDevis" || QByteArray(a.name) == "aListeFactures") {
                QVERIFY2(FormClassRegistered(cls), a.name);
                std::unique_ptr<QWidget> w(CreateForm(cls));
                auto* list = qobject_cast<TFBMdocs*>(w.get());
                QVERIFY(list);
                QCOMPARE(list->DocType, cls.section(':', 1));
            }
        }
    }

    void quotesList()
    {
        const int quote = f->document("D");
        f->document("F");
        RecordingPrompter prompter;
        auto* list = new TFBMdocs("D");
        FormHost::current().addForm(list);
        list->resize(1000, 400);
        QCOMPARE(list->windowTitle(), QStringLiteral("Liste des devis"));
        QCOMPARE(list->frame->qList().rowCount(), 1); // the quote only
        QCOMPARE(list->frame->qList().value("clientname").toString(), QStringLiteral("A/B"));
        QCOMPARE(list->frame->qList().value("activityname").toString(), QStringLiteral("Synchronisation"));
        // navigator: insert makes a new quote, edit opens the focused one
        QTest::mouseClick(list->frame->navButton(6), Qt::LeftButton);
        // the program's sheet of a new quote
        TFFicheBMdoc* created = nullptr;
        // The new sheet isn't handed back by the click, so it is looked up among the open forms by
        // its type.
        for (QWidget* w : FormHost::current().forms())
            if (auto* sheet = qobject_cast<TFFicheBMdoc*>(w))
                created = sheet;
        QVERIFY(created);
        QCOMPARE(created->DocType, QStringLiteral("D"));
        QVERIFY(created->qBMdocs.isEditing());
        // The new quote is still an unsaved insert; cancelling it keeps it out of the row counts
        // checked later.
        created->qBMdocs.cancel();
        // The sheet is deleted by hand on the next line, so closing must not schedule a second
        // deletion.
        created->setAttribute(Qt::WA_DeleteOnClose, false);
        delete created;
        QTest::mouseClick(list->frame->navButton(9), Qt::LeftButton);
        // The list was opened with one quote, which is therefore the focused row.
        QCOMPARE(opened, QList<int>{quote});
        // the quote made an invoice, opened as an invoice
        QTest::mouseClick(list->frame->navButton(16 + list->NavBtn_ConvertToInvoice), Qt::LeftButton);
        // The recorder now holds the edited quote followed by the new invoice, so opened.last() is
        // the invoice's id.
        QCOMPARE(opened.size(), 2);
        QCOMPARE(f->scalar(QStringLiteral("SELECT doctype FROM bmdocs WHERE idbmdoc=%1").arg(opened.last())),
                 QStringLiteral("F"));
        QCOMPARE(prompter.messages, QStringList{"Conversion en facture / Facture créée"});
        // duplicate: the alert, the copy opened, the list not rebuilt
        QTest::mouseClick(list->frame->navButton(16 + list->NavBtn_Duplicate), Qt::LeftButton);
        QCOMPARE(opened.size(), 3);
        QCOMPARE(prompter.messages.last(),
                 QStringLiteral("Duplication / Le document a été dupliqué, actualisez la liste pour le voir"));
        // The copy exists in the database but the list still shows its old rows. After BuildList()
        // there are two, the quote and its copy; the two invoices belong to the other list.
        QCOMPARE(list->frame->qList().rowCount(), 1);
        list->BuildList();
        QCOMPARE(list->frame->qList().rowCount(), 2);
        Screenshot(list, "listebmdocs_quotes");
    }

    // Two payments of 100 on an invoice of 300 leave 100 due; the dialog
    // starts with the amount due.
    void invoicesListPayment()
    {
        const int id = f->document("F");
        RecordingPrompter prompter;
        auto* list = new TFBMdocs("F");
        FormHost::current().addForm(list);
        QCOMPARE(list->windowTitle(), QStringLiteral("Liste des factures"));
        // -1 means the button was not added: an invoice has nothing to convert to.
        QCOMPARE(list->NavBtn_ConvertToInvoice, -1);
        QVERIFY(list->frame->rowButtonsColumn() >= 0);
        // No real amount due is -1 here, so this value surviving would show that the payment
        // dialog never appeared.
        double offered = -1;
        // Must be armed before RegisterPayment(), which doesn't return until the dialog has been
        // answered.
        answerPaymentDialog(&offered, QDate(2024, 7, 1));
        list->RegisterPayment();
        QCOMPARE(offered, 300.0);
        QCOMPARE(prompter.messages.join("\n"), QString());
        QCOMPARE(f->scalar("SELECT string_agg(amount::text, ',') FROM bmdocspayments"), QStringLiteral("100"));
        // The list shows the new amount without a call to BuildList() here: 300 - 100 = 200. The
        // next dialog must then offer 200.
        QCOMPARE(list->frame->qList().value("amountdue").toDouble(), 200.0);
        answerPaymentDialog(&offered, QDate(2024, 7, 1));
        list->RegisterPayment();
        QCOMPARE(offered, 200.0);
        QCOMPARE(list->frame->qList().value("amountdue").toDouble(), 100.0);
        // Two payments on three lines make six royalty lines, though neither payment covers the
        // whole invoice.
        QCOMPARE(f->scalar("SELECT count(*) FROM rights WHERE idbmdoc=" + QString::number(id)), QStringLiteral("6"));
        QCOMPARE(f->scalar("SELECT string_agg(description, ',') FROM bmdocspayments"),
                 QStringLiteral("Virement,Virement"));
        QCOMPARE(prompter.messages, QStringList{});
    }

    void menus()
    {
        f->document("F");
        // One document template per kind shows that the invoices' menu leaves out the quotes' one.
        // The extra list template "court" has a single field, so switching to it is easy to
        // recognise from the columns.
        f->exec("INSERT INTO documenttemplates (name, path, objecttype, fileformat, prefix) VALUES "
                "('Facture PDF', '/modeles/facture.docx', 'F', 'PDF', 'P'), ('Devis', '/modeles/devis.docx', 'D', "
                "'DOCX', NULL);"
                "INSERT INTO listtemplates (name, maintable, virtualtablename) VALUES ('court', 'bmdocs', 'factures');"
                "INSERT INTO ltfields (idlisttemplate, fieldname) SELECT max(idlisttemplate), 'idbmdoc' FROM "
                "listtemplates;");
        RecordingPrompter prompter;
        auto* list = new TFBMdocs("F");
        FormHost::current().addForm(list);
        // The caller owns the menu. The actions and submenus used below belong to it, so it has to
        // live until the end of the test.
        std::unique_ptr<QMenu> menu(list->CreateGlobalMenu());
        const QList<QAction*> top = menu->actions();
        QCOMPARE(top.first()->text(), QStringLiteral("Générer le document..."));
        const QList<QAction*> docs = top.first()->menu()->actions();
        QCOMPARE(docs.size(), 1);
        QCOMPARE(docs.first()->text(), QStringLiteral("Facture PDF"));
        QCOMPARE(docs.first()->statusTip(), QStringLiteral("/modeles/facture.docx"));
        QMenu* lists = top.last()->menu();
        QStringList names;
        // The star marks the checked entry, which lets one comparison cover the names, their order
        // and the template in use.
        for (QAction* a : lists->actions())
            if (!a->isSeparator())
                names << a->text() + (a->isChecked() ? "*" : "");
        QCOMPARE(names, (QStringList{"default*", "court", "Edit list templates"}));
        // generating: the document's file in the documents folder
        docs.first()->trigger();
        QCOMPARE(requests.size(), 1);
        // A reference into the list, good only while no further request is added to it.
        const DocumentRequest& r = requests.first();
        QCOMPARE(r.fileFormat, QStringLiteral("PDF"));
        QCOMPARE(r.jobs.size(), 1);
        QCOMPARE(r.jobs.first().context, QStringLiteral("facture"));
        QCOMPARE(r.jobs.first().templatePath, QStringLiteral("/modeles/facture.docx"));
        // Kind F, number F2024-0001, prefix P from the template and the client with its slash
        // replaced; the extension follows the output format, PDF, not the .docx template.
        QCOMPARE(QFileInfo(r.jobs.first().fileName).fileName(), QStringLiteral("FF2024-0001_P_A_B.pdf"));
        QCOMPARE(r.caption, QStringLiteral("F2024-0001 - A/B"));
        // another list template
        lists->actions().at(1)->trigger();
        QCOMPARE(list->Template, QStringLiteral("court"));
        QCOMPARE(prompter.messages.join("\n"), QString());
        // Choosing the template rebuilds the list at once, leaving only the field that "court"
        // defines.
        QCOMPARE(list->frame->qList().fieldNames(), QStringList{"idbmdoc"});
    }

private:
    // Empty between tests: init() fills it and cleanup() releases it after the windows.
    std::unique_ptr<Fixture> f;
    QList<int> opened;
    QList<DocumentRequest> requests;
};

VESK_GUI_TEST_MAIN(TestListeBMDocs)
#include "tst_listebmdocs.moc"
