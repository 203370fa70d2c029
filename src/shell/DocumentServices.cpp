/*
 * Reads document templates from the database, works out file names and folders for the documents
 * made from them, and passes requests on to a generator callback. The query functions use the
 * connection they are given and keep no result between calls. The callback lives in generator(),
 * shared by the last three functions, and has to be registered before GenerateDocuments is called,
 * which otherwise throws Failure.
 */
#include "DocumentServices.h"

#include "Ravav32.h"

#include "platform/core/Failure.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>

namespace vesk {

namespace {
DocumentTemplate templateOf(const db::DataSet& q)
{
    DocumentTemplate t;
    t.id = q.value("iddocumenttemplate").toInt();
    t.name = q.text("name");
    t.path = q.text("path");
    t.prefix = q.text("prefix");
    t.fileFormat = q.text("fileformat");
    t.objectType = q.text("objecttype");
    t.assemble = q.value("assemble").toBool();
    return t;
}

// A folder with the platform's trailing separator.
QString withSeparator(const QString& folder)
{
    // An empty folder becomes the current directory; appending the separator to it would give "/",
    // the root of the file system.
    if (folder.isEmpty())
        return QStringLiteral("./");
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

DocumentGenerator& generator()
{
    // A local static is built on first use, so a registration made while other files' statics are
    // being initialised still finds it ready.
    static DocumentGenerator g;
    return g;
}
} // namespace

QList<DocumentTemplate> DocumentTemplatesOf(db::Connection& c, const QString& objectType)
{
    db::Query q(c, QStringLiteral("SELECT * FROM documenttemplates WHERE objecttype=:objecttype ORDER BY name"));
    q.setParam("objecttype", objectType);
    q.open();
    QList<DocumentTemplate> list;
    for (q.first(); !q.eof(); q.next())
        list << templateOf(q);
    return list;
}

DocumentTemplate DocumentTemplateById(db::Connection& c, int id)
{
    db::Query q(c, QStringLiteral("SELECT * FROM documenttemplates WHERE iddocumenttemplate=:id"));
    q.setParam("id", id);
    q.open();
    if (q.isEmpty())
        throw db::Error::client(db::ClientCode::NoSuchField,
                                QStringLiteral("Modèle de document %1 introuvable").arg(id));
    return templateOf(q);
}

QString DocumentFileName(const QString& object, const QString& prefix, const QString& namePart,
                         const QString& fileFormat)
{
    QString name = object;
    if (!prefix.isEmpty())
        name += u'_' + prefix;
    // Object "G12" with no prefix, name part "Duo" and format "DOCX" gives "G12_Duo.docx"; with
    // prefix "FT" it gives "G12_FT_Duo.docx".
    name += u'_' + namePart;
    if (fileFormat == u"DOCX")
        name += QStringLiteral(".docx");
    else if (fileFormat == u"PDF")
        name += QStringLiteral(".pdf");
    return SanitizeFileName(name);
}

QString DocumentsFolderOf(const QString& configured, const QString& startFolder)
{
    return withSeparator(configured.trimmed().isEmpty() ? startFolder : configured);
}

QString CompanyDocumentsFolder(const QString& folder)
{
    static const QRegularExpression year(QStringLiteral("%(year|annee)%"), QRegularExpression::CaseInsensitiveOption);
    QString f = folder;
    // The year goes in before the folder is made: in 2024, "quotes/%YEAR%" creates "quotes/2024",
    // provided "quotes" exists.
    f.replace(year, ZeroPad4(QDate::currentDate().year()));
    QDir().mkdir(f); // one level; a failure is ignored
    return withSeparator(f);
}

void RegisterDocumentGenerator(DocumentGenerator g)
{
    generator() = std::move(g);
}

bool DocumentGeneratorRegistered()
{
    return bool(generator());
}

void GenerateDocuments(const DocumentRequest& request)
{
    if (!generator())
        throw Failure(QStringLiteral("Le générateur de documents n'est pas disponible"));
    generator()(request);
}

} // namespace vesk
