#pragma once
// The main window's maintenance statements and the validation of the
// constraints the server still holds as not validated, on a connection.
// Failures raise db::Error; the window asks, shows and reports.

namespace vesk::db {
class Connection;
}

namespace vesk {

// Rebuilds the materialised view of the rights holders' names in works.
void RefreshActorNames(db::Connection& c);
// Marks the database as older than the program: the next start upgrades it.
void ForceDatabaseUpdate(db::Connection& c);
// Trims disc references, removes links to missing works, discs without a
// link, then duplicated links and duplicated discs (the smallest key stays).
// Each statement stands alone: a failure stops the rest, the ones before it
// stay done.
void CleanupDiscs(db::Connection& c);
// Removes links to missing works, then films without a link.
void CleanupFilms(db::Connection& c);

struct ConstraintValidationResult {
    int validated = 0;
    int failed = 0;
};
// The constraints not validated yet, in every schema.
int CountUnvalidatedConstraints(db::Connection& c);
// Validates them one by one; a constraint its rows break stays not
// validated and counts as failed.
ConstraintValidationResult ValidateConstraints(db::Connection& c);

} // namespace vesk
