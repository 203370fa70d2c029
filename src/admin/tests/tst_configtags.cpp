// The tags page of the configuration window, opened through the program's
// registration: a tag of each kind with its colour reaches the table on OK,
// each grid shows its kind only, the group of a work tag holds its works
// and takes a name of its own each time, and the close questions.
#include "admin/Configuration.h"
#include "admin/frameConfigTags.h"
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

// Drives the tags page as a user would, through its navigators and the window's buttons, then
// reads the tables back with SQL to see what was really stored. Each test starts from a new
// fixture holding one work tag, Film with key 3, carried by work 2 alone. The page keeps one query
// per kind of tag, so several rows can be pending at once; OK posts them together, while a close
// asks about them one after another.
class TestConfigTags : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    TFConfiguration* open()
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(QStringLiteral("Tags"));
        return w;
    }
    // All tags in key order, as kind|name|colour|type. concat_ws skips nulls, so the nullable
    // columns are turned into a dash to keep their place.
    QString tags()
    {
        return m_f->scalar("SELECT string_agg(concat_ws('|', objecttype, name, COALESCE(color::text, '-'), "
                           "COALESCE(tagtype, '-')), ';' ORDER BY idtag) FROM tags");
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->exec("INSERT INTO tags (idtag, name, objecttype, color) VALUES (3, 'Film', 'W', 255)");
        // The row above took key 3 without drawing from the sequence; moving it there makes the
        // next tag 4 instead of a clash.
        m_f->exec("SELECT setval('tags_idtag_seq', 3)");
        m_f->exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'Clair'), (2, 'Obscur')");
        m_f->exec("INSERT INTO taglinks (idtag, idoeu) VALUES (3, 2)");
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        // The windows go before the fixture, as their pages hold queries on its database.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_f.reset();
    }

    void aTagOfEachKindPostedByOk()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        QVERIFY(w);
        TfrmConfigTags* page = w->frmConfigTags;
        QCOMPARE(w->currentPage(), page);
        QCOMPARE(page->qWorkTags.rowCount(), 1);
        QCOMPARE(page->qGroupTags.rowCount(), 0);

        page->navGroupTags->click(grid::DataNavigator::Insert);
        page->qGroupTags.setValue(u"name", "Urgent %1");
        page->qGroupTags.setValue(u"tagtype", "Suivi");
        page->cGroupTags->setColor(QColor(0x11, 0x22, 0x33)); // stored blue, green, red
        page->navRightsTags->click(grid::DataNavigator::Insert);
        page->qRightsTags.setValue(u"name", "Litige");
        QVERIFY(page->qGroupTags.isEditing()); // each grid has its own pending row
        test::Screenshot(w, "configuration-tags");
        QTest::mouseClick(w->BOk, Qt::LeftButton);

        QCOMPARE(prompts.messages, QStringList());
        // Blue 0x33, green 0x22 and red 0x11 give 0x332211, which is 3351057. The rights tag was
        // given no colour or type and both stay null.
        QCOMPARE(tags(), QString("W|Film|255|-;G|Urgent %1|3351057|Suivi;R|Litige|-|-"));
        // The pointer clears itself once the window is destroyed, which can happen after the click
        // has returned, hence the wait.
        QTRY_VERIFY(!w);
        // each grid shows its own kind
        w = open();
        page = w->frmConfigTags;
        QCOMPARE(page->qWorkTags.rowCount(), 1);
        QCOMPARE(page->qGroupTags.rowCount(), 1);
        QCOMPARE(page->qRightsTags.rowCount(), 1);
        QCOMPARE(page->qRightsTags.text(u"name"), QString("Litige"));
    }

    void groupOfTheWorksCarryingATag()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigTags* page = w->frmConfigTags;
        for (int i = 0; i < 3; ++i)
            page->navWorkTags->click(page->groupButton);
        QCOMPARE(prompts.messages,
                 (QStringList{"Groupe Tag Film créé", "Groupe Tag Film (2) créé", "Groupe Tag Film (3) créé"}));
        // Each group holds work 2 only, the one linked to tag 3, and keeps that key in its
        // condition.
        QCOMPARE(m_f->scalar("SELECT string_agg(concat_ws('|', nom, idtypegroupe, dynamiccondition, "
                             "(SELECT string_agg(idoeu::text, ',') FROM oegroupes o WHERE o.idgroupe = g.idgroupe)), "
                             "';' ORDER BY idgroupe) FROM groupes g"),
                 QString("Tag Film|4|TAG=3|2;Tag Film (2)|4|TAG=3|2;Tag Film (3)|4|TAG=3|2"));
    }

    void closeAsksInTheGridsOrder()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open();
        TfrmConfigTags* page = w->frmConfigTags;
        page->qWorkTags.edit();
        page->qWorkTags.setValue(u"name", "Film court");
        page->navRightsTags->click(grid::DataNavigator::Insert);
        page->qRightsTags.setValue(u"name", "Abandonné");
        // Yes posts the work tag, then Cancel at the rights tag stops the close.
        prompts.answers << Answer::Yes << Answer::Cancel;
        QVERIFY(!w->close());
        QCOMPARE(prompts.messages, (QStringList{"Enregistrer les modifications apportées à ce tag d'œuvre ?",
                                                "Enregistrer les modifications apportées à ce tag de droits ?"}));
        QVERIFY(page->qRightsTags.isEditing());
        QCOMPARE(tags(), QString("W|Film court|255|-"));
        QTest::mouseClick(w->BAnnuler, Qt::LeftButton);
        QTRY_VERIFY(!w);
        // Annuler drops the pending rights tag but does not take back the work tag, already posted
        // by the Yes.
        QCOMPARE(tags(), QString("W|Film court|255|-"));
    }
};

VESK_GUI_TEST_MAIN(TestConfigTags)
#include "tst_configtags.moc"
