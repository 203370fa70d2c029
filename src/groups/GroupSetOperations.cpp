/*
 * Selects the works that two groups A and B yield under a chosen operation, either as a list of
 * keys or as the content of a newly created group, and supplies the SQL of three comparison lists.
 * One private function turns the operation into a query with the parameters :a and :b. The reading
 * function and the creating function both wrap that same query, so they select by the same rule.
 * The list queries are returned as text only, and their user binds :a and, where it occurs, :b.
 */
#include "GroupSetOperations.h"

#include "GroupWorks.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk {

namespace frameAtelierActionSurGroupes {
VESK_RESOURCESTRING(frameAtelierActionSurGroupes, Err_NameTheGroup, "Vous devez donner un nom à ce groupe");
VESK_RESOURCESTRING(frameAtelierActionSurGroupes, Err_ChooseGroup,
                    "Vous devez choisir dans la liste le groupe avec lequel effectuer l'opération");
VESK_RESOURCESTRING(frameAtelierActionSurGroupes, Hint_OpenBothWorks, "Double cliquez pour ouvrir les 2 oeuvres");
VESK_RESOURCESTRING(frameAtelierActionSurGroupes, Hint_MergePairs, "Fusionner les couples d'oeuvres sélectionnés");
} // namespace frameAtelierActionSurGroupes

namespace {
// The SQL set operators drop duplicates, so each work comes out once; the result is meant to be
// wrapped as a sub-query.
QString worksSql(GroupSetOperation op)
{
    const QString a = QStringLiteral("SELECT idoeu FROM oegroupes WHERE idgroupe=:a");
    const QString b = QStringLiteral("SELECT idoeu FROM oegroupes WHERE idgroupe=:b");
    switch (op) {
    case GroupSetOperation::Union: return a + QStringLiteral(" UNION ") + b;
    case GroupSetOperation::Intersection: return a + QStringLiteral(" INTERSECT ") + b;
    // The only operation where the order of the groups matters: the works of A that are not in B.
    case GroupSetOperation::Difference: return a + QStringLiteral(" EXCEPT ") + b;
    // With A = {1,2,3} and B = {2,3,4}, the union {1,2,3,4} less the intersection {2,3} leaves
    // {1,4}.
    case GroupSetOperation::SymmetricDifference:
        return QStringLiteral("(") + a + QStringLiteral(" UNION ") + b + QStringLiteral(") EXCEPT (") + a
               + QStringLiteral(" INTERSECT ") + b + u')';
    // The lateral VALUES turns each pair into two rows and GROUP BY folds the repeats. If A holds
    // 5 "Blue" and B holds 8 "BLUE" and 9 "blue", the pairs (5,8) and (5,9) give 5, 8 and 9. A
    // null title equals nothing and so pairs with nothing.
    case GroupSetOperation::SameTitle:
        // Both works of every pair of different works, one in each group,
        // whose upper-cased titles are equal.
        return QStringLiteral("SELECT x.idoeu FROM (SELECT oa.idoeu AS ida, ob.idoeu AS idb FROM oegroupes ga "
                              "JOIN oeu oa ON oa.idoeu=ga.idoeu JOIN oegroupes gb ON gb.idgroupe=:b "
                              "JOIN oeu ob ON ob.idoeu=gb.idoeu WHERE ga.idgroupe=:a AND oa.idoeu<>ob.idoeu "
                              "AND upper(oa.titrelong)=upper(ob.titrelong)) p "
                              "CROSS JOIN LATERAL (VALUES (p.ida), (p.idb)) x(idoeu) GROUP BY x.idoeu");
    }
    return {};
}
} // namespace

// Reads the set as it stands now; CreateGroupBySetOperation computes it afresh, so memberships
// changed in between show up there.
QList<int> GroupSetOperationWorks(db::Connection& c, GroupSetOperation op, int groupA, int groupB)
{
    db::Query q(c, QStringLiteral("SELECT idoeu FROM (") + worksSql(op) + QStringLiteral(") w ORDER BY idoeu"));
    q.setParam("a", groupA);
    q.setParam("b", groupB);
    q.open();
    QList<int> ids;
    for (int r = 0; r < q.rowCount(); ++r)
        ids << q.valueAt(r, 0).toInt();
    return ids;
}

int CreateGroupBySetOperation(db::Connection& c, const QString& name, GroupSetOperation op, int groupA, int groupB)
{
    // Blanks alone count as no name, but the name is stored untrimmed, only cut by FitGroupName.
    if (name.trimmed().isEmpty())
        throw GroupFailure(frameAtelierActionSurGroupes::Err_NameTheGroup.text());
    db::TransactionGuard tx(c);
    db::Query g(c, QStringLiteral("INSERT INTO groupes (nom) VALUES (:nom) RETURNING idgroupe"));
    g.setParam("nom", FitGroupName(name));
    g.open();
    const int id = g.value(0).toInt();
    // The server selects and inserts in one statement, in order of work key. An empty result is no
    // error: the new group then simply has no works.
    db::Query w(c, QStringLiteral("INSERT INTO oegroupes (idoeu, idgroupe) SELECT idoeu, :n FROM (") + worksSql(op)
                       + QStringLiteral(") w ORDER BY idoeu"));
    w.setParam("n", id);
    w.setParam("a", groupA);
    w.setParam("b", groupB);
    w.exec();
    tx.commit();
    return id;
}

// The left joins keep groups without works or matches. "memetitre" counts pairs, not works: if A
// holds 1 and 2, another group holds 2 and 3, and all three titles are equal, the pairs (1,2),
// (1,3) and (2,3) give 3, while "memeid" is 1.
QString MatchGroupsSql()
{
    return QStringLiteral(
        "WITH wa AS (SELECT og.idoeu, upper(o.titrelong) AS t FROM oegroupes og JOIN oeu o ON o.idoeu=og.idoeu "
        "WHERE og.idgroupe=:a), "
        "n AS (SELECT og.idgroupe, count(*) AS nb FROM oegroupes og GROUP BY og.idgroupe), "
        "same AS (SELECT og.idgroupe, count(*) AS nb FROM oegroupes og JOIN wa ON wa.idoeu=og.idoeu GROUP BY "
        "og.idgroupe), "
        "title AS (SELECT og.idgroupe, count(*) AS nb FROM wa JOIN oeu o ON upper(o.titrelong)=wa.t AND "
        "o.idoeu<>wa.idoeu "
        "JOIN oegroupes og ON og.idoeu=o.idoeu GROUP BY og.idgroupe) "
        "SELECT g.idgroupe, g.nom, COALESCE(n.nb, 0) AS nboeuvres, "
        "CASE WHEN g.idgroupe<>:a THEN s.nb END AS memeid, CASE WHEN g.idgroupe<>:a THEN t.nb END AS memetitre "
        "FROM groupes g LEFT JOIN n ON n.idgroupe=g.idgroupe LEFT JOIN same s ON s.idgroupe=g.idgroupe "
        "LEFT JOIN title t ON t.idgroupe=g.idgroupe ORDER BY g.nom, g.idgroupe");
}

QString CommonWorksSql()
{
    return QStringLiteral(
        "SELECT o.idoeu, o.titrelong FROM oegroupes ga JOIN oegroupes gb ON gb.idoeu=ga.idoeu AND gb.idgroupe=:b "
        "JOIN oeu o ON o.idoeu=ga.idoeu WHERE ga.idgroupe=:a ORDER BY o.titrelong, o.idoeu");
}

// A work that matches several others appears once per pair. ORDER BY 2 sorts on the cut,
// upper-cased title.
QString CommonTitlesSql()
{
    return QStringLiteral(
        "SELECT ob.idoeu, left(upper(ob.titrelong), 200) AS titrelong, oa.idoeu AS idoeuori "
        "FROM oegroupes ga JOIN oeu oa ON oa.idoeu=ga.idoeu JOIN oegroupes gb ON gb.idgroupe=:b "
        "JOIN oeu ob ON ob.idoeu=gb.idoeu WHERE ga.idgroupe=:a AND oa.idoeu<>ob.idoeu "
        "AND left(upper(oa.titrelong), 200)=left(upper(ob.titrelong), 200) ORDER BY 2, ob.idoeu, oa.idoeu");
}

} // namespace vesk
