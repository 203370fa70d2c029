#pragma once
// Royalty rates (table royaltiesad) at their three scopes: a holder's
// default rates, a contract's and a work's. The rule that fills a rate row
// from the chosen holder's defaults, the colours and weighted totals of the
// rate footers, and the work's writes: rates copied from the contracts of
// its groups, a rate row duplicated.

#include "HolderDefaultRates.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/i18n/ResourceString.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vesk {

namespace frameFicheOeuvreRoyalties {
VESK_DECLARE_RESOURCESTRING(Msg_SaveRoyaltiesChanges);
VESK_DECLARE_RESOURCESTRING(Msg_RoyaltiesFromContracts);
} // namespace frameFicheOeuvreRoyalties

// A holder's default rates (HolderDefaultRates.h) fill a rate row of the
// work as they fill one of a contract.

// Colour of a rate footer total.
enum class RateTotalColour { Ordinary, Orange, Red };
// Red when the total differs from 100 by more than 1, orange when it
// differs by more than 0 and at most 1, ordinary when it is exactly 100 or
// empty.
RateTotalColour RateTotalColourOf(const QVariant& total);
// The second footer line: the sum over the rows of the rate times the
// row's base divided by 100, a row whose rate or base is empty counting 0;
// empty when no row has a rate.
QVariant WeightedRateTotal(const db::DataSet& rates, const QString& rateColumn);
// The first footer line: the sum of the column; empty when no row has one.
QVariant RateTotal(const db::DataSet& rates, const QString& rateColumn);

// The work's own rates (parameter idoeu).
QString WorkRatesSql();
// The rates of the contracts at the highest level among those of the
// work's groups, with the contract's name (parameter idoeu).
QString ContractRatesSql();

// Copies the rate rows of every contract that a group of the work carries
// (whatever its level) into the work's own rates, in one transaction.
// Returns the number of rows copied; raises after a rollback.
int CopyRatesFromContracts(db::Connection& connection, int idoeu);
// Copies one rate row with a new key only, in one transaction; the key of
// the copy.
int DuplicateRateRow(db::Connection& connection, int idroyalty);

} // namespace vesk
