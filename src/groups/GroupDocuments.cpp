/*
 * Builds the requests handed to the document generator and produces no document itself. The public
 * functions start from requestOf, which copies the template's format and sets the caption and
 * keepOpen, then append jobs whose files jobOf names. keepOpen is set for one group or an
 * unassembled tag, and cleared for lists and assembled parts. Works and linked groups are read
 * from the database here, in the order their jobs will have.
 */
#include "GroupDocuments.h"

#include "platform/db/Query.h"

namespace vesk {

namespace {
DocumentRequest requestOf(const DocumentTemplate& t, const QString& caption, bool keepOpen)
{
    DocumentRequest r;
    r.fileFormat = t.fileFormat;
    r.caption = caption;
    r.keepOpen = keepOpen;
    return r;
}

// The letter keeps objects of different kinds apart when their ids match: group 12 is passed on as
// "G12" and work 12 as "W12". The folder is put in front as it is, with no separator added.
DocumentJob jobOf(const DocumentTemplate& t, QChar letter, const GroupDocumentObject& object, const QString& context,
                  const QString& documentsFolder)
{
    const QString name = DocumentFileName(letter + QString::number(object.id), t.prefix, object.name, t.fileFormat);
    return DocumentJob{t.path, documentsFolder + name, context, object.id};
}
} // namespace

DocumentRequest GroupDocumentRequest(const DocumentTemplate& t, const GroupDocumentObject& group,
                                     const QString& documentsFolder)
{
    DocumentRequest r = requestOf(t, group.name, true);
    r.jobs << jobOf(t, u'G', group, QStringLiteral("groupe"), documentsFolder);
    return r;
}

DocumentRequest WorksOfGroupDocumentsRequest(db::Connection& c, const DocumentTemplate& t, int idgroupe,
                                             const QString& documentsFolder)
{
    db::Query group(c, QStringLiteral("SELECT nom FROM groupes WHERE idgroupe=:idgroupe"));
    group.setParam("idgroupe", idgroupe);
    group.open();
    DocumentRequest r = requestOf(t, group.text("nom"), false);
    db::Query works(c, QStringLiteral("SELECT o.idoeu, o.titrelong FROM oeu o JOIN oegroupes og ON og.idoeu=o.idoeu "
                                      "WHERE og.idgroupe=:idgroupe ORDER BY o.titrelong, o.idoeu"));
    works.setParam("idgroupe", idgroupe);
    works.open();
    for (works.first(); !works.eof(); works.next())
        r.jobs << jobOf(t, u'W', {works.value("idoeu").toInt(), works.text("titrelong")}, QStringLiteral("oeuvre"),
                        documentsFolder);
    return r;
}

DocumentRequest GroupsDocumentsRequest(const DocumentTemplate& t, const QList<GroupDocumentObject>& groups,
                                       const QString& documentsFolder)
{
    DocumentRequest r = requestOf(t, t.name, false);
    for (const GroupDocumentObject& g : groups)
        r.jobs << jobOf(t, u'G', g, QStringLiteral("groupe"), documentsFolder);
    return r;
}

DocumentRequest TagDocumentRequest(db::Connection& c, const DocumentTemplate& t, const GroupDocumentObject& tag,
                                   const QString& documentsFolder)
{
    // Built in both cases: without assembly it is the only job, with assembly just its file name
    // is kept, as the target of the parts.
    const DocumentJob whole = jobOf(t, u'T', tag, QStringLiteral("tag"), documentsFolder);
    if (!t.assemble) {
        DocumentRequest r = requestOf(t, tag.name, true);
        r.jobs << whole;
        return r;
    }
    DocumentRequest r = requestOf(t, tag.name, false);
    r.assembleInto = whole.fileName;
    db::Query groups(c, QStringLiteral("SELECT idgroupe FROM taglinks WHERE idtag=:idtag AND idgroupe IS NOT NULL "
                                       "ORDER BY idtaglink"));
    groups.setParam("idtag", tag.id);
    groups.open();
    // A part has no file name of its own, because its output goes into assembleInto. A tag with no
    // linked group leaves the request without jobs.
    for (groups.first(); !groups.eof(); groups.next())
        r.jobs << DocumentJob{t.path, QString(), QStringLiteral("groupe"), groups.value("idgroupe").toInt()};
    return r;
}

} // namespace vesk
