/*
 * Drives the integrity-check window on a fixture database: runs the rules of the program folder,
 * reads their counts, opens listings, double-clicks rows and runs a repair. The window is created
 * through the form registry, and its embedded query bot holds the checks and their actions. Record
 * openers are registered once for the whole run and just note the request in m_opened, so no sheet
 * opens. Each test deletes its window before cleanup() drops the fixture.
 */
#include "admin/AdminRegistration.h"
#include "admin/CheckRI.h"
#include "platform/grid/DataGrid.h"
#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/zelQueryBot.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTableWidget>

using namespace vesk;

class TestCheckRI : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    QStringList m_opened; // the sheets asked for, "key=value"

    TFCheckRI* open()
    {
        auto* w = qobject_cast<TFCheckRI*>(CreateForm("TFCheckRI"));
        Q_ASSERT(w);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }
    // Gives the result of the named check, or -1 when there is no such check, so that a misspelt
    // name is not taken for zero defects.
    int resultOf(TFCheckRI* w, const QString& name)
    {
        for (const QueryBotCheck& c : w->frmQueryBot1->checks())
            if (c.QueryName == name)
                return c.TestResult;
        return -1;
    }
    // Actions refer to their check by number, so the name is first turned into a TestID and then
    // matched together with the action type: "cte" for a listing, "exec" for a repair.
    int actionOf(TFCheckRI* w, const QString& test, const QString& type)
    {
        int id = 0;
        for (const QueryBotCheck& c : w->frmQueryBot1->checks())
            if (c.QueryName == test)
                id = c.TestID;
        for (const QueryBotAction& a : w->frmQueryBot1->actions())
            if (a.testid == id && a.type == type)
                return a.id;
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterAdmin();
        for (const char* key : {"idoeu", "idad", "idgroupe", "idcontrat", "idbmdoc"}) {
            // A copy for each pass, since the opener outlives the loop and needs its own key name.
            const QString k = QString::fromLatin1(key);
            RegisterRecordOpener(k, [this, k](int id) { m_opened << k + "=" + QString::number(id); });
        }
    }
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER");
        m_opened.clear();
    }
    void cleanup() { m_f.reset(); }

    // The shipped checks run on a new database without an error and find
    // nothing; every listing runs too.
    void shippedChecksRunOnANewDatabase()
    {
        test::RecordingPrompter prompts;
        TFCheckRI* w = open();
        // Guards the loops below, which would pass without testing anything if no rule had been
        // loaded.
        QVERIFY(w->frmQueryBot1->checks().size() >= 6);
        w->frmQueryBot1->bTesterClick();
        QCOMPARE(prompts.messages, QStringList());
        for (const QueryBotCheck& c : w->frmQueryBot1->checks())
            QCOMPARE(c.TestIcon, 0);
        // Repairs are left out here: they ask for a confirmation and change rows.
        for (const QueryBotAction& a : w->frmQueryBot1->actions())
            if (a.type == "cte") {
                w->frmQueryBot1->RunAction(a.id);
                QCOMPARE(prompts.messages, QStringList());
                QVERIFY(w->qList.isActive());
            }
        delete w;
    }

    // Defects counted, listed, opened and repaired.
    void defectsFoundListedOpenedAndRepaired()
    {
        // Work 1 is complete with 100. Work 2 holds 60 + 20 = 80, and its second chain line has no
        // holder. Work 3 has a title of spaces and no chain line, and is not counted among the
        // incomplete shares. Holder 11 has an empty name, and no work code 999 or 998 was
        // inserted, which gives the counts 1, 1, 1, 1 and 2 below.
        m_f->exec("INSERT INTO oeu (idoeu, titrelong) VALUES (1, 'Complète'), (2, 'Manque'), (3, '  ')");
        m_f->exec("INSERT INTO ad (idad, nom) VALUES (10, 'Auteur'), (11, '')");
        m_f->exec("INSERT INTO copyrightad (idoeu, idad, role, perfowned) VALUES (1, 10, 'A', 100), (2, 10, 'A', 60),"
                  " (2, NULL, 'E', 20)");
        m_f->exec("INSERT INTO rights (idright, idcodeoeuvre, idoeu, amountpaid) VALUES (100, 999, 1, 1), "
                  "(101, 998, 2, 2)");
        test::RecordingPrompter prompts;
        TFCheckRI* w = open();
        w->frmQueryBot1->bTesterClick();
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(resultOf(w, "Œuvres dont les parts détenues ne font pas 100 %"), 1);
        QCOMPARE(resultOf(w, "Lignes de chaîne sans ayant droit"), 1);
        QCOMPARE(resultOf(w, "Œuvres sans titre"), 1);
        QCOMPARE(resultOf(w, "Ayants droit sans nom"), 1);
        QCOMPARE(resultOf(w, "Lignes de droits liées à un code d'œuvre supprimé"), 2);
        // the tests with defects come first
        QCOMPARE(w->frmQueryBot1->checks().first().QueryName,
                 QString("Lignes de droits liées à un code d'œuvre supprimé"));

        w->frmQueryBot1->RunAction(actionOf(w, "Œuvres dont les parts détenues ne font pas 100 %", "cte"));
        QCOMPARE(w->qList.rowCount(), 1);
        QCOMPARE(w->vList->rowCount(), 1);
        QCOMPARE(w->qList.fieldNames(), QStringList({"idoeu", "titrelong", "total"}));
        QCOMPARE(w->qList.valueAt(0, 2).toDouble(), 80.0);
        w->vListDblClick(0);
        QCOMPARE(m_opened, QStringList{"idoeu=2"});

        // a row with two keys opens two sheets; one without keys opens nothing
        m_opened.clear();
        // An empty first argument addresses this window's own list. Such a call replaces its
        // query, so the fields and rows are those of the last SQL given.
        w->QueryBotCte(QString(), "SELECT 2 AS idoeu, 10 AS idad, 'x' AS note");
        w->vListDblClick(0);
        QCOMPARE(m_opened, QStringList({"idoeu=2", "idad=10"}));
        m_opened.clear();
        w->QueryBotCte(QString(), "SELECT 'x' AS note");
        w->vListDblClick(0);
        QCOMPARE(m_opened, QStringList());
        // an action naming another list changes nothing here
        w->QueryBotCte("act", "SELECT 1 AS idad");
        QCOMPARE(w->qList.fieldNames(), QStringList{"note"});
        // a failing listing says so and lists nothing
        w->QueryBotCte(QString(), "SELECT * FROM no_such_table");
        QVERIFY(prompts.messages.last().startsWith("Erreur : "));
        QVERIFY(!w->qList.isActive());

        // the repair, after its confirmation
        prompts.messages.clear();
        // Answers the confirmation that the repair asks for before it runs.
        prompts.answers << Answer::Yes;
        w->frmQueryBot1->RunAction(actionOf(w, "Lignes de droits liées à un code d'œuvre supprimé", "exec"));
        QVERIFY(prompts.messages.first().endsWith("Voulez-vous vraiment exécuter cette opération ?"));
        QCOMPARE(w->frmQueryBot1->lErrors->text(), QString("2 ligne(s) affectée(s)"));
        // The repair clears the code but keeps the link to the work, on both lines.
        QCOMPARE(m_f->scalar("SELECT count(*) FROM rights WHERE idcodeoeuvre IS NULL AND idoeu IS NOT NULL"),
                 QString("2"));
        w->frmQueryBot1->bTesterClick();
        QCOMPARE(resultOf(w, "Lignes de droits liées à un code d'œuvre supprimé"), 0);
        delete w;
    }

    // The rule file is the program folder's: one in the current folder is
    // never read, and without one the frame says it is missing.
    void rulesComeFromTheProgramFolderOnly()
    {
        QTemporaryDir empty;
        m_f->dm->ProgramFolder = empty.path();
        const QString before = QDir::currentPath();
        // The current folder is changed just around open(), where the rules are looked for, and
        // put back before the checks, since a failing one leaves the test at once.
        QDir::setCurrent(qEnvironmentVariable("VESK_PROGRAM_FOLDER")); // holds a checkri.xml
        test::RecordingPrompter prompts;
        TFCheckRI* w = open();
        QDir::setCurrent(before);
        QCOMPARE(w->frmQueryBot1->checks().size(), 0);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages.first().contains(QDir(empty.path()).filePath("checkri.xml")));
        delete w;
    }
};

VESK_GUI_TEST_MAIN(TestCheckRI)
#include "tst_checkri.moc"
