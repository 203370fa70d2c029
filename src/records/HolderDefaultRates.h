#pragma once
// A holder's default royalty rates (the row of royaltiesad with neither a
// work nor a contract) copied into a rate row being edited, when the row's
// holder is chosen in a rate grid of a work or of a contract.

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QStringList>

namespace vesk {

// The twenty rates of a rate row, in the order of the grids.
extern const QStringList RoyaltyRateColumns;
// The columns a holder's defaults fill: the twenty rates, master and neighbours.
extern const QStringList HolderDefaultRateColumns;

// Reads the holder's defaults; when it has some, the edited row takes the
// default's holder (when set) and each default rate, an empty default
// clearing the rate. A holder without defaults changes nothing. The row is
// left in edit state, not posted. True when defaults were found.
bool ApplyHolderDefaultRates(db::Connection& c, const QVariant& idad, db::DataSet& rates);

} // namespace vesk
