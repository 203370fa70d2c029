#pragma once
// What the rights-holder sheet does to the database besides posting its
// data sets: the defaults of a new holder, the accounting number, the main
// code of a type, the counts of the holder's works, the members of a
// grouping holder and new heirs. Every statement binds its values.

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QList>
#include <QString>

#include <optional>

namespace vesk {

// The data sets' statements, bound to a holder by :idad.
namespace HolderSql {
extern const char* const Holder;         // qAd
extern const char* const Codes;          // qCodes
extern const char* const Balances;       // qSoldes
extern const char* const Credits;        // TCreditsEx
extern const char* const Payments;       // qPayments
extern const char* const DefaultRates;   // qDefaultRoyalties
extern const char* const Heirs;          // qDeceasedAdLinks
extern const char* const HeirCandidates; // qLuAdDAL
extern const char* const Members;        // qInGroup
extern const char* const Candidates;     // qOutGroup
extern const char* const Companies;      // qLuSoc: the companies after a blank entry (none)
extern const char* const WorkCounts;
} // namespace HolderSql

// The values a new holder row starts with (the key, creation time and
// creator come from the server's defaults when the row is written).
void ApplyNewHolderDefaults(db::DataSet& ad);

// The next accounting number: one more than the highest of all holders;
// none while no holder has one (the first is typed by hand).
std::optional<qint64> NextAccountingNumber(db::Connection& c);

// The main code of a type: internal codes have none.
bool MainCodeApplies(const QString& codetype);
// Clears the main flag of the holder's codes of that type.
void ClearMainCodes(db::Connection& c, int idad, const QString& codetype);

struct HolderWorkCounts {
    qint64 copyright = 0; // works whose share chain names the holder
    qint64 royalties = 0; // works with a rate row of the holder
    qint64 contracts = 0; // contracts with a rate row of the holder
};
HolderWorkCounts CountHolderWorks(db::Connection& c, int idad);

// Members of a grouping holder.
void AddGroupMember(db::Connection& c, int idadgroupe, int idadmembre);
void RemoveGroupMember(db::Connection& c, int idGroupesAdLink);
// Holders dropped on the members: each becomes a member unless it is one
// already. Returns how many statements ran.
int LinkGroupMembers(db::Connection& c, int idadgroupe, const QList<int>& members);

// A new holder made an heir of a deceased one: named as typed, flagged as
// an heir, its statements titled after the deceased. Returns its key.
int CreateHeir(db::Connection& c, const QString& name, const QString& statementLabel);

} // namespace vesk
