#pragma once
// Discs and their links to works: the statements behind the disc list and
// the disc record. A link names its disc and its work twice, by their ids
// and by the disc's reference with the work's code; every writer here fills
// both, so that each reader finds the key set it reads. Each action runs in
// one transaction: a failure leaves the tables as they were.

#include <QString>

namespace vesk::db {
class Connection;
class Error;
} // namespace vesk::db

namespace vesk::discs {

// The list: every disc with its reference and the number of its links that
// name a work; with a filter, the discs whose reference matches the
// parameter :pattern as a case-insensitive regular expression.
QString DiscListSql(bool filtered);
// The sentence for a filter the server refused as a regular expression, or
// empty when the error is another one.
QString InvalidPatternMessage(const db::Error& e, const QString& pattern);

// Discs and links from the imported royalty lines, then the titles of
// untitled discs; returns the number of discs made.
int CreateDiscsFromRights(db::Connection& c);

// The disc and its links.
void DeleteDisc(db::Connection& c, int idDisque);

// Links the work whose code is `cocv` to the disc; throws a Failure when no
// work has that code or the disc is gone. Returns the link's id.
int AddWorkToDisc(db::Connection& c, int idDisque, const QString& cocv);

// The name of a disc's work group: its title, else its reference.
QString DiscGroupName(const QString& title, const QString& prefix, const QString& suffix);

// Per disc, the largest total quantity of its works in the phonographic
// distribution table, and its number of links by reference.
QString HitParadeSql();

} // namespace vesk::discs

namespace vesk::discgroups {

// Links the disc to the group; false when it already is (nothing is added).
bool AddDisc(db::Connection& c, int idGroupe, int idDisque);
// The group's links to discs, then the group (its follow-up notes go with
// it); its discs stay.
void DeleteGroup(db::Connection& c, int idGroupe);
// The discs of group :id_groupesdisques, by link.
QString GroupDiscsSql();

} // namespace vesk::discgroups
