/*
 * Reads a DOCX archive into a list of named byte arrays, changes that list in memory and writes it
 * out again as a new archive. Loading and saving go through libzip and raise Failure on error; the
 * other methods work on the list by a linear search on the part name. Adding a picture touches up
 * to three parts that have to agree: the image itself, the relationships of the main document and
 * the content types. Nothing reaches the disk until save is called.
 */
#include "DocxPackage.h"

#include "platform/core/Failure.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>

#include <zip.h>

#include <memory>

namespace vesk::docs {

namespace {
// The relationships of word/document.xml; their targets are written relative to word/.
const char* const kDocumentRels = "word/_rels/document.xml.rels";
const char* const kContentTypes = "[Content_Types].xml";

QString zipError(zip_t* z)
{
    return QString::fromUtf8(zip_strerror(z));
}
} // namespace

DocxPackage DocxPackage::load(const QString& fileName)
{
    int err = 0;
    const QByteArray path = QFile::encodeName(fileName);
    // The archive is only read, so it is released with zip_discard, which writes nothing back,
    // also when a Failure leaves the function.
    std::unique_ptr<zip_t, decltype(&zip_discard)> z(zip_open(path.constData(), ZIP_RDONLY, &err), &zip_discard);
    if (!z)
        throw Failure(QStringLiteral("Le fichier %1 n'est pas un document DOCX lisible").arg(fileName));
    DocxPackage p;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) != 0)
            throw Failure(QStringLiteral("%1 : %2").arg(fileName, zipError(z.get())));
        const QString name = QString::fromUtf8(st.name);
        // A name ending in a slash is a directory entry without data, so it does not become a
        // part.
        if (name.endsWith(u'/'))
            continue;
        QByteArray data;
        data.resize(qsizetype(st.size));
        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> f(zip_fopen_index(z.get(), zip_uint64_t(i), 0), &zip_fclose);
        // A short read counts as a failure too: the number of bytes must equal the size the
        // archive states, or a truncated part would be taken as complete.
        if (!f || zip_fread(f.get(), data.data(), st.size) != zip_int64_t(st.size))
            throw Failure(QStringLiteral("%1 : membre %2 illisible").arg(fileName, name));
        p.m_parts.append({name, data});
    }
    return p;
}

void DocxPackage::save(const QString& fileName) const
{
    int err = 0;
    const QByteArray path = QFile::encodeName(fileName);
    // ZIP_TRUNCATE ignores what an existing file held, so parts of an older document do not
    // survive in the new one.
    zip_t* z = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        throw Failure(QStringLiteral("Impossible d'écrire le fichier %1").arg(fileName));
    for (const auto& [name, data] : m_parts) {
        // The last argument 0 means that libzip neither frees nor copies the buffer. The loop
        // binds references into m_parts, so the bytes stay valid until zip_close.
        zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
        const QByteArray n = name.toUtf8();
        if (!src || zip_file_add(z, n.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            // A successful zip_file_add takes over the source; after a failure it still belongs to
            // this function and has to be freed here.
            if (src)
                zip_source_free(src);
            // The message belongs to z, so it is copied before z is discarded.
            const QString why = zipError(z);
            zip_discard(z);
            throw Failure(QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(fileName, why));
        }
    }
    // the buffers are read here, while m_parts still holds them
    if (zip_close(z) != 0) {
        const QString why = zipError(z);
        // A failed zip_close leaves the handle open, so it still has to be released.
        zip_discard(z);
        throw Failure(QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(fileName, why));
    }
}

bool DocxPackage::contains(const QString& name) const
{
    for (const auto& p : m_parts)
        if (p.first == name)
            return true;
    return false;
}

QByteArray DocxPackage::part(const QString& name) const
{
    for (const auto& p : m_parts)
        if (p.first == name)
            return p.second;
    return {};
}

void DocxPackage::setPart(const QString& name, const QByteArray& data)
{
    // Replacing in place keeps the order of the parts, and names stay unique among those set here.
    for (auto& p : m_parts)
        if (p.first == name) {
            p.second = data;
            return;
        }
    m_parts.append({name, data});
}

QStringList DocxPackage::partNames() const
{
    // The names are a copy, so a caller may call setPart while it walks them.
    QStringList names;
    for (const auto& p : m_parts)
        names << p.first;
    return names;
}

QString DocxPackage::addImage(const QByteArray& data, const QString& extension)
{
    const QString ext = extension.toLower();
    int n = 1;
    // Takes the first free number for this extension: with vimage1.png present the next png is
    // vimage2.png, while a first jpg still gets 1.
    while (contains(QStringLiteral("word/media/vimage%1.%2").arg(n).arg(ext)))
        ++n;
    // The target omits word/ because relationships are resolved from the folder of the main
    // document; the part name on the next line needs it.
    const QString target = QStringLiteral("media/vimage%1.%2").arg(n).arg(ext);
    setPart(u"word/" + target, data);

    // relationship
    QDomDocument rels;
    QByteArray relsXml = part(QString::fromLatin1(kDocumentRels));
    if (relsXml.isEmpty())
        relsXml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                  "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
    rels.setContent(relsXml);
    QDomElement root = rels.documentElement();
    int id = 1;
    // Looks for the first rIdV number not in use, as two relationships with one Id would make the
    // picture's reference ambiguous.
    for (;;) {
        bool used = false;
        for (QDomElement r = root.firstChildElement(); !r.isNull(); r = r.nextSiblingElement())
            if (r.attribute(QStringLiteral("Id")) == QStringLiteral("rIdV%1").arg(id))
                used = true;
        if (!used)
            break;
        ++id;
    }
    const QString rid = QStringLiteral("rIdV%1").arg(id);
    QDomElement rel = rels.createElement(QStringLiteral("Relationship"));
    rel.setAttribute(QStringLiteral("Id"), rid);
    rel.setAttribute(QStringLiteral("Type"),
                     QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"));
    rel.setAttribute(QStringLiteral("Target"), target);
    root.appendChild(rel);
    // An indent of -1 writes the XML without added line breaks or spaces.
    setPart(QString::fromLatin1(kDocumentRels), rels.toByteArray(-1));

    // content type of the extension
    QDomDocument types;
    types.setContent(part(QString::fromLatin1(kContentTypes)));
    QDomElement troot = types.documentElement();
    // One Default entry serves every part with that extension, so a second one is not added.
    bool known = false;
    for (QDomElement d = troot.firstChildElement(QStringLiteral("Default")); !d.isNull();
         d = d.nextSiblingElement(QStringLiteral("Default")))
        if (d.attribute(QStringLiteral("Extension")).toLower() == ext)
            known = true;
    if (!known && !troot.isNull()) {
        QDomElement d = types.createElement(QStringLiteral("Default"));
        d.setAttribute(QStringLiteral("Extension"), ext);
        d.setAttribute(QStringLiteral("ContentType"),
                       ext == u"png" ? QStringLiteral("image/png") : QStringLiteral("image/jpeg"));
        troot.insertBefore(d, troot.firstChild());
        setPart(QString::fromLatin1(kContentTypes), types.toByteArray(-1));
    }
    return rid;
}

QString DocxPackage::relationshipTarget(const QString& id) const
{
    QDomDocument rels;
    // A missing part gives an empty document, so the loop does not run and the result is empty.
    rels.setContent(part(QString::fromLatin1(kDocumentRels)));
    for (QDomElement r = rels.documentElement().firstChildElement(); !r.isNull(); r = r.nextSiblingElement())
        if (r.attribute(QStringLiteral("Id")) == id)
            return r.attribute(QStringLiteral("Target"));
    return {};
}

} // namespace vesk::docs
