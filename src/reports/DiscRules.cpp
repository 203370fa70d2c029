/*
 * Keeps the SQL for discs, their links to works and disc groups. Some functions only return query
 * text, which the caller binds and runs; the others change the tables through the given
 * connection. A change made of several statements opens a transaction guard first and commits
 * last, so an exception in between undoes it all. Links are counted by disc id in the disc list
 * but by reference in the hit parade, which is why the inserts into `doeu` copy the reference from
 * `disques`.
 */
#include "DiscRules.h"

#include "platform/core/Failure.h"
#include "platform/db/Connection.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk::discs {

// Missing parts of a reference count as empty: "AB" and "123" give AB123. The cast cuts the shown
// reference at 20 characters, while the filter tests the full text. The link count is a subquery,
// so a disc without links stays in the list with 0.
QString DiscListSql(bool filtered)
{
    QString sql = QStringLiteral(
        "SELECT d.id_disque, d.nom, d.artiste, "
        "(COALESCE(d.refprefixe, '') || COALESCE(d.refsuffixe, ''))::varchar(20) AS reference, "
        "d.refprefixe, d.refsuffixe, d.ean, "
        "(SELECT count(*) FROM doeu l WHERE l.id_disque = d.id_disque AND l.idoeu IS NOT NULL)::integer AS nboeuvres "
        "FROM disques d");
    // The expression is repeated because WHERE cannot use the alias `reference`. The caller must
    // bind :pattern in this case only.
    if (filtered)
        sql += QStringLiteral(" WHERE (COALESCE(d.refprefixe, '') || COALESCE(d.refsuffixe, '')) ~* :pattern");
    return sql + QStringLiteral(" ORDER BY d.nom, d.id_disque");
}

QString InvalidPatternMessage(const db::Error& e, const QString& pattern)
{
    // PostgreSQL's state for an invalid regular expression; for any other the empty result leaves
    // the error to the caller.
    if (e.sqlState() != QLatin1String("2201B"))
        return {};
    return QStringLiteral("« ") + pattern
           + QStringLiteral(" » n'est pas une expression régulière valide : corrigez le filtre « Réf. contient ».");
}

// The order of the three steps matters: links are found by joining the discs just inserted, and
// the titles fill those same discs. Discs already known are excluded, so a second run on unchanged
// lines adds none.
int CreateDiscsFromRights(db::Connection& c)
{
    db::TransactionGuard tx(c);
    // 1. One disc per reference, barcode and disc code not yet known (EXCEPT
    //    compares missing values as equal).
    db::Query discs(
        c,
        QStringLiteral("INSERT INTO disques (refprefixe, refsuffixe, ean, codedisquesacem) "
                       "SELECT sacem_refprefixe, sacem_refsuffixe, sacem_disque_codebarreean, sacem_disque_codedisque "
                       "FROM rights WHERE btrim(COALESCE(sacem_refprefixe, '')) <> '' "
                       "OR btrim(COALESCE(sacem_refsuffixe, '')) <> '' "
                       "EXCEPT SELECT refprefixe, refsuffixe, ean, codedisquesacem FROM disques"));
    // Counts the discs alone, not the links or titles. EXCEPT also drops duplicates, so ten lines
    // with the same four values make one disc.
    const int made = int(discs.exec());
    // 2. Links of the works met under a reference to the discs of that
    //    reference, with both key sets.
    db::Query links(c, QStringLiteral("INSERT INTO doeu (id_disque, idoeu, refprefixe, refsuffixe, cocv) "
                                      "SELECT d.id_disque, t.idoeu, d.refprefixe, d.refsuffixe, o.cocv "
                                      "FROM (SELECT idoeu, sacem_refprefixe AS p, sacem_refsuffixe AS s FROM rights "
                                      "      WHERE idoeu IS NOT NULL AND (btrim(COALESCE(sacem_refprefixe, '')) <> '' "
                                      "      OR btrim(COALESCE(sacem_refsuffixe, '')) <> '') "
                                      "      EXCEPT SELECT l.idoeu, d.refprefixe, d.refsuffixe FROM doeu l "
                                      "      JOIN disques d ON d.id_disque = l.id_disque) t "
                                      "JOIN disques d ON d.refprefixe = t.p AND d.refsuffixe = t.s "
                                      "JOIN oeu o ON o.idoeu = t.idoeu"));
    // A work is linked to each disc bearing the reference, whatever its barcode, unless one of
    // those discs already has the work.
    links.exec();
    // 3. Titles of untitled discs from a line of the same disc.
    db::Query titles(
        c, QStringLiteral("UPDATE disques d SET nom = (SELECT r.sacem_disque_titredisque FROM rights r "
                          "  WHERE r.sacem_refprefixe = d.refprefixe AND r.sacem_refsuffixe = d.refsuffixe "
                          "  AND r.sacem_disque_codebarreean = d.ean AND r.sacem_disque_codedisque = d.codedisquesacem "
                          "  AND btrim(COALESCE(r.sacem_disque_titredisque, '')) <> '' LIMIT 1) "
                          "WHERE btrim(COALESCE(d.nom, '')) = '' AND EXISTS (SELECT 1 FROM rights r "
                          "  WHERE r.sacem_refprefixe = d.refprefixe AND r.sacem_refsuffixe = d.refsuffixe "
                          "  AND r.sacem_disque_codebarreean = d.ean AND r.sacem_disque_codedisque = d.codedisquesacem "
                          "  AND btrim(COALESCE(r.sacem_disque_titredisque, '')) <> '')"));
    // The EXISTS test repeats the conditions of the subquery so that a disc without a titled line
    // is left alone instead of being set to null. Where several titles match, LIMIT 1 takes one in
    // no set order.
    titles.exec();
    tx.commit();
    return made;
}

// The link rows go before the disc they name. Works and groups themselves stay, and an unknown id
// deletes nothing without raising an error.
void DeleteDisc(db::Connection& c, int idDisque)
{
    db::TransactionGuard tx(c);
    db::exec(c, QStringLiteral("DELETE FROM doeu WHERE id_disque = $1"), {idDisque});
    db::exec(c, QStringLiteral("DELETE FROM groupesdisqueslink WHERE id_disque = $1"), {idDisque});
    db::exec(c, QStringLiteral("DELETE FROM disques WHERE id_disque = $1"), {idDisque});
    tx.commit();
}

int AddWorkToDisc(db::Connection& c, int idDisque, const QString& cocv)
{
    const QString code = cocv.trimmed();
    // Refused before the transaction opens; a code of spaces only is empty after trimming.
    if (code.isEmpty())
        throw Failure(QStringLiteral("Choisissez le code de l'oeuvre à rattacher."));
    db::TransactionGuard tx(c);
    // Several works may share a code; the one with the lowest `idoeu` is taken.
    db::Query work(c, QStringLiteral("SELECT idoeu FROM oeu WHERE cocv = :cocv ORDER BY idoeu LIMIT 1"));
    work.setParam(u"cocv", code);
    work.open();
    if (work.isEmpty())
        throw Failure(QStringLiteral("Aucune oeuvre n'a le code ") + code + QStringLiteral("."));
    // Selecting from `disques` copies the reference and also tests that the disc exists: if it is
    // gone, no row is inserted and RETURNING gives nothing, which the check below turns into a
    // Failure.
    db::Query link(c, QStringLiteral("INSERT INTO doeu (id_disque, idoeu, refprefixe, refsuffixe, cocv) "
                                     "SELECT d.id_disque, :idoeu, d.refprefixe, d.refsuffixe, :cocv "
                                     "FROM disques d WHERE d.id_disque = :id RETURNING iddoeu"));
    link.setParam(u"idoeu", work.value(0));
    link.setParam(u"cocv", code);
    link.setParam(u"id", idDisque);
    link.open();
    if (link.isEmpty())
        throw Failure(QStringLiteral("Ce disque n'existe plus."));
    const int id = link.value(0).toInt();
    tx.commit();
    return id;
}

// Without a title, "AB" and "123" give AB123, with no space between; a title made of spaces still
// counts as one.
QString DiscGroupName(const QString& title, const QString& prefix, const QString& suffix)
{
    if (!title.isEmpty())
        return title;
    return prefix + suffix;
}

// Quantities are summed per reference and work, then the largest is kept: works at 300 and 500
// give 500, not 800. The inner joins leave out discs without quantities or links, and discs
// sharing a reference show the same figures. Equal quantities are ordered by disc id.
QString HitParadeSql()
{
    return QStringLiteral(
        "WITH totals AS (SELECT refprefixe, refsuffixe, cocv, sum(qte)::bigint AS qte FROM repartphono "
        "  GROUP BY refprefixe, refsuffixe, cocv), "
        "links AS (SELECT refprefixe, refsuffixe, count(*)::integer AS nb FROM doeu GROUP BY refprefixe, refsuffixe) "
        "SELECT d.id_disque, d.refprefixe, d.refsuffixe, "
        "  COALESCE(d.refprefixe, '') || ' ' || COALESCE(d.refsuffixe, '') AS reference, "
        "  d.nom, d.artiste, max(t.qte) AS qte, l.nb "
        "FROM disques d JOIN totals t ON t.refprefixe = d.refprefixe AND t.refsuffixe = d.refsuffixe "
        "JOIN links l ON l.refprefixe = d.refprefixe AND l.refsuffixe = d.refsuffixe "
        "GROUP BY d.id_disque, d.refprefixe, d.refsuffixe, d.nom, d.artiste, l.nb "
        "ORDER BY max(t.qte) DESC, d.id_disque");
}

} // namespace vesk::discs

namespace vesk::discgroups {

// ON CONFLICT relies on a unique constraint over the pair. A new link affects one row and returns
// true, a duplicate none and returns false; a single statement needs no guard.
bool AddDisc(db::Connection& c, int idGroupe, int idDisque)
{
    return db::exec(c,
                    QStringLiteral("INSERT INTO groupesdisqueslink (id_groupesdisques, id_disque) VALUES ($1, $2) "
                                   "ON CONFLICT (id_groupesdisques, id_disque) DO NOTHING"),
                    {idGroupe, idDisque})
               .rowsAffected()
           > 0;
}

void DeleteGroup(db::Connection& c, int idGroupe)
{
    db::TransactionGuard tx(c);
    db::exec(c, QStringLiteral("DELETE FROM groupesdisqueslink WHERE id_groupesdisques = $1"), {idGroupe});
    db::exec(c, QStringLiteral("DELETE FROM groupesdisques WHERE id_groupesdisques = $1"), {idGroupe});
    tx.commit();
}

// Returns the link's own id beside the disc's, so that a row can be traced to its link. The
// reference has no space between its parts, unlike the one in HitParadeSql.
QString GroupDiscsSql()
{
    return QStringLiteral("SELECT l.id_groupesdisqueslink, l.id_disque, d.nom, d.artiste, d.typedesupport, "
                          "COALESCE(d.refprefixe, '') || COALESCE(d.refsuffixe, '') AS reference, d.nomprod, d.marque "
                          "FROM groupesdisqueslink l JOIN disques d ON d.id_disque = l.id_disque "
                          "WHERE l.id_groupesdisques = :id_groupesdisques ORDER BY l.id_groupesdisqueslink");
}

} // namespace vesk::discgroups
