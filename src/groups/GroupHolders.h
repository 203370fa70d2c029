#pragma once
// The holders of a group, without the window: their list with counts of
// their share-chain rows in the group's works and the kinds of their roles,
// the marks set on their rows in the group, and the routines that split,
// rebuild and rearrange their names.
//
// The marks act on the holders' rows in the group's works only; the name
// actions change the holders themselves, everywhere.

#include "Workshop.h"

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// The holders list: the statement of the page's query, with its two
// substitutions querybotcte (a leading named sub-query, ending with a comma,
// that yields holder ids) and querybotjoin (the join of the holders "a"
// with it), both empty by default; binds :idgroupe. Columns idad, nomad,
// codeipi, roles, lastname, firstname, societede, societedr, controlled,
// nboeu, nbcoed, nbnotcoed, nbgrpctrl, nbgrpnotctrl, codecle, by nomad.
QString GroupHoldersSql();

// The distinct roles of a holder in the group's works, each with its
// caption (libelle, or libelle_en when not French; the code for a role
// missing from roles), by caption.
struct HolderRole {
    QString role;
    QString caption;
};
QList<HolderRole> HolderRolesInGroup(db::Connection& c, int idgroupe, int idad, bool french);

// "A+E", "A", "E" or "?" for a holder with rows of role type A and/or E.
QString RoleKinds(bool hasCreatorRole, bool hasPublisherRole);

// Each runs one statement per holder, in the order given, all in one
// transaction (a failure leaves every holder as it was); the rows changed.
qint64 MarkControlled(db::Connection& c, int idgroupe, const QList<int>& holders, bool controlled);
qint64 MarkCoeditionManager(db::Connection& c, int idgroupe, const QList<int>& holders, bool manager);
qint64 ForceCapitalsOnNames(db::Connection& c, const QList<int>& holders);
// Last and first name from the full name (SplitFullName).
qint64 SplitHolderNames(db::Connection& c, const QList<int>& holders);
// The full name from the last and first name (RebuildFullName); holders
// with neither are left alone.
qint64 RebuildHolderNames(db::Connection& c, const QList<int>& holders);

// --- names ---------------------------------------------------------------------

struct NameParts {
    QString lastName;
    QString firstName;
    bool operator==(const NameParts&) const = default;
};

// The last name is what comes before the first white space of the full
// name, the first name what follows the first run of white space; in each,
// the first comma, semicolon, slash or vertical bar is removed. A name
// without white space is all last name (the first name is empty). The full
// name is read trimmed, and so is each part. (A part longer than its column
// is refused by the server when it is written.)
NameParts SplitFullName(const QString& fullName);
// The trimmed last and first names joined by one blank (a missing part
// adds no blank); nothing when both are empty.
std::optional<QString> RebuildFullName(const QString& lastName, const QString& firstName);
// The row buttons: nothing when the button leaves the names as they are.
NameParts SwapNames(const NameParts& names);
// The first word of the first name (up to its first white space) goes to
// the end of the last name; the first name keeps what follows. Nothing
// when that word is empty.
std::optional<NameParts> MoveFirstFirstNameToLastName(const NameParts& names);
// What follows the last white space of the last name goes to the front of
// the first name; the last name keeps what precedes it (empty when it was
// the first character). Nothing without white space or when it ends the
// last name.
std::optional<NameParts> MoveLastNameToFirstName(const NameParts& names);

} // namespace vesk
