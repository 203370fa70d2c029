#pragma once
// Producing and closing statements from the rows of the estimate: each
// ticked statement prepared (report and lines), shown, printed, written as
// PDF and export files as the options ask, and the period closed for it
// (the holder's new balance in soldes); one transaction for a whole run,
// stopped between two rows when asked, with a journal of what it did.

#include "StatementData.h"

#include <functional>

namespace vesk::statements {

// The outputs of one statement, as letters: A preview, P print, F PDF,
// V CSV, X workbook, x Counterpoint workbook, Y Maestro file, Z ZePublisher.
struct ExportOptions {
    bool pdf = false, print = false, maestro = false, maestro400 = false, excel = false, excelCounterpoint = false,
         csv = false, zepub = false;
};
// The letters of the options, in the order F, V, X, x, Y, Z, P.
QString ActionLetters(const ExportOptions& options);

// The print options of the window.
struct PrintOptions {
    QDate DateDecompte;
    QString message, messageEn; // printed at the end of French / English statements
    bool SubtotalByCountry = false, GroupByFilm = false, SummaryByFamily = false, ShowLastStatementSection = true;
    bool maestro400 = false; // the Maestro file in the older layout
    QString exportDir;
};

// The statement of an estimate row (holder, company, currency, kinds, gross
// amounts, each empty amount taken as 0) with the print options.
StatementRequest RequestFromEstimateRow(const db::DataSet& rows, int row, const PrintOptions& options);

// What the window does with a prepared statement.
struct ProductionHooks {
    std::function<void(const report::PreparedReport&)> preview;
    std::function<void(const report::PreparedReport&)> print;
    std::function<void(const QString&)> journal; // a line of the run's journal
};

// One statement: prepared, then each output its letters ask for; journal
// lines when `inRun`. Raises what fails.
void ProduceStatement(TDMDecomptes& dm, const StatementRequest& request, const StatementPeriod& period,
                      const QString& letters, const PrintOptions& options, const ProductionHooks& hooks, bool inRun);

// The closing of one estimate row: its earlier closing of the same date
// replaced by the row's new balance (one row per holder, company and date,
// whatever closings run at once). Raises when the row's net payable is
// empty.
void CloseStatement(db::Connection& connection, const db::DataSet& rows, int row, const StatementPeriod& period,
                    QDate dateOnStatement);

struct RunResult {
    int handled = 0;
    bool interrupted = false;
    bool outdated = false; // refused: another computation came after the estimate
    QString error;         // empty when the run went through
};

// Empty when the work tables still hold the computation the estimate's rows
// were read from (their "computation"); otherwise the message that says
// which computation replaced it. Inside a transaction, holds off the next
// computation until the transaction ends.
QString OutdatedComputation(db::Connection& connection, const db::DataSet& rows);

// The run over every ticked (Valider) row in the rows' order, filtered or
// not: refused as a whole (outdated, nothing written) when the estimate's
// computation was replaced; else produce and/or close each, in one
// transaction on `connection`,
// committed at the end or after an interruption (`keepGoing` false before
// a row), rolled back on a failure (told in the journal, not raised).
// `progress` receives the holder's name of each row handled.
RunResult RunStatements(db::Connection& connection, TDMDecomptes& dm, const db::DataSet& rows, bool produce, bool close,
                        const QString& letters, const PrintOptions& options, const StatementPeriod& period,
                        const ProductionHooks& hooks, const std::function<bool()>& keepGoing,
                        const std::function<void(const QString&)>& progress = {});

// The number of ticked rows (Valider), filtered or not.
int TickedCount(const db::DataSet& rows);

} // namespace vesk::statements
