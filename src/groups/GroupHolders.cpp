/*
 * Reads and changes the holders of a group's works. The marks and the capitals go through
 * perHolder, which runs one fixed statement per holder; splitting and rebuilding names go through
 * renameHolders, which reads the names and lets a routine compute the new ones. Both commit after
 * the last holder, so an exception on the way undoes the whole batch. The name functions at the
 * end touch no database and work on plain strings.
 */
#include "GroupHolders.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk {

namespace {

qsizetype firstSpace(const QString& s, qsizetype from = 0)
{
    for (qsizetype i = from; i < s.size(); ++i)
        if (s[i].isSpace())
            return i;
    return -1;
}

qsizetype lastSpace(const QString& s)
{
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (s[i].isSpace())
            return i;
    return -1;
}

// Only the first separator goes, so "A/B/C" becomes "AB/C". Trimming comes last because the
// removal can expose a blank, as in ", Jean".
QString withoutFirstSeparator(QString s)
{
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == u',' || s[i] == u';' || s[i] == u'/' || s[i] == u'|') {
            s.remove(i, 1);
            break;
        }
    return s.trimmed();
}

QString joined(const QString& a, const QString& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return a + u' ' + b;
}

// One statement per holder, in their order, in one transaction.
qint64 perHolder(db::Connection& c, const QList<int>& holders, const QString& sql, const SqlParams& params)
{
    // The shared parameters are bound once and stay in place while idad changes. A holder listed
    // twice is updated twice and its rows are counted twice.
    db::TransactionGuard tx(c);
    db::Query q(c, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.setParam(it.key(), it.value());
    qint64 rows = 0;
    for (int idad : holders) {
        q.setParam("idad", idad);
        rows += q.exec();
    }
    tx.commit();
    return rows;
}

// Each holder's names read and written back through a routine, in one
// transaction; the routine says which value of `write` to set, or nothing.
template<typename Change>
qint64 renameHolders(db::Connection& c, const QList<int>& holders, const QString& write, Change change)
{
    // An id that no longer exists in ad is skipped without an error. The update query is reused,
    // so values set for one holder are still bound for the next: the routine must set every name
    // parameter of the statement or return false.
    db::TransactionGuard tx(c);
    db::Query read(c, QStringLiteral("SELECT nom, lastname, firstname FROM ad WHERE idad=:idad"));
    db::Query update(c, write);
    qint64 rows = 0;
    for (int idad : holders) {
        read.setParam("idad", idad);
        read.open();
        if (read.isEmpty())
            continue;
        if (!change(read, update))
            continue;
        update.setParam("idad", idad);
        rows += update.exec();
    }
    tx.commit();
    return rows;
}

} // namespace

QString GroupHoldersSql()
{
    // The nbed sub-query counts the E and CE rows of each work, and its LEFT JOIN keeps works that
    // have none, with 0. A work with one E and one CE row has 2, so its rows fall under nbcoed;
    // with 0 or 1 they fall under nbnotcoed, and the two add up to nboeu. nboeu counts rows, not
    // distinct works: two roles on one work count 2. IS NOT TRUE puts an unset iscontrolled with
    // the uncontrolled rows.
    return QStringLiteral(
        "WITH &querybotcte nbed AS (SELECT og.idoeu, count(c.idcopyright) FILTER (WHERE c.role IN ('E','CE')) AS nbed "
        "FROM oegroupes og LEFT JOIN copyrightad c ON c.idoeu=og.idoeu WHERE og.idgroupe=:idgroupe GROUP BY og.idoeu), "
        "x AS (SELECT c.idad, c.iscontrolled, n.nbed, r.type FROM copyrightad c JOIN nbed n ON n.idoeu=c.idoeu "
        "LEFT JOIN roles r ON r.role=c.role) "
        "SELECT a.idad, a.nom AS nomad, a.codeipi, "
        "CASE WHEN bool_or(x.type='A') AND bool_or(x.type='E') THEN 'A+E' WHEN bool_or(x.type='A') THEN 'A' "
        "WHEN bool_or(x.type='E') THEN 'E' ELSE '?' END AS roles, "
        "a.lastname, a.firstname, a.societede, a.societedr, a.controlled, count(*) AS nboeu, "
        "count(*) FILTER (WHERE x.nbed > 1) AS nbcoed, count(*) FILTER (WHERE x.nbed < 2) AS nbnotcoed, "
        "count(*) FILTER (WHERE x.iscontrolled) AS nbgrpctrl, count(*) FILTER (WHERE x.iscontrolled IS NOT TRUE) "
        "AS nbgrpnotctrl, a.codecle "
        "FROM x JOIN ad a ON a.idad=x.idad &querybotjoin "
        "GROUP BY a.idad ORDER BY a.nom, a.idad");
}

QList<HolderRole> HolderRolesInGroup(db::Connection& c, int idgroupe, int idad, bool french)
{
    // DISTINCT folds a role held on several works into one entry, and ORDER BY 2, 1 sorts by
    // caption, then by code. The :idgroupe bound below belongs to the GroupWorksIn fragment.
    db::Query q(c, QStringLiteral("SELECT DISTINCT c.role, COALESCE(r.%1, c.role) AS caption FROM copyrightad c "
                                  "LEFT JOIN roles r ON r.role=c.role WHERE c.idad=:idad AND c.role IS NOT NULL "
                                  "AND c.idoeu IN %2 ORDER BY 2, 1")
                       .arg(french ? QStringLiteral("libelle") : QStringLiteral("libelle_en"), GroupWorksIn));
    q.setParam("idgroupe", idgroupe);
    q.setParam("idad", idad);
    q.open();
    QList<HolderRole> roles;
    for (int r = 0; r < q.rowCount(); ++r)
        roles << HolderRole{q.valueAt(r, 0).toString(), q.valueAt(r, 1).toString()};
    return roles;
}

// Follows the same rule as the roles column of GroupHoldersSql, so the two must change together.
QString RoleKinds(bool hasCreatorRole, bool hasPublisherRole)
{
    if (hasCreatorRole && hasPublisherRole)
        return QStringLiteral("A+E");
    if (hasCreatorRole)
        return QStringLiteral("A");
    if (hasPublisherRole)
        return QStringLiteral("E");
    return QStringLiteral("?");
}

qint64 MarkControlled(db::Connection& c, int idgroupe, const QList<int>& holders, bool controlled)
{
    return perHolder(c, holders,
                     QStringLiteral("UPDATE copyrightad c SET iscontrolled=:flag WHERE c.idad=:idad AND c.idoeu IN ")
                         + GroupWorksIn,
                     {{QStringLiteral("idgroupe"), idgroupe}, {QStringLiteral("flag"), controlled}});
}

// Sets the flag on the given holders' rows whatever their role, and does not clear it on other
// holders of the same works.
qint64 MarkCoeditionManager(db::Connection& c, int idgroupe, const QList<int>& holders, bool manager)
{
    return perHolder(c, holders,
                     QStringLiteral("UPDATE copyrightad c SET iscoedmanager=:flag WHERE c.idad=:idad AND c.idoeu IN ")
                         + GroupWorksIn,
                     {{QStringLiteral("idgroupe"), idgroupe}, {QStringLiteral("flag"), manager}});
}

// The capitals are made by the server's upper, so its locale decides how accented letters change.
qint64 ForceCapitalsOnNames(db::Connection& c, const QList<int>& holders)
{
    return perHolder(
        c, holders,
        QStringLiteral("UPDATE ad SET lastname=upper(lastname), firstname=upper(firstname), nom=upper(nom) "
                       "WHERE idad=:idad"),
        {});
}

qint64 SplitHolderNames(db::Connection& c, const QList<int>& holders)
{
    return renameHolders(c, holders,
                         QStringLiteral("UPDATE ad SET lastname=:lastname, firstname=:firstname WHERE idad=:idad"),
                         [](const db::Query& read, db::Query& update) {
                             // Both parameters are set for each holder, so returning true cannot
                             // write a previous holder's names.
                             const NameParts names = SplitFullName(read.text("nom"));
                             update.setParam("lastname", names.lastName);
                             update.setParam("firstname", names.firstName);
                             return true;
                         });
}

qint64 RebuildHolderNames(db::Connection& c, const QList<int>& holders)
{
    return renameHolders(c, holders, QStringLiteral("UPDATE ad SET nom=:nom WHERE idad=:idad"),
                         [](const db::Query& read, db::Query& update) {
                             // With neither name present, nom is not bound and false skips the
                             // write; otherwise the previous holder's full name would be written
                             // to this one.
                             const std::optional<QString> full =
                                 RebuildFullName(read.text("lastname"), read.text("firstname"));
                             if (full)
                                 update.setParam("nom", *full);
                             return full.has_value();
                         });
}

NameParts SplitFullName(const QString& fullName)
{
    // Trimming first keeps a leading blank from giving an empty last name. "DUPONT, Jean Paul"
    // splits at the first blank into "DUPONT," and "Jean Paul", and the comma is then removed.
    const QString t = fullName.trimmed();
    const qsizetype space = firstSpace(t);
    if (space < 0)
        return {withoutFirstSeparator(t), QStringLiteral("")};
    return {withoutFirstSeparator(t.left(space)), withoutFirstSeparator(t.mid(space).trimmed())};
}

std::optional<QString> RebuildFullName(const QString& lastName, const QString& firstName)
{
    const QString last = lastName.trimmed(), first = firstName.trimmed();
    if (last.isEmpty() && first.isEmpty())
        return std::nullopt;
    return joined(last, first);
}

NameParts SwapNames(const NameParts& names)
{
    return {names.firstName, names.lastName};
}

// With "DUPONT" and "Jean Paul Marie" the result is "DUPONT Jean" and "Paul Marie". The first name
// is not trimmed beforehand, so one that starts with a blank has an empty first word and gives
// nothing.
std::optional<NameParts> MoveFirstFirstNameToLastName(const NameParts& names)
{
    const QString& first = names.firstName;
    const qsizetype space = firstSpace(first);
    const QString word = space < 0 ? first : first.left(space);
    if (word.isEmpty())
        return std::nullopt;
    return NameParts{joined(names.lastName.trimmed(), word),
                     space < 0 ? QStringLiteral("") : first.mid(space + 1).trimmed()};
}

// With "VAN DER BERG" and "Jan" the result is "VAN DER" and "BERG Jan". A last name ending in a
// blank is refused because the word to move would be empty.
std::optional<NameParts> MoveLastNameToFirstName(const NameParts& names)
{
    const QString& last = names.lastName;
    const qsizetype space = lastSpace(last);
    if (space < 0 || space == last.size() - 1)
        return std::nullopt;
    return NameParts{last.left(space).trimmed(), joined(last.mid(space + 1).trimmed(), names.firstName.trimmed())};
}

} // namespace vesk
