#pragma once
// A work's share chain (table copyrightad): its share columns, the colour
// rule of its totals, and the writes of the share-chain grid that the
// server does: duplicating a row, splitting a holder in two, creating a
// holder from the name typed in the grid.

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/i18n/ResourceString.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vesk {

namespace frameFicheOeuvreCopyright11 {
VESK_DECLARE_RESOURCESTRING(Ask_SplitActor);
VESK_DECLARE_RESOURCESTRING(Msg_CreateNewHolder);
VESK_DECLARE_RESOURCESTRING(Ask_SaveCopyrightEdits);
} // namespace frameFicheOeuvreCopyright11
namespace FicheOeuvre {
VESK_DECLARE_RESOURCESTRING(Err_WorkLeftUnchanged);
} // namespace FicheOeuvre

// The ten share columns of a chain row in the order of the share types
// (lower case, as the grid names its fields).
const QStringList& ShareColumns();

// A footer total of a share column is shown red when it is a number other
// than 100 (to four decimals: 99.99 and 100.01 are red, the noise of adding
// 33.33 and 66.67 in floating point is not); an empty total (no row with a
// value) is not.
bool IsShareTotalWrong(const QVariant& total);
// The sum of a share column over the rows (the row being edited with what
// was typed); empty when no row has a value.
QVariant ShareTotal(const db::DataSet& rows, const QString& column);

// The general contracts' drop-down shows in the disabled style every
// contract whose assignor or assignee is not a known holder (valid false),
// except the focused row.
bool GeneralContractShownDisabled(const QVariant& valid, bool focused);

// The rows of one work's chain (parameter idoeu).
QString CopyrightRowsSql();
// General contracts for the contract column, valid ones first.
QString GeneralContractsSql();
// Countries and country groups for the territory column; the macro nom
// names the column of the language (TerritoryNameColumn).
QString TerritoriesSql();
QString TerritoryNameColumn(const QString& language);

// Copies the row inside the server with a new key, creation time and
// creator; everything else is kept. Returns the new row's key.
int DuplicateCopyrightRow(db::Connection& connection, int idcopyright);
// Halves the ten shares of the row with the server's rounding and copies
// it, in one transaction: both rows then carry half of every share. A
// failure leaves the chain as it was (and raises).
int SplitCopyrightRow(db::Connection& connection, int idcopyright);
// A rights holder with only a name; its key.
int CreateHolderNamed(db::Connection& connection, const QString& name);

// The message shown when a change of several statements failed and was
// undone.
QString WorkLeftUnchangedText(const std::exception& e);

} // namespace vesk
