#pragma once
// Merging duplicate records: the user picks the record to keep among the
// candidates; in one transaction the caller's callback re-points the
// references, the kept record's empty fields are filled from the others,
// and the others are deleted.

#include "Ravav32.h"
#include "platform/db/Connection.h"

#include <functional>

namespace vesk {

struct MergeStatements {
    QString candidates; // rows to choose from, key as column "id"; &list
    QString kept;       // the kept record; :keep (may be empty)
    QString keptTable;  // where the completed kept record is written
    QString keptKey;    // and the key column that finds it
    QString others;     // the other records; &list and :keep (may be empty)
    QString deletion;   // deletes the others; &list and :keep
};
using MergeCallback = std::function<void(qlonglong keep, const QString& idList)>;

// The merge itself, once the kept key is known: true when committed; on a
// failure everything is rolled back and the message shown.
bool MergeRecords(db::Connection& connection, qlonglong keep, const QString& idList, const MergeStatements& sql,
                  const MergeCallback& callback);

} // namespace vesk
