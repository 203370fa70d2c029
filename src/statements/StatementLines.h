#pragma once
// The lines of one statement (one holder, company and currency) as the work
// tables of the last computation hold them: one line per share, its amount
// collected and due converted to the statement's currency, with the work,
// its authors and publishers, the type of right in the holder's language,
// the territory, the family and the payer. A group holder's statement
// gathers its members' shares, an heir's the deceased holder's (scaled by
// the heir's share); every other statement the holder's own.

#include "platform/db/Query.h"

namespace vesk::statements {

struct StatementKey {
    int idad = 0;
    int idsoc = 0;
    QString devise;          // the statement's currency
    bool isgroup = false;    // the holder gathers members (ad.isgroupead)
    bool isheritier = false; // the statement is an heir's share
};

// The query (":idad", ":idsoc", ":multidevise", ":defaultdevise",
// ":wanteddevise"; macros "&adjoin", "&family_name", "&orderby",
// "&orderbypays").
QString StatementLinesSql();
// The holder's join for the statement's kind.
QString StatementHolderJoin(const StatementKey& key);
// Opens the lines of a statement; family names in English for an English
// holder. Raises the connection's error.
void OpenStatementLines(db::Query& query, const StatementKey& key, bool multidevise, const QString& defaultdevise);

// A group of the works of a statement's lines (type 1), its works added one
// by one without transaction: a failure keeps the group and the works
// already added. Its key.
int CreateGroupOfStatementWorks(db::Connection& connection, const QString& name, const db::DataSet& lines);

} // namespace vesk::statements
