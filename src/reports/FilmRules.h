#pragma once
// Films and their links to works: made from the imported audiovisual
// royalty lines, their empty fields filled from those lines, and the marker
// filter of the printed list. A link names its film by id and by code;
// every writer here fills both. Each action runs in one transaction.

#include <QString>

namespace vesk::db {
class Connection;
}

namespace vesk::films {

// Films for the film codes not known yet (a code blank or made only of
// zeros names no film), links of the works met under each code, then the
// eleven fields of each film that are empty, from a line of its code.
// Returns the number of films made.
int CreateFilmsFromRights(db::Connection& c);

// The name of a film's work group: its title, else its code.
QString FilmGroupName(const QString& title, const QString& code);

// Whether a film is printed: the keep text is empty or its marker (in upper
// case) contains it, and the leave-out text is empty or the marker does not
// contain it.
bool PassesMarkers(const QString& marker, const QString& keep, const QString& leaveOut);

// Every film, for the list.
QString FilmListSql();
// The works linked to film :idfilm.
QString FilmWorksSql();

} // namespace vesk::films
