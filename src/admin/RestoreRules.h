#pragma once
// Putting a backup back into the current database. Widget-free.
//
// A custom-format dump (extension "backup", written so) goes to
// PostgreSQL's restore program; any other file is taken for a zip archive
// holding "backup.sql", whose statements run one by one on a session of the
// program's own. Either way the database's schemas are emptied first, so
// that the database holds the backup's content and nothing else, as the
// window's warning says, and the objects are made under the owner role
// (ownership changes in the script are blanked).

#include "platform/db/Connection.h"

#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

namespace vesk {

enum class BackupKind { Dump, ZipScript };
// By the text after the file's last dot, compared exactly: "backup" is a
// dump; anything else (a capitalised "BACKUP" too) a zip archive.
BackupKind BackupKindOf(const QString& fileName);

// Every line that reads "ALTER … OWNER TO …" from its first character, in
// any case, becomes empty; an indented one stays.
QString BlankOwnerChanges(const QString& script);

// The environment of a dump or restore program: the caller's, with the
// connection's password, port and certificates; the program's own
// environment is left as it is.
QProcessEnvironment DatabaseToolEnvironment(const db::ConnectionParams& params);

// The restore program's arguments for the file into the connection's
// database, its objects made under the owner role.
QStringList RestoreArguments(const db::ConnectionParams& params, const QString& ownerRole, const QString& fileName);
// One of the server's client programs (pg_dump, pg_restore): beside the
// program, else on the path, else in the server tools' folder; empty when
// there is none.
QString FindDatabaseTool(const QString& programFolder, const QString& name);
inline QString FindRestoreProgram(const QString& programFolder)
{
    return FindDatabaseTool(programFolder, QStringLiteral("pg_restore"));
}

struct RestoreReport {
    bool completed = false; // every statement ran, or the program ended with 0
    int statements = 0;     // zip archive: statements run
    QStringList errors;     // one line a failing statement, or the program's diagnostics
};

struct RestoreSteps {
    std::function<void(const QString& status)> onStatus;
    std::function<void(int percent)> onProgress;
};

// The zip restore on the connection. Raises a Failure when the archive
// cannot be read or holds no "backup.sql" (nothing changed then); a failing
// statement is reported and the next one runs.
RestoreReport RestoreZipScript(db::Connection& connection, const QString& ownerRole, const QString& archive,
                               const RestoreSteps& steps = {});
// The dump restore by the restore program; its exit code and diagnostics
// are the report. Raises a Failure when the file is missing (nothing
// changed then) or the program cannot be started.
RestoreReport RestoreDump(const QString& program, const db::Connection& connection, const QString& ownerRole,
                          const QString& fileName, const RestoreSteps& steps = {});

} // namespace vesk
