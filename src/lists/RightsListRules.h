#pragma once
// The rules of the royalty-lines list without its window: the search
// panel's rows turned into conditions, the duplication and deletion of
// lines (one transaction each) and their tagging (line by line).
#include "ListFilter.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace vesk::db {
class Connection;
}

namespace vesk {

struct RightsSearch {
    QString importNumbers; // "12, 13"
    QVariant group;        // idgroupe
    QVariant period;       // idperiode
    QVariant condition;    // iddyncondition
    QVariant thirdParty;   // idthirdparty
    QString codeFilm;      // a case-sensitive regular expression
    QString title;         // start of the work's title
    QString workCode;      // start of the work's code
};

// The import numbers of the text that count, joined by ",": fields split
// on "," and trimmed, those reading as an integer above 0 (or exactly "0")
// kept, other texts skipped, the scan stopping at the first empty field.
QString ImportNumberList(const QString& text);

// The conditions of the panel in the order of its rows; an empty search
// lists the lines entered by hand ("r.idimport IS NULL").
ListFilter BuildRightsFilter(const RightsSearch& search);

// A copy of the line (new key, creation now by the session's user), in one
// transaction; its key. Raises on failure.
int DuplicateRight(db::Connection& connection, int idright);
// How many of the lines came from an import.
int CountImportedRights(db::Connection& connection, const QList<int>& idrights);
// Deletes the lines in one transaction; raises on failure.
void DeleteRights(db::Connection& connection, const QList<int>& idrights);
// Gives the lines a tag (a null tag clears it), one statement per line
// outside any transaction: a failure stops with the lines done so far kept.
void TagRights(db::Connection& connection, const QList<int>& idrights, const QVariant& idtag);

} // namespace vesk
