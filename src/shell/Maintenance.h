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
// Trims disc references, removes links to missing works, discs that no
// link names (by id or by reference), then duplicated discs (the smallest
// key stays and takes over their links and disc groups) and duplicated
// links. One transaction: a failure leaves everything as it was.
void CleanupDiscs(db::Connection& c);
// Removes links to missing works, then films that no link names (by id or
// by code); one transaction.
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
