#pragma once
// The rules of the contract sheet that need no window: which parts a type
// of contract shows, the colour of a rate total, the weighted totals, the
// parties of assignment contracts, the copy of a rate row and the
// publishers dropped on a contract.

#include "platform/db/Connection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vesk {

namespace ContractSql {
extern const char* const Contract;   // qContrat
extern const char* const Rates;      // qRoyalties
extern const char* const Parties;    // qCtrAct
extern const char* const Publishers; // qCtrActSpec
extern const char* const Societies;  // qCtrActorsPros
extern const char* const Groups;     // qGroupes
extern const char* const Styles;     // qStyles
extern const char* const Conditions; // qDynConditions
} // namespace ContractSql

// Type 1 is the publisher's own contract with holders (rates, groups);
// the others record parties, linked publishers and societies.
struct ContractTypeParts {
    bool obsoleteTerritory = false, royaltiesTab = false, groupsTab = false, floor = false, managingHolder = false,
         company = false; // type 1
    bool territory = false, alsoGlobal = false, partiesTab = false, publishersTab = false,
         collectAcMechShares = false; // any other type
    bool preferredForUsa = false;     // type 4
    bool coPublisherShare = false;    // type 3
    bool operator==(const ContractTypeParts&) const = default;
};
// A type not yet chosen (null) shows what any type but 1 shows.
ContractTypeParts PartsOfContractType(const QVariant& type);

// The colour of a rate total: the rates of a column should sum to 100.
enum class FooterTone { Default, Orange, Red };
// More than 1 away from 100 is red, any other difference orange; a null
// total (no rate in the column) keeps the default.
FooterTone FooterToneOf(const QVariant& total);

// Each row's rate times its base of royalty / 100; a null rate or base
// counts 0. Null when no row has both.
QVariant WeightedRateSum(const QList<QPair<QVariant, QVariant>>& rateAndBase);

// Contracts of types 4 and 5 bind one assignor and one assignee.
bool PartyInsertAllowed(const QVariant& type, int partiesWithTheNewOne);
// The first party entered is the assignor: the new one is unless another is.
bool NewPartyIsAssignor(const QList<QVariant>& otherPartiesIsAssignor);

// A copy of a contract's rate row with a new key (the condition, the
// minimum and maximum rates, the work and the import are not copied).
// Returns the copy's key.
int DuplicateContractRateRow(db::Connection& c, int idroyalty);

struct PublisherDrop {
    int inserted = 0;
    QStringList failures; // the server's messages, one per refused holder
};
// Links each holder to the contract as a publisher unless it is one
// already; a refused insert is recorded and the others still go.
PublisherDrop LinkPublishers(db::Connection& c, int idcontrat, const QList<int>& idads);

} // namespace vesk
