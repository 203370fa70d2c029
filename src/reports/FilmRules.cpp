/*
 * Creates films and their links to works from the rights rows, and holds the queries and small
 * tests that the film windows and lists share. CreateFilmsFromRights does its three steps in one
 * transaction and in a fixed order: new films, then links, then blank fields, since the later
 * steps look up films by code. The other functions touch no database; they only return text or a
 * yes or no.
 */
#include "FilmRules.h"

#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk::films {

namespace {
// A film code that names a film: neither blank nor made only of zeros.
const char* const NamesAFilm = "btrim(COALESCE(%1, '')) <> '' AND btrim(%1) !~ '^0+$'";

// Puts the column in both places of the pattern, as plain SQL text, so it must be a name fixed in
// the code. A code " 00 " is trimmed and refused, while "010" passes.
QString namesAFilm(const QString& column)
{
    return QString::fromLatin1(NamesAFilm).replace(QStringLiteral("%1"), column);
}

struct Fill {
    const char* film;
    const char* line;
};
// In this order.
const Fill Fills[] = {{"titre", "sacem_titrefilm"},
                      {"isan", "sacem_av_isan"},
                      {"titreoriginal", "sacem_av_titreoriginal"},
                      {"titrelocal", "sacem_av_titrelocal"},
                      {"titreoriginalepis", "sacem_av_titreoriginalepisode"},
                      {"titrelocalepis", "sacem_av_titrelocalepisode"},
                      {"nomprod", "sacem_av_nomproducteur"},
                      {"interprete", "sacem_av_interprete"},
                      {"nomreal", "sacem_av_nomrealisateur"},
                      {"version", "sacem_av_version"},
                      {"anneeprod", "sacem_av_anneeprod"}};
} // namespace

// Returns the number of films added, not of links or filled fields. An exception in any step
// leaves before the commit. Codes already in films are not added again, so a second run on the
// same rights returns 0.
int CreateFilmsFromRights(db::Connection& c)
{
    db::TransactionGuard tx(c);
    // Null codes are kept out of the NOT IN list: a single null in it would make the test true for
    // no row, and nothing would be inserted.
    db::Query made(c, QStringLiteral("INSERT INTO films (codefilm) SELECT DISTINCT sacem_codefilm FROM rights WHERE ")
                          + namesAFilm(QStringLiteral("sacem_codefilm"))
                          + QStringLiteral(" AND sacem_codefilm NOT IN (SELECT codefilm FROM films "
                                           "WHERE codefilm IS NOT NULL)"));
    const int count = int(made.exec());
    // When several films share a code, the lowest idfilm gets the link. EXCEPT removes repeated
    // pairs and those already linked through any film of that code, and the join drops ids that
    // have no row in oeu.
    db::Query links(
        c,
        QStringLiteral("INSERT INTO foeu (idfilm, idoeu, codefilm) "
                       "SELECT (SELECT min(f.idfilm) FROM films f WHERE f.codefilm = t.codefilm), t.idoeu, t.codefilm "
                       "FROM (SELECT idoeu, sacem_codefilm AS codefilm FROM rights WHERE idoeu IS NOT NULL AND ")
            + namesAFilm(QStringLiteral("sacem_codefilm"))
            + QStringLiteral(" EXCEPT SELECT l.idoeu, f.codefilm FROM foeu l JOIN films f ON f.idfilm = l.idfilm) t "
                             "JOIN oeu o ON o.idoeu = t.idoeu"));
    links.exec();
    // Only blank fields are filled, so a value already there is kept. LIMIT 1 has no order: if the
    // rights lines disagree, which value is taken is not defined. The EXISTS keeps a film with no
    // usable line from being set to null.
    for (const Fill& f : Fills) {
        const QString film = QString::fromLatin1(f.film), line = QString::fromLatin1(f.line);
        db::Query fill(c,
                       QStringLiteral("UPDATE films f SET ") + film + QStringLiteral(" = (SELECT r.") + line
                           + QStringLiteral(" FROM rights r WHERE r.sacem_codefilm = f.codefilm AND btrim(COALESCE(r.")
                           + line + QStringLiteral(", '')) <> '' LIMIT 1) WHERE btrim(COALESCE(f.") + film
                           + QStringLiteral(", '')) = '' AND EXISTS (SELECT 1 FROM rights r WHERE "
                                            "r.sacem_codefilm = f.codefilm AND btrim(COALESCE(r.")
                           + line + QStringLiteral(", '')) <> '')"));
        fill.exec();
    }
    tx.commit();
    return count;
}

QString FilmGroupName(const QString& title, const QString& code)
{
    return title.isEmpty() ? code : title;
}

// Case is ignored and an empty text sets no condition. Both must hold: marker "AB12" with keep
// "ab" passes, but not if leaveOut is "12".
bool PassesMarkers(const QString& marker, const QString& keep, const QString& leaveOut)
{
    const QString m = marker.toUpper();
    return (keep.isEmpty() || m.contains(keep.toUpper())) && (leaveOut.isEmpty() || !m.contains(leaveOut.toUpper()));
}

QString FilmListSql()
{
    return QStringLiteral("SELECT codefilm, titre, titreoriginal, titrelocal, marqueur1, idfilm FROM films "
                          "ORDER BY titre, idfilm");
}

QString FilmWorksSql()
{
    return QStringLiteral("SELECT DISTINCT o.cocv, o.titrelong, o.idoeu FROM foeu l JOIN oeu o ON o.idoeu = l.idoeu "
                          "WHERE l.idfilm = :idfilm ORDER BY o.cocv, o.idoeu");
}

} // namespace vesk::films
