/*
 * Tests that fill a TDM from an argument list and a clock value, then check the fields it sets,
 * the prompts it raises and the PostgreSQL session it opens. The connecting cases follow a fixed
 * order: ReadCommandLine, PrepareSSL where certificates are used, Connect, then PrepareSession
 * where the owner role matters. Prompts go to a RecordingPrompter, whose message list shows both
 * what was said and what stayed silent. Certificates come from the folder named in
 * VESK_TEST_CERTS, and live databases from FreshDatabase.
 */
#include "platform/db/Transaction.h"
#include "shell/AuditSwitch.h"
#include "shell/DataModule.h"
#include "shell/Utils.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QTemporaryDir>

#include <poll.h>

using namespace vesk;

// The command line, the SSL stages and the session, driven through the data
// module as the start-up does.
class TestSession : public QObject {
    Q_OBJECT

    static QString certs() { return qEnvironmentVariable("VESK_TEST_CERTS"); }
    // Trimmed so that a line end in client.pass does not become part of the password. An
    // unreadable file gives an empty string and no error here, so it shows up later as a failed
    // key load.
    static QString password()
    {
        QFile f(QDir(certs()).filePath("client.pass"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
    }

private Q_SLOTS:
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("defaults server") << QStringList{} << "srv"
                                         << "localhost";
        QTest::newRow("defaults database") << QStringList{} << "db"
                                           << "vesk";
        QTest::newRow("defaults user") << QStringList{} << "user"
                                       << "postgres";
        QTest::newRow("defaults schema") << QStringList{} << "schema"
                                         << "public";
        // Keys match in any case and the last one wins: "db=a" followed by "DB=b" leaves "b".
        QTest::newRow("later wins") << QStringList{"db=a", "DB=b"} << "db"
                                    << "b";
        QTest::newRow("value as typed") << QStringList{"SRV=Host.Example"} << "srv"
                                        << "Host.Example";
        // Dots go from the whole value, domain included, while the letters keep their case.
        QTest::newRow("user loses dots") << QStringList{"USER=jean.dupont@Example.com"} << "user"
                                         << "jeandupont@Examplecom";
        // The argument is written without a hyphen; the stored mode is the hyphenated form that
        // libpq expects.
        QTest::newRow("sslmode lower case") << QStringList{"sslmode=verifyfull"} << "sslmode"
                                            << "verify-full";
        // The hyphenated spelling is not accepted as input, so this ends as require and not as
        // verify-full.
        QTest::newRow("sslmode unknown") << QStringList{"sslmode=verify-full"} << "sslmode"
                                         << "require";
        // Only the first marker is replaced, using the clock handed to ReadCommandLine: 28
        // February 2023 at 21:05:09 becomes 20230228-210509. The second marker stays as text.
        QTest::newRow("backup date") << QStringList{"backup=/b/vesk_%DATE%_%DATE%.backup"} << "backup"
                                     << "/b/vesk_20230228-210509_%DATE%.backup";
        // Unlike the keys, the marker is case sensitive.
        QTest::newRow("backup lower marker") << QStringList{"backup=x_%date%"} << "backup"
                                             << "x_%date%";
        QTest::newRow("other ignored") << QStringList{"--verbose", "db=z"} << "db"
                                       << "z";
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        test::RecordingPrompter prompts;
        TDM dm;
        // A fixed clock keeps the expected backup name constant.
        dm.ReadCommandLine(args, QDateTime(QDate(2023, 2, 28), QTime(21, 5, 9)));
        // Maps the field column of the rows to the members of TDM. A field name missing from this
        // table yields an empty string, which no row expects, so a typing error in a row fails the
        // test.
        const QHash<QString, QString> got{{"srv", dm.DBServer},    {"db", dm.DBName},       {"user", dm.DBUser},
                                          {"schema", dm.DBSchema}, {"sslmode", dm.SSLMode}, {"backup", dm.BackupName}};
        QCOMPARE(got.value(field), expected);
        QVERIFY(prompts.messages.isEmpty());
    }

    void helpBoxAndSwitches()
    {
        test::RecordingPrompter prompts;
        TDM dm;
        // Set to true beforehand, so that the check below proves NOTISTAVRIN cleared it.
        dm.DeveloperWorkstation = true;
        // The help switch does not end the parsing: the arguments after it still take effect.
        // "nocrl-anything" shows that this switch is recognised by how it begins.
        dm.ReadCommandLine({"/?", "NOTISTAVRIN", "nocrl-anything", "db=x"}, QDateTime::currentDateTime());
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(prompts.messages[0].startsWith("db=<Database name>\nsrv=<Server name or address>"));
        QVERIFY(prompts.messages[0].endsWith("sslmode=VERIFYCA|REQUIRE|PREFER|ALLOW|VERIFYFULL\nnocrl"));
        QVERIFY(!dm.DeveloperWorkstation);
        QVERIFY(dm.NoCRL);
        QCOMPARE(dm.DBName, QString("x"));
        dm.ReadCommandLine({"/HELP"}, QDateTime::currentDateTime());
        QCOMPARE(prompts.messages.size(), 2);
    }

    void workstationId()
    {
        // The number is written as 64 bits in upper case hexadecimal, padded with zeros to 16
        // digits: 500000000000 is 746A528800, so six zeros go in front. A negative value appears
        // in two's complement, hence all F for -1.
        QCOMPARE(TDM::ComputeWorkstationId(500000000000LL), QString("000000746A528800"));
        QCOMPARE(TDM::ComputeWorkstationId(-1), QString("FFFFFFFFFFFFFFFF"));
        TDM dm;
        dm.ReadCommandLine({"user=alice.b@corp.example"}, QDateTime::currentDateTime());
        dm.DeriveWorkstationId();
        QCOMPARE(dm.DBUser, QString("aliceb"));
        QVERIFY(QRegularExpression("^[0-9A-F]{16}\\.aliceb$").match(dm.WorkstationId).hasMatch());
    }

    // Each row stops at a different stage, and %1 stands for the temporary folder. In the first
    // row client.crt is absent as well, so the CA message shows that the CA is looked for before
    // the certificate.
    void sslStagesWithMissingFiles_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no CA") << QStringList{"ssl=client", "root=missing.crt"}
                               << "Certificat de la CA non trouvé : %1/missing.crt";
        QTest::newRow("no certificate") << QStringList{"ssl=nobody"}
                                        << "Certificat personnel non trouvé : %1/nobody.crt";
        QTest::newRow("no key") << QStringList{"ssl=keyless"} << "Clé privée non trouvée : %1/keyless.key";
        // No ssl= argument here: verifying the server needs the CA file even without a client
        // certificate.
        QTest::newRow("CA alone missing") << QStringList{"sslmode=VERIFYFULL", "root=missing.crt"}
                                          << "Certificat de la CA non trouvé : %1/missing.crt";
    }
    void sslStagesWithMissingFiles()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QDir(certs()).filePath("rootca.crt"), dir.filePath("rootca.crt")));
        // Copied under another name and without a key, so that "ssl=keyless" passes the
        // certificate stage and stops at the key.
        QVERIFY(QFile::copy(QDir(certs()).filePath("client.crt"), dir.filePath("keyless.crt")));
        test::RecordingPrompter prompts;
        TDM dm;
        dm.CurrentFolder = dir.path() + "/";
        dm.ReadCommandLine(args, QDateTime::currentDateTime());
        dm.PrepareSSL();
        // value(0) gives an empty string when nothing was prompted, so a missing message fails the
        // comparison instead of reading past the list.
        QCOMPARE(prompts.messages.value(0), message.arg(dir.path()));
        QVERIFY(dm.SSLPrefix.isEmpty());
    }

    void clientCertificateWithPasswordPrompt()
    {
        test::FreshDatabase fresh;
        QTemporaryDir dir;
        for (const char* f : {"rootca.crt", "client.crt", "client.key"})
            QVERIFY(QFile::copy(QDir(certs()).filePath(f), dir.filePath(f)));
        // libpq refuses a private key file that others can read, so the copy is narrowed to its
        // owner before connecting.
        QFile::setPermissions(dir.filePath("client.key"), QFile::ReadOwner | QFile::WriteOwner);
        test::RecordingPrompter prompts;
        // Two wrong answers and then the right one, which is why exactly three prompts are
        // expected.
        prompts.texts << QString("wrong") << QString("still wrong") << password();
        TDM dm;
        dm.CurrentFolder = dir.path() + "/";
        dm.ReadCommandLine({"srv=localhost", "db=" + fresh.name(), "user=certuser", "ssl=client", "sslmode=VERIFYFULL"},
                           QDateTime::currentDateTime());
        dm.PrepareSSL();
        // The prompt comes back after each wrong password.
        QCOMPARE(prompts.messages.size(), 3);
        QCOMPARE(prompts.messages[0],
                 QString("Déchiffrer votre clé privée / Entrez le mot de passe de votre clé privée"));
        QCOMPARE(dm.SSLPrefix, QString("client"));
        dm.Connect(); // the port comes from PGPORT, as libpq reads it
        QCOMPARE(dm.PgConnection1.exec("SELECT ssl::text FROM pg_stat_ssl WHERE pid = pg_backend_pid()").text(0, 0),
                 QString("true"));
        // No owner= was given, so the setting holds the default postgres although the login is
        // certuser.
        QCOMPARE(dm.PgConnection1.exec("SELECT current_setting('myvars.owner')").text(0, 0), QString("postgres"));
        QCOMPARE(prompts.messages.size(), 3); // a silent connect: no "Reconnect !"
    }

    // Cancelling ends the password loop after one prompt. The certificate can still be loaded
    // afterwards by calling LoadClientCertificate directly, which reports a wrong password through
    // its result.
    void cancelledPromptGivesUpSsl()
    {
        QTemporaryDir dir;
        for (const char* f : {"rootca.crt", "client.crt", "client.key"})
            QVERIFY(QFile::copy(QDir(certs()).filePath(f), dir.filePath(f)));
        test::RecordingPrompter prompts; // no answer queued: the prompt is cancelled
        TDM dm;
        dm.CurrentFolder = dir.path() + "/";
        dm.ReadCommandLine({"ssl=client"}, QDateTime::currentDateTime());
        dm.PrepareSSL();
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY(!dm.LoadClientCertificate("wrong"));
        QVERIFY(dm.LoadClientCertificate(password()));
    }

    void sessionAndRoles()
    {
        // Declared first and so destroyed last, after the connections opened on it are gone.
        test::FreshDatabase fresh;
        test::RecordingPrompter prompts;
        TDM dm;
        const db::ConnectionParams server = fresh.params();
        dm.ReadCommandLine({"srv=" + server.host, "db=" + fresh.name(), "user=" + server.user, "owner=vesk_test_owner",
                            "schema=public"},
                           QDateTime::currentDateTime());
        dm.Connect();
        // Roles belong to the whole server and not to one database, so this one may remain from an
        // earlier run, and CREATE ROLE has no IF NOT EXISTS. It must exist before PrepareSession
        // switches to it.
        dm.PgConnection1.exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname='vesk_test_owner') "
                              "THEN CREATE ROLE vesk_test_owner; END IF; END $$");
        QVERIFY(dm.PrepareSession());
        QVERIFY(!dm.ServerVersion.isEmpty());
        QCOMPARE(dm.PgConnection1.exec("SELECT current_user").text(0, 0), QString("vesk_test_owner"));
        QCOMPARE(
            dm.PgConnection1.exec("SELECT current_setting('myvars.owner') || ' ' || current_setting('myvars.schema')")
                .text(0, 0),
            QString("vesk_test_owner public"));
        // PrepareSession leaves the session running as the owner; this returns it to the login
        // user.
        dm.SetUserRole();
        QCOMPARE(dm.PgConnection1.exec("SELECT current_user").text(0, 0), server.user);

        dm.DBOwner = "no such role";
        QVERIFY(!dm.PrepareSession());
        // The first 41 characters end at the opening quote; what follows is the server's own
        // wording. Finding this message at index 0 also proves that the earlier connect and
        // PrepareSession were silent.
        QCOMPARE(prompts.messages.value(0).left(41), QString("Erreur sur SET ROLE no such role : role \""));

        // A private copy for a background task has the same session, silently.
        const int before = int(prompts.messages.size());
        dm.DBOwner = "vesk_test_owner";
        auto copy = dm.PrivateConnection();
        QCOMPARE(copy->exec("SELECT current_setting('myvars.owner')").text(0, 0), QString("vesk_test_owner"));
        QCOMPARE(int(prompts.messages.size()), before);

        // A later connect that was not asked for silently says so.
        dm.PgConnection1.connect();
        QCOMPARE(prompts.messages.last(), QString("Reconnect !"));
    }

    void lostSessionComesBackWithItsState()
    {
        test::FreshDatabase fresh;
        test::RecordingPrompter prompts;
        TDM dm;
        // SetJitOff is called without a connection, so the global DM has to point at this module
        // first.
        DM = &dm;
        const db::ConnectionParams server = fresh.params();
        dm.ReadCommandLine({"srv=" + server.host, "db=" + fresh.name(), "user=" + server.user, "owner=vesk_test_owner"},
                           QDateTime::currentDateTime());
        dm.Connect();
        dm.PgConnection1.exec("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname='vesk_test_owner') "
                              "THEN CREATE ROLE vesk_test_owner; END IF; END $$");
        QVERIFY(dm.PrepareSession()); // the owner role, as during the schema work
        AuditOff audit(dm.PgConnection1);
        SetJitOff();
        // A second connection, so that the session under test can be ended from outside while this
        // one stays up.
        db::Connection admin(server);
        admin.connect();
        // Ends the current backend of PgConnection1. The pid is asked for on each call because a
        // reconnect brings a new backend. The poll waits up to 10 seconds for the socket to become
        // readable, so that the loss has reached the client before the next statement is sent.
        const auto terminate = [&] {
            const QString pid = dm.PgConnection1.exec("SELECT pg_backend_pid()").text(0, 0);
            admin.exec("SELECT pg_terminate_backend(" + pid + ")");
            pollfd p{PQsocket(dm.PgConnection1.handle()), POLLIN, 0};
            QVERIFY(::poll(&p, 1, 10000) == 1);
        };
        // Role, owner, schema, audit switch and jit are joined into one string, so a single
        // comparison covers all the state that a reconnect has to restore.
        const QString state =
            "SELECT current_user || ' ' || current_setting('myvars.owner') || ' ' "
            "|| current_setting('myvars.schema') || ' ' || current_setting('myvars.skipaudit') || ' ' "
            "|| current_setting('jit')";
        const QString before = dm.PgConnection1.exec(state).text(0, 0);
        QCOMPARE(before, QString("vesk_test_owner vesk_test_owner public TRUE off"));
        prompts.messages.clear();

        terminate();
        // Outside a transaction the caller sees no error: the same exec call reconnects, restores
        // the state and still returns the result.
        QCOMPARE(dm.PgConnection1.exec(state).text(0, 0), before);
        QCOMPARE(prompts.messages, (QStringList{"Connection lost 2", "Reconnect !"}));

        // Inside a transaction the loss is an error, and the work is gone.
        dm.SetUserRole();
        // Created outside the transaction, so the table itself survives the loss and can be
        // counted afterwards.
        dm.PgConnection1.exec("CREATE TABLE kept (v text)");
        prompts.messages.clear();
        try {
            db::TransactionGuard tx(dm.PgConnection1);
            dm.PgConnection1.exec("INSERT INTO kept VALUES ('lost')");
            terminate();
            // This statement must not be repeated on a new connection: without the lost
            // transaction around it, 'after' would be stored alone.
            dm.ExecRequete("INSERT INTO kept VALUES ('after')");
            tx.commit();
            QFAIL("the loss went unnoticed");
        } catch (const db::Error& e) {
            QCOMPARE(e.code(), int(db::ClientCode::ConnectionLost));
        }
        QCOMPARE(prompts.messages.value(0), QString("Connection lost 2"));
        QVERIFY(prompts.messages.value(1).contains("Connexion au serveur perdue : "));
        // Zero rows: 'lost' vanished with its uncommitted transaction and 'after' was never run.
        // This first statement after the guard has gone is also the one that reconnects, hence the
        // last message.
        QCOMPARE(dm.PgConnection1.exec("SELECT count(*) FROM kept").text(0, 0), QString("0"));
        QCOMPARE(prompts.messages.last(), QString("Reconnect !"));
        // The role restored is the one in force at the time of the loss: the login user here, the
        // owner in the first half.
        QCOMPARE(dm.PgConnection1.exec("SELECT current_user").text(0, 0), server.user);
        // The module is local and about to be destroyed, so the global must not keep pointing at
        // it.
        DM = nullptr;
    }
};

VESK_TEST_MAIN(TestSession)
#include "tst_session.moc"
