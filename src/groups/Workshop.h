#pragma once
// What the workshop's pages share: the action log they write to, its
// common lines, the statement that logs its title and the rows it changed
// (or its failure), and the chain letters of a share chain.
//
// Every action of the workshop works on the works of one group: the rows of
// oegroupes whose idgroupe is the sheet's group.

#include "GroupSheet.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

namespace vesk {

namespace Atelier2 {
VESK_DECLARE_RESOURCESTRING(Msg_LinesModified);
VESK_DECLARE_RESOURCESTRING(Err_ErrorMessage);
} // namespace Atelier2

// Appends one line to the group sheet's action log.
using ActionLog = std::function<void(const QString& line)>;

// "  Lignes modifiées : 3"
QString LinesModifiedLine(qint64 rows);
// "Erreur: <message>"
QString ErrorLine(const QString& message);

// The works of the group, for "x.idoeu IN (...)"; binds :idgroupe.
inline const QString GroupWorksIn = QStringLiteral("(SELECT og.idoeu FROM oegroupes og WHERE og.idgroupe=:idgroupe)");

using SqlParams = QHash<QString, QVariant>;

// Runs one statement with its parameters; the rows it changed.
qint64 ExecStatement(db::Connection& c, const QString& sql, const SqlParams& params);

// The common frame of a logged action: an empty line (when asked) and the
// title, then the statement; then the count line, or "Erreur: %s" with the
// failure's message instead. The rows changed, or -1 after a failure (the
// statement alone changed nothing: it is applied whole or not at all).
qint64 LoggedStatement(db::Connection& c, const ActionLog& log, const QString& title, const QString& sql,
                       const SqlParams& params, bool blankLine = true);

// --- chain letters ---------------------------------------------------------------
// The rows of one share chain of a work carry the same letter (lettrage);
// a null or blank letter is no letter. The configuration's lettragealpha
// says whether chains are lettered A, B, C ... or 1, 2, 3 ...

// The n-th chain letter (n from 1): "A".."Z" or "1".."99"; empty beyond.
QString ChainLetter(int n, bool alpha);

} // namespace vesk
