/*
 * Drives TDM::DMCreate against a PostgreSQL server and checks the creation offer, the first
 * upgrade, a second start and the ways a start is aborted. For each test init() makes an empty
 * database and gives it to the owner role; start() then builds a TDM on it, and the tests query
 * the outcome through that TDM's own connection. Answers must be queued in a RecordingPrompter
 * before start(), because the questions are asked while DMCreate runs.
 */
#include "shell/DataModule.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QTemporaryDir>

using namespace vesk;

// The start-up sequence against a real server: an empty database created
// from the archive and upgraded, then a second start of the same version.
class TestStartup : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Steps reported by the latest start() only, since start() clears the list; a check on the
    // second start therefore can't be satisfied by a step of the first.
    QStringList m_steps;
    static constexpr const char* Owner = "vesk_test_owner";

    // The prompter is not passed on: it records by being alive, as connectionFailure() shows.
    // Taking it as a parameter makes each caller have one before the start. The folder, version
    // and reportStep must be set before DMCreate, which does the whole start-up.
    std::unique_ptr<TDM> start(test::RecordingPrompter& prompts, const QStringList& extra = {},
                               const QString& programFolder = {})
    {
        Q_UNUSED(prompts);
        m_steps.clear();
        auto dm = std::make_unique<TDM>();
        DM = dm.get();
        dm->ProgramFolder =
            (programFolder.isEmpty() ? qEnvironmentVariable("VESK_PROGRAM_FOLDER") : programFolder) + "/";
        dm->ProgramVersion = "11.1.0";
        dm->reportStep = [this](const QString& s) { m_steps << s; };
        const db::ConnectionParams p = m_db->params();
        dm->DMCreate(QStringList{"srv=" + p.host, "db=" + m_db->name(), "user=" + p.user, QString("owner=") + Owner}
                     + extra);
        return dm;
    }
    QString scalar(TDM& dm, const QString& sql) { return dm.PgConnection1.exec(sql).text(0, 0); }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::FreshDatabase>(test::FreshDatabase::Content::Empty);
        auto c = m_db->connect();
        // Roles belong to the server and not to one database, so the role may remain from an
        // earlier test. PostgreSQL has no CREATE ROLE IF NOT EXISTS, hence the DO block.
        c->exec(QString("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname='%1') THEN "
                        "CREATE ROLE %1; END IF; END $$")
                    .arg(Owner));
        c->exec(QString("ALTER DATABASE \"%1\" OWNER TO %2").arg(m_db->name(), Owner));
        // As owner of the schema, the role can create tables in public without a separate grant.
        c->exec(QString("ALTER SCHEMA public OWNER TO %1").arg(Owner));
    }
    // Runs after the test function has returned, so its TDM and connections are already destroyed
    // when the database object goes.
    void cleanup() { m_db.reset(); }

    void emptyDatabaseCreatedThenStartedAgain()
    {
        test::RecordingPrompter prompts;
        prompts.answers << Answer::Yes;
        {
            auto dm = start(prompts);
            QVERIFY2(!dm->AbortStart, qPrintable(prompts.messages.join("\n")));
            QCOMPARE(prompts.messages.value(0),
                     QString("Votre base de données semble vide, voulez-vous créer une base vierge ?"));
            QCOMPARE(prompts.messages.size(), 1);
            QVERIFY(dm->UpgradeRan);
            QVERIFY(!dm->UpgradeFailed);
            QCOMPARE(scalar(*dm, "SELECT value FROM settings WHERE token='ReadyForV10'"), QString("TRUE"));
            QCOMPARE(scalar(*dm, "SELECT lastversiondbupdate FROM config"), QString("11.1.0"));
            QCOMPARE(
                scalar(*dm, QString("SELECT count(*) FROM pg_tables WHERE schemaname='public' AND tableowner<>'%1'")
                                .arg(Owner)),
                QString("0"));
            // Guards the ownership check above, which would also count 0 in a schema without
            // tables.
            QVERIFY(scalar(*dm, "SELECT count(*) FROM pg_tables WHERE schemaname='public'").toInt() > 50);
            QCOMPARE(scalar(*dm, "SELECT current_user"), dm->DBUser); // back to the user role
            QVERIFY(m_steps.contains("Mise à jour de la base de données"));
        }
        {
            test::RecordingPrompter again;
            auto dm = start(again);
            QVERIFY2(!dm->AbortStart, qPrintable(again.messages.join("\n")));
            QVERIFY(again.messages.isEmpty()); // no offer: the tables exist
            // The stored version, 11.1.0, now equals ProgramVersion, so no upgrade is due; the
            // step checked last is still run at every start.
            QVERIFY(!dm->UpgradeRan);
            QVERIFY(!m_steps.contains("Mise à jour de la base de données"));
            QVERIFY(!m_steps.contains("Définition des fonctions SQL 1/2"));
            QVERIFY(m_steps.contains("Chargement du calcul des décomptes"));
            QCOMPARE(dm->fCfg.text(u"lastversiondbupdate"), QString("11.1.0"));
        }
    }

    void failedFirstUpgradeIsDoneAgain()
    {
        // The program's files without one of the upgrade scripts.
        QTemporaryDir partial;
        const QDir bin(qEnvironmentVariable("VESK_PROGRAM_FOLDER"));
        // Copies all scripts and archives but one, so the database can be created while its
        // upgrade fails part-way.
        for (const QString& f : bin.entryList({"*.sql", "*.zip"}, QDir::Files))
            if (f != "sql-functions2.sql")
                QVERIFY(QFile::copy(bin.filePath(f), QDir(partial.path()).filePath(f)));
        test::RecordingPrompter prompts;
        prompts.answers << Answer::Yes;
        {
            auto dm = start(prompts, {}, partial.path());
            QVERIFY(dm->UpgradeFailed);
            QCOMPARE(scalar(*dm, "SELECT lastversiondbupdate FROM config"), QString("x")); // not reached
            QVERIFY(prompts.messages.contains("Fichier introuvable : "
                                              + QDir(partial.path()).filePath("sql-functions2.sql")));
        }
        test::RecordingPrompter again;
        // The complete program folder is used again. The version left at "x" is what makes the
        // upgrade run a second time.
        auto dm = start(again);
        QVERIFY(dm->UpgradeRan);
        QVERIFY(!dm->UpgradeFailed);
        QCOMPARE(scalar(*dm, "SELECT lastversiondbupdate FROM config"), QString("11.1.0"));
    }

    void offerDeclined()
    {
        test::RecordingPrompter prompts;
        prompts.answers << Answer::No;
        auto dm = start(prompts);
        QVERIFY(dm->AbortStart); // nothing to start on: no configuration table
        // The offer itself and one further message after the refusal.
        QCOMPARE(prompts.messages.size(), 2);
    }

    void twoConfigurationRowsEndTheStart()
    {
        test::RecordingPrompter prompts;
        prompts.answers << Answer::Yes;
        // The returned TDM is destroyed at the end of this statement; only the database it has
        // filled is wanted.
        start(prompts);
        auto c = m_db->connect();
        c->exec("INSERT INTO config (lastversiondbupdate) VALUES ('10.0.0')");
        // Without a WHERE clause this sets both rows to 10.0.0, so the outcome doesn't depend on
        // which row is read.
        c->exec("UPDATE config SET lastversiondbupdate='10.0.0'");
        test::RecordingPrompter again;
        auto dm = start(again);
        QVERIFY(dm->AbortStart);
        QVERIFY(again.messages.contains(
            "ATTENTION : la table \"Config\" contient plus d'une ligne. Contactez le support technique."));
        // Even an aborted start must leave the connection in the user role, not in the owner role.
        QCOMPARE(scalar(*dm, "SELECT current_user"), dm->DBUser);
    }

    void connectionFailure()
    {
        test::RecordingPrompter prompts;
        auto dm = std::make_unique<TDM>();
        dm->DMCreate({"srv=127.0.0.1", "db=no_such_database_here"});
        QVERIFY(dm->AbortStart);
        // Only the start of the message is fixed; the rest is the connection error's own text.
        QVERIFY(prompts.messages.value(0).startsWith("La connexion au serveur PostgreSQL a échoué : "));
    }
};

VESK_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
