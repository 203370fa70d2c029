/*
 * Runs the query bot window on a rules file written by the test, from loading through testing to
 * the actions. Setup reads the file and binds the group number, the test button counts the defects
 * and sorts the checks, and RunAction executes an action, hands it to the callback or reports why
 * it cannot. A change of language or a reload reads the file again and discards the results.
 * Prompts are answered and recorded by a RecordingPrompter, so no dialog waits for a user.
 */
#include "platform/i18n/Translations.h"
#include "shell/Application.h"
#include "shell/zelQueryBot.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace vesk;

class TestQueryBot : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    // Writes the file and returns its path, which is the same on every call because the directory
    // lasts as long as the test object. A test can therefore remove the file and call this again
    // to bring it back.
    QString rules()
    {
        const QString path = m_dir.filePath("qb_atelier.xml");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(R"(<queries>
  <query>
    <search name="Peu de défauts" name_en="Few defects">SELECT count(*) AS cnt FROM probe WHERE g = :idgroupe AND v = 1</search>
    <action caption="Corriger" hint="Met v à 0" type="exec">UPDATE probe SET v = 0 WHERE g = :idgroupe AND v = 1</action>
  </query>
  <query><search name="   ">SELECT 1 AS cnt</search><action caption="caché" type="exec">SELECT 1</action></query>
  <query>
    <search name="Aucun">SELECT NULL::int AS cnt</search>
  </query>
  <query>
    <search name="Beaucoup de défauts">SELECT count(*) AS cnt FROM probe WHERE g = :idgroupe AND v = 2</search>
    <action caption="Une légende de quarante caractères, trop" type="cte" param="act">querybotcte AS (SELECT 1 AS idad)</action>
    <action caption="Bizarre" type="other">SELECT 1</action>
  </query>
</queries>)");
        return path;
    }

private Q_SLOTS:
    void checksAndActions()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        // Group 7 has one row with v = 1 and two with v = 2. The row of group 8 would raise the
        // second count to 3 if :idgroupe were not applied.
        c->exec("CREATE TABLE probe (g int, v int); INSERT INTO probe VALUES (7, 1), (7, 2), (7, 2), (8, 2)");
        test::RecordingPrompter prompts;
        QStringList cte;
        TfrmQueryBot bot;
        bot.Setup(*c, rules(), "idgroupe", 7,
                  [&](QObject*, const QString& param, const QString& sql) { cte << param + "|" + sql; });
        QCOMPARE(bot.lErrors->text(), QString("Appuyez sur \"Tester\""));
        QCOMPARE(bot.checks().size(), 3);  // the blank name is not listed
        QCOMPARE(bot.actions().size(), 4); // but its action stays
        // The caption is cut after 30 characters.
        QCOMPARE(bot.actions()[2].caption, QString("Une légende de quarante caract"));

        bot.bTesterClick();
        QCOMPARE(bot.vTests->item(0, 0)->text(), QString("Beaucoup de défauts")); // most defects first
        // The sort follows the counts: 2, then 1, then the null one, which stood between them in
        // the file.
        QCOMPARE(bot.checks()[0].TestResult, 2);
        QCOMPARE(bot.checks()[1].TestResult, 1);
        QCOMPARE(bot.checks()[2].TestIcon, 0); // a null count is no defect

        prompts.answers << Answer::Cancel;
        // Actions are numbered from 1 here, while the list starts at 0: RunAction(1) is
        // actions()[0], "Corriger".
        bot.RunAction(1);
        QCOMPARE(bot.lErrors->text(), QString("Appuyez sur \"Tester\""));
        // The hint of the action comes before the question. Cancelling leaves the status text as
        // it was.
        QCOMPARE(prompts.messages.last(), QString("Met v à 0\r\nVoulez-vous vraiment exécuter cette opération ?"));
        prompts.answers << Answer::Yes;
        bot.RunAction(1);
        QCOMPARE(bot.lErrors->text(), QString("1 ligne(s) affectée(s)"));
        QCOMPARE(c->exec("SELECT count(*) FROM probe WHERE v = 1").text(0, 0), QString("0"));

        bot.RunAction(3);
        // The SQL of this type is only a fragment of a WITH clause and cannot run alone, so it
        // goes to the callback along with its param.
        QCOMPARE(cte, QStringList{"act|querybotcte AS (SELECT 1 AS idad)"});
        bot.RunAction(4);
        QCOMPARE(prompts.messages.last(), QString("Unknown action type other"));
        // A number past the end of the list gives a message and no access to the list.
        bot.RunAction(99);
        QCOMPARE(prompts.messages.last(), QString("vt2/action introuvable ?!?"));

        i18n::Translations::instance().setLanguage("en"); // the list is read again in English
        // The checks are back in file order, and -1 marks one not tested since the reload.
        QCOMPARE(bot.checks()[0].QueryName, QString("Few defects"));
        QCOMPARE(bot.checks()[0].TestIcon, -1);
        // The language belongs to the whole process, and the other tests expect French texts.
        i18n::Translations::instance().setLanguage("fr");
    }

    void missingFileReachesTheCaller()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        TfrmQueryBot bot;
        // At Setup a missing file is an exception for the caller, whereas an open window reports
        // it in a prompt. The name differs from the one rules() writes, so the file is absent
        // whichever tests ran before.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, bot.Setup(*c, m_dir.filePath("checkri.xml"), "", 0, {}));
    }

    // The rules file removed while the window is open: "Recharger" and a
    // language switch show the failure; the window goes on, the windows
    // that follow the switch after it still get it, and once the file is
    // back "Recharger" reads it again.
    void rulesFileGoneWhileOpen()
    {
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        test::RecordingPrompter prompts;
        const QString path = rules();
        TfrmQueryBot bot;
        bot.Setup(*c, path, "idgroupe", 7, {});
        bot.show();
        // The click below and the visibility check need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&bot));
        QString followed;
        QObject after;
        // Qt calls slots in the order they were connected, so this one runs after the window's
        // own. An exception leaving the window's slot would keep it from being called. The
        // receiver is declared after the string, so it is destroyed first and the connection ends
        // while the string still exists.
        connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, &after,
                [&followed](const QString& code) { followed = code; });
        QVERIFY(QFile::remove(path));

        QTest::mouseClick(bot.BReload, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages[0].startsWith(path + " : "), qPrintable(prompts.messages[0]));
        QVERIFY(bot.isVisible());
        // A failed reload empties the list and does not keep the old checks.
        QCOMPARE(bot.checks().size(), 0);

        i18n::Translations::instance().setLanguage("en");
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY2(prompts.messages[1].startsWith(path + " : "), qPrintable(prompts.messages[1]));
        QCOMPARE(followed, QString("en"));
        i18n::Translations::instance().setLanguage("fr");
        QCOMPARE(followed, QString("fr"));

        QCOMPARE(rules(), path);
        // Counted afresh, since the switch back to French also happened while the file was
        // missing.
        const qsizetype before = prompts.messages.size();
        QTest::mouseClick(bot.BReload, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), before);
        QCOMPARE(bot.checks().size(), 3);
    }
};

VESK_GUI_TEST_MAIN_WITH(TestQueryBot, vesk::Application)
#include "tst_querybot.moc"
