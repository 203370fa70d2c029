#pragma once
// Two works that describe the same song made one: every row that refers to
// the work removed is moved to the work kept, the kept work's empty fields
// are filled from the other one, and the other work is deleted, in one
// transaction.
#include <QList>
#include <QString>

namespace vesk::db {
class Connection;
}

namespace vesk::worktools {

// A work as the merge dialog shows it (empty texts for nulls).
struct MergeEntry {
    int idoeu = 0;
    QString cocv;
    QString titrelong;
};
MergeEntry ReadMergeEntry(db::Connection& connection, int idoeu);

// Which of the two works is kept at first (1 or 2): the older one, the
// smaller id.
int InitialEntryToKeep(int firstId, int secondId);

// How a column of the work is merged: a text or memo, an integer, a date or
// date and time is taken from the removed work when the kept one has none;
// the others stay as the kept work has them.
enum class MergeKind { Text, Integer, DateTime, Date, NotMerged };
struct MergeField {
    const char* name;
    MergeKind kind;
};
const QList<MergeField>& WorkMergeFields();

// The tables whose rows follow the kept work, in the order they are moved.
// Share chains and rates are left to their switches.
QStringList MergedTables(bool ignoreCopyright, bool ignoreRoyalties);

// Merges `remove` into `keep` in one transaction; raises the failure after
// rolling everything back (std::invalid_argument for one work twice). With ignoreCopyright (ignoreRoyalties) the
// removed work's share-chain rows (rate rows) are not moved and go with it.
void MergeWorks(db::Connection& connection, int keep, int remove, bool ignoreCopyright, bool ignoreRoyalties);

} // namespace vesk::worktools
