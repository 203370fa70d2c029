/*
 * Checks settings, session switches and translations against a PostgreSQL database, comparing what
 * the functions return with what SQL finds in the tables. init() builds a new fixture before each
 * test or data row and cleanup() drops it, so no row depends on what another stored. The helpers
 * under test mostly take no connection, so they depend on the data module that the fixture has set
 * up. Two tests deliberately put the database out of step with the program, with a second session
 * and with a query opened too early.
 */
#include "shell/AuditSwitch.h"
#include "shell/DataModule.h"
#include "shell/Utils.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <chrono>
#include <thread>

using namespace vesk;

// Settings, session switches and database translations through the data
// module's connection.
class TestUtilsDb : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Borrowed from m_f, which owns the data module; valid only between init() and cleanup().
    TDM* m_dm = nullptr;

    // Results come back as text, so a count is compared with "1". The query has to run in the
    // session of PgConnection1, since sessionSwitches() reads session variables through it.
    QString scalar(const QString& sql) { return m_f->scalar(sql); }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_dm = m_f->dm.get();
    }
    // Qt Test also calls this after a failed test, so the fixture does not outlive its test.
    void cleanup() { m_f.reset(); }

    void settingsRoundTrip()
    {
        const QString token = "0123456789ABCDEF.alice.skinname";
        // An absent token reads as an empty string, so only SettingExists() tells it from a stored
        // empty value.
        QVERIFY(!SettingExists(token));
        QCOMPARE(GetSetting(token), QString());
        SetSetting(token, "Office2007Blue");
        QVERIFY(SettingExists(token));
        QCOMPARE(GetSetting(token), QString("Office2007Blue"));
        SetSetting(token, "Black"); // a second write updates the one row
        QCOMPARE(GetSetting(token), QString("Black"));
        QCOMPARE(scalar("SELECT count(*) FROM settings WHERE token = '" + token + "'"), QString("1"));
        // Quotes and semicolons in both token and value must come back as plain data, not end the
        // SQL statement.
        SetSetting("quote's;token", "'); DROP TABLE settings; --");
        QCOMPARE(GetSetting("quote's;token"), QString("'); DROP TABLE settings; --"));
        QVERIFY(!m_dm->qAlter.isActive());
    }

    // Two sessions storing the same new token at once: the one that waits
    // for the other's row updates it instead of failing on the key.
    void settingStoredByTwoSessionsAtOnce()
    {
        const QString token = "0123456789ABCDEF.BackupFolder";
        db::Connection other;
        // Same parameters as the fixture, but a separate session: its open transaction holds the
        // new key until the commit.
        other.setParams(m_f->db.params());
        other.connect();
        other.exec("BEGIN");
        db::exec(other, "INSERT INTO settings (token, value) VALUES ($1, '/autre')", {token});
        // SetSetting() blocks the test's own thread, so the commit has to come from another one.
        // The delay gives SetSetting() time to reach the locked key first.
        std::thread commitLater([&other] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.exec("COMMIT");
        });
        SetSetting(token, "/ici"); // waits for the other session's row
        // The thread uses the connection by reference, so it must end before that connection goes
        // out of scope.
        commitLater.join();
        // Joining the values checks count and content at once: a second row would show as a list
        // such as "/autre,/ici".
        QCOMPARE(scalar("SELECT string_agg(value, ',') FROM settings WHERE token = '" + token + "'"), QString("/ici"));
    }

    void settingBool_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("oui") << "oui" << true;
        QTest::newRow("Yes") << "Yes" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        // Only the whole words count, in either case, and the number 1: neither the initial "Y"
        // nor the non-zero "2" reads as true.
        QTest::newRow("Y") << "Y" << false;
        QTest::newRow("2") << "2" << false;
        QTest::newRow("empty") << "" << false;
    }
    void settingBool()
    {
        QFETCH(QString, value);
        QFETCH(bool, expected);
        SetSetting("AUDIT_ACTIVE", value);
        QCOMPARE(GetSettingBool("AUDIT_ACTIVE"), expected);
        QVERIFY(!GetSettingBool("not stored"));
    }

    void sessionSwitches()
    {
        SetAuditSkipped(m_dm->PgConnection1, true);
        QCOMPARE(scalar("SELECT current_setting('myvars.skipaudit')"), QString("TRUE"));
        m_dm->PgConnection1.exec("BEGIN; ROLLBACK"); // for the whole session, not one transaction
        QCOMPARE(scalar("SELECT current_setting('myvars.skipaudit')"), QString("TRUE"));
        // Switching back writes the text FALSE; the variable stays defined, so current_setting()
        // still finds it.
        SetAuditSkipped(m_dm->PgConnection1, false);
        QCOMPARE(scalar("SELECT current_setting('myvars.skipaudit')"), QString("FALSE"));
        SetJitOff();
        QCOMPARE(scalar("SHOW jit"), QString("off"));
        SetJitOn();
        QCOMPARE(scalar("SHOW jit"), QString("on"));
    }

    void translationDefaults_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expected");
        // Without a stored translation the token is its own default, less a prefix opened and
        // closed by underscores. "_a_b_Texte libre" is cut after the third underscore, not the
        // second, while "_abc" has nothing to close its prefix and stays whole.
        QTest::newRow("plain") << "Perf Owned"
                               << "Perf Owned";
        QTest::newRow("prefix") << "_sacem_DEP"
                                << "DEP";
        QTest::newRow("last underscore of the run") << "_a_b_Texte libre"
                                                    << "Texte libre";
        QTest::newRow("no closing underscore") << "_abc"
                                               << "_abc";
    }
    void translationDefaults()
    {
        QFETCH(QString, token);
        QFETCH(QString, expected);
        QCOMPARE(GetTranslation("fr", "ctx", token), expected);
    }

    void translationInsertedOnce()
    {
        QCOMPARE(GetTranslation("en", "TypeOfRights_Copyright", "DEP Sacem"), QString("DEP Sacem"));
        // The first call stored the missing token; the second must find that row and not add
        // another.
        QCOMPARE(GetTranslation("en", "TypeOfRights_Copyright", "DEP Sacem"), QString("DEP Sacem"));
        QCOMPARE(scalar("SELECT count(*) FROM translations WHERE token='DEP Sacem'"), QString("1"));
        // Found exactly (case counts), translation used when present.
        m_dm->PgConnection1.exec("INSERT INTO translations (language,context,token,translation) "
                                 "VALUES ('en','c','Titre','Title'), ('en','c','Vide','')");
        // Closing the query makes the next lookup read the table again, including the two rows
        // just inserted by SQL.
        m_dm->qTranslations.close();
        QCOMPARE(GetTranslation("en", "c", "Titre"), QString("Title"));
        // A stored but empty translation falls back to the token, so the user never sees a blank
        // label.
        QCOMPARE(GetTranslation("en", "c", "Vide"), QString("Vide"));
        QCOMPARE(GetTranslation("en", "c", "titre"), QString("titre"));
        // Titre and Vide from the SQL above, plus titre, which the lookup added because its case
        // differs.
        QCOMPARE(scalar("SELECT count(*) FROM translations WHERE context='c'"), QString("3"));
    }

    void translationFailureIsShownAndRaised()
    {
        // Must exist before the failing call, so that the error message is recorded here and can
        // be counted.
        test::RecordingPrompter prompts;
        m_dm->qTranslations.open();
        m_dm->PgConnection1.exec(
            "INSERT INTO translations (language,context,token,translation) VALUES ('fr','c','t','x')");
        // The open query does not know the row: the insert meets the unique key.
        QVERIFY_THROWS_EXCEPTION(db::Error, GetTranslation("fr", "c", "t"));
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].startsWith("Erreur pendant l'enregistrement de la traduction de fr:c:t : "));
        // The failed insert has to be abandoned: a query left in edit mode would carry the refused
        // row into the next lookup.
        QVERIFY(!m_dm->qTranslations.isEditing());
    }
};

VESK_TEST_MAIN(TestUtilsDb)
#include "tst_utils_db.moc"
