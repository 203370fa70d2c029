#pragma once
// What the contracts list does to the database: its one query, the deletion
// of a contract with its parties, the copy of a contract with its rates and
// parties, and marking contracts active or inactive. Each statement stands
// alone, as the list runs them.

#include "platform/db/Connection.h"

#include <QList>
#include <QString>

namespace vesk {

namespace ContractListSql {
extern const char* const List; // qContrats
} // namespace ContractListSql

// The contract and its parties, in one statement.
void DeleteContract(db::Connection& c, int idcontrat);

// A copy of the contract labelled with its label, a blank and the copy
// text, then copies of its rates and of its parties. Returns the copy's
// key (-1 when the contract does not exist). A failure after the first
// statement leaves the copies already made.
int DuplicateContract(db::Connection& c, int idcontrat, const QString& copyText);

void MarkContractsActive(db::Connection& c, const QList<int>& ids, bool active);

} // namespace vesk
