/*
 * Maintains the links between headings and their groups, and deletes a group together with its
 * links, by SQL run on the caller's connection.
 */
#include "frameConfigGroupesRubriquesSacemRules.h"

#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

namespace vesk {

void addHeadingsToGroup(db::Connection& connection, int idgrouperub, const QList<int>& codes)
{
    // unnest turns the array into one row per code, so the whole list is linked by a single
    // statement; a link that conflicts with a stored one is skipped rather than failing the
    // others.
    db::exec(connection,
             QStringLiteral("INSERT INTO rubsdugroupe (idgrouperub, coderub) SELECT $1, c FROM unnest($2::integer[]) c "
                            "ON CONFLICT DO NOTHING"),
             {idgrouperub, db::intArrayLiteral(codes)});
}

void removeHeadingsFromGroup(db::Connection& connection, int idgrouperub, const QList<int>& codes)
{
    db::exec(connection,
             QStringLiteral("DELETE FROM rubsdugroupe WHERE idgrouperub = $1 AND coderub = ANY($2::integer[])"),
             {idgrouperub, db::intArrayLiteral(codes)});
}

void deleteHeadingGroup(db::Connection& connection, int idgrouperub)
{
    db::TransactionGuard transaction(connection);
    // The links go first, so that no moment inside the transaction has links to a group already
    // deleted.
    db::exec(connection, QStringLiteral("DELETE FROM rubsdugroupe WHERE idgrouperub = $1"), {idgrouperub});
    db::exec(connection, QStringLiteral("DELETE FROM groupesrubriques WHERE idgrouperub = $1"), {idgrouperub});
    transaction.commit();
}

} // namespace vesk
