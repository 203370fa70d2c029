// The quote and invoice sheet, offscreen on a real database: a new quote,
// its number from the database, lines and amounts, the client's VAT, the
// prorata spreads, works dropped on the lines, properties kept as JSON,
// the payments of an invoice, the questions on closing.
#include "BMdocsFixture.h"

#include "statements/FicheBMdoc.h"
#include "statements/GenDocs.h"

#include "shell/FormHost.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/LookupCombo.h"

#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

using namespace vesk;
using namespace vesk::test;

// Qt Test calls init() before and cleanup() after each test slot and each data row, so no test
// sees another's sheets. Several tests read bmdocs without a WHERE clause and so rely on the one
// document they made themselves being its sole row.
class TestFicheBMdoc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once, ahead of the tests that reach the sheet by name through CreateForm or by key
    // through OpenRecordByKey instead of calling its constructor.
    void initTestCase() { RegisterStatementsDocuments(); }
    void init() { f = std::make_unique<BMdocsFixture>(); }
    void cleanup()
    {
        // Sheets handed to the FormHost have no other owner in these tests. One that stays open,
        // as in the "cancel stays" row or after a check that failed halfway, is deleted here.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        // The fixture goes after the sheets, because their datasets work on the database it stands
        // for.
        f.reset();
    }

    void newQuote()
    {
        RecordingPrompter prompter;
        // The letter after the colon chooses the kind of document: D gives a quote, and F gives an
        // invoice in missingCompanyStopsTheSave.
        QWidget* w = CreateForm("TFFicheBMdoc:D");
        auto* sheet = qobject_cast<TFFicheBMdoc*>(w);
        QVERIFY(sheet);
        sheet->resize(900, 700);
        // Qt reports a child as visible only when its window is shown. Without this call the check
        // on BOk below would fail, and the later one that it is hidden would pass for the wrong
        // reason.
        sheet->show();
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Nouveau devis"));
        QCOMPARE(sheet->Edatedoc->date(), QDate::currentDate());
        // Tab 1 holds the payments. It is hidden for a quote and shown for an invoice, see
        // invoiceShowsItsPayments.
        QVERIFY(!sheet->tabs->isTabVisible(1));
        // No line can be entered before the document exists in the database; the grid opens once
        // BCreate has saved it.
        QVERIFY(!sheet->gLines->isEnabled());
        QCOMPARE(sheet->qBMdocs.text("currency"), QStringLiteral("EUR"));
        QCOMPARE(sheet->BCreate->text(), QStringLiteral("Créer"));
        QVERIFY(sheet->BOk->isVisible());
        // the lists offer invoiceable clients and invoicing companies only
        QCOMPARE(sheet->qClients.rowCount(), 2);
        QCOMPARE(sheet->qSocietes.rowCount(), 1);
        sheet->cbSociete->setKeyValue(1);
        sheet->cbClient->setKeyValue(6);
        // Choosing client 6 is enough to bring its VAT rate into the record; nothing is typed in
        // the rate field.
        QCOMPARE(sheet->qBMdocs.value("vatrate").toDouble(), 20.0);
        sheet->Etitle->setText("Synchro film");
        // QLineEdit::setText does not emit textEdited, which Qt keeps for typing by the user, so
        // the signal is sent by hand to stand for keystrokes.
        Q_EMIT sheet->Etitle->textEdited(sheet->Etitle->text());
        QTest::mouseClick(sheet->BCreate, Qt::LeftButton);
        QVERIFY2(prompter.messages.isEmpty(), qPrintable(prompter.messages.join("\n")));
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Fiche devis"));
        // The number carries the current year and a counter that starts at 1: a first quote made
        // in 2024 reads DV2024-0001.
        QCOMPARE(sheet->Enumber->text(), QStringLiteral("DV%1-0001").arg(QDate::currentDate().year()));
        QVERIFY(sheet->gLines->isEnabled());
        QVERIFY(!sheet->BOk->isVisible());
        QCOMPARE(f->scalar("SELECT title FROM bmdocs"), QStringLiteral("Synchro film"));
        Screenshot(sheet, "fichebmdoc_new_quote");
    }

    void missingCompanyStopsTheSave()
    {
        RecordingPrompter prompter;
        auto* sheet = qobject_cast<TFFicheBMdoc*>(CreateForm("TFFicheBMdoc:F"));
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Nouvelle facture"));
        // Nothing was chosen, so the save must return false, tell the user once and name the
        // missing column in the details.
        QVERIFY(!sheet->Save());
        QCOMPARE(prompter.messages.size(), 1);
        QCOMPARE(prompter.messages.first(), QStringLiteral("Une valeur obligatoire n'a pas été saisie."));
        QVERIFY(prompter.details.first().contains("idsociete"));
        // The record is still being edited after the refusal, so what was entered is not lost and
        // the user can complete it.
        QVERIFY(sheet->qBMdocs.isEditing());
        QCOMPARE(f->scalar("SELECT count(*) FROM bmdocs"), QStringLiteral("0"));
    }

    // Lines: the price follows unit price × units; the amount before tax is
    // the sum of the prices; VAT and total follow it.
    void linesAndAmounts()
    {
        // The second argument is the amount before tax, as the prorata test shows; it starts at 0
        // so that the sum below can come from the lines alone.
        const int id = f->document("D", 0);
        // With an empty kind the sheet takes it from the stored document: the title says quote
        // although no D was passed.
        TFFicheBMdoc sheet("", id);
        QCOMPARE(sheet.windowTitle(), QStringLiteral("Fiche devis"));
        sheet.qBMdocs.edit();
        sheet.qBMdocs.setValue("vatrate", 20.0);
        // Posting ends the edit. The isEditing() check further down then proves that recomputing
        // the amounts puts the record back into editing by itself.
        sheet.qBMdocs.post();
        auto& lines = sheet.qBMDocItems;
        lines.append();
        lines.setValue("idoeu", 1);
        lines.setValue("unitprice", 2.5);
        lines.setValue("units", 4);
        lines.post();
        // 2.5 × 4 = 10, worked out from the two values set above; price itself was never set on
        // this line.
        QCOMPARE(lines.value("price").toDouble(), 10.0);
        // the ISRC code of the work goes with it
        QCOMPARE(lines.value("idcodeoeuvre").toInt(), 50);
        lines.append();
        lines.setValue("idoeu", 2);
        // This line has neither unit price nor units. A price entered directly must stay as it is,
        // which gives 10 + 0.35 = 10.35 in the sum.
        lines.setValue("price", 0.35);
        lines.post();
        // The amounts are read after the pending events have run, since the sheet may total the
        // lines later than the post() that changed them.
        QCoreApplication::processEvents();
        QCOMPARE(sheet.qBMdocs.value("amountgross").toDouble(), 10.35);
        // 10.35 at 20 % gives 2.07 of VAT and a total of 12.42. The expected values repeat the
        // arithmetic unrounded, so a result rounded differently would show.
        QCOMPARE(sheet.qBMdocs.value("amountvat").toDouble(), 10.35 * 20 / 100);
        QCOMPARE(sheet.qBMdocs.value("amountit").toDouble(), 10.35 + 10.35 * 20 / 100);
        QVERIFY(sheet.qBMdocs.isEditing());
        QVERIFY(sheet.Save());
        QCOMPARE(f->scalar("SELECT amountgross FROM bmdocs"), QStringLiteral("10.35"));
        // a changed VAT rate alone does not recompute
        sheet.Evatrate->setText("10");
        // setText does not emit editingFinished either. Recomputing at 10 % would give 11.385, but
        // the total has to stay at 12.42.
        Q_EMIT sheet.Evatrate->editingFinished();
        QCOMPARE(sheet.qBMdocs.value("amountit").toDouble(), 10.35 + 10.35 * 20 / 100);
    }

    void clientVatRate()
    {
        const int id = f->document("D");
        TFFicheBMdoc sheet("D", id);
        sheet.cbClient->setKeyValue(8); // no VAT rate of its own
        // A client without a rate gets 5.5 and not an empty value or the rate of the client
        // before. Going back to client 6 replaces it again.
        QCOMPARE(sheet.qBMdocs.value("vatrate").toDouble(), 5.5);
        sheet.cbClient->setKeyValue(6);
        QCOMPARE(sheet.qBMdocs.value("vatrate").toDouble(), 20.0);
    }

    void prorata()
    {
        // 10 is the amount to spread. The three lines are inserted before the sheet is opened, so
        // that it finds them when it loads.
        const int id = f->document("D", 10);
        for (int w = 1; w <= 3; ++w)
            f->exec(
                QStringLiteral("INSERT INTO bmdocitem (idbmdoc, idoeu, duration) VALUES (%1, %2, 1)").arg(id).arg(w));
        TFFicheBMdoc sheet("D", id);
        sheet.ProrataTemporis();
        // The prices are read from the database although Save() was not called: the spread writes
        // the lines itself. Equal durations give 10 / 3, cut to 3.33, and the last line takes the
        // rest, 10 - 6.66 = 3.34.
        QCOMPARE(f->scalar(QStringLiteral("SELECT string_agg(price::text, ' ' ORDER BY idoeu) FROM bmdocitem")),
                 QStringLiteral("3.33 3.33 3.34"));
        QCoreApplication::processEvents();
        // The lines add up to the amount that was spread, so totalling them again leaves it
        // unchanged.
        QCOMPARE(sheet.qBMdocs.value("amountgross").toDouble(), 10.0);
        // The second spread works from the value now in the sheet's record, not from the stored
        // one: 100 / 3 is cut to 33.33 and the last line gets 33.34.
        sheet.qBMdocs.setValue("amountgross", 100.0);
        sheet.ProrataTitulis();
        QCOMPARE(f->scalar(QStringLiteral("SELECT string_agg(price::text, ' ' ORDER BY idoeu) FROM bmdocitem")),
                 QStringLiteral("33.33 33.33 33.34"));
    }

    void droppedWorks()
    {
        const int id = f->document("D");
        TFFicheBMdoc sheet("D", id);
        // The result counts the works handled, not the lines added. The next call also returns 2,
        // though work 2 already has its line and work 3 alone adds one, which makes 3 lines.
        QCOMPARE(sheet.DropWorks({1, 2}), 2);
        // a work already on a line is skipped without error
        QCOMPARE(sheet.DropWorks({2, 3}), 2);
        QCOMPARE(sheet.qBMDocItems.rowCount(), 3);
        QCOMPARE(f->scalar("SELECT count(*) FROM bmdocitem"), QStringLiteral("3"));
    }

    void propertiesSurviveSavingAndReopening()
    {
        const int id = f->document("D");
        {
            // The inner block destroys the first sheet, so the second can show nothing but what
            // went through the database.
            TFFicheBMdoc sheet("D", id);
            sheet.cbActivity->setKeyValue(3);
            // QComboBox emits activated for a choice by the user and not for a change made by
            // code, so it is sent by hand. Activity 3 then brings its two properties.
            Q_EMIT sheet.cbActivity->activated(sheet.cbActivity->currentIndex());
            QCOMPARE(sheet.vtProps.rowCount(), 2);
            QCOMPARE(sheet.qBMdocs.text("title"), QStringLiteral("Synchro")); // not blank: kept
            sheet.vtProps.first();
            sheet.vtProps.edit();
            sheet.vtProps.setValue("value", "Le \"Grand\" film");
            sheet.vtProps.post();
            // Copies the current property, the first one, and puts the copy at the end: rows 0 and
            // 2 have the same value below, and "Durée" stays in row 1.
            sheet.DuplicateProperty();
            // Changing the properties must mark the document itself as edited, because they are
            // stored in one of its columns and go out with its Save().
            QVERIFY(sheet.qBMdocs.isEditing());
            QVERIFY(sheet.Save());
        }
        TFFicheBMdoc again("", id);
        QCOMPARE(again.vtProps.rowCount(), 3);
        // valueAt takes row then column; the columns are sort order 0, description 1, value 2 and
        // list name 3.
        QCOMPARE(again.vtProps.valueAt(0, 2).toString(), QStringLiteral("Le \"Grand\" film"));
        QCOMPARE(again.vtProps.valueAt(2, 2).toString(), QStringLiteral("Le \"Grand\" film"));
        QCOMPARE(again.vtProps.valueAt(1, 1).toString(), QStringLiteral("Durée"));
    }

    // Whatever a user types in a property comes back as typed, and the sort
    // order with it, through the stored text and the database.
    void propertyTextsSurviveAsTyped_data()
    {
        QTest::addColumn<QString>("text");
        // Text with %1 or %4 would be altered if the JSON were built by chained QString::arg
        // calls, because a later call also replaces markers inside a value already inserted.
        QTest::newRow("percent and digit") << QStringLiteral("Remise 10%1");
        QTest::newRow("the fourth marker") << QStringLiteral("%4 de %2");
        QTest::newRow("quotes") << QStringLiteral("Le \"Grand\" film, l'été");
        // In C++ source this is a backslash followed by the letter n, not a line break; reading it
        // back as a line break would mean one escape too few.
        QTest::newRow("backslashes") << QStringLiteral("C:\\films\\n\\%1");
        // The last character lies outside the 16-bit range and takes two QChars, so it also tests
        // surrogate pairs.
        QTest::newRow("non-Latin") << QStringLiteral("Кино 映画 سينما 🎬");
        // JSON forbids raw control characters inside strings: line break, tab and 0x01 all have to
        // be escaped for the server to accept the text.
        QTest::newRow("controls") << QStringLiteral("ligne 1\nligne 2\tfin\x01");
    }
    void propertyTextsSurviveAsTyped()
    {
        QFETCH(QString, text);
        const int id = f->document("D");
        {
            TFFicheBMdoc sheet("D", id);
            // The new row is already open for editing, so values can be set at once and posted.
            sheet.AddProperty();
            sheet.vtProps.setValue("description", text);
            sheet.vtProps.setValue("value", text);
            sheet.vtProps.setValue("listname", text);
            sheet.vtProps.post();
            sheet.AddProperty();
            sheet.vtProps.setValue("description", QStringLiteral("Second"));
            // A second, different value shows that the rows are not mixed up; its sort order must
            // come back as 1.
            sheet.vtProps.setValue("value", QString(text + text));
            sheet.vtProps.post();
            QVERIFY(sheet.qBMdocs.isEditing());
            QVERIFY(sheet.Save());
        }
        // the server reads the stored text as JSON
        QCOMPARE(f->scalar(QStringLiteral("SELECT attributes::json->0->>'value' FROM bmdocs WHERE idbmdoc=%1").arg(id)),
                 text);
        QCOMPARE(
            f->scalar(QStringLiteral("SELECT attributes::json->1->>'sortorder' FROM bmdocs WHERE idbmdoc=%1").arg(id)),
            QStringLiteral("1"));
        TFFicheBMdoc again("", id);
        QCOMPARE(again.vtProps.rowCount(), 2);
        for (int col = 1; col <= 3; ++col)
            QCOMPARE(again.vtProps.valueAt(0, col).toString(), text);
        QCOMPARE(again.vtProps.valueAt(0, 0).toInt(), 0);
        QCOMPARE(again.vtProps.valueAt(1, 0).toInt(), 1);
        QCOMPARE(again.vtProps.valueAt(1, 2).toString(), text + text);
    }

    // A property of a list offers that list's items; another is free text.
    void propertyValueEditor()
    {
        const int id = f->document("D");
        TFFicheBMdoc sheet("D", id);
        sheet.show();
        sheet.vtProps.appendRow({0, "Support", "", "supports"});
        sheet.vtProps.appendRow({1, "Note", "", ""});
        auto* view = sheet.gProps->findChild<QAbstractItemView*>();
        const int col = sheet.gProps->columnOfField("value");
        QStyleOptionViewItem option;
        for (int row : {0, 1}) {
            // The current record and the index given to the delegate must be the same row, since
            // the value written through the delegate is read back from the current record.
            sheet.vtProps.moveTo(row);
            const QModelIndex index = view->model()->index(row, col);
            // Called directly, the delegate leaves the editor to the caller. Deleting it also
            // takes it off the viewport, its parent, so it is not freed twice.
            std::unique_ptr<QWidget> editor(
                view->itemDelegateForColumn(col)->createEditor(view->viewport(), option, index));
            auto* combo = qobject_cast<QComboBox*>(editor.get());
            // Row 1 has an empty list name and must get a plain editor, not a combo.
            if (row == 1) {
                QVERIFY(!combo);
                continue;
            }
            QVERIFY(combo);
            QCOMPARE(combo->count(), 2);
            QCOMPARE(combo->itemText(1), QStringLiteral("Publicité"));
            combo->setEditText("Série"); // free text is allowed too
            view->itemDelegateForColumn(col)->setModelData(combo, view->model(), index);
            QCOMPARE(sheet.vtProps.value("value").toString(), QStringLiteral("Série"));
        }
    }

    void invoiceShowsItsPayments()
    {
        const int id = f->document("F");
        // One arg() call fills both %1 places with the same document number.
        f->exec(QStringLiteral("INSERT INTO bmdocspayments (idbmdoc, datepaid, description, amount) VALUES "
                               "(%1, '2024-04-01', 'Acompte', 100), (%1, '2024-05-02', 'Solde', 200)")
                    .arg(id));
        // On the heap, because the FormHost keeps the sheet until cleanup() deletes it.
        auto* sheet = new TFFicheBMdoc("", id);
        FormHost::current().addForm(sheet);
        sheet->resize(900, 700);
        QCOMPARE(sheet->windowTitle(), QStringLiteral("Fiche facture"));
        QVERIFY(sheet->tabs->isTabVisible(1));
        QCOMPARE(sheet->qbmdocpayments.rowCount(), 2);
        QCOMPARE(sheet->Enumber->text(), QStringLiteral("FA2024-0001"));
        QCOMPARE(sheet->Edatedue->date(), QDate(2024, 4, 5));
        Screenshot(sheet, "fichebmdoc_invoice");
        sheet->tabs->setCurrentIndex(1);
        Screenshot(sheet, "fichebmdoc_invoice_payments");
    }

    void unknownDocument()
    {
        try {
            // The constructor itself throws when the key matches no document, so no half-filled
            // sheet can come out of it.
            TFFicheBMdoc sheet("", 999);
            QFAIL("no failure");
        } catch (const Failure& e) {
            QCOMPARE(e.message(), QStringLiteral("Unknown DocType bmdoc=999"));
        }
        // through the opener, the message reaches the user
        RecordingPrompter prompter;
        // The same failure must not escape from here: the opener turns it into one message with
        // the same text.
        OpenRecordByKey("idbmdoc", 999);
        QCOMPARE(prompter.messages, QStringList{"Unknown DocType bmdoc=999"});
    }

    void closingAnEditedSheet_data()
    {
        // title is what the database holds after the attempt, not what the field shows. After
        // Cancel the sheet still shows "Changé" while the stored title is "Synchro".
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("title");
        QTest::newRow("yes saves") << int(Answer::Yes) << true << "Changé";
        QTest::newRow("no abandons") << int(Answer::No) << true << "Synchro";
        QTest::newRow("cancel stays") << int(Answer::Cancel) << false << "Synchro";
    }
    void closingAnEditedSheet()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QString, title);
        RecordingPrompter prompter;
        const int id = f->document("D");
        // On the heap, since an accepted close deletes the sheet; QPointer turns null when that
        // happens.
        auto* sheet = new TFFicheBMdoc("D", id);
        FormHost::current().addForm(sheet);
        QPointer<TFFicheBMdoc> alive(sheet);
        sheet->Etitle->setText("Changé");
        Q_EMIT sheet->Etitle->textEdited("Changé");
        // The answer has to wait in the queue before close(), which asks its question and returns
        // only once it is answered.
        prompter.answers.enqueue(Answer(answer));
        QCOMPARE(sheet->close(), closed);
        QCOMPARE(prompter.messages, QStringList{"La fiche n'est pas enregistrée. \r\nEnregistrer la fiche ?"});
        QCOMPARE(f->scalar("SELECT title FROM bmdocs"), title);
        // A widget deleted on close goes through deleteLater, and processEvents() does not handle
        // that event. It is sent explicitly, so alive can be checked at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(alive.isNull(), closed);
    }

private:
    std::unique_ptr<BMdocsFixture> f;
};

// The class is declared in a .cpp file, so its moc output has to be included at the end, after the
// declaration.
VESK_GUI_TEST_MAIN(TestFicheBMdoc)
#include "tst_fichebmdoc.moc"
