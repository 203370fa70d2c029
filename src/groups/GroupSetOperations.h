#pragma once
// A new group built from two groups A and B: their union, intersection,
// difference, symmetric difference, or the works whose titles the two
// share. Titles are compared upper-cased, exactly.

#include "GroupSheet.h"

namespace vesk {

namespace frameAtelierActionSurGroupes {
VESK_DECLARE_RESOURCESTRING(Err_NameTheGroup);
} // namespace frameAtelierActionSurGroupes

enum class GroupSetOperation { Union, Intersection, Difference, SymmetricDifference, SameTitle };

// The works the operation selects, each once, by key.
QList<int> GroupSetOperationWorks(db::Connection& c, GroupSetOperation op, int groupA, int groupB);
// Creates the group named `name` holding those works, in one transaction
// (a failure leaves no group behind); its key. An empty name is refused
// with GroupFailure before anything is written.
int CreateGroupBySetOperation(db::Connection& c, const QString& name, GroupSetOperation op, int groupA, int groupB);

} // namespace vesk
