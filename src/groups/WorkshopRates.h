#pragma once
// The workshop's actions on the share rates of a group's works, without
// the window: owned shares deduced from the society's rates, owned shares
// copied into collected shares (always, only where empty, only for holders
// not controlled), the shares of sub-publishers and administrators carried
// over to the publisher of their chain, a new split of one share between
// creators and publishers, the normalisation of the shares by the server's
// normalizeshares, and the deletion of the works' royalty rates.
//
// Creator, publisher and sub-publisher rows are told apart by the type of
// their role in table roles ('A', 'E', 'S'); a row whose role is not there
// takes part in none of the computations.

#include "Workshop.h"

#include <QStringList>

namespace vesk {

namespace frameAtelierActionsSurTaux {
VESK_DECLARE_RESOURCESTRING(askDeleteAllRoyalties);
VESK_DECLARE_RESOURCESTRING(Ask_NormalizeShares);
VESK_DECLARE_RESOURCESTRING(Err_ChooseSplitColumns);
} // namespace frameAtelierActionsSurTaux

namespace Atelier2 {
VESK_DECLARE_RESOURCESTRING(str_CopyOwnedToCollectible);
VESK_DECLARE_RESOURCESTRING(str_CopyingMechOwnedToEmptyMechColl);
VESK_DECLARE_RESOURCESTRING(str_CopyingPerfOwnedToEmptyPerfColl);
} // namespace Atelier2

// "Déduire les % owned à partir des taux SACEM": works whose DEP and phono
// totals exceed 99 get perfowned and mechowned from their society rates.
qint64 DeduceOwnedShares(db::Connection& c, int idgroupe, const ActionLog& log);
// mechcoll and perfcoll take mechowned and perfowned on every row.
qint64 CopyOwnedToCollected(db::Connection& c, int idgroupe, const ActionLog& log);
// The same where the collected share is null, mechanical then performing,
// both in one transaction: a failure of either leaves both as they were
// (logged "Erreur: %s"). The rows changed by both, -1 after a failure.
qint64 CopyOwnedToEmptyCollected(db::Connection& c, int idgroupe, const ActionLog& log);
// The same on the rows that are not controlled.
qint64 CopyOwnedToCollectedForUncontrolled(db::Connection& c, int idgroupe, const ActionLog& log);
// The shares of the SE, ES and ADM rows of a chain are added to its one E
// or CE row and set to 0. A work with two E or CE rows under one letter is
// left alone; so is a chain without E or CE row (its shares stay where
// they are).
qint64 CarryOverSubPublisherShares(db::Connection& c, int idgroupe, const ActionLog& log);

// The share columns the split chooses from, in the choosers' order (the
// share types 1 to 10), and whether a name is one of them.
QStringList SplitColumns();
bool IsShareColumn(const QString& column);
// A new split of the source share between creators and publishers, written
// into the destination share; `creatorsShare` is the creators' percentage.
// Only works whose source share totals 100 (within 1) and is held by both
// creators and publishers are changed. With `includeUncontrolled` false the
// rows not controlled keep their own source share and the controlled rows
// share out the controlled total. Raises (GroupFailure for a column not in
// the list); nothing is logged. The rows changed.
qint64 SplitCreatorsPublishers(db::Connection& c, int idgroupe, const QString& source, const QString& destination,
                               double creatorsShare, bool includeUncontrolled);

enum class NormalizeSet { OwnedCollected, DepDrmPhono, All };
// The columns of each choice.
QStringList NormalizedColumns(NormalizeSet set);
// Each chosen column of each work of the group goes through normalizeshares
// (per work, its rows in one order); one update. Logs an empty line; raises
// on failure. The rows changed.
qint64 NormalizeShares(db::Connection& c, int idgroupe, NormalizeSet set, const ActionLog& log);

// Deletes the royalty rates of the group's works; logged.
qint64 DeleteRoyalties(db::Connection& c, int idgroupe, const ActionLog& log);

} // namespace vesk
