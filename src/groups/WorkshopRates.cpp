/*
 * Builds the share actions as SQL text and leaves the arithmetic to the server, so no share is
 * read into the program. The statements reach the works through GroupWorksIn, and group() supplies
 * the idgroupe they bind when nothing else has to be bound. SplitCreatorsPublishers and
 * NormalizeShares call ExecStatement directly, while the other actions go through LoggedStatement
 * with a title for the log. Column names cannot be bound and are written into the text, so they
 * come from fixed lists or pass IsShareColumn first.
 */
#include "WorkshopRates.h"

#include "platform/core/Failure.h"
#include "shell/ShareTypes.h"

namespace vesk {

namespace frameAtelierActionsSurTaux {
VESK_RESOURCESTRING(frameAtelierActionsSurTaux, askDeleteAllRoyalties,
                    "Supprimer les royalties de toutes les oeuvres ?");
VESK_RESOURCESTRING(frameAtelierActionsSurTaux, Ask_NormalizeShares, "Normaliser les parts des ayants droit ?");
VESK_RESOURCESTRING(frameAtelierActionsSurTaux, Err_ChooseSplitColumns,
                    "Vous devez choisir les types de droits source et destination");
} // namespace frameAtelierActionsSurTaux

namespace Atelier2 {
VESK_RESOURCESTRING(Atelier2, str_CopyOwnedToCollectible, "Recopier les % owned dans les zones collectables");
VESK_RESOURCESTRING(Atelier2, str_CopyingMechOwnedToEmptyMechColl,
                    "Recopier les % mechowned dans les zones mechcoll si celles-ci sont vides");
VESK_RESOURCESTRING(Atelier2, str_CopyingPerfOwnedToEmptyPerfColl,
                    "Recopier les % perfowned dans les zones perfcoll si celles-ci sont vides");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(frameAtelierActionsSurTaux, Msg_NormalizeNoChange, "La normalisation n'a rien changé");
VESK_RESOURCESTRING(frameAtelierActionsSurTaux, Msg_NormalizeOverThreshold, "Écart au-delà du seuil de normalisation");
VESK_RESOURCESTRING(frameAtelierActionsSurTaux, Msg_NormalizingShares, "Normalisation des parts...");
VESK_RESOURCESTRING(frameAtelierActionsSurTaux, Str_RatesModified, "Taux modifiés");
} // namespace Atelier2

namespace {

// The key must stay "idgroupe", the name the other parameter lists of this code also use for the
// group.
SqlParams group(int idgroupe)
{
    return {{QStringLiteral("idgroupe"), idgroupe}};
}

} // namespace

// Table t totals each work, w keeps the works whose two totals are both above 99, and the update
// then reads each row's role type. Performing shares are rescaled so that creators and publishers
// each reach half: with DEP at 66.66 for creators and 33.33 for publishers, the totals differ by
// more than 1, so a creator's 66.66 becomes 66.66 * 50 / 66.66 = 50 and a publisher's 33.33 also
// becomes 50. With totals of 50 and 50 the rates are taken unchanged. Mechanical shares take the
// phono rate without rescaling.
qint64 DeduceOwnedShares(db::Connection& c, int idgroupe, const ActionLog& log)
{
    // Totals per work and role type, DEP (p) and phono (m), rounded.
    auto total = [](const QString& col, const QString& type) {
        // The sum is null when a work has no row of the type; turning it into 0 keeps the test on
        // the three totals from becoming null, which would drop every work without a
        // sub-publisher.
        return QStringLiteral("arrondis(COALESCE(sum(c.%1::numeric) FILTER (WHERE r.type='%2'), 0))").arg(col, type);
    };
    const QString dep = QStringLiteral("qpdepsacem"), phono = QStringLiteral("qpphonosacem");
    const QString sql =
        QStringLiteral("WITH t AS (SELECT c.idoeu, %1 AS pa, %2 AS pe, %3 AS ps, %4 AS ma, %5 AS me, %6 AS ms "
                       "FROM copyrightad c JOIN roles r ON r.role=c.role WHERE c.idoeu IN %7 GROUP BY c.idoeu), "
                       "w AS (SELECT * FROM t WHERE 100 - (pa + pe + ps) < 1 AND 100 - (ma + me + ms) < 1) "
                       "UPDATE copyrightad c SET "
                       "perfowned=CASE r.type "
                       "WHEN 'A' THEN arrondis(CASE WHEN abs(w.pa - w.pe) < 1 THEN c.qpdepsacem::numeric "
                       "ELSE c.qpdepsacem::numeric * 50 / 66.66 END) "
                       "WHEN 'E' THEN arrondis(CASE WHEN abs(w.pa - w.pe) < 1 THEN c.qpdepsacem::numeric "
                       "ELSE c.qpdepsacem::numeric * 50 / 33.33 END) END, "
                       "mechowned=arrondis(c.qpphonosacem::numeric) "
                       "FROM w, roles r WHERE w.idoeu=c.idoeu AND r.role=c.role")
            .arg(total(dep, QStringLiteral("A")), total(dep, QStringLiteral("E")), total(dep, QStringLiteral("S")),
                 total(phono, QStringLiteral("A")), total(phono, QStringLiteral("E")),
                 total(phono, QStringLiteral("S")), GroupWorksIn);
    return LoggedStatement(c, log, QStringLiteral("Déduire les % possédés à partir des taux SACEM"), sql,
                           group(idgroupe));
}

// Rows are overwritten whatever they held, so a null owned share also empties the collected one.
qint64 CopyOwnedToCollected(db::Connection& c, int idgroupe, const ActionLog& log)
{
    return LoggedStatement(c, log, Atelier2::str_CopyOwnedToCollectible.text(),
                           QStringLiteral("UPDATE copyrightad c SET mechcoll=c.mechowned, perfcoll=c.perfowned "
                                          "WHERE c.idoeu IN ")
                               + GroupWorksIn,
                           group(idgroupe));
}

// Only null counts as empty: a collected share of 0 is kept. The two shares are tested apart, so a
// row with mechcoll filled and perfcoll null gets only its performing share.
qint64 CopyOwnedToEmptyCollected(db::Connection& c, int idgroupe, const ActionLog& log)
{
    // Two logged statements, each applied whole or not at all; the second
    // runs even when the first failed.
    const qint64 m = LoggedStatement(c, log, Atelier2::str_CopyingMechOwnedToEmptyMechColl.text(),
                                     QStringLiteral("UPDATE copyrightad c SET mechcoll=c.mechowned "
                                                    "WHERE c.mechcoll IS NULL AND c.idoeu IN ")
                                         + GroupWorksIn,
                                     group(idgroupe));
    const qint64 p = LoggedStatement(c, log, Atelier2::str_CopyingPerfOwnedToEmptyPerfColl.text(),
                                     QStringLiteral("UPDATE copyrightad c SET perfcoll=c.perfowned "
                                                    "WHERE c.perfcoll IS NULL AND c.idoeu IN ")
                                         + GroupWorksIn,
                                     group(idgroupe), false);
    // A negative count from either statement turns the result into -1, so a partial count is never
    // returned as a total; 3 and 4 rows give 7.
    return m < 0 || p < 0 ? -1 : m + p;
}

// IS NOT TRUE takes the rows whose flag is null as well as those where it is false.
qint64 CopyOwnedToCollectedForUncontrolled(db::Connection& c, int idgroupe, const ActionLog& log)
{
    return LoggedStatement(
        c, log, QStringLiteral("Recopier la part possédée dans la part collectable pour les AD non contrôlés"),
        QStringLiteral("UPDATE copyrightad c SET perfcoll=c.perfowned, mechcoll=c.mechowned "
                       "WHERE c.iscontrolled IS NOT TRUE AND c.idoeu IN ")
            + GroupWorksIn,
        group(idgroupe));
}

// Works with several E or CE rows under one letter are set aside first (twoeds), since it would be
// unclear which row receives the sum; one such chain excludes the whole work. The sums are then
// kept only for chains that have a receiver. For a chain with E 50, SE 10 and ADM 5, the E row
// gets 50 + 15 = 65 and the other two get 0.
qint64 CarryOverSubPublisherShares(db::Connection& c, int idgroupe, const ActionLog& log)
{
    QStringList sums, sets;
    for (const QString& column : ShareTypeColumns) {
        const QString col = column.toLower();
        sums << QStringLiteral("sum(COALESCE(c.%1, 0)) AS s_%1").arg(col);
        // Both branches sit in one update, so the receiver gains and the givers are cleared
        // together. A null share counts as 0 and is written back as a number.
        sets << QStringLiteral("%1=CASE WHEN c.role IN ('E','CE') THEN COALESCE(c.%1, 0) + t.s_%1 ELSE 0 END").arg(col);
    }
    // IS NOT DISTINCT FROM lets rows without a letter match each other; a plain equality would
    // leave them out, although GROUP BY gathers them into one chain.
    const QString sql =
        QStringLiteral("WITH twoeds AS (SELECT c.idoeu FROM copyrightad c WHERE c.idoeu IN %1 AND c.role IN ('E','CE') "
                       "GROUP BY c.idoeu, c.lettrage HAVING count(*) > 1), "
                       "sums AS (SELECT c.idoeu, c.lettrage, %2 FROM copyrightad c WHERE c.idoeu IN %1 "
                       "AND c.idoeu NOT IN (SELECT idoeu FROM twoeds) AND c.role IN ('SE','ES','ADM') "
                       "GROUP BY c.idoeu, c.lettrage), "
                       "t AS (SELECT s.* FROM sums s WHERE EXISTS (SELECT 1 FROM copyrightad e WHERE e.idoeu=s.idoeu "
                       "AND e.lettrage IS NOT DISTINCT FROM s.lettrage AND e.role IN ('E','CE'))) "
                       "UPDATE copyrightad c SET %3 FROM t WHERE c.idoeu=t.idoeu "
                       "AND c.lettrage IS NOT DISTINCT FROM t.lettrage AND c.role IN ('E','CE','SE','ES','ADM')")
            .arg(GroupWorksIn, sums.join(QStringLiteral(", ")), sets.join(QStringLiteral(", ")));
    return LoggedStatement(c, log, QStringLiteral("Report des parts SE/ES/ADM sur les E/CE du même lettrage"), sql,
                           group(idgroupe));
}

QStringList SplitColumns()
{
    QStringList cols;
    for (const QString& c : ShareTypeColumns)
        cols << c.toLower();
    return cols;
}

// The comparison is case-sensitive against lower-case names, so a name in any other case is
// refused.
bool IsShareColumn(const QString& column)
{
    return SplitColumns().contains(column);
}

// For each work, sharea and sharee are the parts to be shared out, and each row keeps its
// proportion within its side. With creators at 40, publishers at 60 and a new creators' share of
// 50, a creator holding 30 gets 50 * 100 / 100 * 30 / 40 = 37.5.
qint64 SplitCreatorsPublishers(db::Connection& c, int idgroupe, const QString& source, const QString& destination,
                               double creatorsShare, bool includeUncontrolled)
{
    // The column names are written into the statement: only those of the list.
    if (!IsShareColumn(source) || !IsShareColumn(destination))
        throw GroupFailure(frameAtelierActionsSurTaux::Err_ChooseSplitColumns.text());
    // The 100 test and the test for both sides count all rows with a known role, shared or not. A
    // null control flag with includeUncontrolled false makes shared null, which the CASE treats as
    // not shared. The tests for 0 prevent a division by zero when one side has nothing to share
    // out. Sub-publishers fall on the publishers' side, as do all types other than 'A'.
    const QString sql =
        QStringLiteral(
            "WITH r AS (SELECT c.idcopyright, c.idoeu, (c.iscontrolled OR :includeuncontrolled::boolean) AS shared, "
            "c.%1::numeric AS s, ro.type FROM copyrightad c JOIN roles ro ON ro.role=c.role WHERE c.idoeu IN %3), "
            "w AS (SELECT r.idoeu, "
            "COALESCE(sum(r.s) FILTER (WHERE r.type='A' AND r.shared), 0) AS sharea, "
            "COALESCE(sum(r.s) FILTER (WHERE r.type IS DISTINCT FROM 'A' AND r.shared), 0) AS sharee "
            "FROM r GROUP BY r.idoeu HAVING abs(COALESCE(sum(r.s), 0) - 100) < 1 "
            "AND COALESCE(sum(r.s) FILTER (WHERE r.type='A'), 0) > 0 "
            "AND COALESCE(sum(r.s) FILTER (WHERE r.type IS DISTINCT FROM 'A'), 0) > 0) "
            "UPDATE copyrightad c SET %2=arrondis(CASE WHEN r.shared THEN "
            "CASE WHEN r.type='A' THEN CASE WHEN w.sharea=0 THEN 0 "
            "ELSE :newsharea::numeric(6,2) * (w.sharea + w.sharee) / 100 * r.s / w.sharea END "
            "ELSE CASE WHEN w.sharee=0 THEN 0 "
            "ELSE (100 - :newsharea::numeric(6,2)) * (w.sharea + w.sharee) / 100 * r.s / w.sharee END END "
            "ELSE r.s END) "
            "FROM r JOIN w ON w.idoeu=r.idoeu WHERE c.idcopyright=r.idcopyright")
            .arg(source, destination, GroupWorksIn);
    return ExecStatement(c, sql,
                         {{QStringLiteral("idgroupe"), idgroupe},
                          {QStringLiteral("newsharea"), creatorsShare},
                          {QStringLiteral("includeuncontrolled"), includeUncontrolled}});
}

QStringList NormalizedColumns(NormalizeSet set)
{
    const QStringList owned = {QStringLiteral("perfowned"), QStringLiteral("perfcoll"),  QStringLiteral("mechowned"),
                               QStringLiteral("mechcoll"),  QStringLiteral("syncowned"), QStringLiteral("synccoll")};
    const QStringList society = {QStringLiteral("qpdepsacem"), QStringLiteral("qpdrmsacem"),
                                 QStringLiteral("qpphonosacem")};
    switch (set) {
    case NormalizeSet::OwnedCollected: return owned;
    case NormalizeSet::DepDrmPhono: return society;
    case NormalizeSet::All: return owned + society;
    }
    // Reached only by a value outside the enumeration.
    return {};
}

qint64 NormalizeShares(db::Connection& c, int idgroupe, NormalizeSet set, const ActionLog& log)
{
    log(QString());
    QStringList arrays, sets;
    // Each column yields a pair: the array n_column computed per work, and the assignment that
    // reads one element of it. Both lists are joined into the same statement, so they must name
    // the same columns.
    for (const QString& col : NormalizedColumns(set)) {
        arrays << QStringLiteral("normalizeshares(array_agg(c.%1 ORDER BY c.idcopyright)) AS n_%1").arg(col);
        sets << QStringLiteral("%1=x.n_%1[x.pos]").arg(col);
    }
    // The ids and the shares are aggregated in the same idcopyright order, so position pos in an
    // n_ array belongs to the id at position pos. Changing one ORDER BY alone would give rows each
    // other's shares. WITH ORDINALITY counts from 1, as the arrays do.
    const QString sql =
        QStringLiteral(
            "WITH w AS (SELECT c.idoeu, array_agg(c.idcopyright ORDER BY c.idcopyright) AS ids, %1 "
            "FROM copyrightad c WHERE c.idoeu IN %2 GROUP BY c.idoeu), "
            "x AS (SELECT u.id, u.pos, w.* FROM w CROSS JOIN LATERAL unnest(w.ids) WITH ORDINALITY u(id, pos)) "
            "UPDATE copyrightad c SET %3 FROM x WHERE c.idcopyright=x.id")
            .arg(arrays.join(QStringLiteral(", ")), GroupWorksIn, sets.join(QStringLiteral(", ")));
    return ExecStatement(c, sql, group(idgroupe));
}

qint64 DeleteRoyalties(db::Connection& c, int idgroupe, const ActionLog& log)
{
    return LoggedStatement(c, log, QStringLiteral("Supprimer les royalties de toutes les oeuvres du groupe"),
                           QStringLiteral("DELETE FROM royaltiesad r WHERE r.idoeu IN ") + GroupWorksIn,
                           group(idgroupe));
}

} // namespace vesk
