#pragma once
// Matching the royalty lines of an import to works: the server's matching
// (known works only, or creating a work for every unknown one), the
// interactive pass that identifies the remaining distinct works one at a
// time, the codes found on matched lines given to their works, the undoing
// of one learnt correspondence, and the lists the works tabs show.

#include "royalty_import/WorkIdentification.h"

#include <functional>

namespace vesk::royalty {

// automatchworks, createmissingcodes, automatchworks: one statement each.
void MatchKnownWorks(db::Connection& c, int idimport);
// automatchworks, autocreateworks.
void MatchAndCreateWorks(db::Connection& c, int idimport);

// The distinct non-null code types of the import's lines (any slot, matched
// or not), joined by commas, in alphabetical order.
QString ImportCodeTypes(db::Connection& c, int idimport);

// One row per distinct work still to identify: lines without work, without
// songbook key and with a blank songbook text; parameter $1 the import.
// Columns: title, authors, codetype, code, codetype2, code2, codetype3,
// code3, amount, shares, sacem_creator1_role ... sacem_creator3_ipi,
// filmtitle, recordref, recordtitle; ordered by title.
QString MissingWorksSql();

struct WorksPassReport {
    int rows = 0;       // rows of the list
    int identified = 0; // rows given a work
    int skipped = 0;
    int linesMatched = 0;
    bool cancelled = false;
};

// The interactive pass: the server's matching, then each row of the list of
// works to identify given to the identification (ask, no creation, learn).
// A row found by a code slot matches the import's unmatched lines with the
// same code and type in that slot; found otherwise, those with the same
// title and authors. Each update is committed on its own: a pass that stops
// keeps what it did. progress(position, count) after each row; false stops.
WorksPassReport RunWorksPass(db::Connection& c, int idimport, int idThirdParty, int idGroupe, WorkAsker& asker,
                             const std::function<bool(int, int)>& progress = {});

// Gives each work matched by the import's lines the first-slot codes those
// lines carry and the work lacks (an "internal" code compared with its
// payer). Returns the number of codes added; a failed insert raises a
// Failure with the server's message and "idoeu=%d".
int CreateFoundCodes(db::Connection& c, int idimport, const std::function<bool(int, int)>& progress = {});

// Unmatches every line matched through the code row and deletes the row,
// in one transaction.
void UndoCorrespondence(db::Connection& c, int idcodeoeuvre);

// The lists of the works tabs.
QString PreviousMatchesSql(); // $1 the import
QString CreatedWorksSql();    // $1 the import
QString MatchGroupsSql();     // groups that have works, with nboeu

// Distinct (code, title, authors) of the unmatched lines outside songbooks.
int CountWorksLeft(db::Connection& c, int idimport);
// The import's lines that have a work, and all its lines.
struct LinesMatched {
    int matched = 0;
    int total = 0;
};
LinesMatched CountLinesMatched(db::Connection& c, int idimport);

} // namespace vesk::royalty
