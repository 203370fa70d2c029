#pragma once
// The writes of the heading pages: headings joined to or taken from a
// group, and a group deleted with its links. Widget-free.

#include "platform/db/Connection.h"

#include <QList>

namespace vesk {

// Links the headings (by code) to the group; those already in it stay as they are.
void addHeadingsToGroup(db::Connection& connection, int idgrouperub, const QList<int>& codes);
// Unlinks the headings from the group.
void removeHeadingsFromGroup(db::Connection& connection, int idgrouperub, const QList<int>& codes);
// Deletes the group's links, then the group, in one transaction.
void deleteHeadingGroup(db::Connection& connection, int idgrouperub);

} // namespace vesk
