// The SACEM headings and heading groups pages of the configuration window,
// opened through the program's registration: a description typed reaches
// the table and survives the names filled from the distributions, groups
// are made, filled and emptied by the selection (members and others mixed),
// and a group deleted takes its links along.
#include "admin/Configuration.h"
#include "admin/frameConfigRubriques.h"
#include "app/Registration.h"
#include "platform/grid/DataGrid.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QPointer>
#include <QPushButton>

using namespace vesk;

// Covers the headings page, where descriptions are typed and names are filled in from the
// distributions, and the groups page, where the selected headings are added to a group or removed
// from it. A test works through the page's data sets and buttons, then compares the whole table as
// one string built by headings() or members(). init() supplies three headings and registers the
// forms before open() can ask for one; cleanup() deletes the windows before the fixture.
class TestConfigRubriques : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    // The entry is a plain literal converted from UTF-8. The result is null when no
    // TFConfiguration was created.
    TFConfiguration* open(const char* entry)
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(QString::fromUtf8(entry));
        return w;
    }
    // NULL names and descriptions are written as '-', since concat_ws would otherwise leave them
    // out and a missing name could not be told from a missing description.
    QString headings()
    {
        return m_f->scalar("SELECT string_agg(concat_ws('|', code, scode, COALESCE(nom, '-'), COALESCE(descr, '-')), "
                           "';' ORDER BY code) FROM rubriques");
    }
    // The LEFT JOIN keeps a group without headings in the list, as "name:-", so an emptied group
    // differs from a deleted one.
    QString members()
    {
        return m_f->scalar("SELECT string_agg(g.nom || ':' || COALESCE(r.coderub::text, '-'), ',' "
                           "ORDER BY g.idgrouperub, r.coderub) FROM groupesrubriques g "
                           "LEFT JOIN rubsdugroupe r USING (idgrouperub)");
    }
    // Selects the headings of these codes in the headings grid.
    static void select(TfrmConfigGroupesRubriquesSacem* page, const QList<int>& codes)
    {
        // Collects positions in the data set, which is what selectSourceRows() is given. A code
        // that is not in the list is passed over.
        QList<int> rows;
        for (int r = 0; r < page->qRubsDuGroupe.rowCount(); ++r)
            if (codes.contains(page->qRubsDuGroupe.valueAt(r, "code").toInt()))
                rows << r;
        page->gRubs->selectSourceRows(rows);
    }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        // One heading lacks a description, one lacks a name and one has both, so filling in names
        // meets each of these cases.
        m_f->exec("INSERT INTO rubriques (code, scode, nom, descr) VALUES (701, '0701', 'Radio', NULL), "
                  "(12, '12', NULL, 'Écrite à la main'), (34, '34', 'Télé', 'Télé')");
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_f.reset();
    }

    void descriptionsAndNamesFound()
    {
        test::RecordingPrompter prompts;
        // Heading 12 can receive a name, 'AB' is unknown and is no number, and 0701 already has a
        // name that must not be replaced.
        m_f->exec("INSERT INTO repartdg (numrepart, rubrique, rubnom) VALUES (600, '12', 'Cinéma'), "
                  "(600, 'AB', 'Bizarre'), (600, '0701', 'Autre nom')");
        QPointer<TFConfiguration> w = open("Rubriques SACEM");
        QVERIFY(w);
        auto* page = w->frmConfigRubriques;
        QCOMPARE(w->currentPage(), page);
        QVERIFY(page->Trub.locate({"code"}, {701}));
        page->Trub.edit();
        page->Trub.setValue(u"descr", "Radio locale %1");
        // The description typed above is not posted yet. The button reads the table again, so the
        // edit has to be saved first or it would be lost.
        QTest::mouseClick(page->bAutofind, Qt::LeftButton);
        // The two are heading 12, which gets its name, and AB, which is added; 0701 is not
        // counted.
        QCOMPARE(prompts.messages, QStringList{"2 nouvelle(s) rubrique(s) renseignée(s)"});
        QCOMPARE(page->Trub.rowCount(), 4); // read again
        test::Screenshot(w, "configuration-rubriques-sacem");
        // The rows were read again, so the cursor is placed by code before the next edit.
        QVERIFY(page->Trub.locate({"code"}, {34}));
        page->Trub.edit();
        page->Trub.setValue(u"descr", "Télévision");
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QTRY_VERIFY(!w);
        // The one message is that of the button; OK added no question.
        QCOMPARE(prompts.messages.size(), 1);
        // a named heading keeps its name; a written description stays; a
        // code that is no number is heading 0
        QCOMPARE(headings(), QString("0|AB|Bizarre|Bizarre;12|12|Cinéma|Écrite à la main;34|34|Télé|Télévision;"
                                     "701|0701|Radio|Radio locale %1"));
    }

    void closeAsksAboutAHeading()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open("Rubriques SACEM");
        auto* page = w->frmConfigRubriques;
        QVERIFY(page->Trub.locate({"code"}, {34}));
        page->Trub.edit();
        page->Trub.setValue(u"descr", "Télévision");
        // With Yes the close itself saves the pending description and goes through, so OK is not
        // needed.
        prompts.answers << Answer::Yes;
        QVERIFY(w->close());
        QCOMPARE(prompts.messages, QStringList{"Enregistrer les modifications apportées à cette rubrique ?"});
        QCOMPARE(m_f->scalar("SELECT descr FROM rubriques WHERE code = 34"), QString("Télévision"));
    }

    void groupsFilledByTheSelection()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open("Groupes de rubriques");
        auto* page = w->frmConfigGroupesRubriquesSacem;
        QCOMPARE(w->currentPage(), page);
        QTest::mouseClick(page->bNewGroup, Qt::LeftButton);
        // The new group needs its key right away, because the links in rubsdugroupe refer to it.
        QVERIFY(!page->TGroupesRubriques.value(u"idgrouperub").isNull()); // posted at once
        page->TGroupesRubriques.edit();
        page->TGroupesRubriques.setValue(u"nom", "Radio & télé %1");
        // added straight away: the group's name is posted on the way
        select(page, {701, 12});
        QTest::mouseClick(page->bAdd, Qt::LeftButton);
        // Listed by heading code, so 12 comes before 701 although they were selected the other way
        // round.
        QCOMPARE(members(), QString("Radio & télé %1:12,Radio & télé %1:701"));
        QVERIFY(page->qRubsDuGroupe.locate({"code"}, {701}));
        // The grid's data set must show the new membership at once, since the next click depends
        // on which headings are members.
        QCOMPARE(page->qRubsDuGroupe.value(u"ismember"), QVariant(true));
        // a mixed selection: only the members go, only the others come
        select(page, {701, 34});
        // 701 is a member and goes; 34 is not, and is passed over without an error or a message.
        QTest::mouseClick(page->bRemove, Qt::LeftButton);
        QCOMPARE(members(), QString("Radio & télé %1:12"));
        select(page, {12, 34});
        // 12 is already in the group and must not be linked twice; 34 is the one added.
        QTest::mouseClick(page->bAdd, Qt::LeftButton);
        QCOMPARE(members(), QString("Radio & télé %1:12,Radio & télé %1:34"));
        test::Screenshot(w, "configuration-groupes-de-rubriques");
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QTRY_VERIFY(!w);
        QCOMPARE(prompts.messages, QStringList());
    }

    void deletingAGroupTakesItsLinks()
    {
        test::RecordingPrompter prompts;
        m_f->exec("INSERT INTO groupesrubriques (idgrouperub, nom) VALUES (5, 'Ancien'), (6, 'Gardé')");
        // Heading 34 is in both groups, which shows that deleting group 5 leaves the link of group
        // 6 alone.
        m_f->exec("INSERT INTO rubsdugroupe (idgrouperub, coderub) VALUES (5, 12), (5, 34), (6, 34)");
        QPointer<TFConfiguration> w = open("Groupes de rubriques");
        auto* page = w->frmConfigGroupesRubriquesSacem;
        QVERIFY(page->TGroupesRubriques.locate({"idgrouperub"}, {5}));
        prompts.answers << Answer::Cancel;
        QTest::mouseClick(page->bDeleteGroup, Qt::LeftButton);
        // After Cancel both the group and its links are still there.
        QCOMPARE(members(), QString("Ancien:12,Ancien:34,Gardé:34"));
        prompts.answers << Answer::Yes;
        QTest::mouseClick(page->bDeleteGroup, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages.first(),
                 QString("Voulez-vous vraiment supprimer ce groupe ?\r\nCette opération est irréversible."));
        // The links of group 5 are gone with it. The headings themselves are not part of this
        // check.
        QCOMPARE(members(), QString("Gardé:34"));
        QCOMPARE(page->TGroupesRubriques.rowCount(), 1);
    }
};

VESK_GUI_TEST_MAIN(TestConfigRubriques)
#include "tst_configrubriques.moc"
