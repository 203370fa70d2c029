/*
 * Carries out the small writes behind the work sheet's tabs and defines the French prompts those
 * tabs ask with. Apart from the preferred code, which goes through the caller's data set, each
 * write is SQL on the connection passed in, and nothing is remembered between calls. Values travel
 * as bound parameters, while key lists for IN clauses are put into the statement text and so pass
 * through checkKeys first. Failures leave as exceptions, which the caller has to catch and show.
 */
#include "WorkDetails.h"

#include "shell/Ravav32.h"

#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <QStringList>

namespace vesk {

namespace frameFicheOeuvreCodes {
VESK_RESOURCESTRING(frameFicheOeuvreCodes, Msg_UselessForThisCodeType,
                    "Cette opération est inutile sur ce type de code");
VESK_RESOURCESTRING(frameFicheOeuvreCodes, Msg_SaveCodesChanges, "Enregistrer les modifications apportées aux codes ?");
} // namespace frameFicheOeuvreCodes
namespace frameFicheOeuTags {
VESK_RESOURCESTRING(frameFicheOeuTags, Msg_SaveTagsChanges, "Enregistrer les modifications apportées aux tags ?");
} // namespace frameFicheOeuTags
namespace frameFicheOeuvreGroupes {
VESK_RESOURCESTRING(frameFicheOeuvreGroupes, Msg_SaveGroupsChanges,
                    "Enregistrer les modifications apportées aux groupes ?");
} // namespace frameFicheOeuvreGroupes
namespace frameFicheOeuvreSubTitles {
VESK_RESOURCESTRING(frameFicheOeuvreSubTitles, Msg_SaveSubtitlesChanges,
                    "Enregistrer les modifications apportées aux sous-titres ?");
} // namespace frameFicheOeuvreSubTitles
namespace frameFicheOeuvrePubs {
VESK_RESOURCESTRING(frameFicheOeuvrePubs, ask_SaveChanges,
                    "Enregistrer les modifications apportées à cette exploitation publicitaire ?");
VESK_RESOURCESTRING(frameFicheOeuvrePubs, Ask_RemoveThisAdvertizingUse, "Supprimer cette exploitation publicitaire ?");
} // namespace frameFicheOeuvrePubs
namespace FicheExploitationPub {
VESK_RESOURCESTRING(FicheExploitationPub, Msg_SheetNotSaved,
                    "Cette fiche n'est pas enregistrée. \r\nEnregistrer avant de fermer ?");
} // namespace FicheExploitationPub
namespace frameFicheOeuvreDroits {
VESK_RESOURCESTRING(
    frameFicheOeuvreDroits, Msg_ImportedRightsDelete,
    "Certaines lignes de droit proviennent d'un import, vous ne devriez pas les supprimer car les montants "
    "associés à ces imports seront incohérents. \r\nSupprimer malgré tout ?");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Cap_Attention, "ATTENTION");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Msg_DeleteRights, "Voulez-vous supprimer ces droits ?");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Cap_DeleteRights, "Supprimer des droits");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Msg_MoveRightsToWork,
                    "Voulez-vous vraiment déplacer ces droits vers une autre œuvre ?");
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Msg_NoRightsTemplate, "Aucun modèle de liste pour les droits");
// The %s place is printf style, which QString::arg does not fill; the errors raised further down
// use %1 instead.
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Msg_TemplateNotFound, "Template %s not found");
} // namespace frameFicheOeuvreDroits
namespace FicheDroits {
VESK_RESOURCESTRING(FicheDroits, Msg_SaveRightsChanges, "Enregistrer ces modifications ?");
} // namespace FicheDroits
namespace frameFicheOeuvreDroits {
VESK_RESOURCESTRING(frameFicheOeuvreDroits, Err_Error, "Erreur : %s");
} // namespace frameFicheOeuvreDroits

// The data set must stand on the work's row, since the code is written to whichever row is
// current.
void SetPreferredCode(db::DataSet& work, const QVariant& code)
{
    // Read before edit(), which changes the state; the second test must know how the row was
    // found, or a row the user is still editing would be posted too early.
    const bool wasEditing = work.isEditing();
    if (!wasEditing)
        work.edit();
    work.setValue(u"cocv", code);
    if (!wasEditing)
        work.post();
}

// The comparison is exact and case-sensitive: "internal" gives true, "Internal" gives false.
bool MainCodeIsUseless(const QString& codetype)
{
    return codetype == u"internal" || codetype == u"T+A";
}

// Suppose codes 4 (main) and 9 share a type in one work. Choosing 9 first sets ismain to NULL on
// both, then to TRUE on 9, so 4 loses its mark and codes of other types keep theirs.
void SetMainCode(db::Connection& connection, int idoeu, int idcodeoeuvre)
{
    db::TransactionGuard tx(connection);
    // Filtering on the work as well as the key stops a code of another work from being marked; no
    // row means the pair does not match, and the error leaves before anything is written.
    db::Query type(connection,
                   QStringLiteral("SELECT codetype FROM codesoeuvres WHERE idcodeoeuvre=:id AND idoeu=:idoeu"));
    type.setParam(u"id", idcodeoeuvre);
    type.setParam(u"idoeu", idoeu);
    type.open();
    if (type.isEmpty())
        throw db::Error::client(
            db::ClientCode::InvalidState,
            QStringLiteral("Le code %1 n'appartient pas à l'œuvre %2").arg(idcodeoeuvre).arg(idoeu));
    // This also clears the chosen code, so it has to run before the update that sets TRUE.
    db::Query others(connection,
                     QStringLiteral("UPDATE codesoeuvres SET ismain=NULL WHERE idoeu=:idoeu AND codetype=:codetype"));
    others.setParam(u"idoeu", idoeu);
    others.setParam(u"codetype", type.value(0));
    others.exec();
    db::Query main(connection, QStringLiteral("UPDATE codesoeuvres SET ismain=TRUE WHERE idcodeoeuvre=:id"));
    main.setParam(u"id", idcodeoeuvre);
    main.exec();
    // Leaving by an exception before this point skips the commit, so the cleared marks are not
    // kept without the new one.
    tx.commit();
}

void AddTagLink(db::Connection& connection, int idtag, int idoeu)
{
    db::Query q(connection, QStringLiteral("INSERT INTO taglinks (idtag,idoeu) VALUES (:idtag,:idoeu)"));
    q.setParam(u"idtag", idtag);
    q.setParam(u"idoeu", idoeu);
    q.exec();
}

void RemoveTagLink(db::Connection& connection, int idtaglink)
{
    db::Query q(connection, QStringLiteral("DELETE FROM taglinks WHERE idtaglink=:idtaglink"));
    q.setParam(u"idtaglink", idtaglink);
    q.exec();
}

// The row is copied as a whole record, so the columns need no listing here. The #= operator of
// PostgreSQL's hstore extension replaces the named fields in that record; hstore holds text, hence
// the casts. (x).* then spreads the record back into columns in table order, as the INSERT
// expects.
int DuplicateAdvertisingUse(db::Connection& connection, int id)
{
    db::Query q(
        connection,
        QStringLiteral(
            "INSERT INTO exploitations_pubs SELECT (x).* FROM (SELECT t #= hstore('id_exploit_pub', "
            "nextval(pg_get_serial_sequence('exploitations_pubs','id_exploit_pub'))::TEXT) #= hstore('created', "
            "CURRENT_TIMESTAMP::TEXT) #= hstore('creator', SESSION_USER::TEXT) AS x FROM exploitations_pubs t "
            "WHERE id_exploit_pub = :id) sub RETURNING id_exploit_pub"));
    q.setParam(u"id", id);
    // Opened rather than executed because RETURNING hands back a row with the new key. No row
    // means the SELECT found no use with this id, so nothing was inserted.
    q.open();
    if (q.isEmpty())
        throw db::Error::client(db::ClientCode::InvalidState,
                                QStringLiteral("L'exploitation publicitaire %1 n'existe plus").arg(id));
    return q.value(0).toInt();
}

namespace {
// Guards the statements that take their keys as a macro. A list such as 3,8,12 becomes part of the
// SQL itself, where a bound parameter would count as one single value.
void checkKeys(const QString& list)
{
    if (!IsKeyList(list))
        throw db::Error::client(db::ClientCode::UnsupportedValue,
                                QStringLiteral("Liste de clés invalide : %1").arg(list));
}
} // namespace

int CountImportedRights(db::Connection& connection, const QString& list)
{
    checkKeys(list);
    db::Query q(connection,
                QStringLiteral("SELECT COUNT(*) cnt FROM rights WHERE idright IN (&list) AND idimport IS NOT NULL"));
    q.setMacro(u"list", list);
    q.open();
    // COUNT without GROUP BY yields one row even when nothing matches, so the value can be read
    // without an isEmpty test.
    return q.value(0).toInt();
}

void DeleteRights(db::Connection& connection, const QString& list)
{
    checkKeys(list);
    db::TransactionGuard tx(connection);
    db::Query q(connection, QStringLiteral("DELETE FROM rights WHERE idright IN (&list) "));
    q.setMacro(u"list", list);
    q.exec();
    tx.commit();
}

// The keys go as one array parameter, cast to INT[] by the server, so no macro or key check is
// needed. A single statement applies wholly or not at all, which is why there is no transaction
// guard.
void MoveRightsToWork(db::Connection& connection, int idoeu, const QList<int>& idrights)
{
    db::Query q(connection, QStringLiteral("UPDATE rights SET idoeu=:idoeu WHERE idright=ANY(:idrights::INT[])"));
    q.setParam(u"idoeu", idoeu);
    q.setParam(u"idrights", db::intArrayLiteral(idrights));
    q.exec();
}

void TagRights(db::Connection& connection, const QVariant& idtag, const QList<int>& idrights)
{
    db::TransactionGuard tx(connection);
    // The statement for a null tag has no :idtag parameter, so the loop sets that one just when a
    // tag is given.
    db::Query q(connection, idtag.isNull() ? QStringLiteral("UPDATE rights SET idtag=NULL WHERE idright=:idright")
                                           : QStringLiteral("UPDATE rights SET idtag=:idtag WHERE idright=:idright"));
    for (int id : idrights) {
        if (!idtag.isNull())
            q.setParam(u"idtag", idtag);
        q.setParam(u"idright", id);
        // The same query runs again for each key; if one run fails, the commit is not reached and
        // the earlier lines keep their old tag.
        q.exec();
    }
    tx.commit();
}

} // namespace vesk
