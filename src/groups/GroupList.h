#pragma once
// Rules of the list of work groups, without the window: the tag list with
// its three fixed entries, the groups of an entry, the names of new groups,
// and the writes of its commands. Every multi-statement write runs in one
// transaction: a failure leaves the groups as they were.

#include "GroupSheet.h"

#include <QList>
#include <QString>

namespace vesk {

namespace ListeGroupesOeuvres {
VESK_DECLARE_RESOURCESTRING(Text_NewGroup);
VESK_DECLARE_RESOURCESTRING(ask_deletegroup);
VESK_DECLARE_RESOURCESTRING(ask_deleteworksofgroup);
} // namespace ListeGroupesOeuvres

// The fixed entries of the tag list, by their idtag.
inline constexpr int TagEntryAllGroups = -1;
inline constexpr int TagEntryLast10 = -2;
inline constexpr int TagEntryNoTag = -3;

// A resource text framed by black circles: "● Tous les groupes ●".
QString FramedText(const QString& text);

// The tag list (parameters allgroups, last10, notag: the framed texts).
QString TagListSql();
// The groups of a tag-list entry (parameters idtag and notag).
QString GroupListSql();
// The contracts offered to groups: key and display text nomcontrat.
QString ContractsLookupSql();
// The group types, by name.
QString GroupTypesLookupSql();

// Names of new groups.
QString DuplicateGroupName(const QString& name);   // "Dupli_" + name
QString TagGroupName(const QString& shownTagName); // "Tag: " + name
QString TagGroupCondition(int idtag);              // "IDTAGGRP=" + id

// A new group named "Nouveau groupe"; its key.
int AddGroup(db::Connection& c);
// A copy of the group: its name prefixed, its condition and its works (not
// its type, notes, contract, temporary flag nor tags); its key.
int DuplicateGroup(db::Connection& c, int idgroupe);
// Deletes the groups (their memberships and tag links go with them).
void DeleteGroups(db::Connection& c, const QList<int>& idgroupes);
// Deletes the works of the group, then its memberships; the group stays.
// A work that cannot be deleted stops it all: nothing is deleted then.
int DeleteWorksOfGroup(db::Connection& c, int idgroupe);
// Has the server rebuild each group from its condition, in order.
void RebuildGroups(db::Connection& c, const QList<int>& idgroupes);
void RebuildAllDynamicGroups(db::Connection& c);

// A new group tag; its key.
int CreateGroupTag(db::Connection& c, const QString& name);
void RenameTag(db::Connection& c, int idtag, const QString& name);

struct GroupTag {
    int idtag = 0;
    QString name;   // "SansNom" when the tag has none
    QVariant color; // null when the tag has no colour
};
// The group tags, by name, for the menu "Associer le tag".
QList<GroupTag> GroupTags(db::Connection& c);

} // namespace vesk
