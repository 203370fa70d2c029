// The clients, commercial management and value lists pages of the
// configuration window, opened through the program's registration: a new
// client with its key and the program's list following, holders dropped on
// a client, activities whose properties and templates wait for the
// activity to be saved, and lists whose items follow the list.
#include "admin/Configuration.h"
#include "admin/frameConfigClients.h"
#include "admin/frameConfigLists.h"
#include "admin/frameConfigVedoz.h"
#include "app/Registration.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/FieldEditors.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

using namespace vesk;

// The tests work on the real window and read the tables back with SQL, so they check what was
// stored and not just what the page shows. init() gives each one a new database and cleanup()
// deletes the windows. Two names contain %1 to show that such text reaches the tables unchanged.
class TestConfigCommercial : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    // Shows the window, or creates it, at the page named by entry; gives null if the form is of
    // another type. Callers hold it in a QPointer, which turns null once the window has been
    // deleted after OK.
    TFConfiguration* open(const QString& entry)
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(entry);
        return w;
    }
    // Gives one value, so queries over several rows join them into a single string. concat_ws
    // leaves out nulls, which is why columns expected to be null are wrapped in COALESCE with '-'.
    QString rows(const char* sql) { return m_f->scalar(QString::fromUtf8(sql)); }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec("INSERT INTO config (lastversiondbupdate) VALUES ('x')");
        m_f->exec("INSERT INTO societes (idsociete, nom) VALUES (1, 'Éditions du Zel')");
        m_f->exec("INSERT INTO clients (idclient, name) VALUES (1, 'Ancien client')");
        // Client 1 was inserted with its key, which does not move the sequence. Setting the
        // sequence to 1 makes the next client 2; without this the first new client would ask for
        // key 1 again and collide.
        m_f->exec("SELECT setval('clients_idclient_seq', 1)");
        m_f->exec("INSERT INTO ad (idad, nom, idclient) VALUES (1, 'Alpha', NULL), (2, 'Beta', 1), (3, 'Gamma', NULL), "
                  "(4, 'Delta', NULL)");
        // Done after the inserts, so that the shared lists already hold these rows. A test that
        // adds value lists of its own has to refresh them.
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        // Windows still open, for instance after a failed check, are deleted first, since their
        // queries use the fixture's connection, which must outlive them.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        if (DM->fCfg.isActive())
            DM->fCfg.close();
        m_f.reset();
    }

    void newClientPostedByOk()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Clients"));
        TfrmConfigClients* page = w->frmConfigClients;
        QCOMPARE(w->currentPage(), page);
        QCOMPARE(page->qLinkedAds.rowCount(), 1); // Beta, of the client shown
        page->navClients->click(grid::DataNavigator::Insert);
        page->qClients.setValue(u"name", "Zel %1 Productions");
        page->qClients.setValue(u"idsociete", 1);
        // The new client is not posted yet, so the list of holders still shows Beta of client 1.
        QCOMPARE(page->qLinkedAds.rowCount(), 1);
        test::Screenshot(w, "configuration-clients");
        // Cancel keeps the window open and the insert pending; the click on OK further down then
        // posts it.
        prompts.answers << Answer::Cancel;
        QVERIFY(!w->close());
        QCOMPARE(prompts.messages, QStringList{"Enregistrer les modifications apportées à ce client ?"});
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        // The window may go away only once events are processed, so the pointer is polled until it
        // is null.
        QTRY_VERIFY(!w);
        // The client gets key 2 from the sequence, and is_us comes out false although the test
        // does not set it.
        QCOMPARE(rows("SELECT string_agg(concat_ws('|', idclient, name, COALESCE(idsociete::text, '-'), is_us), ';' "
                      "ORDER BY idclient) FROM clients"),
                 QString("1|Ancien client|-|f;2|Zel %1 Productions|1|f"));
        // the program's list of clients has it
        QVERIFY(DM->qClients.locate({"name"}, {"Zel %1 Productions"}));
    }

    // Holders dropped from a list of holders: every selected one is
    // attached, one taken from another client moves, the list is read once.
    void holdersDroppedOnAClient()
    {
        test::RecordingPrompter prompts;
        m_f->exec("INSERT INTO clients (idclient, name) VALUES (2, 'Bravo')");
        QPointer<TFConfiguration> w = open(QStringLiteral("Clients"));
        TfrmConfigClients* page = w->frmConfigClients;
        QVERIFY(page->qClients.locate({"name"}, {"Bravo"}));
        QCOMPARE(page->qLinkedAds.rowCount(), 0);

        db::Query holders(DM->PgConnection1, QStringLiteral("SELECT idad, nom FROM ad ORDER BY idad"));
        holders.open();
        grid::DataGrid source;
        source.setColumns({grid::ReadOnlyColumn("idad", "Id", 40), grid::ReadOnlyColumn("nom", "Nom", 100)});
        source.setDataSet(&holders);
        source.selectSourceRows({0, 1, 2}); // Alpha, Beta (of the old client), Gamma
        QVERIFY(page->CanDropFrom(&source));
        // a read closes the list and opens it again
        QSignalSpy states(&page->qLinkedAds, &db::DataSet::stateChanged);
        QCOMPARE(page->DropHolders(&source), 3);
        int reads = 0;
        // Three holders are attached, but the list must come back to Browse just once, which shows
        // that it is not read again after each holder.
        for (const QList<QVariant>& s : std::as_const(states))
            reads += s.at(0).value<db::DataSet::State>() == db::DataSet::State::Browse;
        QCOMPARE(reads, 1);
        QCOMPARE(page->qLinkedAds.rowCount(), 3);
        // Beta has moved from client 1 to client 2, and Delta, which was not selected, stays
        // without a client.
        QCOMPARE(rows("SELECT string_agg(nom || ':' || COALESCE(idclient::text, '-'), ',' ORDER BY idad) FROM ad"),
                 QString("Alpha:2,Beta:2,Gamma:2,Delta:-"));

        // no selection: the focused row
        source.selectSourceRows({});
        // Source rows count from 0, so row 3 is Delta, the holder with key 4.
        source.setCurrentSourceRow(3);
        QCOMPARE(page->DropHolders(&source), 1);
        QCOMPARE(rows("SELECT idclient FROM ad WHERE idad = 4"), QString("2"));
        QCOMPARE(prompts.messages, QStringList());

        // rows of a grid without holders: a message, nothing changed
        db::Query works(DM->PgConnection1, QStringLiteral("SELECT 7 AS idoeu, 'Clair' AS titre"));
        // These rows have idoeu and no idad, so the page cannot take them for holders. CanDropFrom
        // refuses them, DropHolders returns 0, and the two calls together give a single message.
        works.open();
        grid::DataGrid other;
        other.setColumns({grid::ReadOnlyColumn("titre", "Titre", 100)});
        other.setDataSet(&works);
        other.setCurrentSourceRow(0);
        QVERIFY(!page->CanDropFrom(&other));
        QCOMPARE(page->DropHolders(&other), 0);
        QCOMPARE(prompts.messages, QStringList{"Vous devez faire glisser un acteur ici"});
    }

    void nothingDroppedWithoutAClient()
    {
        test::RecordingPrompter prompts;
        // Beta is detached before the client is deleted, so that no holder refers to a missing
        // one.
        m_f->exec("UPDATE ad SET idclient = NULL");
        m_f->exec("DELETE FROM clients");
        QPointer<TFConfiguration> w = open(QStringLiteral("Clients"));
        TfrmConfigClients* page = w->frmConfigClients;
        db::Query holders(DM->PgConnection1, QStringLiteral("SELECT idad, nom FROM ad ORDER BY idad"));
        holders.open();
        grid::DataGrid source;
        source.setColumns({grid::ReadOnlyColumn("idad", "Id", 40)});
        source.setDataSet(&holders);
        source.setCurrentSourceRow(0);
        QVERIFY(!page->CanDropFrom(&source));
        // The rows are real holders here, but there is no client to attach them to: nothing
        // changes and, unlike with a grid without holders, no message appears.
        QCOMPARE(page->DropHolders(&source), 0);
        QCOMPARE(rows("SELECT count(idclient) FROM ad"), QString("0"));
        QCOMPARE(prompts.messages, QStringList());
    }

    // Properties and templates wait for their activity to be saved, then
    // carry its key; a property takes the time and the user.
    void activityWithItsPropertiesAndTemplates()
    {
        test::RecordingPrompter prompts;
        m_f->exec("INSERT INTO lists (listname) VALUES ('Supports')");
        m_f->exec(
            "INSERT INTO documenttemplates (iddocumenttemplate, name, path) VALUES (5, 'Devis', '/m/devis.docx')");
        // init() opened the shared lists before 'Supports' was added. The document templates need
        // no refresh, as the page opens its own query on them.
        DM->qLists.refresh();
        QPointer<TFConfiguration> w = open(QStringLiteral("Gestion commerciale"));
        TfrmConfigVedoz* page = w->frmConfigVedoz;
        QCOMPARE(w->currentPage(), page);
        QVERIFY(!page->gProperties->isEnabled()); // no activity yet
        page->navActivities->click(grid::DataNavigator::Insert);
        page->qActivities.setValue(u"description", "Synchronisation");
        page->qActivities.setValue(u"doctitle", "Licence de synchronisation");
        QVERIFY(!page->gProperties->isEnabled() && !page->navTemplates->isEnabled());
        // Posting gives the activity its key and returns it to Browse, which enables the detail
        // grids.
        page->navActivities->click(grid::DataNavigator::Post);
        QVERIFY(page->gProperties->isEnabled() && page->gTemplates->isEnabled());
        page->navProperties->click(grid::DataNavigator::Insert);
        page->qProperties.setValue(u"description", "Support");
        page->qProperties.setValue(u"listname", "Supports");
        page->qProperties.setValue(u"sortorder", 1);
        // The property is still unposted when the template is inserted, so OK has two pending rows
        // to save besides the VAT rate.
        page->navTemplates->click(grid::DataNavigator::Insert);
        page->qTemplates.setValue(u"iddocumenttemplate", 5);
        grid::DbEdit* vat = page->findChild<grid::DbEdit*>(QStringLiteral("Evedoz_tauxtva"));
        QVERIFY(vat);
        // setText() does not emit textEdited, so the signal is sent by hand to make the field
        // treat the text as typed. The number is written with the locale's decimal sign.
        vat->setText(QLocale().toString(20.0, 'f', 2));
        Q_EMIT vat->textEdited(vat->text());
        test::Screenshot(w, "configuration-gestion-commerciale");
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QCOMPARE(prompts.messages, QStringList());
        QTRY_VERIFY(!w);
        const QString activity = rows("SELECT idbmactivity FROM bmactivities");
        QCOMPARE(rows("SELECT concat_ws('|', description, doctitle) FROM bmactivities"),
                 QString("Synchronisation|Licence de synchronisation"));
        // The test sets neither created nor creator; both must have been filled in by the time the
        // row is stored.
        QCOMPARE(rows("SELECT concat_ws('|', idbmactivity, description, listname, sortorder, created > now() - "
                      "interval '1 hour', creator = session_user) FROM bmactproperties"),
                 activity + "|Support|Supports|1|t|t");
        QCOMPARE(rows("SELECT concat_ws('|', idbmactivity, iddocumenttemplate) FROM bmacttemplates"), activity + "|5");
        QCOMPARE(rows("SELECT vedoz_tauxtva FROM config"), QString("20"));
    }

    void closeAsksTheSameQuestionThrice()
    {
        test::RecordingPrompter prompts;
        m_f->exec("INSERT INTO bmactivities (idbmactivity, description) VALUES (1, 'Édition')");
        m_f->exec("INSERT INTO bmactproperties (idbmactivity, description) VALUES (1, 'Format')");
        m_f->exec(
            "INSERT INTO documenttemplates (iddocumenttemplate, name, path) VALUES (5, 'Devis', '/m/devis.docx')");
        m_f->exec("INSERT INTO bmacttemplates (idbmactivity, iddocumenttemplate) VALUES (1, 5)");
        QPointer<TFConfiguration> w = open(QStringLiteral("Gestion commerciale"));
        TfrmConfigVedoz* page = w->frmConfigVedoz;
        QCOMPARE(page->qProperties.rowCount(), 1);
        QCOMPARE(page->qTemplates.rowCount(), 1);
        page->qActivities.edit();
        page->qActivities.setValue(u"description", "Édition graphique");
        page->qProperties.edit();
        page->qProperties.setValue(u"description", "Format papier");
        page->qTemplates.edit();
        page->qTemplates.setValue(u"iddocumenttemplate", QVariant());
        // The answers meet the questions in the order activity, property, template: the first edit
        // is saved, the second discarded, and the third keeps the window open with its change
        // pending.
        prompts.answers << Answer::Yes << Answer::No << Answer::Cancel;
        QVERIFY(!w->close());
        const QString q("Enregistrer les modifications apportées à cette propriété ?");
        QCOMPARE(prompts.messages, (QStringList{q, q, q}));
        QVERIFY(page->qTemplates.isEditing());
        QCOMPARE(rows("SELECT description FROM bmactivities"), QString("Édition graphique"));
        QCOMPARE(rows("SELECT description FROM bmactproperties"), QString("Format"));
        page->qTemplates.cancel();
    }

    // Items follow their list; the copy keeps the value, not the key.
    void listItemsAndTheCopy()
    {
        test::RecordingPrompter prompts;
        m_f->exec("INSERT INTO lists (listname) VALUES ('Villes')");
        m_f->exec("INSERT INTO listitems (listname, key, value) VALUES ('Villes', 'K1', 'Paris')");
        DM->qLists.refresh();
        QPointer<TFConfiguration> w = open(QStringLiteral("Listes"));
        TfrmConfigLists* page = w->frmConfigLists;
        QCOMPARE(w->currentPage(), page);
        QVERIFY(page->gItems->isEnabled());
        QCOMPARE(page->qListItems.rowCount(), 1);
        page->navItems->click(page->copyButton);
        QCOMPARE(page->qListItems.state(), db::DataSet::State::Browse); // saved at once
        // The copied row comes second by idlistitem and shows '-' because its key is null.
        QCOMPARE(rows("SELECT string_agg(concat_ws('|', listname, COALESCE(key, '-'), value), ';' ORDER BY "
                      "idlistitem) FROM listitems"),
                 QString("Villes|K1|Paris;Villes|-|Paris"));

        // a new list: no items while it is inserted, then its own
        page->navLists->click(grid::DataNavigator::Insert);
        // Items refer to their list by listname, which is not stored yet at this point.
        QVERIFY(!page->gItems->isEnabled());
        page->qLists->setValue(u"listname", "Label codes %1");
        page->navLists->click(grid::DataNavigator::Post);
        QVERIFY(page->gItems->isEnabled());
        QCOMPARE(page->qListItems.rowCount(), 0);
        page->navItems->click(grid::DataNavigator::Insert);
        page->qListItems.setValue(u"key", "LBL");
        page->qListItems.setValue(u"value", "Zel Records");
        test::Screenshot(w, "configuration-listes");
        // As with the new client, refusing to close leaves the item pending and OK saves it. It
        // carries the listname of the new list, though the test does not set one on the item.
        prompts.answers << Answer::Cancel;
        QVERIFY(!w->close());
        QCOMPARE(prompts.messages, QStringList{"Enregistrer les modifications apportées à cet élément ?"});
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QTRY_VERIFY(!w);
        QCOMPARE(rows("SELECT string_agg(concat_ws('|', listname, key, value), ';' ORDER BY idlistitem) FROM listitems "
                      "WHERE listname <> 'Villes'"),
                 QString("Label codes %1|LBL|Zel Records"));
    }

    void noListNoItems()
    {
        // init() adds no value list, so the page opens empty and has nothing an item could belong
        // to.
        QPointer<TFConfiguration> w = open(QStringLiteral("Listes"));
        QCOMPARE(w->frmConfigLists->qLists->rowCount(), 0);
        QVERIFY(!w->frmConfigLists->gItems->isEnabled());
        QVERIFY(!w->frmConfigLists->navItems->isEnabled());
    }
};

VESK_GUI_TEST_MAIN(TestConfigCommercial)
#include "tst_configcommercial.moc"
