/*
 * Replaces the content of a database by that of a backup, either by running the script of a zip
 * archive statement by statement or by handing a dump to an outside program. Both ways check their
 * input first, then open a session of their own and go through restoreInto, which empties the
 * database, calls the restore it is given and puts the work tables back. The emptying is committed
 * before the restore starts, so a restore that fails halfway does not bring the old content back.
 * Unreadable input raises a Failure before anything is dropped; failing statements end up in the
 * RestoreReport.
 */
#include "RestoreRules.h"

#include "platform/core/Failure.h"
#include "platform/db/ScriptRunner.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"
#include "platform/i18n/ResourceString.h"
#include "platform/spreadsheet/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

namespace vesk {

namespace {
VESK_RESOURCESTRING(Restore, Msg_ExtractingData, "Extraction de la sauvegarde...");
VESK_RESOURCESTRING(Restore, Msg_RestoringBackup, "Restauration des données");

// RestoreSteps may come with no callbacks, as its default argument does, and calling an empty
// std::function would throw.
void status(const RestoreSteps& steps, const QString& text)
{
    if (steps.onStatus)
        steps.onStatus(text);
}

// A session of its own for the restore, under the owner role: the script's
// settings (its search path above all) must not stay on the program's
// session, and the objects made belong to the owner.
std::unique_ptr<db::Connection> restoreSession(const db::Connection& connection, const QString& ownerRole)
{
    std::unique_ptr<db::Connection> own = connection.clone();
    // Connecting here means that a refused login stops the restore while the database is still
    // whole.
    own->connect();
    // SET ROLE lasts until the session ends. It is left out when no owner is given or when the
    // login user is the owner already.
    if (!ownerRole.isEmpty() && ownerRole != connection.params().user)
        own->exec(QStringLiteral("SET ROLE ") + db::quoteIdentifier(ownerRole));
    return own;
}

// The statement work tables hold figures a computation makes again at will,
// and backups leave them out: they are set aside while the database is
// emptied and put back where they were unless the backup brought its own.
const QString KeepSchema = QStringLiteral("vesk_restore_keep");
const char* const WorkTables[] = {"zdroits", "zquoteparts"};

// The database emptied, as the window's warning says: every schema but the
// server's own dropped, the usual one made again empty, the work tables set
// aside. One transaction: when a drop is refused, nothing is dropped.
// Returns the schemas the work tables came from, by table.
QMap<QString, QString> emptyDatabase(db::Connection& c)
{
    db::TransactionGuard t(c);
    QMap<QString, QString> kept;
    // A keep schema left by an interrupted restore would make the CREATE SCHEMA below fail.
    c.exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + db::quoteIdentifier(KeepSchema) + QStringLiteral(" CASCADE"));
    for (const char* table : WorkTables) {
        // to_regclass looks the name up along the search path and gives NULL instead of an error
        // for an unknown table, so a missing work table simply yields no row.
        const db::Result r = c.exec(QStringLiteral("SELECT n.nspname FROM pg_class k JOIN pg_namespace n ON "
                                                   "n.oid = k.relnamespace WHERE k.oid = to_regclass($1)"),
                                    {db::toWire(QString::fromLatin1(table))});
        if (r.rowCount() == 0)
            continue;
        // Made at the first table found: with no work table in the database there is no keep
        // schema, and the empty map tells putBackWorkTables to do nothing.
        if (kept.isEmpty())
            c.exec(QStringLiteral("CREATE SCHEMA ") + db::quoteIdentifier(KeepSchema));
        kept.insert(QString::fromLatin1(table), r.text(0, 0));
        // The move has to come before the drops below, whose CASCADE would take the table along
        // with its schema. Indexes and owned sequences move with the table.
        c.exec(QStringLiteral("ALTER TABLE ") + db::quoteIdentifier(r.text(0, 0)) + u'.'
               + db::quoteIdentifier(QString::fromLatin1(table)) + QStringLiteral(" SET SCHEMA ")
               + db::quoteIdentifier(KeepSchema));
    }
    // The backslash makes the underscore literal in LIKE: "pg_catalog" and "pg_toast" are spared,
    // while a schema called "pgdata" is dropped like the others. The keep schema is left out
    // because it now holds the work tables.
    const db::Result schemas = c.exec(
        QStringLiteral(
            "SELECT nspname FROM pg_namespace WHERE nspname NOT LIKE 'pg\\_%' AND nspname <> 'information_schema' "
            "AND nspname <> $1 ORDER BY nspname"),
        {db::toWire(KeepSchema)});
    for (int i = 0; i < schemas.rowCount(); ++i)
        c.exec(QStringLiteral("DROP SCHEMA ") + db::quoteIdentifier(schemas.text(i, 0)) + QStringLiteral(" CASCADE"));
    c.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS public"));
    // The restore program works through connections of its own, which see the emptied database,
    // and are not blocked by the locks of the drops, only once this is committed.
    t.commit();
    return kept;
}

// The work tables set aside go back to their schemas, unless the backup
// made its own or no longer has the schema.
void putBackWorkTables(db::Connection& c, const QMap<QString, QString>& kept)
{
    if (kept.isEmpty())
        return;
    // Table names are written with their schema from here on, because a script run on this session
    // may have changed its search path.
    db::TransactionGuard t(c);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it) {
        // Both conditions are tested in one query: the old schema must exist again and must not
        // hold a table of that name. If "public" came back with its own "zdroits", the answer is
        // "f" and the copy set aside is given up.
        const db::Result r =
            c.exec(QStringLiteral("SELECT EXISTS (SELECT FROM pg_namespace WHERE nspname = $1) AND NOT EXISTS (SELECT "
                                  "FROM pg_tables WHERE schemaname = $1 AND tablename = $2)"),
                   {db::toWire(it.value()), db::toWire(it.key())});
        if (r.text(0, 0) != u"t")
            continue;
        // A backup that left the table out may still hold its sequence,
        // which the table brings back with it.
        const QString kept = db::quoteIdentifier(KeepSchema) + u'.' + db::quoteIdentifier(it.key());
        // Dependency type "a" marks the sequences a column of the table owns. They follow the
        // table into its schema, where a sequence of the same name would make the move fail, so
        // that one is dropped first.
        const db::Result sequences =
            c.exec(QStringLiteral("SELECT s.relname FROM pg_depend d JOIN pg_class s ON s.oid = d.objid AND "
                                  "s.relkind = 'S' WHERE d.refobjid = $1::regclass AND d.deptype = 'a'"),
                   {db::toWire(kept)});
        for (int i = 0; i < sequences.rowCount(); ++i)
            c.exec(QStringLiteral("DROP SEQUENCE IF EXISTS ") + db::quoteIdentifier(it.value()) + u'.'
                   + db::quoteIdentifier(sequences.text(i, 0)));
        c.exec(QStringLiteral("ALTER TABLE ") + db::quoteIdentifier(KeepSchema) + u'.' + db::quoteIdentifier(it.key())
               + QStringLiteral(" SET SCHEMA ") + db::quoteIdentifier(it.value()));
    }
    // CASCADE also removes the tables that were not moved back.
    c.exec(QStringLiteral("DROP SCHEMA IF EXISTS ") + db::quoteIdentifier(KeepSchema) + QStringLiteral(" CASCADE"));
    t.commit();
}

// Empties the database, runs the restore, and puts the work tables back
// whatever the restore's outcome.
template<typename Restore> RestoreReport restoreInto(db::Connection& session, Restore&& restore)
{
    // If this throws, no restore runs and nothing needs putting back, since its transaction was
    // not committed.
    const QMap<QString, QString> kept = emptyDatabase(session);
    RestoreReport report;
    try {
        report = restore();
    } catch (...) {
        // An error while putting the tables back is swallowed here, so that the caller gets the
        // error that stopped the restore.
        try {
            putBackWorkTables(session, kept);
        } catch (...) {}
        throw;
    }
    putBackWorkTables(session, kept);
    return report;
}
} // namespace

BackupKind BackupKindOf(const QString& fileName)
{
    // Taking the file name alone keeps a dot in a folder name out of it: "/old.backup/copy" has no
    // dot left and counts as a zip archive, while "base.2.backup" is a dump.
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(u'.');
    return dot >= 0 && name.mid(dot + 1) == u"backup" ? BackupKind::Dump : BackupKind::ZipScript;
}

QString BlankOwnerChanges(const QString& script)
{
    // With the multiline option ^ and $ match at each line, and the dot stops at the line end. The
    // line break itself therefore stays, and the line numbers given with errors still match those
    // of backup.sql.
    static const QRegularExpression ownerChange(QStringLiteral("^alter .* owner to .*$"),
                                                QRegularExpression::CaseInsensitiveOption
                                                    | QRegularExpression::MultilineOption);
    QString s = script;
    s.replace(ownerChange, QString());
    return s;
}

QProcessEnvironment DatabaseToolEnvironment(const db::ConnectionParams& params)
{
    // These variables are read by PostgreSQL's client library. Passing the password this way keeps
    // it off the command line, where a process list would show it. An empty value or a port of 0
    // sets nothing, so an inherited variable stays in force.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!params.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), params.password);
    if (params.port > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(params.port));
    if (!params.sslMode.isEmpty())
        env.insert(QStringLiteral("PGSSLMODE"), params.sslMode);
    const std::pair<const char*, QString> files[] = {{"PGSSLROOTCERT", params.sslRootCert},
                                                     {"PGSSLCERT", params.sslCert},
                                                     {"PGSSLKEY", params.sslKey},
                                                     {"PGSSLCRL", params.sslCrl}};
    for (const auto& [name, value] : files)
        if (!value.isEmpty())
            env.insert(QLatin1String(name), value);
    return env;
}

QStringList RestoreArguments(const db::ConnectionParams& params, const QString& ownerRole, const QString& fileName)
{
    // With --if-exists, the drops that --clean asks for raise no error on objects that are already
    // gone, which is the usual case after the emptying.
    QStringList a{QStringLiteral("--clean"), QStringLiteral("--if-exists"), QStringLiteral("--username"), params.user};
    if (!ownerRole.isEmpty())
        a << QStringLiteral("--role") << ownerRole;
    // --no-owner skips the dump's ownership commands, so the objects belong to the role that
    // creates them. Four jobs load in parallel over several connections.
    a << QStringLiteral("--verbose") << QStringLiteral("--no-owner") << QStringLiteral("--jobs") << QStringLiteral("4")
      << QStringLiteral("--host") << params.host;
    if (params.port > 0)
        a << QStringLiteral("--port") << QString::number(params.port);
    a << QStringLiteral("--dbname") << params.dbname << fileName;
    return a;
}

QString FindDatabaseTool(const QString& programFolder, const QString& name)
{
    const QString beside = QDir(programFolder).filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    // pg_config prints the folder followed by a line break, hence the trimming. If it is not
    // installed, waitForFinished returns false at once; if it hangs, the search gives up after
    // five seconds.
    QProcess config;
    config.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    if (config.waitForFinished(5000) && config.exitCode() == 0) {
        const QString bin = QDir(QString::fromLocal8Bit(config.readAllStandardOutput()).trimmed()).filePath(name);
        if (QFileInfo(bin).isExecutable())
            return bin;
    }
    return {};
}

RestoreReport RestoreZipScript(db::Connection& connection, const QString& ownerRole, const QString& archive,
                               const RestoreSteps& steps)
{
    status(steps, Msg_ExtractingData.text());
    // The whole script is read into memory before a session is opened, so an unreadable archive
    // leaves the database untouched.
    QString script;
    try {
        spreadsheet::ZipArchive zip(archive);
        if (!zip.contains(QStringLiteral("backup.sql")))
            throw Failure(QStringLiteral("L'archive « ") + archive
                          + QStringLiteral(" » ne contient pas de sauvegarde (backup.sql)"));
        script = QString::fromUtf8(zip.read(QStringLiteral("backup.sql")));
    } catch (const Failure&) {
        throw; // a file that is no archive says so itself
    } catch (const std::exception& e) {
        throw Failure(QStringLiteral("L'archive « ") + archive + QStringLiteral(" » ne peut pas être lue : ")
                      + FailureText(e));
    }
    status(steps, Msg_RestoringBackup.text());
    script = BlankOwnerChanges(script);

    std::unique_ptr<db::Connection> own = restoreSession(connection, ownerRole);
    return restoreInto(*own, [&] {
        RestoreReport report;
        db::ScriptRunner runner(*own);
        // Returning true lets the runner go on with the next statement; the error is kept with its
        // line, as in "Ligne 12 : ...".
        runner.onError = [&report](const db::Error& e, const db::ScriptStatement& st) {
            report.errors << QStringLiteral("Ligne %1 : ").arg(st.line) + e.message();
            return true;
        };
        runner.onProgress = steps.onProgress;
        runner.run(script);
        // the script's own settings end with its session
        report.statements = runner.executed();
        // One failing statement is enough to make the restore incomplete, though the others have
        // taken effect.
        report.completed = report.errors.isEmpty();
        return report;
    });
}

RestoreReport RestoreDump(const QString& program, const db::Connection& connection, const QString& ownerRole,
                          const QString& fileName, const RestoreSteps& steps)
{
    status(steps, Msg_RestoringBackup.text());
    if (!QFileInfo(fileName).isFile())
        throw Failure(QStringLiteral("La sauvegarde « ") + fileName + QStringLiteral(" » est introuvable"));
    // A damaged file is found before anything is dropped: the restore
    // program reads the dump's table of contents first.
    {
        QProcess list;
        list.setProcessChannelMode(QProcess::MergedChannels);
        list.start(program, {QStringLiteral("--list"), fileName});
        if (!list.waitForStarted(10000))
            throw Failure(QStringLiteral("Le programme de restauration n'a pas pu être lancé : ") + program);
        // No time limit, as a large dump may take long to list. With the channels merged, the
        // program's error text is there for the message below.
        list.waitForFinished(-1);
        if (list.exitStatus() != QProcess::NormalExit || list.exitCode() != 0)
            throw Failure(QStringLiteral("La sauvegarde « ") + fileName
                          + QStringLiteral(" » est endommagée ou n'est pas une sauvegarde : ")
                          + QString::fromLocal8Bit(list.readAll()).trimmed());
    }
    // This session empties the database and puts the tables back; the restore program logs in
    // separately with the same parameters.
    std::unique_ptr<db::Connection> own = restoreSession(connection, ownerRole);
    return restoreInto(*own, [&] {
        const db::ConnectionParams& params = connection.params();
        QProcess proc;
        proc.setProcessEnvironment(DatabaseToolEnvironment(params));
        proc.setWorkingDirectory(QFileInfo(program).absolutePath());
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(program, RestoreArguments(params, ownerRole, fileName));
        // A throw from here passes through restoreInto, which still puts the work tables back.
        if (!proc.waitForStarted(10000))
            throw Failure(QStringLiteral("Le programme de restauration n'a pas pu être lancé : ") + program);
        QByteArray output;
        // waitForFinished also returns false when the process has already ended, so the state is
        // checked to leave the loop. Reading at each pass collects the verbose output as it comes.
        while (!proc.waitForFinished(1000) && proc.state() != QProcess::NotRunning)
            output += proc.readAll();
        output += proc.readAll();

        RestoreReport report;
        report.completed = proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
        if (!report.completed) {
            // Its verbose diagnostics say every step; what failed is what a
            // person needs.
            const QStringList lines = QString::fromLocal8Bit(output).split(u'\n', Qt::SkipEmptyParts);
            // Both languages are searched because the program's messages follow the system's
            // locale.
            for (const QString& line : lines)
                if (line.contains(QLatin1String("error"), Qt::CaseInsensitive)
                    || line.contains(QLatin1String("erreur"), Qt::CaseInsensitive)
                    || line.contains(QLatin1String("fatal"), Qt::CaseInsensitive))
                    report.errors << line.trimmed();
            // A failure without a recognisable line still gets an explanation: exit code 3 is
            // shown as 3, a crash as -1.
            if (report.errors.isEmpty())
                report.errors << QStringLiteral("Le programme de restauration s'est terminé avec le code %1")
                                     .arg(proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1);
        }
        return report;
    });
}

} // namespace vesk
