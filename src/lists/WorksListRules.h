#pragma once
// The rules of the works list without its window: the search panel's rows
// turned into conditions, the duplication of a work into several copies
// and the deletion of works, each write in one transaction.
#include "ListFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vesk::db {
class Connection;
}

namespace vesk {

// The values of the search panel; a null QVariant or an empty text is a
// row left empty.
struct WorksSearch {
    static inline const QDate NoDateBefore{1900, 1, 1};
    static inline const QDate NoDateAfter{2099, 12, 31};

    QDate createdSince = NoDateBefore;
    QDate createdUntil = NoDateAfter;
    QString title; // start of the title, "*" anywhere, "=" and a work number
    QString code;
    QString cotage;
    QString idImport; // as typed
    QString film;     // regular expressions, case ignored
    QString album;
    QString interprete;
    QVariant group;   // idgroupe
    QVariant company; // idsociete
    QString notes;    // regular expression
    QString actor;
    bool duplicatesOnly = false;
    int problem = -1;        // an item of WorksProblems(), -1 none
    QVariant tag;            // idtag
    QVariant highlightGroup; // idgroupe whose works are highlighted
};

// The items of the "Problème" row, by value 0 to 9.
QStringList WorksProblems();

// The typed text as an ILIKE pattern: "%" added at its end, every "*" made
// "%", every "%%" made "%".
QString WorksSearchPattern(const QString& text);

// The conditions of the panel, in the order of its rows. The highlight
// parameter is always given while a group is chosen; without one it is -1
// when the list's current statement already binds it. Raises Failure when
// the import number is not a whole number.
ListFilter BuildWorksFilter(const WorksSearch& search, bool listBindsHighlight);

// Copies the work once per non-empty trimmed line (the line its title); with
// two lines or more (empty ones counted), the copies go into a new
// temporary group named `groupName`. One transaction: on failure nothing is
// kept and the failure is raised.
struct CloneResult {
    int idgroupe = -1;  // the temporary group, -1 when none
    QList<int> created; // the new works, in the order of the lines
};
CloneResult CloneWork(db::Connection& connection, int idoeu, const QStringList& lines, const QString& groupName);

// Deletes the works in one transaction; the database's own rules decide
// what becomes of the rows that refer to them. Raises on failure.
void DeleteWorks(db::Connection& connection, const QList<int>& idoeus);

} // namespace vesk
