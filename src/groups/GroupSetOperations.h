#pragma once
// A new group built from two groups A and B: their union, intersection,
// difference, symmetric difference, or the works whose titles the two
// share. Titles are compared upper-cased, exactly.

#include "GroupSheet.h"

namespace vesk {

namespace frameAtelierActionSurGroupes {
VESK_DECLARE_RESOURCESTRING(Err_NameTheGroup);
VESK_DECLARE_RESOURCESTRING(Err_ChooseGroup);
VESK_DECLARE_RESOURCESTRING(Hint_OpenBothWorks);
VESK_DECLARE_RESOURCESTRING(Hint_MergePairs);
} // namespace frameAtelierActionSurGroupes

enum class GroupSetOperation { Union, Intersection, Difference, SymmetricDifference, SameTitle };

// The works the operation selects, each once, by key.
QList<int> GroupSetOperationWorks(db::Connection& c, GroupSetOperation op, int groupA, int groupB);
// Creates the group named `name` holding those works, in one transaction
// (a failure leaves no group behind); its key. An empty name is refused
// with GroupFailure before anything is written.
int CreateGroupBySetOperation(db::Connection& c, const QString& name, GroupSetOperation op, int groupA, int groupB);

// The lists of the page, against group A (:a) and the focused group B (:b).
// Every group by name, with "nboeuvres" its number of works, "memeid" the
// works it shares with A and "memetitre" the pairs of a work of A and a
// different work of this group with the same upper-cased title; both null
// for A itself and where there is none.
QString MatchGroupsSql();
// The works of both A and B (idoeu, titrelong), by title.
QString CommonWorksSql();
// Every pair of different works, idoeu of B and idoeuori of A, whose
// titles upper-cased and cut to 200 characters are equal (titrelong, in
// that form), by title.
QString CommonTitlesSql();

} // namespace vesk
