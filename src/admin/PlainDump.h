#pragma once
// A backup as a plain SQL script, written by the program itself when the
// server's dump program is not to be had, and packed alone into a zip
// archive. The script makes the schemas, extensions, sequences, functions,
// tables with their rows, constraints, views, indexes and triggers again,
// every name qualified, and reads back through the restore's statement
// runner. The statement work tables are left out, as in every backup.
// Widget-free.

#include "platform/db/Connection.h"

#include <functional>

namespace vesk {

// Writes the script of the connection's database to `scriptPath` from one
// snapshot, on a session of its own. `progress` receives the object being
// written and a percentage. Raises a Failure when the file cannot be written.
void WritePlainDump(const db::Connection& connection, const QString& scriptPath,
                    const std::function<void(const QString& object, int percent)>& progress = {});

// A zip archive holding the one file under `entryName`, deflated at the
// highest level. Raises a Failure when it cannot be written.
void ZipOneFile(const QString& archive, const QString& file, const QString& entryName);

} // namespace vesk
