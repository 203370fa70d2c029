#include "GroupSetOperations.h"

#include "GroupWorks.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk {

namespace frameAtelierActionSurGroupes {
VESK_RESOURCESTRING(frameAtelierActionSurGroupes, Err_NameTheGroup, "Vous devez donner un nom à ce groupe");
} // namespace frameAtelierActionSurGroupes

namespace {
QString worksSql(GroupSetOperation op)
{
    const QString a = QStringLiteral("SELECT idoeu FROM oegroupes WHERE idgroupe=:a");
    const QString b = QStringLiteral("SELECT idoeu FROM oegroupes WHERE idgroupe=:b");
    switch (op) {
    case GroupSetOperation::Union:
        return a + QStringLiteral(" UNION ") + b;
    case GroupSetOperation::Intersection:
        return a + QStringLiteral(" INTERSECT ") + b;
    case GroupSetOperation::Difference:
        return a + QStringLiteral(" EXCEPT ") + b;
    case GroupSetOperation::SymmetricDifference:
        return QStringLiteral("(") + a + QStringLiteral(" UNION ") + b + QStringLiteral(") EXCEPT (") + a
            + QStringLiteral(" INTERSECT ") + b + u')';
    case GroupSetOperation::SameTitle:
        // Both works of every pair of different works, one in each group,
        // whose upper-cased titles are equal.
        return QStringLiteral(
            "SELECT x.idoeu FROM (SELECT oa.idoeu AS ida, ob.idoeu AS idb FROM oegroupes ga "
            "JOIN oeu oa ON oa.idoeu=ga.idoeu JOIN oegroupes gb ON gb.idgroupe=:b "
            "JOIN oeu ob ON ob.idoeu=gb.idoeu WHERE ga.idgroupe=:a AND oa.idoeu<>ob.idoeu "
            "AND upper(oa.titrelong)=upper(ob.titrelong)) p "
            "CROSS JOIN LATERAL (VALUES (p.ida), (p.idb)) x(idoeu) GROUP BY x.idoeu");
    }
    return {};
}
} // namespace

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
    if (name.trimmed().isEmpty())
        throw GroupFailure(frameAtelierActionSurGroupes::Err_NameTheGroup.text());
    db::TransactionGuard tx(c);
    db::Query g(c, QStringLiteral("INSERT INTO groupes (nom) VALUES (:nom) RETURNING idgroupe"));
    g.setParam("nom", FitGroupName(name));
    g.open();
    const int id = g.value(0).toInt();
    db::Query w(c, QStringLiteral("INSERT INTO oegroupes (idoeu, idgroupe) SELECT idoeu, :n FROM (") + worksSql(op)
                       + QStringLiteral(") w ORDER BY idoeu"));
    w.setParam("n", id);
    w.setParam("a", groupA);
    w.setParam("b", groupB);
    w.exec();
    tx.commit();
    return id;
}

} // namespace vesk
