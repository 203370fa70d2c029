/*
 * Supplies the statements behind the list of groups and carries out its commands on groups and
 * tags. TagListSql gives each entry an idtag, and GroupListSql takes that value as :idtag to
 * choose the groups shown; the negative ids stand for built-in entries and must agree in both.
 * Commands made of several dependent statements run in a transaction, while single inserts and the
 * rebuilds open none.
 */
#include "GroupList.h"

#include "GroupWorks.h"

#include "platform/db/Query.h"
#include "platform/db/Transaction.h"

namespace vesk {

namespace ListeGroupesOeuvres {
VESK_RESOURCESTRING(ListeGroupesOeuvres, Text_NewGroup, "Nouveau groupe");
VESK_RESOURCESTRING(ListeGroupesOeuvres, ask_deletegroup,
                    "Supprimer ce(s) groupe(s) et ses/leurs associations\r\n(Ne détruit pas les oeuvres)");
VESK_RESOURCESTRING(ListeGroupesOeuvres, ask_deleteworksofgroup,
                    "Supprimer les oeuvres inscrites au groupe %s ?\r\n(DANGER : détruit les oeuvres)");
} // namespace ListeGroupesOeuvres

QString FramedText(const QString& text)
{
    return QStringLiteral("\u25CF ") + text + QStringLiteral(" \u25CF");
}

// Built-in entries use ids -1 (all groups), -2 (last ten) and -3 (groups without a tag), and
// orderby keeps them ahead of the real tags, which share rank 4 and sort by name. name carries the
// count for display and realname does not. The inner join leaves out tags that have no link.
QString TagListSql()
{
    return QStringLiteral(
        "SELECT 1 AS orderby, -1 AS idtag, :allgroups::text || ' (' || (SELECT count(*) FROM groupes) || ')' AS name, "
        ":allgroups::text AS realname, -1 AS tagcolor "
        "UNION ALL SELECT 2, -2, :last10::text, :last10::text, -1 "
        "UNION ALL SELECT 3, -3, :notag::text || ' (' || (SELECT count(*) FROM groupes g WHERE NOT EXISTS "
        "(SELECT 1 FROM taglinks tl WHERE tl.idgroupe=g.idgroupe)) || ')', :notag::text, -1 "
        "UNION ALL SELECT 4, t.idtag, COALESCE(t.name,'') || ' (' || count(*) || ')', t.name, t.color "
        "FROM tags t JOIN taglinks tl ON tl.idtag=t.idtag WHERE t.objecttype='G' GROUP BY t.idtag, t.name, t.color "
        "ORDER BY orderby, name");
}

QString GroupListSql()
{
    // Shared by the three branches below, so each must call its groups g. string_agg yields NULL
    // for a group without tags, which COALESCE turns into the :notag text.
    const QString columns = QStringLiteral(
        "g.idgroupe, g.nom, g.tags, g.idtypegroupe, NULLIF(btrim(g.dynamiccondition),'') IS NOT NULL AS isauto, "
        "(SELECT count(DISTINCT og.idoeu) FROM oegroupes og WHERE og.idgroupe=g.idgroupe)::integer AS nboe, "
        "g.idcontrat, left(COALESCE((SELECT string_agg(t.name, ', ' ORDER BY t.name) FROM taglinks tl "
        "JOIN tags t ON t.idtag=tl.idtag WHERE tl.idgroupe=g.idgroupe), :notag::text), 100) AS tagname, g.istemporary");
    // The value of :idtag decides which branch returns rows. For 7, the first returns the groups
    // linked to tag 7 and the other two are empty; for -3, the COALESCE matches groups without a
    // link. UNION without ALL also folds a group linked twice to the same tag into one row.
    return QStringLiteral("SELECT * FROM (") + QStringLiteral("SELECT COALESCE(tl.idtag, -3) AS idtag, ") + columns
           + QStringLiteral(" FROM groupes g LEFT JOIN taglinks tl ON tl.idgroupe=g.idgroupe "
                            "WHERE COALESCE(tl.idtag, -3)=:idtag::integer ")
           + QStringLiteral("UNION SELECT -2, ") + columns
           + QStringLiteral(" FROM (SELECT * FROM groupes ORDER BY idgroupe DESC LIMIT 10) g WHERE :idtag::integer=-2 ")
           + QStringLiteral("UNION SELECT -1, ") + columns
           + QStringLiteral(" FROM groupes g WHERE :idtag::integer=-1) x ORDER BY idgroupe DESC");
}

QString ContractsLookupSql()
{
    return QStringLiteral(
        "SELECT idcontrat, libelle || COALESCE(' - ' || codezp, '') || ' [' || etage || ']' AS nomcontrat "
        "FROM contrats WHERE idtypecontrat=1 ORDER BY libelle || COALESCE(' - ' || codezp, '')");
}

QString GroupTypesLookupSql()
{
    return QStringLiteral("SELECT idtypegroupe, nom FROM typesgroupes ORDER BY nom");
}

// The prefix is added before FitGroupName, so the fitting applies to the whole new name.
QString DuplicateGroupName(const QString& name)
{
    return FitGroupName(QStringLiteral("Dupli_") + name);
}
QString TagGroupName(const QString& shownTagName)
{
    return FitGroupName(QStringLiteral("Tag: ") + shownTagName);
}
// Tag 12 gives "IDTAGGRP=12".
QString TagGroupCondition(int idtag)
{
    return QStringLiteral("IDTAGGRP=%1").arg(idtag);
}

// RETURNING makes the insert yield a row, which is why it is opened like a select to read the new
// id.
int AddGroup(db::Connection& c)
{
    db::Query q(c, QStringLiteral("INSERT INTO groupes (nom) VALUES (:nom) RETURNING idgroupe"));
    q.setParam("nom", ListeGroupesOeuvres::Text_NewGroup.text());
    q.open();
    return q.value(0).toInt();
}

int DuplicateGroup(db::Connection& c, int idgroupe)
{
    db::TransactionGuard tx(c);
    db::Query g(
        c, QStringLiteral("INSERT INTO groupes (nom, dynamiccondition) "
                          "SELECT :nom, dynamiccondition FROM groupes WHERE idgroupe=:idgroupe RETURNING idgroupe"));
    // The name is read first because the copy needs it and because the INSERT ... SELECT would
    // insert nothing, and return no id, for a missing group.
    db::Query name(c, QStringLiteral("SELECT nom FROM groupes WHERE idgroupe=:idgroupe"));
    name.setParam("idgroupe", idgroupe);
    name.open();
    if (name.isEmpty())
        throw GroupFailure(QStringLiteral("Groupe %1 introuvable").arg(idgroupe));
    g.setParam("nom", DuplicateGroupName(name.text("nom")));
    g.setParam("idgroupe", idgroupe);
    g.open();
    const int id = g.value(0).toInt();
    // The links are copied in the order of idoegroupe. Besides them, the copy takes over only the
    // dynamic condition and the prefixed name; tags, type and contract are not carried over.
    db::Query works(c, QStringLiteral("INSERT INTO oegroupes (idgroupe, idoeu) SELECT :newid, idoeu FROM oegroupes "
                                      "WHERE idgroupe=:idgroupe ORDER BY idoegroupe"));
    works.setParam("newid", id);
    works.setParam("idgroupe", idgroupe);
    works.exec();
    tx.commit();
    return id;
}

void DeleteGroups(db::Connection& c, const QList<int>& idgroupes)
{
    if (idgroupes.isEmpty())
        return;
    db::TransactionGuard tx(c);
    db::Query q(c, QStringLiteral("DELETE FROM groupes WHERE idgroupe=:idgroupe"));
    for (int id : idgroupes) {
        q.setParam("idgroupe", id);
        q.exec();
    }
    tx.commit();
}

int DeleteWorksOfGroup(db::Connection& c, int idgroupe)
{
    db::TransactionGuard tx(c);
    // The works must go before the links, since the sub-query finds them through oegroupes; in the
    // reverse order no work would be deleted. A work that also belongs to another group is deleted
    // as well. The group itself stays, and the result counts works, not links.
    db::Query works(
        c, QStringLiteral("DELETE FROM oeu WHERE idoeu IN (SELECT idoeu FROM oegroupes WHERE idgroupe=:idgr)"));
    works.setParam("idgr", idgroupe);
    works.exec();
    db::Query links(c, QStringLiteral("DELETE FROM oegroupes WHERE idgroupe=:idgr"));
    links.setParam("idgr", idgroupe);
    links.exec();
    tx.commit();
    return int(works.rowsAffected());
}

// No transaction is opened here, so unless the caller has one, groups rebuilt before a failure
// stay rebuilt.
void RebuildGroups(db::Connection& c, const QList<int>& idgroupes)
{
    db::Query q(c, QStringLiteral("SELECT * FROM rebuilddynamicgroup(:id,true);"));
    for (int id : idgroupes) {
        q.setParam("id", id);
        q.exec();
    }
}

void RebuildAllDynamicGroups(db::Connection& c)
{
    c.exec(QStringLiteral("SELECT rebuildalldynamicgroups()"));
}

// The 'G' type makes the tag appear in GroupTags at once, but TagListSql shows it only when
// something is linked to it.
int CreateGroupTag(db::Connection& c, const QString& name)
{
    db::Query q(c, QStringLiteral("INSERT INTO tags (name, objecttype) VALUES (:name, 'G') RETURNING idtag"));
    q.setParam("name", name);
    q.open();
    return q.value(0).toInt();
}

void RenameTag(db::Connection& c, int idtag, const QString& name)
{
    db::Query q(c, QStringLiteral("UPDATE tags SET name=:name WHERE idtag=:idtag"));
    q.setParam("name", name);
    q.setParam("idtag", idtag);
    q.exec();
}

QList<GroupTag> GroupTags(db::Connection& c)
{
    // Includes tags without links, unlike TagListSql. ORDER BY name uses the output column, so a
    // tag without a name sorts under "SansNom".
    db::Query q(c, QStringLiteral("SELECT idtag, COALESCE(name, 'SansNom') AS name, color FROM tags "
                                  "WHERE objecttype='G' ORDER BY name"));
    q.open();
    QList<GroupTag> tags;
    for (int r = 0; r < q.rowCount(); ++r)
        tags << GroupTag{q.valueAt(r, 0).toInt(), q.valueAt(r, 1).toString(), q.valueAt(r, 2)};
    return tags;
}

} // namespace vesk
