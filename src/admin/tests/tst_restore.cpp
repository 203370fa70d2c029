/*
 * Runs backups and restores against a PostgreSQL database filled with known rows and checks that
 * it comes back unchanged. A round-trip test takes a fingerprint with contents(), makes or builds
 * a backup file, damages the database, restores through the window and compares the fingerprints
 * with differences(). The fixture is rebuilt for each test, so one test's damage does not reach
 * the next. The prompter has to exist, with its answer queued, before DoRestore is called, because
 * the restore asks for confirmation. Other tests cover failing statements, refused files and the
 * plain functions that choose the kind of backup and build the tool's arguments.
 */
#include "admin/AdminRegistration.h"
#include "admin/Backup.h"
#include "admin/Restore.h"
#include "platform/spreadsheet/tests/ZipFixture.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

using namespace vesk;

namespace {

// Each table of the database's own schemas with its row count and a
// checksum of its rows.
QMap<QString, QString> contents(db::Connection& c)
{
    // The key is the quoted schema-qualified name and the value is "count:md5", so two maps are
    // equal when the same tables hold the same rows. Sequences, views and empty schemas do not
    // show up here.
    QMap<QString, QString> out;
    const db::Result tables = c.exec("SELECT format('%I.%I', schemaname, tablename) FROM pg_tables "
                                     "WHERE schemaname NOT IN ('pg_catalog', 'information_schema') ORDER BY 1");
    for (int i = 0; i < tables.rowCount(); ++i) {
        const QString t = tables.text(i, 0);
        // Rows are aggregated in the order of their text, so the physical order, which a restore
        // may change, does not alter the checksum. string_agg gives NULL for an empty table and
        // would turn the whole concatenation NULL; coalesce makes it "0:" instead.
        out[t] = c.exec("SELECT count(*) || ':' || coalesce(md5(string_agg(x::text, '|' ORDER BY x::text)), '') FROM "
                        + t + " x")
                     .text(0, 0);
    }
    return out;
}

// The tables whose content differs, with both contents.
QStringList differences(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
{
    QStringList out;
    // Both sets of names are joined so that a table found on one side alone is reported too, for
    // instance "public.added_later: 0: / absent".
    QSet<QString> names(a.keyBegin(), a.keyEnd());
    names.unite(QSet<QString>(b.keyBegin(), b.keyEnd()));
    for (const QString& n : names)
        if (a.value(n, "absent") != b.value(n, "absent"))
            out << n + ": " + a.value(n, "absent") + " / " + b.value(n, "absent");
    // A QSet has no fixed order; sorting keeps the failure text the same from run to run.
    out.sort();
    return out;
}

// The counts of the database's other objects, by kind.
QString objects(db::Connection& c)
{
    // Functions that belong to an extension and triggers that PostgreSQL creates for its own use
    // are left out. The indexes and constraints of zdroits and zquoteparts are not counted either.
    // The doubled backslash reaches SQL as one, making the underscore in the LIKE pattern a
    // literal character. These are counts, so an object replaced by another of the same kind goes
    // unnoticed.
    return c
        .exec("SELECT (SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE "
              "n.nspname NOT LIKE 'pg\\_%' AND n.nspname <> 'information_schema' AND NOT EXISTS (SELECT FROM "
              "pg_depend e WHERE e.objid = p.oid AND e.deptype = 'e')) || ' functions, ' || "
              "(SELECT count(*) FROM pg_views WHERE schemaname NOT IN ('pg_catalog', 'information_schema')) || ' "
              "views, ' || (SELECT count(*) FROM pg_matviews) || ' materialized, ' || (SELECT count(*) FROM "
              "pg_trigger WHERE NOT tgisinternal) || ' triggers, ' || (SELECT count(*) FROM pg_indexes WHERE "
              "schemaname NOT IN ('pg_catalog', 'information_schema') AND tablename NOT IN ('zdroits', "
              "'zquoteparts')) || ' indexes, ' || (SELECT count(*) FROM pg_constraint k JOIN pg_class t ON t.oid = "
              "k.conrelid WHERE t.relname NOT IN ('zdroits', 'zquoteparts') AND k.connamespace NOT IN (SELECT oid "
              "FROM pg_namespace WHERE nspname LIKE 'pg\\_%')) || ' constraints, ' || (SELECT count(*) FROM "
              "pg_extension) || ' extensions'")
        .text(0, 0);
}

// Writes a plain SQL script with pg_dump and returns an empty string on exit code 0, otherwise
// what the tool wrote to its error output. Callers compare the result with an empty string, so a
// failure shows its reason in the test log.
QString dumpPlain(const db::ConnectionParams& p, const QString& file)
{
    QProcess dump;
    dump.setProcessEnvironment(DatabaseToolEnvironment(p));
    // The -T options leave two tables out of the script. The arguments go as a list, without a
    // shell, so paths and names need no quoting.
    dump.start(FindDatabaseTool(QString(), "pg_dump"),
               {"-F", "p", "-f", file, "-h", p.host, "-U", p.user, "-T", "zdroits", "-T", "zquoteparts", p.dbname});
    // -1 waits without a time limit; the exit code means nothing until the process has ended.
    dump.waitForFinished(-1);
    return dump.exitCode() == 0 ? QString() : QString::fromLocal8Bit(dump.readAllStandardError());
}

} // namespace

// Holds the fixture shared by the tests. Qt Test calls initTestCase once, then init and cleanup
// around each test function.
class TestRestore : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    // Creates the restore window by its class name, after initTestCase has called RegisterAdmin.
    // The caller deletes it, and does so before cleanup drops the fixture.
    TFRestore* window()
    {
        auto* w = qobject_cast<TFRestore*>(CreateForm("TFRestore"));
        Q_ASSERT(w);
        return w;
    }

private Q_SLOTS:
    void initTestCase() { RegisterAdmin(); }
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        // The owner is the test's own login, a role that is sure to exist on the server.
        m_f->dm->DBOwner = m_f->db.params().user;
        m_f->exec("INSERT INTO config (lastversiondbupdate) VALUES ('11.1.0')");
        // The comma and the double quotes check that values are carried over without being split
        // or unquoted.
        m_f->exec("INSERT INTO settings (token, value) VALUES ('a', 'un'), ('b', 'deux, \"trois\"')");
        m_f->exec("CREATE TABLE extra (id serial PRIMARY KEY, t text, n numeric)");
        // g / 3.0 yields repeating decimals, so a loss of digits in the numeric column would
        // change the checksum.
        m_f->exec("INSERT INTO extra (t, n) SELECT 'ligne ' || g, g / 3.0 FROM generate_series(1, 500) g");
    }
    void cleanup() { m_f.reset(); }

    // A backup made by the program, restored over a changed database, gives
    // the database as it was, table by table; what was added since is gone.
    void dumpRestoreGivesTheBackedUpDatabase()
    {
        QTemporaryDir dir;
        db::Connection& c = m_f->dm->PgConnection1;
        const auto before = contents(c);
        test::RecordingPrompter prompts;
        TFBackup backup;
        // The name is given without an extension, and the restore below reads "b.backup".
        QCOMPARE(backup.DoBackup(dir.filePath("b")), 0);
        // Three kinds of change: 250 of the 500 rows removed, values overwritten, and a table the
        // backup does not know.
        c.exec("DELETE FROM extra WHERE id % 2 = 0");
        c.exec("UPDATE settings SET value = 'changé'");
        c.exec("CREATE TABLE added_later (x int)");
        // Makes sure the changes are visible to contents(); without this the comparison after the
        // restore could pass with nothing restored.
        QVERIFY(contents(c) != before);

        // Drops the messages of the backup, so that first() below is the restore's warning.
        prompts.messages.clear();
        prompts.answers << Answer::Ok;
        TFRestore* w = window();
        QVERIFY(w->DoRestore(dir.filePath("b.backup")));
        QCOMPARE(differences(contents(c), before), QStringList());
        QVERIFY(prompts.messages.first().startsWith("ATTENTION\r\nVous vous apprêtez à vider votre base actuelle"));
        QCOMPARE(prompts.messages.last(), QString("Restauration / Restauration effectuée"));
        QCOMPARE(w->lStatus->text(), QString("Restauration effectuée"));
        delete w;
    }

    // The zip archive of a plain script: ownership changes blanked, the
    // database emptied first, the script run on a session of its own.
    void zipRestoreGivesTheBackedUpDatabase()
    {
        QTemporaryDir dir;
        db::Connection& c = m_f->dm->PgConnection1;
        const auto before = contents(c);
        const QString sql = dir.filePath("backup.sql");
        QCOMPARE(dumpPlain(c.params(), sql), QString());
        QFile f(sql);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray script = f.readAll();
        // Guards the test's premise: without ownership changes in the script, the blanking would
        // have nothing to do.
        QVERIFY(script.contains("OWNER TO"));
        writeZip(dir.filePath("b.zip"), {{"backup.sql", script}});
        c.exec("TRUNCATE extra");
        // An empty schema is invisible to contents(), which lists tables, hence the separate query
        // on pg_namespace after the restore.
        c.exec("CREATE SCHEMA stray");
        // A script from pg_dump sets search_path for its session. Run on the program's connection
        // it would leave the path changed, which the comparison below would show.
        const QString searchPath = c.exec("SHOW search_path").text(0, 0);

        test::RecordingPrompter prompts;
        prompts.answers << Answer::Ok;
        TFRestore* w = window();
        QVERIFY(w->DoRestore(dir.filePath("b.zip")));
        QCOMPARE(differences(contents(c), before), QStringList());
        QCOMPARE(c.exec("SELECT count(*) FROM pg_namespace WHERE nspname = 'stray'").text(0, 0), QString("0"));
        QCOMPARE(c.exec("SHOW search_path").text(0, 0), searchPath); // the program's session untouched
        QCOMPARE(w->mErrors->toPlainText(), QString());
        delete w;
    }

    // Without the server's dump program the backup is a script of the
    // program's own in a zip archive, the script not left beside it; its
    // restore gives the database as it was, table by table, with its
    // functions, views, triggers, indexes and constraints.
    void programsOwnScriptRestoresTheDatabase()
    {
        QTemporaryDir dir;
        db::Connection& c = m_f->dm->PgConnection1;
        // The name needs quoting and contains a semicolon, which must not be taken for the end of
        // a statement. The identity and the generated column refuse ordinary inserted values, so
        // the script has to treat them apart.
        c.exec("CREATE TABLE \"Drôle de; table\" (id int GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
               "t text, b bytea, d date, a int[], j jsonb, f double precision, g int GENERATED ALWAYS AS (id * 2) "
               "STORED)");
        // The text holds a quote, a semicolon, a comment mark, a line break, a backslash and a
        // dollar quote, each of which can mislead code that writes or splits SQL. The bytes
        // include a zero, and the second row is NULL in each column that can be given.
        c.exec("INSERT INTO \"Drôle de; table\" (t, b, d, a, j, f) VALUES ('l''apostrophe; -- et\n\\ $$', "
               "'\\x00ff', '2023-02-28', '{1,NULL,3}', '{\"k\": [1, \"v\"]}', 0.1), (NULL, NULL, NULL, NULL, "
               "NULL, NULL)");
        const auto before = contents(c);
        const QString objectsBefore = objects(c);
        test::RecordingPrompter prompts;
        TFBackup backup;
        // With no dump program named, DoBackup takes the path that writes the script itself.
        backup.dumpProgram.clear();
        QVERIFY2(backup.DoBackup(dir.filePath("b")) == 0,
                 qPrintable(prompts.messages.join("\n") + prompts.details.join("\n")));
        QCOMPARE(backup.lastFile, dir.filePath("b.zip"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"b.zip"});
        QCOMPARE(prompts.messages, QStringList{"Sauvegarde effectuée / " + dir.filePath("b.zip")});
        c.exec("DELETE FROM extra WHERE id % 2 = 0");
        c.exec("DROP TABLE \"Drôle de; table\"");
        c.exec("CREATE TABLE added_later (x int)");

        prompts.messages.clear();
        prompts.answers << Answer::Ok;
        TFRestore* w = window();
        // The result is kept and checked after the error list, so that a failure prints the
        // statements that failed rather than a bare false.
        const bool restored = w->DoRestore(dir.filePath("b.zip"));
        QCOMPARE(w->mErrors->toPlainText(), QString());
        QVERIFY(restored);
        QCOMPARE(differences(contents(c), before), QStringList());
        QCOMPARE(objects(c), objectsBefore);
        // the identity goes on after the rows restored
        c.exec("INSERT INTO \"Drôle de; table\" (t) VALUES ('suite')");
        // The restored rows have ids 1 and 2, so the new one gets 3. A counter restarted at 1
        // would collide with the primary key.
        QCOMPARE(c.exec("SELECT max(id) FROM \"Drôle de; table\"").text(0, 0), QString("3"));
        delete w;
    }

    // A statement that fails is listed and the next ones run; the window
    // says the database is restored only in part.
    void failingStatementsAreListed()
    {
        QTemporaryDir dir;
        writeZip(dir.filePath("b.zip"), {{"backup.sql", "CREATE TABLE public.t1 (x int);\n"
                                                        "INSERT INTO public.nowhere VALUES (1);\n"
                                                        "ALTER TABLE public.t1 OWNER TO nobody_at_all;\n"
                                                        "  alter table public.t1 owner to nobody_at_all;\n"
                                                        "INSERT INTO public.t1 VALUES (42);\n"}});
        test::RecordingPrompter prompts;
        prompts.answers << Answer::Ok;
        TFRestore* w = window();
        QVERIFY(!w->DoRestore(dir.filePath("b.zip")));
        db::Connection& c = m_f->dm->PgConnection1;
        QCOMPARE(c.exec("SELECT x FROM t1").text(0, 0), QString("42"));
        const QStringList errors = w->mErrors->toPlainText().split('\n');
        QCOMPARE(errors.size(), 2); // the missing table, and the indented owner change that was kept
        QVERIFY(errors[0].startsWith("Ligne 2 : "));
        QVERIFY(errors[1].startsWith("Ligne 4 : "));
        QVERIFY(prompts.messages.last().contains("qu'en partie"));
        QCOMPARE(w->lStatus->text(), QString("Restauration incomplète"));
        delete w;
    }

    // Refusals that change nothing: the warning declined, a damaged dump, an
    // archive without the script, a file that is no archive.
    void refusalsLeaveTheDatabase()
    {
        QTemporaryDir dir;
        db::Connection& c = m_f->dm->PgConnection1;
        const auto before = contents(c);
        QFile damaged(dir.filePath("damaged.backup"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The first bytes are the signature of a pg_dump archive, so the file has the look of a
        // dump while the rest cannot be read.
        damaged.write("PGDMP this is not a dump");
        damaged.close();
        writeZip(dir.filePath("other.zip"), {{"readme.txt", "nothing"}});
        QFile notZip(dir.filePath("plain.BACKUP")); // capitals: taken for an archive
        QVERIFY(notZip.open(QIODevice::WriteOnly));
        notZip.write("select 1;");
        notZip.close();

        test::RecordingPrompter prompts;
        TFRestore* w = window();
        QVERIFY(!w->DoRestore(dir.filePath("damaged.backup"))); // answered Cancel
        QCOMPARE(prompts.messages.size(), 1);
        // Each file adds two messages, the warning and then the refusal. After the declined
        // attempt at index 0, the refusals stand at 2, 4, 6 and 8, the indexes read below.
        for (const char* file : {"damaged.backup", "other.zip", "plain.BACKUP", "missing.backup"}) {
            prompts.answers << Answer::Ok;
            bool ran = true;
            // A refusal may come as a failure that ShowFailures reports or as a false result. ran
            // starts as true, so a call that stops before assigning it must be caught by the first
            // condition.
            QVERIFY(!ShowFailures([&] { ran = w->DoRestore(dir.filePath(file)); }) || !ran);
        }
        QVERIFY(prompts.messages[2].contains("endommagée"));
        QVERIFY(prompts.messages[4].contains("ne contient pas de sauvegarde"));
        QVERIFY2(prompts.messages[6].contains("n'est pas une archive lisible"), qPrintable(prompts.messages[6]));
        QVERIFY(prompts.messages[8].contains("introuvable"));
        QCOMPARE(differences(contents(c), before), QStringList());
        delete w;
    }

    // The kind depends on the extension of the last path part, compared with its case: "b.BACKUP"
    // is treated as a zip, and a folder named "a.backup" has no influence. Blanking covers
    // statements at the very start of a line, in either case, and keeps the line break.
    void rules()
    {
        QCOMPARE(BackupKindOf("a/b.backup"), BackupKind::Dump);
        QCOMPARE(BackupKindOf("a/b.BACKUP"), BackupKind::ZipScript);
        QCOMPARE(BackupKindOf("a.backup/b.zip"), BackupKind::ZipScript);
        QCOMPARE(BackupKindOf("nightly.backup.backup"), BackupKind::Dump);
        QCOMPARE(BlankOwnerChanges("ALTER TABLE a OWNER TO b;\nalter function f() owner to c;\n"
                                   " ALTER TABLE a OWNER TO b;\nCREATE TABLE x ();"),
                 QString("\n\n ALTER TABLE a OWNER TO b;\nCREATE TABLE x ();"));
        db::ConnectionParams p;
        p.user = "u";
        p.host = "h";
        p.port = 5433;
        p.dbname = "d";
        p.password = "secret";
        QCOMPARE(RestoreArguments(p, "owner", "/x/f.backup"),
                 QStringList({"--clean", "--if-exists", "--username", "u", "--role", "owner", "--verbose", "--no-owner",
                              "--jobs", "4", "--host", "h", "--port", "5433", "--dbname", "d", "/x/f.backup"}));
        // The password travels in the child's environment and stays off the command line, where
        // other processes could read it. The last check makes sure that this process's own
        // environment was not changed along the way.
        QVERIFY(!RestoreArguments(p, "owner", "f").join(' ').contains("secret"));
        QCOMPARE(DatabaseToolEnvironment(p).value("PGPASSWORD"), QString("secret"));
        QVERIFY(qEnvironmentVariableIsEmpty("PGPASSWORD") || qgetenv("PGPASSWORD") != "secret");
    }
};

// The class is declared in a .cpp file, so the code moc generates for it has to be included after
// the declaration.
VESK_GUI_TEST_MAIN(TestRestore)
#include "tst_restore.moc"
