#pragma once
// The estimate of the statements window: one row per statement to produce
// (rights holder, company and currency) built by one query from the work
// tables zdroits and zquoteparts, the balances (soldes), credits
// (creditsex) and payments, with the net amounts of calculate_net and what
// to pay or carry over. Then the boxes the user ticks beside each row
// ("Valider": the statement is handled; "WePay": the holder is paid now) and
// the amounts they decide, kept in memory only.
//
// Balances, last net amounts and payments are kept per holder, company and
// currency: each statement row reads those of its own currency only (with
// one currency, every one of them). Rows written without a currency are in
// the configuration's currency. A line's currency is its column currency
// (which the royalty import writes); the older column devise is read only
// when currency is empty, so currency wins when both are filled. Currency
// codes are compared in upper case ("usd" is "USD").
//
// The query's parts, in order:
//  daz_adinroy, daz_allad   holders with rates on a work (its own or its
//                           contracts'), who may get a statement at zero;
//                           special splits name the chain's controlled holders
//  currentsoldes2           the last closing strictly before the period
//  detailcalcul             one row per share, converted through parites to
//                           the statement's currency, and the period's
//                           credits (not net: credex) and advances (net)
//  detailcalcul2            ordinary statements: forced companies, balances
//                           to carry, the period's sums (&union1) and the
//                           statements at zero (&union2)
//  detailscalcul2groupe     a group holder: its members' sums plus its own
//                           credits and advances
//  detailscalcul2heritiers  a living heir: the deceased holder's rights in
//                           proportion to the heir's share, plus the heir's
//                           own credits and advances
//  result1                  the three united, numbered (position)
//  lastsoldes2, apayments   the last closing up to the period's end, the
//                           payments since the last closing before it
//  final                    calculate_net per row; apayer / areporter
//  computation              the number of the computation the work tables
//                           held (stmt_computation), the same on every row

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QString>

namespace vesk::statements {

// "Décomptes à zéro".
enum class ZeroStatements { No = 0, OnlyZero = 1, All = 2 };

struct EstimateParams {
    QDate datedu, dateau;                          // the period
    bool multidevise = false;                      // config.multidevise
    QString defaultdevise = QStringLiteral("EUR"); // config.monnaie
    ZeroStatements zero = ZeroStatements::No;
};

// The query's text, with its parameters (:datedu, :dateau, :multidevise,
// :defaultdevise) and macros (&union1, &union2).
QString EstimateSql();
// The two macros for a choice of "Décomptes à zéro".
QString EstimateUnion1(ZeroStatements zero);
QString EstimateUnion2(ZeroStatements zero);
// Sets the query's text, macros and parameters and opens it, with the
// server's JIT compilation off for the session meanwhile (switched back on
// whatever happens). Raises the connection's error.
void OpenEstimate(db::Query& query, const EstimateParams& params);

// The number of currencies in the work tables.
int CurrencyCount(db::Connection& connection);

// The rows of the estimate as the grid shows them: every column of the
// query, the four columns that live in the grid only (Valider, WePay,
// PayAmount, PostponeAmount) and two marks the grid's colours read (nosoc:
// no company; closed: the holder's last closing is the period's end).
class EstimateTable : public db::MemTable {
    Q_OBJECT
public:
    explicit EstimateTable(QObject* parent = nullptr);

    // Copies the query's rows, every box unticked. `periodEnd` marks the
    // statements already closed for the period.
    void load(const db::DataSet& query, QDate periodEnd);
    // Drops the rows and the fields.
    void reset();
};

// The rules of the boxes, on the data set's current row (or the row being
// edited). Each reads and sets the fields by name.
//
// PayAmount and PostponeAmount: when WePay is ticked, PayAmount =
// openingbalance + avances + netpayable and nothing is carried; otherwise
// nothing is paid and PostponeAmount = montantdu + montantdumaster (an
// empty amount counting as 0).
void UpdatePayAmounts(db::DataSet& row);
// After Valider changed: unticked, WePay is unticked and both amounts
// emptied; ticked, WePay is ticked when the last net balance is negative,
// or when there is something to pay (apayer > 0) to a payable holder;
// otherwise WePay keeps its value; then the amounts.
void UpdateSelection(db::DataSet& row);
// WePay may change only on a row whose last net balance is 0 or more, with
// a company and something due (montantdu not 0).
bool WePayEditable(const db::DataSet& rows, int row);
// The WePay box is not shown for a holder who is not payable, a row without
// company, or a row with nothing to pay nor to carry over.
bool WePayShown(const db::DataSet& rows, int row);

// The footers' values of one row before they are summed: the period's
// rights of the ticked statements (under "Nom"), the collected amount of
// the ticked ordinary statements, the rights and credits of the ordinary
// statements, and 1 for each ticked box.
double FooterSelectedRights(const db::DataSet& rows, int row);
double FooterCollected(const db::DataSet& rows, int row);
double FooterOrdinary(const db::DataSet& rows, int row, const QString& field);
double FooterTicked(const db::DataSet& rows, int row, const QString& box);

// The estimate's workbook: "Estimation_" + the period's subtitle made safe
// for a file name + ".xlsx"; one column per field given (caption, field),
// one row per row of the estimate, numbers as numbers.
QString EstimateFileName(const QString& periodSubtitle);
struct ExportColumn {
    QString field, caption;
};
void ExportEstimate(const db::DataSet& rows, const QList<ExportColumn>& columns, const QString& fileName);

} // namespace vesk::statements
