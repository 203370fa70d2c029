/*
 * Answers the sound-recordings writer's two questions with one query each: the label codes, which
 * do not depend on a work, and the discs of one work. Both queries read the list named by
 * kLabelList, so the ids put on discs come from the same items that LabelCodes() returns. Nothing
 * is kept between calls, so every call reads the database again through the borrowed connection.
 */
#include "catalogexport_scppdb.h"

#include "platform/db/Connection.h"

namespace vesk {

namespace {
const QString kLabelList = QStringLiteral("Label codes SCPP");
} // namespace

QList<QPair<QString, QString>> ScppDatabaseReference::LabelCodes()
{
    const db::Result r = m_c.exec(QStringLiteral("SELECT key, value FROM listitems"
                                                 " WHERE listname = $1 AND value IS NOT NULL"
                                                 " ORDER BY idlistitem"),
                                  {db::toWire(kLabelList)});
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < r.rowCount(); ++i)
        out.append({r.text(i, 0), r.text(i, 1)});
    return out;
}

// The inner totals query aggregates without GROUP BY, so it gives exactly one row per disc, and
// the cross join cannot drop a disc that has no ISRC code. When a label is listed twice, the item
// with the lowest idlistitem wins, in the order LabelCodes() uses.
QList<ScppDisc> ScppDatabaseReference::DiscsOfWork(int idoeu)
{
    // A disc's totals run over the ISRC codes of every work whose album
    // reference is the disc's; its SCPP id is the label's in the list, the
    // label compared without regard to case.
    const db::Result r = m_c.exec(
        QStringLiteral("SELECT g.rec_albumref, g.rec_albumtitle, coalesce(g.rec_upc, ''),"
                       " coalesce(g.rec_label, ''), coalesce(g.rec_performer, ''),"
                       " t.totaltime, t.nbtracks,"
                       " (SELECT li.value FROM listitems li WHERE li.listname = $2"
                       "   AND upper(li.key) = upper(g.rec_label) AND li.value IS NOT NULL"
                       "   ORDER BY li.idlistitem LIMIT 1) AS labelscppid"
                       " FROM groupes g"
                       " JOIN oegroupes og ON og.idgroupe = g.idgroupe AND og.idoeu = $1"
                       " CROSS JOIN LATERAL (SELECT sum(c.duree) AS totaltime, count(c.idcodeoeuvre) AS nbtracks"
                       "   FROM codesoeuvres c WHERE c.codetype = 'ISRC' AND c.albumref = g.rec_albumref) t"
                       " WHERE g.idtypegroupe = 2"
                       " ORDER BY g.idgroupe"),
        {db::toWire(idoeu), db::toWire(kLabelList)});
    QList<ScppDisc> out;
    for (int i = 0; i < r.rowCount(); ++i) {
        ScppDisc d;
        d.rec_albumref = r.text(i, 0);
        d.rec_albumtitle = r.text(i, 1);
        d.rec_upc = r.text(i, 2);
        d.rec_label = r.text(i, 3);
        d.rec_performer = r.text(i, 4);
        // sum() over no rows is NULL, so totaltime stays unset instead of becoming 0; count()
        // gives 0 there and needs no test.
        if (!r.isNull(i, 5))
            d.totaltime = r.text(i, 5).toInt();
        d.nbtracks = r.text(i, 6).toInt();
        if (!r.isNull(i, 7))
            d.labelscppid = r.text(i, 7);
        out.append(d);
    }
    return out;
}

} // namespace vesk
