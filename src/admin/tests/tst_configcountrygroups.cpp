// The country groups page of the configuration window, opened through the
// program's registration: a new group and its members reach the tables,
// territories move between the available list and the group, an obsolete
// territory stays where it is held and is never offered, and the shared
// list of groups follows.
#include "admin/Configuration.h"
#include "admin/frameConfigCountryGroups.h"
#include "app/Registration.h"
#include "platform/grid/DataNavigator.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QPointer>
#include <QPushButton>

using namespace vesk;

// Seeds one group, Ancien, that holds an obsolete territory, then works the page's three data
// sets: the groups, the members of the current group (qIncluded) and the territories still on
// offer (qAvailable). The add and remove buttons act on the current row of their list, so a test
// places it with locate before each click. What was saved is read from the tables by members(),
// and DM's shared list is checked separately.
class TestConfigCountryGroups : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    TFConfiguration* open()
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(QStringLiteral("Groupes de pays"));
        return w;
    }
    // The LEFT JOIN keeps a group without members, which shows as its name alone because concat_ws
    // skips NULLs. Members come in tisn order, whatever the order they were added in.
    QString members()
    {
        return m_f->scalar("SELECT string_agg(concat_ws('|', c.name, g.tisn, g.include), ';' "
                           "ORDER BY c.idcountrygroup, g.tisn) FROM countrygroups c "
                           "LEFT JOIN tisningroups g ON g.idcountrygroup = c.idcountrygroup");
    }
    // Reads by row number and so leaves the current row alone, where locate would move it and
    // change what the next click on bAdd takes.
    static bool offers(db::DataSet& available, int tisn)
    {
        for (int r = 0; r < available.rowCount(); ++r)
            if (available.valueAt(r, "tisn").toInt() == tisn)
                return true;
        return false;
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec("INSERT INTO territoires (tisn, nom, isobsolete) VALUES (99001, 'Aaland', false), "
                  "(99002, 'Aabelgique', false), (99003, 'Aazaïre', true)");
        m_f->exec("INSERT INTO countrygroups (idcountrygroup, name) VALUES (1, 'Ancien')");
        m_f->exec("INSERT INTO tisningroups (idcountrygroup, tisn, include) VALUES (1, 99003, false)");
        // The seeded group has an explicit key, so the sequence is moved to 1; the next group gets
        // 2 and sorts after Ancien in members().
        m_f->exec("SELECT setval(pg_get_serial_sequence('countrygroups', 'idcountrygroup'), 1)");
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        // The windows are deleted before the data module they work on.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_f.reset();
    }

    void newGroupWithItsTerritories()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        QVERIFY(w);
        TfrmConfigCountryGroups* page = w->frmConfigCountryGroups;
        QCOMPARE(w->currentPage(), page);
        // the obsolete member stays, by its name, and is not offered
        QCOMPARE(page->qIncluded.rowCount(), 1);
        QCOMPARE(page->qIncluded.text(u"pays"), QString("Aazaïre"));
        QVERIFY(!offers(page->qAvailable, 99003));
        QVERIFY(offers(page->qAvailable, 99001));

        page->navCountryGroups->click(grid::DataNavigator::Insert);
        // Until it is posted, the new group has no row in the table that a member could refer to.
        QVERIFY(!page->bAdd->isEnabled() && !page->bRemove->isEnabled());
        page->qCountryGroups.setValue(u"name", "Bénélux %1");
        page->navCountryGroups->click(grid::DataNavigator::Post);
        QVERIFY(page->bAdd->isEnabled() && page->bRemove->isEnabled());
        // The member list has moved to the new group; Ancien's one member would make this 1.
        QCOMPARE(page->qIncluded.rowCount(), 0);
        QVERIFY(DM->qCountryGroups.locate({"name"}, {"Bénélux %1"})); // the shared list followed

        QVERIFY(page->qAvailable.locate({"tisn"}, {99002}));
        QTest::mouseClick(page->bAdd, Qt::LeftButton);
        QVERIFY(page->qAvailable.locate({"tisn"}, {99001}));
        QTest::mouseClick(page->bAdd, Qt::LeftButton);
        QVERIFY(!offers(page->qAvailable, 99001) && !offers(page->qAvailable, 99002));
        QCOMPARE(page->qIncluded.rowCount(), 2);
        // excluded rather than included
        QVERIFY(page->qIncluded.locate({"tisn"}, {99001}));
        // This edit is left unposted on purpose of the check below: OK itself has to save it.
        page->qIncluded.edit();
        page->qIncluded.setValue(u"include", false);
        test::Screenshot(w, "configuration-groupes-de-pays");
        QTest::mouseClick(w->BOk, Qt::LeftButton);

        QCOMPARE(prompts.messages, QStringList());
        // Territory 99002 was added first but sorts second. It keeps the include value that adding
        // gave it, t, while 99001 carries the f set by hand.
        QCOMPARE(members(), QString("Ancien|99003|f;Bénélux %1|99001|f;Bénélux %1|99002|t"));
    }

    void removingMakesTheTerritoryAvailable()
    {
        test::RecordingPrompter prompts;
        // Added before the window opens, so the page reads the territory as a member from the
        // start.
        m_f->exec("INSERT INTO tisningroups (idcountrygroup, tisn) VALUES (1, 99001)");
        QPointer<TFConfiguration> w = open();
        TfrmConfigCountryGroups* page = w->frmConfigCountryGroups;
        QVERIFY(!offers(page->qAvailable, 99001));
        QVERIFY(page->qIncluded.locate({"tisn"}, {99001}));
        QTest::mouseClick(page->bRemove, Qt::LeftButton);
        QVERIFY(offers(page->qAvailable, 99001));  // at once
        QCOMPARE(prompts.messages, QStringList()); // no question
        // Read while the window is still open: the removal reached the table without OK.
        QCOMPARE(members(), QString("Ancien|99003|f"));
    }

    void closeAsksAboutTheGroupThenItsMembers()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigCountryGroups* page = w->frmConfigCountryGroups;
        page->qIncluded.edit();
        page->qIncluded.setValue(u"include", true);
        page->qCountryGroups.edit();
        page->qCountryGroups.setValue(u"name", "Renommé");
        // Starting to edit the group must not post or drop the pending edit of its member, or
        // there would be no second question.
        QVERIFY(page->qIncluded.isEditing());
        // Answers are used in the order of the questions: No for the group, Yes for its members.
        prompts.answers << Answer::No << Answer::Yes;
        QVERIFY(w->close());
        QCOMPARE(prompts.messages, (QStringList{"Enregistrer les modifications apportées au groupe de pays ?",
                                                "Enregistrer les modifications apportées aux pays associés ?"}));
        // The name is still Ancien, yet the member's include went from f to t: refusing the
        // group's changes does not discard those of its members.
        QCOMPARE(members(), QString("Ancien|99003|t"));
    }
};

VESK_GUI_TEST_MAIN(TestConfigCountryGroups)
#include "tst_configcountrygroups.moc"
