// The work sheet driven offscreen on a real database: a new work created,
// every tab edited, saved, closed and reopened with the same values; a new
// work stored at once, kept when closed with "Non" or "Annuler"; the close
// questions in the sheet's order; the share-chain grid's buttons and totals, a holder created from a typed
// name; the rates' contract view; the preview showing exactly what
// findcontracts2 returns; the lettering dialog; and a screenshot of the
// sheet with a real chain.
#include "records/CopyrightPreview.h"
#include "records/FicheDroits.h"
#include "records/FicheExploitationPub.h"
#include "records/FicheOeuvre.h"
#include "records/LettrageOeuvre.h"
#include "records/RoyaltyRates.h"
#include "records/ShareChain.h"
#include "records/ShareChainResolution.h"
#include "records/SheetWidgets.h"
#include "records/WorkDetails.h"
#include "records/frameArboOeuvre.h"
#include "records/frameFicheOeuTags.h"
#include "records/frameFicheOeuvreCodes.h"
#include "records/frameFicheOeuvreCopyright11.h"
#include "records/frameFicheOeuvreDroits.h"
#include "records/frameFicheOeuvreFactures.h"
#include "records/frameFicheOeuvreGroupes.h"
#include "records/frameFicheOeuvrePubs.h"
#include "records/frameFicheOeuvreRetoursDepots.h"
#include "records/frameFicheOeuvreRoyalties.h"
#include "records/frameFicheOeuvreSubTitles.h"

#include "lists/frameSmartList.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/VerticalGrid.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace vesk;

// Qt Test runs the private slots in declaration order, with initTestCase once at the start and
// cleanup after each test, even one that a failed QVERIFY left early. The tests share one database
// fixture, the ids seeded in initTestCase and the process-wide form host. Rows stay in the
// database between tests, so a test filters by the work it created, or empties a table first when
// it needs an exact content.
class TestFicheOeuvre : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Filled by the "idad" opener registered in initTestCase, which notes the id instead of
    // showing a sheet. It outlives a test, so a test clears it just before the action whose
    // openings it compares.
    QList<int> m_openedHolders;
    // Ids of the rows seeded once in initTestCase: the three holders that chainedWork puts in its
    // chain, and a third party placed in the United Kingdom. Zero until then.
    int m_author = 0, m_publisher = 0, m_subpublisher = 0, m_tp = 0;

    QString scalar(const QString& sql) { return m_f->scalar(sql); }
    // Needs a statement that gives back a value, so an INSERT must end with RETURNING on its key.
    // The value arrives as text and toInt turns text that is not a number into 0.
    int insert(const QString& sql) { return scalar(sql).toInt(); }
    static void closeAll()
    {
        for (QWidget* w : FormHost::current().forms())
            w->close();
        // Lets the events queued by the closes run here, so they don't fall into the middle of the
        // next test.
        QApplication::processEvents();
    }
    // A work with a chain: author, publisher, and a sub-publisher in GB.
    int chainedWork(const QString& title)
    {
        // The title is pasted between quotes in the SQL text, so a caller must pass one without an
        // apostrophe.
        const int w =
            insert(QStringLiteral("INSERT INTO oeu (titrelong, cocv) VALUES ('%1', 'T-1') RETURNING idoeu").arg(title));
        // The footer and preview tests depend on these sums: perfowned 50 + 50 + 0 = 100, perfcoll
        // 50 + 50 + 25 = 125, mechowned 0 + 100 + 0 = 100, qpdepsacem 66.67 + 33.33 + 0 = 100. The
        // three rows are controlled and share the letter A; only the sub-publisher has a
        // territory, 826. Changing a share here changes the totals expected in several tests.
        m_f->exec(QStringLiteral(
                      "INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned, perfcoll, "
                      "mechowned, mechcoll, "
                      "qpdepsacem, qpdrmsacem, tisn) VALUES (%1, %2, 'CA', 'A', true, 50, 50, 0, 0, 66.67, 50, NULL), "
                      "(%1, %3, 'E', 'A', true, 50, 50, 100, 100, 33.33, 50, NULL), (%1, %4, 'SE', 'A', true, 0, 25, "
                      "0, 50, 0, 0, 826)")
                      .arg(w)
                      .arg(m_author)
                      .arg(m_publisher)
                      .arg(m_subpublisher));
        return w;
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
        m_f = std::make_unique<test::DataModuleFixture>();
        // 826 is the territory of the chain's sub-publisher and of the seeded third party. 250 and
        // 826 also give the names that the territory hint is checked against.
        m_f->exec(QString::fromUtf8(
            "INSERT INTO territoires (tisn, nom, nom_en, smallcode, isobsolete, members) VALUES "
            "(250, 'FRANCE', 'France', 'FR', false, ''), (826, 'ROYAUME-UNI', 'United Kingdom', 'GB', false, '')"));
        m_f->exec("INSERT INTO societes (nom) VALUES ('Éditions Zel')");
        m_f->exec("INSERT INTO languages (idlanguage, name_en) VALUES (1, 'French'), (2, 'English')");
        m_author = insert("INSERT INTO ad (nom, codeipi) VALUES ('Auteur Un', '00012345678') RETURNING idad");
        m_publisher = insert("INSERT INTO ad (nom) VALUES ('Éditeur Zel') RETURNING idad");
        m_subpublisher = insert("INSERT INTO ad (nom) VALUES ('Sub UK') RETURNING idad");
        // The territory's key is generated by the database, so it is looked up through its tisn
        // rather than written as a number.
        m_tp = insert(QStringLiteral("INSERT INTO thirdparty (nom, idterritoire, viewsubpublishers) VALUES ('PRS', "
                                     "(SELECT idterritoire FROM territoires WHERE tisn=826), true) "
                                     "RETURNING idthirdparty"));
        // The lookups are read after the seed rows are inserted, so they contain them. A holder a
        // test adds later is absent until the lookup is reloaded, which is what
        // holderTypedInTheGrid relies on.
        m_f->dm->OpenLookups();
        m_f->dm->RefreshLookupAD();
        m_f->dm->OpenWorkCodesTypes();
        RegisterRecordOpener("idad", [this](int id) { m_openedHolders << id; });
    }
    void cleanup()
    {
        // whatever a test left pending is dropped
        test::RecordingPrompter prompter;
        // Closing one sheet can ask up to five questions in a row, as
        // closeQuestionsInTheSheetsOrder shows, and several sheets may be open, so far more
        // answers are queued than needed. They are "No" because a "Cancel" would keep the sheet
        // open for the next test.
        for (int i = 0; i < 100; ++i)
            prompter.answers << Answer::No;
        // Has to run while the local prompter is alive and after its answers are queued, since the
        // questions are asked during the close.
        closeAll();
    }

    // The order of these declarations is the order of the run. smallerTabs empties the tags table
    // and replaces the config of the sheet's lists only after newWorkRoundTrip is done with its
    // own tag, and the test that changes the stored sheet settings comes last.
    void newWorkRoundTrip();
    void newWorkIsStoredAtOnce();
    void closeQuestionsInTheSheetsOrder();
    void shareChainButtonsAndTotals();
    void holderTypedInTheGrid();
    void ratesContractView();
    void royaltyLinesTab();
    void smallerTabs();
    void previewShowsWhatTheFunctionReturns();
    void previewFooterCountsOwnedSharesOnce();
    void previewReadsRowsAsTheExport();
    void previewRequestReachesEveryOpenSheet();
    void letteringDialog();
    void screenshotWithARealChain();
};

// Some values are saved through the sheet's own buttons and others by the Post of each tab's
// navigator, then everything is read back from a second sheet built with Create on the same id. No
// answer is queued for the prompter, because this path must raise no question; the empty message
// list at the end confirms it.
void TestFicheOeuvre::newWorkRoundTrip()
{
    test::RecordingPrompter prompter;
    const int group = insert("INSERT INTO groupes (nom) VALUES ('Rentrée') RETURNING idgroupe");
    // The type 'W' is what makes the tag available on a work's sheet; smallerTabs shows a tag of
    // type 'R' being left out.
    const int tag = insert("INSERT INTO tags (name, objecttype) VALUES ('Jazz', 'W') RETURNING idtag");
    TFFicheOeuvre* sheet = TFFicheOeuvre::NewWork(m_f->dm->PgConnection1);
    // A sheet from NewWork is added to the form host by the caller. One from Create is found among
    // the host's forms without this step.
    FormHost::current().addForm(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // The id is known before anything is saved because the row is inserted when the sheet is made;
    // newWorkIsStoredAtOnce checks that row directly.
    const int w = sheet->idoeu();
    QVERIFY(w > 0);
    QCOMPARE(sheet->qOeuvres.state(), db::DataSet::State::Edit);
    QVERIFY(sheet->bOk->isVisible()); // a new work starts in edit state

    // the header and the detail grid
    sheet->ETitre->setFocus();
    QTest::keyClicks(sheet->ETitre, "Ete indien");
    QVERIFY(sheet->vgOeuvre->setValue("interprete", "Joe"));
    QVERIFY(sheet->vgOeuvre->setValue("idsociete", scalar("SELECT idsociete FROM societes LIMIT 1").toInt()));
    QVERIFY(sheet->vgOeuvre->setValue("idlanguage", 2));
    QVERIFY(sheet->vgOeuvre->setValue("donotexport", true));
    // Qt turns a valid date with a null time into midnight. No first-contract date is given
    // anywhere in this test, so the value read after the save can only be derived from this one.
    QVERIFY(sheet->vgOeuvre->setValue("datecontrat", QDateTime(QDate(2020, 5, 17), QTime())));
    QVERIFY(sheet->vgOeuvre->setValue("repnom2", "Rep"));
    // the notes tab
    sheet->showTab(2);
    sheet->mLyrics->setPlainText("La la la");
    sheet->mNotesSoused->setPlainText("Sous-éditeurs");
    QTest::keyClicks(sheet->ENotesDecompte, "Note");
    // Besides storing the header and the notes, this brings the work back to Browse. The codes
    // step below needs that: setPreferred saves at once in Browse, but leaves the edit open when
    // the work is already being edited.
    sheet->bSave->click();
    QCOMPARE(sheet->qOeuvres.state(), db::DataSet::State::Browse);
    // the first-contract date follows the contract date
    QCOMPARE(scalar(QStringLiteral("SELECT datepremiercontrat FROM oeu WHERE idoeu=%1").arg(w)), QString("2020-05-17"));

    // the share chain: rows added through the grid's navigator
    TfrmFicheOeuvreCopyright11* chain = sheet->frmCopyright;
    // Two rows of 50 each, so the reopened sheet must show a perfowned total of 100. The tuples
    // mix an int, a Latin-1 literal and a double, hence the conversion of the role below.
    for (const auto& [holder, role, share] : {std::tuple{m_author, "CA", 50.0}, std::tuple{m_publisher, "E", 50.0}}) {
        chain->navigator()->click(RecordNavigator::Insert);
        chain->qCopyright.setValue("idad", holder);
        chain->qCopyright.setValue("role", QString::fromLatin1(role));
        chain->qCopyright.setValue("perfowned", share);
        // Post stores the row by itself, whatever the state of the work's own record;
        // newWorkIsStoredAtOnce keeps such a row although the work's edit is refused.
        chain->navigator()->click(RecordNavigator::Post);
    }
    QCOMPARE(chain->qCopyright.rowCount(), 2);
    // its columns under captions, never their field names (the hidden ones
    // too: the column chooser shows them)
    for (const grid::GridColumn& c : chain->gCopyright()->columns())
        QVERIFY2(!c.caption.isEmpty() && c.caption != c.field, qPrintable(c.field));
    // the rates
    TfrmFicheOeuvreRoyalties* rates = sheet->frmRoyalties;
    // compare returns 0 for equal texts, so the check passes when the caption differs from the
    // field name, letter case aside. "QPMaster" for qpmaster would still fail.
    for (const char* f : {"qpetdep", "qpetlicences", "qpautre1", "qpmaster"})
        QVERIFY2(
            rates->verticalGrid()->rowItem(QLatin1String(f))->text(0).compare(QLatin1String(f), Qt::CaseInsensitive),
            f);
    // The work has neither rates of its own nor a group with a contract, so the tab starts on its
    // editable grid. ratesContractView covers the other case.
    QVERIFY(!rates->contractView());
    rates->navigator()->click(RecordNavigator::Insert);
    rates->qRoyalties.setValue("idad", m_author);
    rates->qRoyalties.setValue("qpdep", 12.5);
    rates->navigator()->click(RecordNavigator::Post);
    // codes
    sheet->showTab(1);
    sheet->frmCodes->navigator()->click(RecordNavigator::Insert);
    sheet->frmCodes->qCodesOeuvres().setValue("codetype", "ISRC");
    sheet->frmCodes->qCodesOeuvres().setValue("code", "FRZ012345678");
    sheet->frmCodes->navigator()->click(RecordNavigator::Post);
    // Copies the focused code into the work's main code. Nothing is typed in ECode here, yet the
    // reopened sheet must show FRZ012345678 in it.
    sheet->frmCodes->setPreferred(); // the work is in browse: saved at once
    // groups and tags
    sheet->showTab(4);
    sheet->frmGroupes->navigator()->click(RecordNavigator::Insert);
    sheet->frmGroupes->qOeGroupes().setValue("idgroupe", group);
    sheet->frmGroupes->navigator()->click(RecordNavigator::Post);
    // bAdd links the tag that has the focus in the available list, so the list is first placed on
    // the right one.
    QVERIFY(sheet->frmTags->qAvailable.locate({"idtag"}, {tag}));
    sheet->frmTags->bAdd->click();
    QCOMPARE(sheet->frmTags->qLinked.rowCount(), 1);
    // returns and subtitles
    sheet->showTab(5);
    sheet->frmRetours->navigator()->click(RecordNavigator::Insert);
    sheet->frmRetours->query().setValue("message", "Accepted");
    sheet->frmRetours->navigator()->click(RecordNavigator::Post);
    sheet->showTab(6);
    sheet->frmSubtitles->navigator()->click(RecordNavigator::Insert);
    sheet->frmSubtitles->qSubtitles().setValue("title", "Indian summer");
    sheet->frmSubtitles->navigator()->click(RecordNavigator::Post);
    // an advertising use, in its own sheet
    sheet->showTab(8);
    sheet->frmPubs->insertUse();
    // The use's sheet has just been opened, so it is the last form of the host. The cast gives
    // null if another kind of form is there, and the check after it stops the test before the
    // pointer is used.
    auto* pub = qobject_cast<TFExploitationPub*>(FormHost::current().forms().last());
    QVERIFY(pub);
    pub->findChild<QLineEdit*>("titrespot")->setText("Spot");
    // QLineEdit emits textEdited for typed keys but not for setText. Typing the end of the title
    // therefore follows the path of a real edit, and the result expected later is the whole "Spot
    // TV".
    QTest::keyClicks(pub->findChild<QLineEdit*>("titrespot"), " TV");
    pub->BOk->click();
    QApplication::processEvents();
    // The use was stored by its own sheet, so the tab's list is read again before its rows are
    // counted.
    sheet->frmPubs->Open();
    QCOMPARE(sheet->frmPubs->qExploitPub().rowCount(), 1);
    // Ok saves and closes
    sheet->ETitre->setText({});
    QTest::keyClicks(sheet->ETitre, "Ete indien II");
    sheet->bOk->click();
    QApplication::processEvents();
    // Only the address is compared; the sheet may already be destroyed and must not be
    // dereferenced from here on.
    QVERIFY(!FormHost::current().forms().contains(sheet));

    // reopened, the same values
    TFFicheOeuvre* again = TFFicheOeuvre::Create(w);
    QVERIFY(QTest::qWaitForWindowExposed(again));
    QCOMPARE(again->ETitre->text(), QString("Ete indien II"));
    QCOMPARE(again->ECode->text(), QString("FRZ012345678"));
    QCOMPARE(again->vgOeuvre->value("interprete").toString(), QString("Joe"));
    QCOMPARE(again->vgOeuvre->value("idlanguage").toInt(), 2);
    QCOMPARE(again->vgOeuvre->value("donotexport").toBool(), true);
    QCOMPARE(again->vgOeuvre->value("repnom2").toString(), QString("Rep"));
    QCOMPARE(again->mLyrics->toPlainText(), QString("La la la"));
    QCOMPARE(again->mNotesSoused->toPlainText(), QString::fromUtf8("Sous-éditeurs"));
    QCOMPARE(again->ENotesDecompte->text(), QString("Note"));
    QCOMPARE(again->frmCopyright->qCopyright.rowCount(), 2);
    // 50 + 50 from the two rows posted above.
    QCOMPARE(ShareTotal(again->frmCopyright->qCopyright, "perfowned").toDouble(), 100.0);
    QCOMPARE(again->frmRoyalties->qRoyalties.rowCount(), 1);
    QCOMPARE(again->frmRoyalties->qRoyalties.value("qpdep").toDouble(), 12.5);
    again->showTab(1);
    QCOMPARE(again->frmCodes->qCodesOeuvres().text("code"), QString("FRZ012345678"));
    again->showTab(4);
    QCOMPARE(again->frmGroupes->qOeGroupes().value("idgroupe").toInt(), group);
    QCOMPARE(again->frmTags->qLinked.text("tagname"), QString("Jazz"));
    again->showTab(5);
    QCOMPARE(again->frmRetours->query().text("message"), QString("Accepted"));
    again->showTab(6);
    QCOMPARE(again->frmSubtitles->qSubtitles().text("title"), QString("Indian summer"));
    again->showTab(8);
    QCOMPARE(again->frmPubs->qExploitPub().text("titrespot"), QString("Spot TV"));
    again->close();
    QApplication::processEvents();
    QVERIFY(prompter.messages.isEmpty()); // nothing was pending: no question
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu=%1").arg(w)), QString("1"));
}

// Three separate blocks, each with its own sheet and its own prompter, so the messages checked in
// one block cannot come from another.
void TestFicheOeuvre::newWorkIsStoredAtOnce()
{
    {
        // closed with "Non": the pending edit goes, the work and what was
        // attached to it meanwhile stay
        test::RecordingPrompter prompter;
        prompter.answers << Answer::No;
        TFFicheOeuvre* sheet = TFFicheOeuvre::NewWork(m_f->dm->PgConnection1);
        FormHost::current().addForm(sheet);
        const int w = sheet->idoeu();
        // Counted before anything is typed or saved, so the row can only come from the creation of
        // the sheet.
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM oeu WHERE idoeu=%1").arg(w)), QString("1"));
        // The title stays in the pending edit, while the chain row and the advertising use below
        // are stored by their own Post and Ok. The close must then drop the first and keep the
        // other two.
        QTest::keyClicks(sheet->ETitre, "Brouillon");
        sheet->frmCopyright->navigator()->click(RecordNavigator::Insert);
        sheet->frmCopyright->qCopyright.setValue("idad", m_author);
        sheet->frmCopyright->navigator()->click(RecordNavigator::Post);
        sheet->frmPubs->insertUse();
        auto* pub = qobject_cast<TFExploitationPub*>(FormHost::current().forms().last());
        pub->BOk->click();
        QApplication::processEvents();
        sheet->close();
        QApplication::processEvents();
        // Joining the messages checks their number as well as their text: a second question would
        // add a line and break the equality.
        QCOMPARE(prompter.messages.join("\n"), FicheOeuvre::Ask_SaveModificationsToThisWork.text());
        // A title that was never stored is NULL, and COALESCE turns it into a dash, which cannot
        // be mistaken for an empty title or for "Brouillon".
        QCOMPARE(scalar(QStringLiteral("SELECT COALESCE(titrelong, '-') FROM oeu WHERE idoeu=%1").arg(w)),
                 QString("-"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1").arg(w)), QString("1"));
        QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM exploitations_pubs WHERE idoeu=%1").arg(w)), QString("1"));
    }
    {
        // "Annuler" cancels the pending edit and closes; the work stays
        test::RecordingPrompter prompter;
        TFFicheOeuvre* sheet = TFFicheOeuvre::NewWork(m_f->dm->PgConnection1);
        FormHost::current().addForm(sheet);
        const int w = sheet->idoeu();
        QTest::keyClicks(sheet->ETitre, "Annulee");
        sheet->bCancel->click();
        QApplication::processEvents();
        QVERIFY(prompter.messages.isEmpty());
        QCOMPARE(scalar(QStringLiteral("SELECT COALESCE(titrelong, '-') FROM oeu WHERE idoeu=%1").arg(w)),
                 QString("-"));
    }
    {
        // saved, it keeps what was typed
        test::RecordingPrompter prompter;
        TFFicheOeuvre* sheet = TFFicheOeuvre::NewWork(m_f->dm->PgConnection1);
        FormHost::current().addForm(sheet);
        QTest::keyClicks(sheet->ETitre, "Gardee");
        // After this save the work is back in Browse, so the close that follows has nothing to ask
        // and no answer is queued.
        sheet->bSave->click();
        sheet->close();
        QApplication::processEvents();
    }
    // The id was not kept, so the row is found by a title that no other test uses.
    QCOMPARE(scalar("SELECT count(*) FROM oeu WHERE titrelong='Gardee'"), QString("1"));
}

// Five records are left pending, and in an order that differs from the questions: subtitles,
// codes, rates, chain, work are edited, while rates, chain, codes, subtitles, work are asked. The
// messages thus follow the sheet's own order and not that of the edits.
void TestFicheOeuvre::closeQuestionsInTheSheetsOrder()
{
    const int w = chainedWork("Questions");
    test::RecordingPrompter prompter;
    TFFicheOeuvre* sheet = TFFicheOeuvre::Create(w);
    // The codes and subtitles tabs are shown before their data is edited. The rates and the chain
    // are used straight after Create, without showing a tab.
    sheet->showTab(1);
    sheet->showTab(6);
    sheet->frmSubtitles->navigator()->click(RecordNavigator::Insert);
    sheet->frmSubtitles->qSubtitles().setValue("title", "Autre titre");
    sheet->frmCodes->navigator()->click(RecordNavigator::Insert);
    sheet->frmCodes->qCodesOeuvres().setValue("code", "X1");
    sheet->frmRoyalties->navigator()->click(RecordNavigator::Insert);
    sheet->frmRoyalties->qRoyalties.setValue("qpdep", 10.0);
    // One row alone is given the letter Z; the chain was created with A throughout, so the count
    // of Z rows at the end tells whether exactly this edit was saved.
    sheet->frmCopyright->qCopyright.first();
    sheet->frmCopyright->qCopyright.edit();
    sheet->frmCopyright->qCopyright.setValue("lettrage", "Z");
    sheet->qOeuvres.edit();
    sheet->qOeuvres.setValue("titrelong", "Questions ?");
    // Cancel at the chain: the rates were asked first, then nothing more
    prompter.answers << Answer::Yes << Answer::Cancel;
    sheet->close();
    QApplication::processEvents();
    QCOMPARE(prompter.messages, (QStringList{frameFicheOeuvreRoyalties::Msg_SaveRoyaltiesChanges.text(),
                                             frameFicheOeuvreCopyright11::Ask_SaveCopyrightEdits.text()}));
    // "Cancel" stops the close itself, not just the question, so the sheet stays in the host with
    // the rest of its edits still pending.
    QVERIFY(FormHost::current().forms().contains(sheet));
    // The rates had been accepted before the cancelled question, and they stay written. That is
    // why the second close no longer asks about them.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM royaltiesad WHERE idoeu=%1").arg(w)), QString("1"));
    // then all of them in order, the saves together
    prompter.messages.clear();
    // Answers are used up in the order of the questions: chain Yes, codes Yes, subtitles No, work
    // Yes. The counts below follow from it: one Z row, one code, no subtitle and the new title.
    prompter.answers << Answer::Yes << Answer::Yes << Answer::No << Answer::Yes;
    sheet->close();
    QApplication::processEvents();
    QCOMPARE(prompter.messages, (QStringList{frameFicheOeuvreCopyright11::Ask_SaveCopyrightEdits.text(),
                                             frameFicheOeuvreCodes::Msg_SaveCodesChanges.text(),
                                             frameFicheOeuvreSubTitles::Msg_SaveSubtitlesChanges.text(),
                                             FicheOeuvre::Ask_SaveModificationsToThisWork.text()}));
    QVERIFY(!FormHost::current().forms().contains(sheet));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1 AND lettrage='Z'").arg(w)),
             QString("1"));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM codesoeuvres WHERE idoeu=%1").arg(w)), QString("1"));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM subtitles WHERE idoeu=%1").arg(w)), QString("0"));
    QCOMPARE(scalar(QStringLiteral("SELECT titrelong FROM oeu WHERE idoeu=%1").arg(w)), QString("Questions ?"));
}

// Each step builds on the rows left by the one before: 3 rows from chainedWork, 4 after the
// duplicate, 5 after the split, 4 again once one half is deleted. Inserting a step in the middle
// changes the totals and counts further down.
void TestFicheOeuvre::shareChainButtonsAndTotals()
{
    const int w = chainedWork("Boutons");
    test::RecordingPrompter prompter;
    TFFicheOeuvre* sheet = TFFicheOeuvre::Create(w);
    TfrmFicheOeuvreCopyright11* chain = sheet->frmCopyright;
    grid::DataGrid* g = chain->gCopyright();
    auto footer = [&](const QString& field) {
        // the first column of that field
        for (size_t c = 0; c < g->columns().size(); ++c)
            if (g->columns()[c].field == field)
                return std::pair{g->footerLineText(0, field), g->footerLineColor(0, field)};
        return std::pair{QString(), QColor()};
    };
    QCOMPARE(footer("perfowned").first, QString("100,00 %"));
    QVERIFY(!footer("perfowned").second.isValid());         // exactly 100: ordinary
    QVERIFY(!footer("qpdepsacem").second.isValid());        // 66.67 + 33.33 + 0
    QCOMPARE(footer("perfcoll").second, QColor(Qt::red));   // 125
    QCOMPARE(footer("syncowned").first, QString("0,00 %")); // the default of every row
    // a share typed in the row being edited counts at once
    chain->qCopyright.first();
    chain->qCopyright.edit();
    // 49.99 + 50 + 0 = 99.99, one hundredth short of 100, is enough to turn the total red before
    // the row is posted.
    chain->qCopyright.setValue("perfowned", 49.99);
    QCOMPARE(footer("perfowned").second, QColor(Qt::red));
    // Puts the 50 back. The 150 expected after the duplicate and the split is counted from the
    // original shares.
    chain->qCopyright.cancel();

    // duplicate and split the focused row (the author's)
    QVERIFY(chain->qCopyright.locate({"idad"}, {m_author}));
    chain->pressExtraButton(TfrmFicheOeuvreCopyright11::DuplicateHolder);
    QCOMPARE(chain->qCopyright.rowCount(), 4);
    // The buttons act on the focused row, so the publisher's row is looked up again after the
    // duplicate has changed the rows. Holder and role together identify it.
    QVERIFY(chain->qCopyright.locate({"idad", "role"}, {m_publisher, "E"}));
    prompter.answers << Answer::Cancel;
    chain->pressExtraButton(TfrmFicheOeuvreCopyright11::SplitHolder);
    QCOMPARE(chain->qCopyright.rowCount(), 4); // Cancel splits nothing
    prompter.answers << Answer::Yes;
    chain->pressExtraButton(TfrmFicheOeuvreCopyright11::SplitHolder);
    QCOMPARE(chain->qCopyright.rowCount(), 5);
    // Each half of 33.33 is 16.665 before rounding. The expected text is computed with the
    // database's own arrondis, so the test does not fix how that function rounds.
    QCOMPARE(
        scalar(QStringLiteral("SELECT string_agg(qpdepsacem::text, ',') FROM copyrightad WHERE idoeu=%1 AND idad=%2")
                   .arg(w)
                   .arg(m_publisher)),
        scalar("SELECT arrondis(33.33::float8/2) || ',' || arrondis(33.33::float8/2)"));
    // The duplicate added the author's 50 a second time and the split shared the publisher's 50
    // without changing the sum: 50 + 50 + 25 + 25 + 0 = 150.
    QCOMPARE(footer("perfowned").first, QString("150,00 %"));

    // the automatic lettering: a row being edited is saved first, then the rows are read again
    m_f->exec(QStringLiteral("UPDATE copyrightad SET lettrage=NULL WHERE idoeu=%1").arg(w));
    chain->qCopyright.refresh();
    chain->qCopyright.first();
    chain->qCopyright.edit();
    // Left unposted on purpose: the sums of 5 read further down can only be found if the button
    // saved the row before lettering.
    chain->qCopyright.setValue("qpspecialsplitrate", 5.0);
    int dialogs = 0;
    // Stands in for the modal dialog, which would otherwise wait for a user. It counts its calls
    // and returns a fixed result through the comma operator.
    chain->letteringDialog = [&](int) { return ++dialogs, 2; };
    // Emptying the table first leaves one single configuration row, with lettragealpha on,
    // whatever was there before.
    m_f->exec("DELETE FROM config; INSERT INTO config (lettragealpha) VALUES (true)");
    // two controlled publishers since the split: the dialog, and nothing read again
    chain->pressExtraButton(TfrmFicheOeuvreCopyright11::AutomaticLettering);
    QCOMPARE(dialogs, 1);
    QCOMPARE(scalar(QStringLiteral("SELECT sum(qpspecialsplitrate) FROM copyrightad WHERE idoeu=%1").arg(w)),
             QString("5"));
    // Removes the publisher row with the highest key, which leaves one controlled publisher. The
    // next press then letters the chain by itself, and the count of dialogs stays at 1.
    m_f->exec(QStringLiteral("DELETE FROM copyrightad WHERE idcopyright = (SELECT max(idcopyright) FROM copyrightad "
                             "WHERE idoeu=%1 AND role='E')")
                  .arg(w));
    // The row was deleted behind the dataset; without this refresh the chain would still hold it.
    chain->qCopyright.refresh();
    chain->qCopyright.first();
    chain->pressExtraButton(TfrmFicheOeuvreCopyright11::AutomaticLettering);
    QCOMPARE(dialogs, 1);
    QCOMPARE(scalar(QStringLiteral("SELECT string_agg(DISTINCT lettrage, ',') || '/' || sum(qpspecialsplitrate) "
                                   "FROM copyrightad WHERE idoeu=%1")
                        .arg(w)),
             QString("A/5"));
    // Read from the dataset without a refresh by the test, so the button itself must have brought
    // the new letters back into the grid.
    QCOMPARE(chain->qCopyright.value("lettrage").toString(), QString("A"));
}

void TestFicheOeuvre::holderTypedInTheGrid()
{
    const int w = chainedWork("Nouvel acteur");
    test::RecordingPrompter prompter;
    TFFicheOeuvre* sheet = TFFicheOeuvre::Create(w);
    TfrmFicheOeuvreCopyright11* chain = sheet->frmCopyright;
    chain->qCopyright.first();
    // a known name, whatever its case: no question
    QVERIFY(chain->chooseHolderByName("sub uk"));
    QCOMPARE(chain->qCopyright.value("idad").toInt(), m_subpublisher);
    QVERIFY(prompter.messages.isEmpty());
    // an unknown name and Cancel: nothing created
    const QString holders = scalar("SELECT count(*) FROM ad");
    prompter.answers << Answer::Cancel;
    // False tells that no holder was chosen; the count compared after it shows that nothing was
    // inserted either.
    QVERIFY(!chain->chooseHolderByName("Inconnu"));
    QCOMPARE(scalar("SELECT count(*) FROM ad"), holders);
    // Yes: the holder with only its name, the lookup reloaded, its sheet opened
    m_openedHolders.clear();
    prompter.answers << Answer::Yes;
    QVERIFY(chain->chooseHolderByName(QString::fromUtf8("Zoé Nouvelle")));
    const int created = scalar(QString::fromUtf8("SELECT idad FROM ad WHERE nom='Zoé Nouvelle'")).toInt();
    QCOMPARE(prompter.messages.last(),
             frameFicheOeuvreCopyright11::Msg_CreateNewHolder.format({QString::fromUtf8("Zoé Nouvelle")}));
    QCOMPARE(m_openedHolders, QList<int>{created});
    // This lookup was loaded in initTestCase, before the holder existed, so finding the id in it
    // shows that it was reloaded.
    QVERIFY(m_f->dm->qluAdRoy.locate({"idad"}, {created}));
    QCOMPARE(chain->qCopyright.value("idad").toInt(), created);
    // Until this Post the new holder is only in the row being edited. The query after it checks
    // the stored chain.
    chain->navigator()->click(RecordNavigator::Post);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM copyrightad WHERE idoeu=%1 AND idad=%2").arg(w).arg(created)),
             QString("1"));
    // the holder column's button opens the focused row's holder
    m_openedHolders.clear();
    chain->openHolderSheet();
    QCOMPARE(m_openedHolders, QList<int>{created});
}

void TestFicheOeuvre::ratesContractView()
{
    const int w = insert("INSERT INTO oeu (titrelong) VALUES ('Contrats') RETURNING idoeu");
    // Gives the work two contracts, each through a group of its own: level 1 with a rate of 40 and
    // level 2 with 80, both on a base of 50. The rates belong to the contracts, not to the work,
    // so the work has none of its own when the sheet opens.
    for (int level = 1; level <= 2; ++level) {
        const int c =
            insert(QStringLiteral("INSERT INTO contrats (libelle, etage) VALUES ('Niveau %1', %1) RETURNING idcontrat")
                       .arg(level));
        const int g =
            insert(QStringLiteral("INSERT INTO groupes (nom, idcontrat) VALUES ('G%1', %2) RETURNING idgroupe")
                       .arg(level)
                       .arg(c));
        m_f->exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (%1, %2)").arg(g).arg(w));
        m_f->exec(
            QStringLiteral("INSERT INTO royaltiesad (idcontrat, idad, qpdep, baseredevance) VALUES (%1, %2, %3, 50)")
                .arg(c)
                .arg(m_author)
                .arg(level * 40));
    }
    test::RecordingPrompter prompter;
    TFFicheOeuvre* sheet = TFFicheOeuvre::Create(w);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    TfrmFicheOeuvreRoyalties* rates = sheet->frmRoyalties;
    // With rates only on its contracts, the tab shows those instead of the work's own. The warning
    // is visible and the navigator hidden, as these rows are not edited from here.
    QVERIFY(rates->contractView());
    QVERIFY(rates->warning()->isVisible());
    QVERIFY(!rates->navigator()->isVisible());
    QCOMPARE(rates->qRoyaltiesContrats.rowCount(), 1); // the highest level only
    // Creates rates on the work itself from those of the contracts. Once it has its own, the tab
    // leaves the contract view.
    rates->bCopyFromContracts->click();
    QVERIFY(!rates->contractView());
    QVERIFY(!rates->warning()->isVisible());
    QCOMPARE(rates->qRoyalties.rowCount(), 2); // both levels copied
    // the footer's two lines and their colours: 40 + 80 = 120 red; weighted 60 red
    grid::DataGrid* g = rates->gRoyalties();
    QCOMPARE(g->footerLineText(0, "qpdep"), QString("120,00 %"));
    // The second line weights each rate by its base: 40 x 50 / 100 + 80 x 50 / 100 = 20 + 40 = 60.
    QCOMPARE(g->footerLineText(1, "qpdep"), QString("60,00 %"));
    QCOMPARE(g->footerLineColor(0, "qpdep"), QColor(Qt::red));
    QCOMPARE(g->footerLineText(0, "idad"), QString("Total taux"));
    // The filter on idoeu reaches the two copied rows only; the contracts' own rates were inserted
    // with an idcontrat and no idoeu. Two rows of 50.6 give 101.2.
    m_f->exec(QStringLiteral("UPDATE royaltiesad SET qpdep = 50.6, baseredevance = 100 WHERE idoeu=%1").arg(w));
    // The rates were changed directly in the database, so the tab has to read them again before
    // its footer is compared.
    rates->HandleRefresh();
    QCOMPARE(g->footerLineColor(0, "qpdep"), QColor(Qt::red)); // 101.2: more than 1 away
    // 50.5 + 50.5 = 101 sits exactly on the limit, which shows that a gap of 1 still counts as
    // orange and not as red.
    m_f->exec(QStringLiteral("UPDATE royaltiesad SET qpdep = 50.5 WHERE idoeu=%1").arg(w));
    rates->HandleRefresh();
    QCOMPARE(g->footerLineColor(0, "qpdep"), FixedStyle("cxs_orange")->text); // 101: at most 1 away
    // 50.25 + 50.25 = 100.5, inside the orange range but not 100, so it does not become an
    // ordinary total either.
    m_f->exec(QStringLiteral("UPDATE royaltiesad SET qpdep = 50.25 WHERE idoeu=%1").arg(w));
    rates->HandleRefresh();
    const CellStyle* orange = FixedStyle("cxs_orange");
    QCOMPARE(g->footerLineColor(0, "qpdep"), orange->text); // 100.5
    QVERIFY(!g->footerLineColor(0, "qpdrm").isValid());     // empty
    // duplicate a row, then the vertical grid hidden and shown
    rates->qRoyalties.first();
    rates->duplicateFocusedRow();
    QCOMPARE(rates->qRoyalties.rowCount(), 3);
    sheet->bHideVG->click();
    QVERIFY(!rates->verticalGridVisible());
    QVERIFY(sheet->bShowVG->isVisible() && !sheet->bHideVG->isVisible());
    sheet->close();
    QApplication::processEvents();
    QVERIFY(!ReadUserConfigBool(RoyaltiesVGVisibleValue()));
    // The choice to hide the grid is kept in the user's configuration and outlives the sheet, so
    // it is set back for the sheets opened by later tests.
    WriteUserConfigBool(RoyaltiesVGVisibleValue(), true);
}

void TestFicheOeuvre::royaltyLinesTab()
{
    const int w = chainedWork("Droits");
    const int other = chainedWork("Autre");
    // With the other rights templates gone, the one inserted below is the only candidate, and "the
    // first template" can have just one meaning.
    m_f->exec("DELETE FROM listtemplates WHERE maintable='rights'");
    const int tpl = insert("INSERT INTO listtemplates (name, maintable, virtualtablename) VALUES ('lignes', 'rights', "
                           "'rights') RETURNING idlisttemplate");
    m_f->exec(
        QStringLiteral("INSERT INTO ltfields (idlisttemplate, fieldname) VALUES (%1, 'idright'), (%1, 'amountpaid'), "
                       "(%1, 'idimport')")
            .arg(tpl));
    // Two lines for the work under test, one of them from import 12, and one line for another
    // work. The third must not appear in the list and must survive the deletion.
    m_f->exec(QStringLiteral("INSERT INTO rights (idoeu, idimport, amountpaid) VALUES (%1, 12, 10), (%1, NULL, 20), "
                             "(%2, NULL, 30)")
                  .arg(w)
                  .arg(other));
    test::RecordingPrompter prompter;
    TFFicheOeuvre* sheet = TFFicheOeuvre::Create(w);
    // Set before the tab is shown, because showing it is what chooses the template and fills the
    // list.
    sheet->frmDroits->Template = "no longer there";
    sheet->showTab(3);
    TfrmFicheOeuvreDroits* rights = sheet->frmDroits;
    QCOMPARE(rights->Template, QString("lignes")); // the first rights template takes its place
    QCOMPARE(rights->frmSmartList1->qList().rowCount(), 2);
    // Only the line of import 12 passes this filter. A 0 in the same field, tried next, lifts it
    // and both lines come back.
    rights->EImport->setText("12");
    rights->bRefresh->click();
    QCOMPARE(rights->frmSmartList1->qList().rowCount(), 1);
    rights->EImport->setText("0");
    rights->bRefresh->click();
    QCOMPARE(rights->frmSmartList1->qList().rowCount(), 2);
    // a line created in its sheet joins the list at the next reading
    bool done = false;
    rights->navigatorButton(6, done);
    QVERIFY(done);
    auto* line = qobject_cast<TFFicheDroit*>(FormHost::current().forms().last());
    QVERIFY(line);
    // The new line's sheet opens with the work already filled in, so the line belongs to this work
    // without the user choosing it.
    QCOMPARE(line->qRights.value("idoeu").toInt(), w);
    // its works' list tells a work by its title, its code and its holders' names
    const grid::VerticalRow* work = line->vgRights->rowOf(line->vgRights->rowItem("idoeu"));
    QVERIFY(work);
    QCOMPARE(work->lookup.listFields, (QStringList{"titrelong", "cocv", "aggname"}));
    QVERIFY(work->lookup.dataSet->fieldIndex(QStringLiteral("aggname")) >= 0);
    line->qRights.setValue("amountpaid", 40.0);
    line->bOk->click();
    QApplication::processEvents();
    // The line was stored by its own sheet; the list gets it only by being built again. 2 seeded
    // lines + 1 = 3.
    rights->BuildList();
    QCOMPARE(rights->frmSmartList1->qList().rowCount(), 3);
    // deleting them all: one came from an import, so two questions; Cancel at the first deletes nothing
    grid::DataGrid* g = rights->frmSmartList1->grid();
    g->selectSourceRows({0, 1, 2});
    prompter.messages.clear();
    // One message in the recorder shows that "Cancel" at the first question also skips the second.
    prompter.answers << Answer::Cancel;
    rights->navigatorButton(8, done);
    QCOMPARE(prompter.messages.size(), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idoeu=%1").arg(w)), QString("3"));
    // The three rows are selected again before the second attempt, so that it does not depend on
    // what the cancelled one left selected.
    g->selectSourceRows({0, 1, 2});
    prompter.answers << Answer::Yes << Answer::Yes;
    rights->navigatorButton(8, done);
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idoeu=%1").arg(w)), QString("0"));
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM rights WHERE idoeu=%1").arg(other)), QString("1"));
    // lines dropped from another work's list move here once the user agrees
    const int moved = scalar(QStringLiteral("SELECT idright FROM rights WHERE idoeu=%1").arg(other)).toInt();
    prompter.answers << Answer::Yes;
    // The line of the other work is assigned to this one after a single "Yes". The list was empty
    // after the deletion, so its one row is the moved line, and the test does not rebuild the list
    // itself.
    rights->moveLines({moved});
    QCOMPARE(rights->frmSmartList1->qList().rowCount(), 1);
}

// One sheet serves for all the tabs, and rows are often inserted in the database while it is open.
// Those inserted before their tab is first shown are read by showTab; the others need an explicit
// refresh or Open.
void TestFicheOeuvre::smallerTabs()
{
    const int w = chainedWork("Onglets");
    QList<std::pair<QString, int>> opened;
    for (const char* key : {"idcontrat", "idgroupe", "idbmdoc"})
        RegisterRecordOpener(key, [&opened, key](int id) { opened.append({QString::fromLatin1(key), id}); });
    test::RecordingPrompter prompter;
    TFFicheOeuvre* sheet = TFFicheOeuvre::Create(w);
    // codes: the main code of a type, refused for the internal codes
    m_f->exec(QStringLiteral("INSERT INTO codesoeuvres (idoeu, codetype, code) VALUES (%1, 'internal', 'I1'), "
                             "(%1, 'ISRC', 'FR1'), (%1, 'ISRC', 'FR2')")
                  .arg(w));
    sheet->showTab(1);
    TfrmFicheOeuvreCodes* codes = sheet->frmCodes;
    QVERIFY(codes->qCodesOeuvres().locate({"code"}, {"I1"}));
    // The focused code has the type 'internal', so the call answers with a message and changes
    // nothing: no code of the work has ismain set.
    codes->setMain();
    QCOMPARE(prompter.messages.last(), frameFicheOeuvreCodes::Msg_UselessForThisCodeType.text());
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM codesoeuvres WHERE idoeu=%1 AND ismain").arg(w)),
             QString("0"));
    QVERIFY(codes->qCodesOeuvres().locate({"code"}, {"FR2"}));
    codes->setMain();
    // COALESCE spells out a NULL flag. Without it the joined text of FR1 would be NULL and
    // string_agg would leave the row out, hiding what happened to the other code of the type.
    QCOMPARE(
        scalar(QStringLiteral("SELECT string_agg(code || ':' || COALESCE(ismain::text, 'null'), ',' ORDER BY code) "
                              "FROM codesoeuvres WHERE idoeu=%1 AND codetype='ISRC'")
                   .arg(w)),
        QString("FR1:null,FR2:true"));
    // the preferred code while the work is being edited: the edit stays open for the sheet's buttons
    sheet->qOeuvres.edit();
    codes->setPreferred();
    QVERIFY(sheet->qOeuvres.isEditing());
    QCOMPARE(sheet->ECode->text(), QString("FR2"));
    sheet->bSave->click();
    QCOMPARE(scalar(QStringLiteral("SELECT cocv FROM oeu WHERE idoeu=%1").arg(w)), QString("FR2"));

    // tags: the last free tag taken, "Ajouter" does nothing more
    m_f->exec("DELETE FROM taglinks; DELETE FROM tags; INSERT INTO tags (name, objecttype) VALUES ('Seul', 'W'), "
              "('Ligne', 'R')");
    sheet->showTab(4);
    QCOMPARE(sheet->frmTags->qAvailable.rowCount(), 1);
    sheet->frmTags->bAdd->click();
    QCOMPARE(sheet->frmTags->qAvailable.rowCount(), 0);
    // The available list is empty now, so this press has no tag to add; the linked list must keep
    // its single row.
    sheet->frmTags->bAdd->click();
    QCOMPARE(sheet->frmTags->qLinked.rowCount(), 1);
    sheet->frmTags->bRemove->click();
    QCOMPARE(sheet->frmTags->qLinked.rowCount(), 0);
    // groups: a double click opens the contract, or the group
    const int c = insert("INSERT INTO contrats (libelle) VALUES ('C') RETURNING idcontrat");
    const int g = insert(
        QStringLiteral("INSERT INTO groupes (nom, idcontrat) VALUES ('Avec contrat', %1) RETURNING idgroupe").arg(c));
    m_f->exec(QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) VALUES (%1, %2)").arg(g).arg(w));
    // The group was linked after the tab had been shown, so its rows have to be read again.
    sheet->frmGroupes->navigator()->click(RecordNavigator::Refresh);
    sheet->frmGroupes->Open(w);
    // Finds a column by the caption the user sees, so the test doesn't depend on the order of the
    // columns; -1 when no column has that caption.
    auto column = [&](const QString& caption) {
        for (size_t i = 0; i < sheet->frmGroupes->grid()->columns().size(); ++i)
            if (sheet->frmGroupes->grid()->columns()[i].caption == caption)
                return int(i);
        return -1;
    };
    QCOMPARE(sheet->frmGroupes->qOeGroupes().rowCount(), 1);
    QVERIFY(column("Contrat") >= 0);
    sheet->frmGroupes->cellDoubleClicked(0, column("Contrat"));
    sheet->frmGroupes->cellDoubleClicked(0, column(QString::fromUtf8("Groupes de l'œuvre")));
    // The third double click is on a column that opens nothing. Two openings are therefore
    // expected from three clicks, the contract and then the group.
    sheet->frmGroupes->cellDoubleClicked(0, column("Type de groupe"));
    QCOMPARE(opened, (QList<std::pair<QString, int>>{{"idcontrat", c}, {"idgroupe", g}}));

    // advertising uses
    sheet->showTab(8);
    TfrmFicheOeuvrePubs* pubs = sheet->frmPubs;
    QVERIFY(!pubs->navigator()->button(pubs->duplicateButton())->isEnabled()); // an empty list
    m_f->exec(
        QStringLiteral("INSERT INTO exploitations_pubs (idoeu, titrespot, codesfilms, notes) VALUES (%1, 'Spot', 'F1', "
                       "'Note')")
            .arg(w));
    pubs->Open();
    QVERIFY(pubs->navigator()->button(pubs->duplicateButton())->isEnabled());
    prompter.answers << Answer::Cancel;
    pubs->deleteFocused();
    QCOMPARE(pubs->qExploitPub().rowCount(), 1);
    // Other forms may be open at this point, so the count is compared with the one taken just
    // before the copy.
    const qsizetype windows = FormHost::current().forms().size();
    pubs->duplicateFocused();
    QCOMPARE(FormHost::current().forms().size(), windows + 1); // the copy's sheet
    QCOMPARE(pubs->qExploitPub().rowCount(), 2);
    // Counting the rows that have all three values, the original included, shows that the copy
    // carries the texts along and is stored before its sheet is closed.
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM exploitations_pubs WHERE idoeu=%1 AND titrespot='Spot' "
                                   "AND codesfilms='F1' AND notes='Note'")
                        .arg(w)),
             QString("2"));
    // a new use's sheet closed untouched asks whether to save it
    pubs->insertUse();
    auto* fresh = qobject_cast<TFExploitationPub*>(FormHost::current().forms().last());
    prompter.messages.clear();
    // "No" leaves no row behind: the count stays at the two uses that existed before insertUse.
    prompter.answers << Answer::No;
    fresh->close();
    QApplication::processEvents();
    QCOMPARE(prompter.messages, QStringList{FicheExploitationPub::Msg_SheetNotSaved.text()});
    QCOMPARE(scalar(QStringLiteral("SELECT count(*) FROM exploitations_pubs WHERE idoeu=%1").arg(w)), QString("2"));
    prompter.answers << Answer::Yes;
    pubs->deleteFocused();
    QCOMPARE(pubs->qExploitPub().rowCount(), 1);

    // invoices: one with two items on the work is listed twice, and opens its sheet
    const int company = insert("SELECT idsociete FROM societes LIMIT 1");
    const int doc =
        insert(QStringLiteral("INSERT INTO bmdocs (doctype, idsociete, idad, title) VALUES ('F', %1, %2, 'Facture') "
                              "RETURNING idbmdoc")
                   .arg(company)
                   .arg(m_author));
    const int w2 = insert("INSERT INTO oeu (titrelong) VALUES ('Deuxième') RETURNING idoeu");
    // One invoice with an item for this work and an item for another one. The tab lists the items
    // of the sheet's work, so a single row is expected.
    m_f->exec(
        QStringLiteral("INSERT INTO bmdocitem (idbmdoc, idoeu) VALUES (%1, %2), (%1, %3)").arg(doc).arg(w).arg(w2));
    sheet->showTab(9);
    QCOMPARE(sheet->frmFactures->query().rowCount(), 1);
    sheet->frmFactures->openFocused();
    QCOMPARE(opened.last(), (std::pair<QString, int>{"idbmdoc", doc}));
}

void TestFicheOeuvre::previewShowsWhatTheFunctionReturns()
{
    const int w = chainedWork("Aperçu");
    test::RecordingPrompter prompter;
    auto* preview = new TFCopyrightPreview(m_f->dm->PgConnection1, w, m_tp);
    FormHost::current().addForm(preview);
    QCOMPARE(preview->windowTitle(), QString::fromUtf8("Aperçu"));
    // The reference query uses the same sort as the comparison needs, by letter and then by level,
    // because the two results are compared row by row.
    db::Query direct(m_f->dm->PgConnection1,
                     QStringLiteral("SELECT * FROM findcontracts2(:w, :tp, 'CWR') ORDER BY r_lettrage, r_level"));
    // The function takes an array of works, so the single id is passed as an array literal.
    direct.setParam("w", WorkArrayLiteral(w));
    direct.setParam("tp", m_tp);
    direct.open();
    QCOMPARE(preview->qFindCtr.rowCount(), direct.rowCount());
    QCOMPARE(preview->vCopyrightPreview->rowCount(), direct.rowCount());
    // Fields are matched by name, not by position, so the preview's query may give its columns in
    // another order. Values are compared as text.
    for (int r = 0; r < direct.rowCount(); ++r)
        for (const QString& f : direct.fieldNames())
            QCOMPARE(preview->qFindCtr.valueAt(r, preview->qFindCtr.fieldIndex(f)).toString(),
                     direct.valueAt(r, direct.fieldIndex(f)).toString());
    // what the grid shows of the rows: the holders, one group per letter
    QStringList shown;
    grid::DataGrid* g = preview->vCopyrightPreview;
    // p is a position on the screen, which grouping and sorting can change; sourceRowAt turns it
    // into the row of the data behind the grid.
    for (int p = 0; p < g->rowCount(); ++p)
        shown << g->dataModel()->displayText(g->sourceRowAt(p), g->columnOfField("r_fullname"));
    // Sorting makes the check independent of the display order. QString compares by character
    // code, so "Éditeur" comes after "Sub UK".
    shown.sort();
    QCOMPARE(shown, (QStringList{"Auteur Un", "Sub UK", QString::fromUtf8("Éditeur Zel")}));
    // The chain has the single letter A, so its rows form one group.
    QCOMPARE(g->groupCount(), 1);
    // The chain stores collection shares of 50, 50 and 25, which would add up to 125. The shares
    // the function returns for this third party add up to 100.
    QCOMPARE(g->footerValue("r_perfcoll").toDouble(), 50.0 + 25.0 + 25.0);
    // the territory hint: full names, a code without territory as its number
    QVERIFY(preview->qFindCtr.locate({"r_fullname"}, {"Sub UK"}));
    QCOMPARE(preview->territoryHint(preview->qFindCtr.recNo()), QString("ROYAUME-UNI"));
    db::Query hint(m_f->dm->PgConnection1, TerritoryHintSql());
    // The macro chooses the column the names are read from, while the codes go in as a parameter.
    // 250 is a seeded territory and gives its name; 999 is not in the table and stays a number.
    hint.setMacro("nom", "nom");
    hint.setParam("aggname", "{250,999}");
    hint.open();
    QCOMPARE(hint.text("terr"), QString("FRANCE, 999"));
}

void TestFicheOeuvre::previewFooterCountsOwnedSharesOnce()
{
    // writer 50 / publisher 50 / a sub-publisher in GB, for the whole world: the publisher is
    // shown twice (GB and the rest of the world) and its owned share counted once
    const int w = chainedWork("Monde");
    // No territory is given to this third party, so the preview covers the whole world instead of
    // the United Kingdom alone.
    const int world =
        insert("INSERT INTO thirdparty (nom, viewsubpublishers) VALUES ('Monde', true) RETURNING idthirdparty");
    test::RecordingPrompter prompter;
    auto* preview = new TFCopyrightPreview(m_f->dm->PgConnection1, w, world);
    FormHost::current().addForm(preview);
    grid::DataGrid* g = preview->vCopyrightPreview;
    // Three chain rows make four here: the writer, the publisher twice and the sub-publisher.
    QCOMPARE(g->rowCount(), 4);
    // Adding the rows as shown would give 50 + 50 + 50 + 0 = 150. With the publisher counted once,
    // it is 50 + 50 + 0 = 100.
    QCOMPARE(g->footerLineText(0, "r_perfowned"), QString::fromUtf8("Σ 100,00 %"));
    // The publisher owns the whole of this share, so counting both of its rows would give 200.
    QCOMPARE(g->footerLineText(0, "r_mechowned"), QString::fromUtf8("Σ 100,00 %"));
    QCOMPARE(g->footerValue("r_perfowned").toDouble(), 100.0);
}

void TestFicheOeuvre::previewReadsRowsAsTheExport()
{
    // a writer on the old code of the world: the grid shows the holder as
    // the export writes it, on the world (2136), while the row as read keeps
    // the code the function returns
    m_f->exec("INSERT INTO territoires (tisn, nom, nom_en, smallcode, isobsolete, members)"
              " VALUES (1999, 'MONDE ANCIEN', 'Old world', 'XX', false, '') ON CONFLICT DO NOTHING");
    const int writer = insert("INSERT INTO ad (nom) VALUES ('Plume') RETURNING idad");
    const int w = insert("INSERT INTO oeu (titrelong) VALUES ('Ancien monde') RETURNING idoeu");
    m_f->exec(QStringLiteral("INSERT INTO copyrightad (idoeu, idad, role, lettrage, iscontrolled, perfowned, perfcoll,"
                             " mechowned, mechcoll, tisn) VALUES (")
              + QString::number(w) + u',' + QString::number(writer)
              + QStringLiteral(", 'CA', 'A', true, 100, 100, 100, 100, 1999)"));
    const int anywhere = insert("INSERT INTO thirdparty (nom) VALUES ('Partout') RETURNING idthirdparty");
    test::RecordingPrompter prompter;
    auto* preview = new TFCopyrightPreview(m_f->dm->PgConnection1, w, anywhere);
    FormHost::current().addForm(preview);
    QCOMPARE(prompter.messages, QStringList());
    QCOMPARE(preview->qFindCtr.rowCount(), 1);
    // Two sets of rows live side by side in the preview: qFindCtr keeps what the function
    // returned, with 1999, and tHolders has the rows converted for display, with 2136. The grid's
    // texts checked below follow the second.
    QCOMPARE(preview->qFindCtr.valueAt(0, preview->qFindCtr.fieldIndex(u"r_aggtisn")).toString(),
             QStringLiteral("{1999}"));
    grid::DataGrid* g = preview->vCopyrightPreview;
    QCOMPARE(g->rowCount(), 1);
    QCOMPARE(g->dataModel()->displayText(g->sourceRowAt(0), g->columnOfField("r_fullname")), QString("Plume"));
    QCOMPARE(g->dataModel()->displayText(g->sourceRowAt(0), g->columnOfField("r_aggtisnname")), QString("WORLD"));
    QCOMPARE(preview->tHolders.valueAt(0, preview->tHolders.fieldIndex(u"r_aggtisn")).toString(),
             QStringLiteral("{2136}"));
    QCOMPARE(g->footerValue("r_perfcoll").toDouble(), 100.0);
}

// The button is pressed on the second sheet only, yet both open sheets react, each with a preview.
// Both previews are on w2, the work of the sheet that asked, and not on the work of the sheet that
// reacted.
void TestFicheOeuvre::previewRequestReachesEveryOpenSheet()
{
    const int w1 = chainedWork("Un"), w2 = chainedWork("Deux");
    test::RecordingPrompter prompter;
    TFFicheOeuvre::Create(w1);
    TFFicheOeuvre* second = TFFicheOeuvre::Create(w2);
    // Taken after both sheets are open, so the difference counts the previews alone.
    const qsizetype before = FormHost::current().forms().size();
    second->frmCopyright->pressExtraButton(TfrmFicheOeuvreCopyright11::CopyrightPreview);
    QApplication::processEvents();
    QList<TFCopyrightPreview*> previews;
    for (QWidget* f : FormHost::current().forms())
        if (auto* p = qobject_cast<TFCopyrightPreview*>(f))
            previews << p;
    QCOMPARE(FormHost::current().forms().size(), before + 2);
    QCOMPARE(previews.size(), 2);
    for (TFCopyrightPreview* p : previews)
        QCOMPARE(p->idoeu, w2);
}

void TestFicheOeuvre::letteringDialog()
{
    const int w = chainedWork("Lettres");
    // The CASE has no ELSE, so the sub-publisher's letter becomes NULL. The chain now uses A and
    // B, with one row left to letter.
    m_f->exec(QStringLiteral("UPDATE copyrightad SET lettrage = CASE role WHEN 'CA' THEN 'A' WHEN 'E' THEN 'B' END "
                             "WHERE idoeu=%1")
                  .arg(w));
    test::RecordingPrompter prompter;
    TFLettrageOeuvre dialog(m_f->dm->PgConnection1, QStringLiteral("idoeu=%1").arg(w));
    QCOMPARE(dialog.ETitre->text(), QString("Lettres"));
    // The first action has no caption and clears the letter. The letters run to three past the
    // last one in use: with B in use they stop at E, and once C is given, at F. The digits follow.
    QCOMPARE(dialog.actionCaptions(), (QStringList{"", "A", "B", "C", "D", "E", "1", "2", "3"}));
    const int last = dialog.qCopyrightAD.rowCount() - 1;
    // The number is the position in the captions above, where 0 is the empty one, so 3 is "C". The
    // letter is stored at once, as the query after it shows.
    dialog.pressAction(last, 3); // "C" on the sub-publisher
    QCOMPARE(scalar(QStringLiteral("SELECT lettrage FROM copyrightad WHERE idoeu=%1 AND role='SE'").arg(w)),
             QString("C"));
    QCOMPARE(dialog.actionCaptions(), (QStringList{"", "A", "B", "C", "D", "E", "F", "1", "2", "3"}));
    dialog.pressAction(last, 0);
    QCOMPARE(scalar(QStringLiteral("SELECT lettrage IS NULL FROM copyrightad WHERE idoeu=%1 AND role='SE'").arg(w)),
             QString("t"));
    dialog.bClear->click();
    // count on a column skips NULLs, so 0 means that no row of the chain kept a letter.
    QCOMPARE(scalar(QStringLiteral("SELECT count(lettrage) FROM copyrightad WHERE idoeu=%1").arg(w)), QString("0"));
    // run() does not return until the dialog ends, so the click is queued beforehand and fires
    // inside the dialog's own event loop. Placed after run(), it would never be reached.
    QTimer::singleShot(0, &dialog, [&] { dialog.bStop->click(); });
    QCOMPARE(dialog.run(), int(LetteringStopped));
    QTimer::singleShot(0, &dialog, [&] { dialog.reject(); });
    QCOMPARE(dialog.run(), int(LetteringClosed));
}

// Also checks what a closing sheet hands over to the next one. It leaves its choices in the stored
// settings, where they would affect any sheet opened afterwards, so it is best kept as the last
// test.
void TestFicheOeuvre::screenshotWithARealChain()
{
    const int w = chainedWork("Sous le ciel de Paris");
    m_f->exec(QStringLiteral(
                  "INSERT INTO royaltiesad (idoeu, idad, qpdep, qpdrm, baseredevance) VALUES (%1, %2, 50, 50, 100)")
                  .arg(w)
                  .arg(m_author));
    test::RecordingPrompter prompter;
    TFFicheOeuvre* sheet = TFFicheOeuvre::Create(w);
    sheet->resize(1400, 820);
    // The sheet must really be shown and laid out at its new size before it is captured.
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    // The tree is given its work and third party first and filled after that; Fill takes no
    // arguments and uses what was set here.
    sheet->frmArbo->initializeWork(w, m_tp);
    sheet->frmArbo->Fill();
    QCOMPARE(sheet->frmArbo->tlArbo2->topLevelItemCount(), 1);
    QCOMPARE(sheet->frmArbo->tlArbo2->topLevelItem(0)->text(0), QString("Sub UK"));
    QApplication::processEvents();
    const QImage shot = sheet->grab().toImage();
    // Written to the directory the test is run from, under a fixed name, so each run replaces the
    // previous image.
    const QString file = QDir::current().absoluteFilePath("vesk-work-sheet.png");
    QVERIFY(shot.save(file));
    qInfo("screenshot: %s", qPrintable(file));
    // the sheet on the tree's sub-tab, kept for the next sheet of this workstation
    sheet->subTabs->setCurrentIndex(1);
    // The settings are read only after the close and its events. They hold the sub-tab as Y and
    // the third party's id as text, and the next sheet starts from both.
    sheet->close();
    QApplication::processEvents();
    QCOMPARE(scalar("SELECT value FROM settings WHERE token = 'NotUniqueYet.showarbo'"), QString("Y"));
    QCOMPARE(scalar("SELECT value FROM settings WHERE token = 'NotUniqueYet.defaultterritory'"), QString::number(m_tp));
    TFFicheOeuvre* next = TFFicheOeuvre::Create(w);
    QVERIFY(QTest::qWaitForWindowExposed(next));
    QCOMPARE(next->subTabs->currentIndex(), 1);
    QCOMPARE(next->frmArbo->thirdParty(), m_tp);
}

// The class with Q_OBJECT is defined in this .cpp and not in a header, so the moc output has to be
// included after it for the test to link.
VESK_GUI_TEST_MAIN(TestFicheOeuvre)
#include "tst_ficheoeuvre.moc"
