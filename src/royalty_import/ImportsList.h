#pragma once
// The rules of the list of imports: its statement with the matching state
// of each import, the colour of a row, which commands a selection allows,
// and the commands themselves (lock, unlock, clean-up, rights date,
// counter-value, a dynamic group per import, automatic matching of works).
// Every command takes the keys of the imports it works on and binds them.

#include "platform/db/Connection.h"
#include "platform/i18n/ResourceString.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

namespace vesk::royalty {

VESK_DECLARE_RESOURCESTRING(Ask_ChangeRightsDate);
VESK_DECLARE_RESOURCESTRING(Ask_EnterNewRightsDate);
VESK_DECLARE_RESOURCESTRING(Ask_ChangeAmount);
VESK_DECLARE_RESOURCESTRING(Ask_NewCounterValue);
VESK_DECLARE_RESOURCESTRING(Msg_Cleanup);
VESK_DECLARE_RESOURCESTRING(Msg_CleanupComplete);

// The list's statement: parameter :viewinactive (every import, or only the
// active ones) and macro &prestates (one of the two texts below); besides
// the columns of `imports`, the payer's name `lien`, the matching state
// `importstate` and the row's colour `rowstyle`.
QString ImportsListSql();
// The five counters of unmatched lines per import: numbers of lines, or
// numbers of distinct texts ("États détaillés").
QString PreStatesSql(bool detailed);

// The colour of a row, as the list's column `rowstyle`: unimported, then
// locked, then by the matching state (only families and territories left
// to match: orange; anything else left: bold red).
enum class ImportRowStyle { Normal, Deleted, Disabled, Orange, BoldRed };
// The expression of `rowstyle` over the three columns named.
QString RowStyleExpression(const QString& unimportdate, const QString& lockeddate, const QString& state);

// What the selection allows, from the focused row.
struct ImportsSelection {
    int selected = 0;
    QString itype;
    QString isubtype;
    bool active = false;
};
bool IsRoyaltyType(const QString& itype);
bool CanMatch(const ImportsSelection& s);
bool CanChangeRightsDate(const ImportsSelection& s);
bool CanUnimport(const ImportsSelection& s);

// Each in its own statement; imports already in the asked state stay as
// they are.
void LockImports(db::Connection& c, const QList<int>& ids);
void UnlockImports(db::Connection& c, const QList<int>& ids);
// Marks unimported every royalty import without lines.
void CleanUpImports(db::Connection& c);
// The import's rights date and the payment date of all its lines, for each
// import, in one transaction.
void ChangeRightsDate(db::Connection& c, const QList<int>& ids, const QDate& date);

// What the counter-value dialog starts from.
struct CounterValueInfo {
    double amount = 0;     // sum of the kept amounts
    double inCurrency = 0; // sum of the amounts in the statement's currency
    QString currencies;    // their currencies as an array text ("{EUR}")
    // The one currency of the lines, when they have only one.
    QString singleCurrency() const;
};
CounterValueInfo ReadCounterValue(db::Connection& c, int idimport);
// Rescales the import's lines to the amount and/or gives them the
// currency, in one transaction. Refused (Err_NullAmountInCurrency) when the
// sum in currency is 0: nothing is divided by it.
void ApplyCounterValue(db::Connection& c, int idimport, const CounterValueInfo& info, std::optional<double> amount,
                       const QString& currency);

// The name of an import's group over the `imports` row of the alias:
// "Import <key> - <label> - <file name>", a missing label or file name left
// out with its dash.
QString ImportGroupNameExpression(const QString& alias);
// One dynamic group (type 9, "IDIMPORT=" key) per import, rebuilt by the
// server, in one transaction; the keys of the groups made, in order.
QList<int> CreateImportGroups(db::Connection& c, const QList<int>& ids);
// The server's automatic matching of works on the imports.
void AutoMatchWorks(db::Connection& c, const QList<int>& ids);

} // namespace vesk::royalty
