// The third parties page of the configuration window, opened through the
// program's registration: a new third party with its export settings and
// its society reaches the tables on OK and the program's shared list; the
// sub-publisher ticks keep keys the list no longer offers; the export rows
// follow their switches; a visit re-reads the list; a nameless third party
// is refused.
#include "admin/Configuration.h"
#include "admin/frameConfigThirdParty.h"
#include "app/Registration.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/FieldEditors.h"
#include "platform/grid/LookupCombo.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

using namespace vesk;

namespace {
// Runs the third parties page against a real database: edits go through its fields, navigators and
// ticks, and the result is read back with SQL. The page pairs a list of third parties with the
// society links of the current one, so moving in the first also decides what happens to a pending
// row in the second. Every test starts from third party 5 and one contract, and the helpers turn
// the ticks, the visibility of a field and a stored row into values that are easy to compare.
const QString Entry = QStringLiteral("Fournisseurs de données");
}

class TestConfigThirdParty : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    TFConfiguration* open()
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(Entry);
        return w;
    }
    // One stored third party as a single string. Nullable columns become a dash because concat_ws
    // would skip a null and shift what follows; booleans read t or f.
    QString thirdParty(int id)
    {
        return m_f->scalar(QStringLiteral("SELECT concat_ws('|', nom, COALESCE(devise, '-'), pcttokeep, "
                                          "canreceivecatalogues, COALESCE(idcountrygroup::text, '-'), "
                                          "COALESCE(catexpidadsousedlist, '-'), catexpcwr, "
                                          "COALESCE(catexpcwr_receiver, '-'), catexpcwr_version, catexpcs_version) "
                                          "FROM thirdparty WHERE idthirdparty = ")
                           + QString::number(id));
    }
    template<typename T> T* find(QWidget* page, const QString& name) { return page->findChild<T*>(name); }
    // Types into the edit named E plus the field, so devise goes to Edevise. A failed QVERIFY here
    // leaves this helper only, and the calling test runs on.
    void type(QWidget* page, const char* field, const QString& text)
    {
        auto* e = find<grid::DbEdit>(page, QStringLiteral("E") + QLatin1String(field));
        QVERIFY(e);
        e->setText(text);
        // setText does not emit textEdited, which Qt keeps for typing by the user, so it is sent
        // by hand for the field to take the text as an edit.
        Q_EMIT e->textEdited(text);
    }
    // The offered sub-publishers in list order, each name followed by + when ticked and - when
    // not, as in Beta+.
    QStringList ticks(TfrmConfigThirdParty* page)
    {
        QStringList r;
        for (int i = 0; i < page->lSubPublishers->count(); ++i)
            r << page->lSubPublishers->item(i)->text()
                     + (page->lSubPublishers->item(i)->checkState() == Qt::Checked ? "+" : "-");
        return r;
    }
    bool shown(TFConfiguration* w, QWidget* page, const QString& name)
    {
        QWidget* e = find<QWidget>(page, name);
        // isVisibleTo tells whether the widget would show if the window did, so a hidden group box
        // hides its rows too. A name that is not found also counts as not shown, so each name
        // expected hidden is also expected shown in the same test.
        return e && e->isVisibleTo(w);
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec(
            "INSERT INTO sprd (idsprd, name, doesperf) VALUES (9001, 'Société A', true), (9002, 'Société B', true)");
        m_f->exec("INSERT INTO ad (idad, nom, isheritier) VALUES (1, 'Alpha', false), (2, 'Beta', false), "
                  "(3, 'Gamma', false), (4, 'Héritier', true)");
        m_f->exec("INSERT INTO contrats (idcontrat, libelle) VALUES (1, 'Contrat')");
        // Beta and Alpha hold the contract, Gamma is on it as assignor and Héritier is not on it:
        // only the first two are offered.
        m_f->exec("INSERT INTO ctract (idcontrat, isassignor, idad) VALUES (1, false, 2), (1, false, 1), (1, true, 3)");
        m_f->exec("INSERT INTO countrygroups (idcountrygroup, name) VALUES (1, 'Europe')");
        // Key 2 is Beta; 77 belongs to no row of ad, so the list has nothing to tick for it.
        m_f->exec("INSERT INTO thirdparty (idthirdparty, nom, canreceivecatalogues, catexpidadsousedlist) "
                  "VALUES (5, 'Existant', true, '{2,77}')");
        // Key 5 was given by hand, so the sequence is moved there and the first third party
        // inserted gets 6.
        m_f->exec("SELECT setval('providers_id_seq', 5)");
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_f.reset();
    }

    // Follows a new third party from its defaults to the tables: the row is posted first to obtain
    // its key, then its society link is added and left for OK to post.
    void newThirdPartyPostedByOk()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        QVERIFY(w);
        TfrmConfigThirdParty* page = w->frmConfigThirdParty;
        QCOMPARE(w->currentPage(), page);
        QCOMPARE(page->qThirdParty.rowCount(), 1);
        QCOMPARE(ticks(page), (QStringList{"Alpha-", "Beta+"})); // holders of a contract, not as assignor

        page->navThirdParty->click(grid::DataNavigator::Insert);
        QVERIFY(page->qThirdParty.isEditing());
        QCOMPARE(page->qThirdParty.value(u"pcttokeep").toDouble(), 100.0);
        QCOMPARE(page->qThirdParty.text(u"catexpcwr_version"), QString("2.1"));
        QCOMPARE(page->qThirdParty.value(u"catexpcs_version").toInt(), 2);
        // The new row has no list yet, so the tick that belonged to row 5 must be gone.
        QCOMPARE(ticks(page), (QStringList{"Alpha-", "Beta-"}));
        QVERIFY(!shown(w, page, "gbExport"));
        type(page, "nom", "Éditeur %1");
        type(page, "devise", "EUR");
        find<grid::DbCheckBox>(page, "ckcanreceivecatalogues")->click();
        QVERIFY(shown(w, page, "gbExport"));
        QVERIFY(!shown(w, page, "Ecatexpcwr_receiver"));
        find<grid::DbCheckBox>(page, "ckcatexpcwr")->click();
        QVERIFY(shown(w, page, "Ecatexpcwr_receiver")); // at once
        QVERIFY(shown(w, page, "cbcatexpcwr_version"));
        type(page, "catexpcwr_receiver", "9001");
        auto* territories = find<grid::LookupCombo>(page, "luidcountrygroup");
        QVERIFY(territories);
        territories->setCurrentIndex(territories->findText("Europe"));
        page->lSubPublishers->item(0)->setCheckState(Qt::Checked);
        // A tick is written to the row at once, as the array of keys: Alpha is 1.
        QCOMPARE(page->qThirdParty.text(u"catexpidadsousedlist"), QString("{1}"));
        test::Screenshot(w, "configuration-tiers");

        // its society, once it is posted
        page->navThirdParty->click(grid::DataNavigator::Post);
        QCOMPARE(prompts.messages, QStringList());
        const int id = page->qThirdParty.value(u"idthirdparty").toInt();
        QCOMPARE(id, 6);
        page->navThirdPartySprd->click(grid::DataNavigator::Insert);
        // The link takes the key of the current third party by itself.
        QCOMPARE(page->qThirdPartySprd.value(u"idthirdparty").toInt(), id);
        page->qThirdPartySprd.setValue(u"idsprd", 9002);
        QTest::mouseClick(w->BOk, Qt::LeftButton);

        QCOMPARE(prompts.messages, QStringList());
        // Everything set above, plus the untouched defaults 100, 2.1 and 2; territory 1 is Europe.
        QCOMPARE(thirdParty(id), QString("Éditeur %1|EUR|100|t|1|{1}|t|9001|2.1|2"));
        QCOMPARE(m_f->scalar("SELECT string_agg(idthirdparty || ':' || idsprd, ',') FROM thirdpartysprd"),
                 QString("6:9002"));
        QTRY_VERIFY(!w);
        // The program's shared list must have been read again, or the new key would not be found
        // in it.
        QVERIFY(DM->qThirdParty.locate({"idthirdparty"}, {id}));
        QCOMPARE(DM->qThirdParty.text(u"nom"), QString("Éditeur %1"));
    }

    // A stored key the list does not offer (77) survives an edit of the ticks.
    void subPublishersKeepWhatTheListLacks()
    {
        QPointer<TFConfiguration> w = open();
        TfrmConfigThirdParty* page = w->frmConfigThirdParty;
        QCOMPARE(ticks(page), (QStringList{"Alpha-", "Beta+"}));
        page->lSubPublishers->item(0)->setCheckState(Qt::Checked);
        page->lSubPublishers->item(1)->setCheckState(Qt::Unchecked);
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        // From {2,77}, ticking Alpha adds 1 and unticking Beta removes 2, while 77 is carried
        // over.
        QCOMPARE(thirdParty(5), QString("Existant|-|100|t|-|{1,77}|f|-|2.1|2"));
    }

    // Clearing "can receive catalogues" hides the export rows and keeps
    // their values.
    void exportRowsFollowTheirSwitch()
    {
        QPointer<TFConfiguration> w = open();
        TfrmConfigThirdParty* page = w->frmConfigThirdParty;
        QVERIFY(shown(w, page, "gbExport"));
        QVERIFY(!shown(w, page, "cbcatexpcs_version"));
        find<grid::DbCheckBox>(page, "ckcatexpcs")->click();
        QVERIFY(shown(w, page, "cbcatexpcs_version"));
        find<grid::DbCheckBox>(page, "ckcanreceivecatalogues")->click();
        QVERIFY(!shown(w, page, "gbExport"));
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(thirdParty(5), QString("Existant|-|100|f|-|{2,77}|f|-|2.1|2"));
    }

    // Changes the tables behind the open page, then leaves it and comes back: the new name and the
    // new holder must both appear.
    void aVisitReadsTheListAgain()
    {
        QPointer<TFConfiguration> w = open();
        TfrmConfigThirdParty* page = w->frmConfigThirdParty;
        m_f->exec("UPDATE thirdparty SET nom = 'Renommé' WHERE idthirdparty = 5");
        m_f->exec("INSERT INTO ctract (idcontrat, isassignor, idad) VALUES (1, false, 3)");
        w->ShowPage(QStringLiteral("Périodes"));
        w->ShowPage(Entry);
        QCOMPARE(page->qThirdParty.text(u"nom"), QString("Renommé"));
        // Gamma is still on the contract as assignor, but one link as holder is enough to be
        // offered.
        QCOMPARE(ticks(page), (QStringList{"Alpha-", "Beta+", "Gamma-"}));
    }

    // A third party without a name is refused; the window stays open with it.
    void namelessThirdPartyRefused()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigThirdParty* page = w->frmConfigThirdParty;
        page->navThirdParty->click(grid::DataNavigator::Insert);
        type(page, "devise", "USD");
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.first().contains("nom"), qPrintable(prompts.messages.first()));
        // The refused post must stop the close, leaving the row to be corrected.
        QVERIFY(w && w->isVisible());
        QVERIFY(page->qThirdParty.isEditing());
        QCOMPARE(m_f->scalar("SELECT count(*) FROM thirdparty"), QString("1"));
        page->qThirdParty.cancel();
    }

    // Moving to another third party posts the society link being typed
    // under its own third party; one refused stays, its error shown, until
    // it is put right or dropped.
    void societyLinkFollowsItsThirdParty()
    {
        test::RecordingPrompter prompts;
        m_f->exec("INSERT INTO thirdparty (idthirdparty, nom) VALUES (7, 'Autre')");
        m_f->exec("INSERT INTO thirdpartysprd (idthirdparty, idsprd) VALUES (7, 9002)");
        QPointer<TFConfiguration> w = open();
        TfrmConfigThirdParty* page = w->frmConfigThirdParty;
        QVERIFY(page->qThirdParty.locate({"idthirdparty"}, {5}));
        QCOMPARE(page->qThirdPartySprd.rowCount(), 0);
        page->navThirdPartySprd->click(grid::DataNavigator::Insert);
        page->qThirdPartySprd.setValue(u"idsprd", 9001);
        // The move posts the pending link under 5, the third party it was typed for, before the
        // links of 7 are shown.
        QVERIFY(page->qThirdParty.locate({"idthirdparty"}, {7}));
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(m_f->scalar("SELECT string_agg(idthirdparty || ':' || idsprd, ',' ORDER BY idthirdparty) "
                             "FROM thirdpartysprd"),
                 QString("5:9001,7:9002"));
        QCOMPARE(page->qThirdPartySprd.rowCount(), 1);
        QCOMPARE(page->qThirdPartySprd.value(u"idsprd").toInt(), 9002);

        // no society: refused, kept in edit on the links of 7
        page->qThirdPartySprd.edit();
        page->qThirdPartySprd.setValue(u"idsprd", QVariant());
        // The move itself succeeds, but the links stay on 7 because the one being edited cannot be
        // posted without a society.
        QVERIFY(page->qThirdParty.locate({"idthirdparty"}, {5}));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(page->qThirdPartySprd.isEditing());
        QCOMPARE(page->qThirdPartySprd.value(u"idthirdparty").toInt(), 7);
        // Dropping the edit frees the links to follow the current third party, 5.
        page->navThirdPartySprd->click(grid::DataNavigator::Cancel);
        QCOMPARE(page->qThirdPartySprd.rowCount(), 1); // now those of 5
        QCOMPARE(page->qThirdPartySprd.value(u"idsprd").toInt(), 9001);
        // 5:9001 and 7:9002 are both still there, as the refused edit reached no row.
        QCOMPARE(m_f->scalar("SELECT count(*) FROM thirdpartysprd"), QString("2"));
    }

    // The third party is asked about first even though its link was begun first. Yes posts the
    // currency and No drops the link, and neither stops the close.
    void closeAsksAboutEachPendingEdit()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigThirdParty* page = w->frmConfigThirdParty;
        page->navThirdPartySprd->click(grid::DataNavigator::Insert);
        type(page, "devise", "CHF");
        QVERIFY(page->qThirdParty.isEditing() && page->qThirdPartySprd.isEditing());
        prompts.answers << Answer::Yes << Answer::No;
        QVERIFY(w->close());
        QCOMPARE(prompts.messages,
                 (QStringList{"Enregistrer les modifications apportées à ce tiers ?",
                              "Enregistrer les modifications apportées au lien entre ce tiers et la SPRD ?"}));
        QCOMPARE(thirdParty(5), QString("Existant|CHF|100|t|-|{2,77}|f|-|2.1|2"));
        QCOMPARE(m_f->scalar("SELECT count(*) FROM thirdpartysprd"), QString("0"));
    }
};

VESK_GUI_TEST_MAIN(TestConfigThirdParty)
#include "tst_configthirdparty.moc"
