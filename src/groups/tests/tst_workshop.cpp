// The workshop and the holders page of the group sheet, driven offscreen on
// a real database: an action on the shareholders from its inputs to the
// rows and the log, the question before removing every holder (cancelled,
// then answered), a refusal, and one action of every other page, each
// through its buttons; screenshots of the pages.
#include "groups/Atelier2.h"
#include "groups/ListeGroupesOeuvres.h"
#include "groups/frameAtelierActionSurActeurs.h"
#include "groups/frameAtelierActionSurGroupes.h"
#include "groups/frameAtelierActionsSurOeuvres.h"
#include "groups/frameAtelierActionsSurTaux.h"
#include "groups/frameAtelierAssociationDeContrats.h"
#include "groups/frameFicheGroupeActeursDuGroupe.h"
#include "groups/frameFicheGroupeAtelier.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/LookupCombo.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace vesk;
using A = ShareholderAction;

// Drives the group sheet offscreen through its own buttons and then reads back what changed: the
// tables by SQL, the questions and refusals from the recording prompter, and the sheet's log text.
// Each test starts from a new database with the same rows, a new prompter and a new sheet opened
// on group 10, so the tests share no rows and can run in any order. The small helpers bring a page
// to front and return it with its real type, so that a test can set inputs, click, and compare.
// Answers to questions must be queued before the click that asks them. Teardown goes the other way
// round from setup: widgets first, then prompter, then database.
class TestWorkshop : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Keeps the texts shown to the user in messages and takes its replies from answers. A refusal
    // and a question both end up in messages, so tests that expect silence check that the list is
    // empty.
    std::unique_ptr<test::RecordingPrompter> m_p;
    std::unique_ptr<TFAtelierCatalogue> m_sheet;
    // One folder for the whole run, unlike the other members, which init makes again for each
    // test.
    QTemporaryDir m_folder;

    void exec(const QString& sql) { m_f->exec(sql); }
    QString q(const QString& sql) { return m_f->scalar(sql); }
    // Splitting an empty log gives a list holding one empty string, not an empty list. Tests that
    // expect no log therefore compare the plain text instead of calling this.
    QStringList logLines() const { return m_sheet->mLogs->toPlainText().split(u'\n'); }

    // Activates the tile before asking for its page, and so also brings the workshop back to front
    // after an action has switched the sheet to the works list. Returns null if the page is
    // missing or of another type, which callers check.
    TfrmFicheGroupeAtelier* workshop()
    {
        m_sheet->ActivateTile(TFAtelierCatalogue::TileWorkshop);
        return qobject_cast<TfrmFicheGroupeAtelier*>(m_sheet->page(TFAtelierCatalogue::TileWorkshop));
    }
    // Activates the page before reading it, because a page other than the first does not exist
    // until it is chosen. Null means that the workshop is missing or that the page is not of type
    // Page, so each test verifies the result before using it.
    template<typename Page> Page* page(int p)
    {
        TfrmFicheGroupeAtelier* w = workshop();
        if (!w)
            return nullptr;
        w->ActivatePage(p);
        return qobject_cast<Page*>(w->page(p));
    }
    // Reads the key back after setting it, so that a key the list did not take is reported here
    // under the combo's name, not later as a puzzling wrong result. By default a failed check
    // leaves only this helper: the calling test is marked failed but goes on.
    static void choose(grid::LookupCombo* c, const QVariant& key)
    {
        c->setKeyValue(key);
        QVERIFY2(c->keyValue() == key, qPrintable(c->objectName()));
    }
    // Calling click() on a disabled button does nothing and says nothing, hence the check first: a
    // button that should have been enabled is reported by name.
    static void click(QAbstractButton* b)
    {
        // (not a mouse click: the page scrolls, and a button out of sight takes no click there)
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        b->click();
    }

private Q_SLOTS:
    // Qt Test runs this once, before the first init. The prefix has to be set by then, because
    // init deletes the registry key it names.
    void initTestCase()
    {
        RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk");
        QVERIFY(m_folder.isValid());
    }
    // The order matters: the database fixture comes first because DM and the inserts depend on it,
    // the prompter is in place before any widget can ask something, and the rows are there before
    // the sheet loads its lists.
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_p = std::make_unique<test::RecordingPrompter>();
        DM->ProgramFolder = m_folder.path();
        DeleteRegistryKey(RegistryPrefix);
        for (const char* sql : {
                 "INSERT INTO ad (idad, nom, lastname, firstname, controlled) VALUES (1, 'AUTEUR A', 'DE LA FONTAINE', "
                 "'JEAN', false), (2, 'COMPO B', NULL, NULL, false), (3, 'EDITEUR E1', NULL, NULL, true), "
                 "(4, 'SOUSED S1', NULL, NULL, true), (5, 'NOUVEL AD', NULL, NULL, NULL)",
                 "INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma'), (5, 'Outside'), "
                 "(6, 'HELLO')",
                 "INSERT INTO groupes (idgroupe, nom) VALUES (10, 'Album'), (20, 'Autre')",
                 "INSERT INTO oegroupes (idgroupe, idoeu) VALUES (10, 1), (10, 2), (10, 3), (20, 5), (20, 1), (20, 6)",
                 "INSERT INTO copyrightad (idcopyright, idoeu, idad, role, perfowned, perfcoll, mechowned, mechcoll, "
                 "lettrage, iscontrolled) VALUES "
                 "(1, 1, 1, 'CA', 50, 50, 50, 50, 'A', false), (2, 1, 3, 'E', 30, 30, 30, 30, 'A', true), "
                 "(3, 1, 4, 'SE', 20, 20, 20, 20, 'A', true), (4, 2, 2, 'C', 60, 60, 60, 60, NULL, false), "
                 "(5, 2, 3, 'E', 40, 40, 40, 40, NULL, true), (6, 5, 3, 'E', 100, 100, 100, 100, 'A', true)",
                 "INSERT INTO sprd (idsprd, name, doesperf, doesmech) VALUES (1, 'SACEM', true, false), (2, 'SDRM', "
                 "false, true)",
                 "INSERT INTO extcg (idcg, code, idsprd, idadcedant, isactive) VALUES (11, 'CG11', 1, 3, true)",
                 "DELETE FROM listtemplates",
                 "INSERT INTO listtemplates (idlisttemplate, name, maintable, virtualtablename) VALUES "
                 "(1, 'default', 'oegroupes', 'oegroupes'), (3, 'copyright', 'copyrightad', 'actorsinworks')",
                 "INSERT INTO ltfields (idlisttemplate, fieldname) VALUES (1, 'idoeu'), (1, 'titrelong'), "
                 "(3, 'idcopyright'), (3, 'idoeu'), (3, 'actorname'), (3, 'role')",
                 "SELECT setval('groupes_id_seq', 100), setval('copyrightad_id_seq', 100), "
                 "setval('listtemplates_idlisttemplate_seq', 100)",
             })
            exec(QString::fromUtf8(sql));
        RegisterGroups();
        m_sheet = std::make_unique<TFAtelierCatalogue>(10);
        // The unique_ptr owns the sheet. If closing it also deleted it, the reset in cleanup would
        // delete it a second time.
        m_sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        m_sheet->resize(1280, 900);
        m_sheet->show();
    }
    // Widgets go before the prompter and the database, as they may still use both while being
    // destroyed.
    void cleanup()
    {
        m_sheet.reset();
        // Forms opened by a test are not owned by the fixture, so those still registered are
        // deleted here and do not leak into the next test.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        // Objects released with deleteLater wait for an event loop. Sending the deferred deletes
        // now makes them go while the database still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_p.reset();
        m_f.reset();
    }

    // Checks that both tiles are enabled, that the workshop opens on the holders' actions, and
    // that each page can be reached by its tile.
    void pagesArePluggedIn()
    {
        QVERIFY(m_sheet->tile(TFAtelierCatalogue::TileWorkshop)->isEnabled());
        QVERIFY(m_sheet->tile(TFAtelierCatalogue::TileHolders)->isEnabled());
        TfrmFicheGroupeAtelier* w = workshop();
        QVERIFY(w);
        QCOMPARE(w->activePage(), int(TfrmFicheGroupeAtelier::ActionsOnHolders));
        QVERIFY(qobject_cast<TfrmAtelierActionSurActeurs*>(w->page(TfrmFicheGroupeAtelier::ActionsOnHolders)));
        // the other pages are made when first chosen
        QVERIFY(!w->page(TfrmFicheGroupeAtelier::ActionsOnRates));
        // Goes through the tiles by index, so a page added before PageCount is covered without
        // changing the test. The click must both create the page and make it the active one.
        for (int p = 0; p < TfrmFicheGroupeAtelier::PageCount; ++p) {
            click(w->tile(p));
            QVERIFY(w->page(p));
            QCOMPARE(w->activePage(), p);
        }
        // Creating the pages loads their lists. An empty message list shows that none of them
        // complained on this data.
        QVERIFY(m_p->messages.isEmpty());
    }

    // The full path of one action: scope, condition, action, input, apply, then the rows, the log
    // and the tile in front.
    void modifyRoleEndToEnd()
    {
        auto* p = page<TfrmAtelierActionSurActeurs>(TfrmFicheGroupeAtelier::ActionsOnHolders);
        QVERIFY(p);
        // the holders of the group are offered, those of other works are not
        QCOMPARE(p->qAdDuGroupe.rowCount(), 4);
        // the one-holder actions wait for "Seulement l'acteur"
        QVERIFY(!p->rbAction(A::ReplaceAD)->isEnabled());
        // Choosing the single-holder scope must enable both the actions that need one holder and
        // the combo that names it.
        click(p->rbFilterOnlyAD);
        QVERIFY(p->rbAction(A::ReplaceAD)->isEnabled());
        QVERIFY(p->EFilterAD->isEnabled());
        choose(p->EFilterAD, 3);
        // The condition narrows the change to rows whose present role is E. For holder 3 in this
        // group these are rows 2 and 5.
        click(p->ckConditionHasRole);
        choose(p->EConditionRole, QString("E"));
        // Choosing an action enables its own input and leaves that of another action off, which
        // the next two checks confirm.
        click(p->rbAction(A::ModifyRole));
        QVERIFY(p->EActionRole->isEnabled());
        QVERIFY(!p->EActionRole2->isEnabled());
        choose(p->EActionRole, QString("SE"));
        // Taken before applying, because a successful action brings the works list to front and
        // hides this page.
        test::Screenshot(m_sheet.get(), QStringLiteral("workshop-holders"));
        click(p->BApplyAction);
        // The joined messages are printed on failure, so an unexpected refusal can be read in the
        // test output.
        QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join(u'\n')));
        // the holder's E rows in the group become SE; the one outside stays
        QCOMPARE(q("SELECT string_agg(idcopyright || role, ',' ORDER BY idcopyright) FROM copyrightad"),
                 QString("1CA,2SE,3SE,4C,5SE,6E"));
        // (the log's first empty line is its empty first paragraph)
        QCOMPARE(logLines(), (QStringList{"Action sur les ayants droit", "  Lignes modifiées : 2"}));
        // the works list is refreshed and brought to front
        QCOMPARE(m_sheet->activeTile(), int(TFAtelierCatalogue::TileWorks));
    }

    // A refused action must leave no trace: no log text, and the workshop stays in front. The
    // refusals come one at a time, the first missing input first.
    void refusalWritesNothing()
    {
        auto* p = page<TfrmAtelierActionSurActeurs>(TfrmFicheGroupeAtelier::ActionsOnHolders);
        QVERIFY(p);
        // Nothing is chosen on a new page, so the missing action is reported before the missing
        // scope.
        click(p->BApplyAction);
        QCOMPARE(m_p->messages, QStringList{"Vous devez choisir une action"});
        // The letter to force is missing as well, but the scope is checked earlier, so the message
        // is about the holders.
        click(p->rbAction(A::ForceChain));
        click(p->BApplyAction);
        QCOMPARE(m_p->messages.last(), QString("Vous devez choisir à quel(s) ayant(s) droit s'applique l'action"));
        QCOMPARE(m_sheet->mLogs->toPlainText(), QString());
        QCOMPARE(m_sheet->activeTile(), int(TFAtelierCatalogue::TileWorkshop));
    }

    // Removing every holder without a condition wipes the group's chains, so it needs a Yes. The
    // three parts follow one another on the same data: cancel, confirm, then a condition that
    // makes the question needless.
    void removingEveryHolderAsksFirst()
    {
        auto* p = page<TfrmAtelierActionSurActeurs>(TfrmFicheGroupeAtelier::ActionsOnHolders);
        QVERIFY(p);
        click(p->rbFilterAll);
        click(p->rbAction(A::DeleteAD));
        // cancelled: nothing happens, not even the log
        m_p->answers << Answer::Cancel;
        click(p->BApplyAction);
        QCOMPARE(m_p->messages.size(), 1);
        // The question gives the number of rows about to go: the three of work 1 and the two of
        // work 2.
        QVERIFY(m_p->messages.first().contains("5 lignes"));
        QCOMPARE(q("SELECT count(*) FROM copyrightad"), QString("6"));
        QCOMPARE(m_sheet->mLogs->toPlainText(), QString());
        // answered Yes: every row of the group goes, the other group's stays
        m_p->answers << Answer::Yes;
        click(p->BApplyAction);
        // Row 6 is the one left, being on work 5, which is not in group 10.
        QCOMPARE(q("SELECT string_agg(idcopyright::text, ',') FROM copyrightad"), QString("6"));
        QCOMPARE(logLines().last(), QString("  Lignes modifiées : 5"));
        // with a condition nothing is asked
        p = page<TfrmAtelierActionSurActeurs>(TfrmFicheGroupeAtelier::ActionsOnHolders);
        // The page was fetched again because the previous action put the works list in front.
        // Scope and action are still chosen from before; otherwise applying would be refused with
        // a message. The group has no rows left by now, so this part shows only that nothing is
        // asked.
        click(p->ckConditionHasRole);
        choose(p->EConditionRole, QString("E"));
        // Drops the earlier questions, so that the check below sees only what this last click
        // produces.
        m_p->messages.clear();
        click(p->BApplyAction);
        QVERIFY(m_p->messages.isEmpty());
    }

    // Adding a holder to the group's works: a refusal without a holder, then a question that can
    // be cancelled or confirmed.
    void addHolderAsks()
    {
        auto* p = page<TfrmAtelierActionSurActeurs>(TfrmFicheGroupeAtelier::ActionsOnHolders);
        QVERIFY(p);
        // The second entry of the condition list is preselected. The result below depends on it:
        // works that already have the holder are passed over.
        QCOMPARE(p->cbAddAdCondition->currentIndex(), 1);
        click(p->BActionOeuAddAd);
        QCOMPARE(m_p->messages, QStringList{"Vous devez choisir un acteur"});
        choose(p->EAddAdAd, 4);
        QVERIFY(p->EAddAdMarkControlled->isChecked()); // the holder's own flag
        choose(p->EAddAdRole, QString("SE"));
        m_p->answers << Answer::Cancel;
        click(p->BActionOeuAddAd);
        // Still 1 after the cancel: the row holder 4 has had on work 1 from the start.
        QCOMPARE(q("SELECT count(*) FROM copyrightad WHERE idad=4"), QString("1"));
        m_p->answers << Answer::Yes;
        click(p->BActionOeuAddAd);
        // works 2 and 3, where holder 4 is not yet
        QCOMPARE(q("SELECT string_agg(idoeu || ':' || iscontrolled, ',' ORDER BY idoeu) FROM copyrightad WHERE idad=4"),
                 QString("1:true,2:true,3:true"));
        // The group has three works but the count is 2, since work 1 was skipped and not given a
        // second row for the same holder.
        QCOMPARE(logLines(), (QStringList{"Ajout d'un acteur", "  Lignes modifiées : 2"}));
    }

    // Sets one field on all the works of the group, then clears the chain letters, with the
    // refusal for an undecided check box in between.
    void worksPage()
    {
        auto* p = page<TfrmAtelierActionsSurOeuvres>(TfrmFicheGroupeAtelier::ActionsOnWorks);
        QVERIFY(p);
        // Gives one work a performer, so that the list of existing values offered for this field
        // has exactly one entry.
        exec("UPDATE oeu SET interprete='Zaz' WHERE idoeu=1");
        // The field is looked up by its data and not by its position, so the test does not depend
        // on the order of the list. Choosing it also decides which editor is shown: a text combo
        // here, a check box for field 3 further down.
        p->cbSFVField->setCurrentIndex(p->cbSFVField->findData(1)); // performer
        QVERIFY(p->cbSFVValueEdit->isVisibleTo(p));
        QVERIFY(!p->ckSFVValueCheck->isVisibleTo(p));
        QCOMPARE(p->cbSFVValueEdit->count(), 1);
        QCOMPARE(p->cbSFVValueEdit->lineEdit()->placeholderText(), QString("1 valeur(s) prédéfinie(s)"));
        p->cbSFVValueEdit->setEditText("Ben");
        // Works 1 to 3 take the new value, Zaz being overwritten. Works 5 and 6 are not in group
        // 10 and keep NULL, shown as a dash.
        click(p->BSFVDefineValue);
        QCOMPARE(q("SELECT string_agg(COALESCE(interprete, '-'), ',' ORDER BY idoeu) FROM oeu"),
                 QString("Ben,Ben,Ben,-,-"));
        // a check box left undecided is refused
        p->cbSFVField->setCurrentIndex(p->cbSFVField->findData(3));
        QVERIFY(p->ckSFVValueCheck->isVisibleTo(p));
        click(p->BSFVDefineValue);
        QCOMPARE(m_p->messages.last(), QString("Vous devez cocher ou décocher la case."));
        // clearing the letters asks first, then tells the count
        m_p->answers << Answer::Yes;
        click(p->BLettrageSupprimer);
        // The count is of rows touched, not of letters removed: rows 4 and 5 had no letter, yet
        // they make it 5 instead of 3.
        QCOMPARE(m_p->messages.last(), QString("Supprimer les lettrages /   Lignes modifiées : 5"));
        // The remaining letter is that of row 6, outside the group.
        QCOMPARE(q("SELECT count(*) FROM copyrightad WHERE lettrage IS NOT NULL"), QString("1"));
        test::Screenshot(m_sheet.get(), QStringLiteral("workshop-works"));
    }

    // Combines the sheet's group with another one into a new group, first refused for want of a
    // name.
    void groupsPage()
    {
        auto* p = page<TfrmAtelierActionSurGroupes>(TfrmFicheGroupeAtelier::ActionsOnGroups);
        QVERIFY(p);
        QCOMPARE(p->qMatchGroups.rowCount(), 2);
        // locate moves the query to group 20. The grid is then told to follow, and pending events
        // are run, before the focused group is read.
        QVERIFY(p->qMatchGroups.locate({QStringLiteral("idgroupe")}, {20}));
        p->GMatchGroups->syncCurrentRow();
        QCoreApplication::processEvents();
        QCOMPARE(p->FocusedGroup().value_or(0), 20);
        QCOMPARE(p->qMatchId.rowCount(), 1);
        click(p->BActionGroupStart);
        QCOMPARE(m_p->messages.last(), QString("Vous devez donner un nom à ce groupe"));
        p->ENomGroupe->setText("Union");
        click(p->rbUnion);
        p->ckOpenInWorkshop->setChecked(false);
        click(p->BActionGroupStart);
        // Group 10 has works 1, 2, 3 and group 20 has 5, 1, 6. Work 1 is in both and must come out
        // once. The new group is found by its name because its id comes from the sequence.
        QCOMPARE(q("SELECT string_agg(o.idoeu::text, ',' ORDER BY o.idoeu) FROM oegroupes o JOIN groupes g "
                   "ON g.idgroupe=o.idgroupe WHERE g.nom='Union'"),
                 QString("1,2,3,5,6"));
        test::Screenshot(m_sheet.get(), QStringLiteral("workshop-groups"));
    }

    // Normalizing the shares, cancelled and then confirmed, and the refusal to copy shares when no
    // types are chosen.
    void ratesPage()
    {
        auto* p = page<TfrmAtelierActionsSurTaux>(TfrmFicheGroupeAtelier::ActionsOnRates);
        QVERIFY(p);
        QCOMPARE(p->cbActionOeuModifRepartSrc->count(), 10);
        // Work 2 now totals 20 instead of 100, with two equal shares of 10. Normalizing must bring
        // each to 10 / 20 x 100 = 50. Work 1 already totals 50 + 30 + 20 = 100 and must not move.
        exec("UPDATE copyrightad SET perfowned=10 WHERE idoeu=2");
        // answered otherwise than Yes: nothing, not even the log line
        m_p->answers << Answer::Cancel;
        click(p->BNormalize);
        QCOMPARE(q("SELECT string_agg(perfowned::text, ',' ORDER BY idcopyright) FROM copyrightad"),
                 QString("50,30,20,10,10,100"));
        QCOMPARE(m_sheet->mLogs->toPlainText(), QString());
        m_p->answers << Answer::Yes;
        click(p->BNormalize);
        QCOMPARE(q("SELECT string_agg(perfowned::text, ',' ORDER BY idcopyright) FROM copyrightad"),
                 QString("50,30,20,50,50,100"));
        click(p->BActionOeuModifierRepartCreateursEditeurs);
        QCOMPARE(m_p->messages.last(), QString("Vous devez choisir les types de droits source et destination"));
        test::Screenshot(m_sheet.get(), QStringLiteral("workshop-rates"));
    }

    // Associates the agreement of the one publisher listed with its sub-publisher, then detaches
    // it again.
    void agreementsPage()
    {
        auto* p = page<TfrmAtelierAssociationDeContrats>(TfrmFicheGroupeAtelier::AgreementsAssociation);
        QVERIFY(p);
        // holder 3 assigns one agreement: chosen already
        QCOMPARE(p->vPublishers.rowCount(), 1);
        // A publisher with a single agreement has it preselected, so the button works here without
        // any choice by the user.
        QCOMPARE(p->vPublishers.value("contrat").toInt(), 11);
        QCOMPARE(p->ChosenAgreements().value(3), 11);
        click(p->BCWRFindPROAgreements);
        // One row qualifies: row 3, a sub-publisher in chain A of work 1, where holder 3 is the
        // publisher. On work 2 holder 3 has no letter and no sub-publisher.
        QCOMPARE(m_p->messages.last(), QString("Association de contrats / 1 contrat(s) associé(s)"));
        QCOMPARE(q("SELECT idcg FROM copyrightad WHERE idcopyright=3"), QString("11"));
        QVERIFY(p->pProgress->isHidden());
        m_p->answers << Answer::Yes;
        click(p->BCwrClearPROagreements);
        // count(idcg) leaves out NULLs, so 0 means that no row has an agreement left.
        QCOMPARE(q("SELECT count(idcg) FROM copyrightad"), QString("0"));
        test::Screenshot(m_sheet.get(), QStringLiteral("workshop-agreements"));
    }

    // The list of the group's holders: moving a word between the names, opening the works of a
    // holder in one role, and limiting the list from outside.
    void holdersPage()
    {
        m_sheet->ActivateTile(TFAtelierCatalogue::TileHolders);
        auto* p = qobject_cast<TfrmFicheGroupeActeursDuGroupe*>(m_sheet->page(TFAtelierCatalogue::TileHolders));
        QVERIFY(p);
        QCOMPARE(p->qAdDuGroupe.rowCount(), 4);
        QVERIFY(p->qAdDuGroupe.locate({QStringLiteral("idad")}, {1}));
        p->vAdDuGroupe->syncCurrentRow();
        QCOMPARE(p->FocusedHolder(), 1);
        // The role of holder 1 is stored as CA, while the list shows A.
        QCOMPARE(p->qAdDuGroupe.text("roles"), QString("A"));
        // The last word of the last name moves in front of the first name: DE LA FONTAINE with
        // JEAN becomes DE LA with FONTAINE JEAN.
        click(p->bLastNameToFirstName);
        QCOMPARE(q("SELECT lastname || '|' || firstname FROM ad WHERE idad=1"), QString("DE LA|FONTAINE JEAN"));
        // the roles submenu, then the works of the holder in one of them
        QVERIFY(p->qAdDuGroupe.locate({QStringLiteral("idad")}, {3}));
        p->vAdDuGroupe->syncCurrentRow();
        // Fills the submenu directly, without opening a menu on screen. Holder 3 has two rows in
        // the group but both as E, so there is a single entry.
        p->bsiADViewWorksOfActorRolesPopup();
        QCOMPARE(p->bsiADViewWorksOfActorRoles->actions().size(), 1);
        p->bsiADViewWorksOfActorRoles->actions().first()->trigger();
        // Choosing a role leaves the filter on the sheet, as a text with the role and the holder's
        // id, and brings the works list to front.
        QCOMPARE(m_sheet->whichlist_oeu, QString("actoris=E"));
        QCOMPARE(m_sheet->whichlist_oeu_id, 3);
        QCOMPARE(m_sheet->activeTile(), int(TFAtelierCatalogue::TileWorks));
        // limited by the works page's rule, then freed
        m_sheet->ActivateTile(TFAtelierCatalogue::TileHolders);
        // The two texts are pieces put into the page's own query. The first is a WITH clause item
        // and keeps its trailing comma; the second joins it to the alias a. The name querybotcte
        // has to be the same in both.
        p->LimitToHolders(" querybotcte AS (SELECT idad FROM ad WHERE idad IN (3)), ",
                          "JOIN querybotcte qbc ON qbc.idad=a.idad ");
        QCOMPARE(p->qAdDuGroupe.rowCount(), 1);
        // isHidden tells whether the panel itself was hidden. isVisible would also depend on its
        // parents being shown.
        QVERIFY(!p->pSpecialFilter->isHidden());
        test::Screenshot(m_sheet.get(), QStringLiteral("holders"));
        click(p->BClearSpecialFilterOnActors);
        QCOMPARE(p->qAdDuGroupe.rowCount(), 4);
        QVERIFY(p->pSpecialFilter->isHidden());
        QVERIFY2(m_p->messages.isEmpty(), qPrintable(m_p->messages.join(u'\n')));
    }
};

VESK_GUI_TEST_MAIN(TestWorkshop)
#include "tst_workshop.moc"
