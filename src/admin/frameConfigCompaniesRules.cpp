/*
 * Creates a company's dynamic group in two statements and maps file extensions to picture formats,
 * without any widget.
 */
#include "frameConfigCompaniesRules.h"

#include "platform/db/Query.h"

#include <QFileInfo>

namespace vesk {

QString companyGroupName(const QString& companyName)
{
    return QStringLiteral("Société ") + companyName;
}

CompanyGroup createCompanyGroup(db::Connection& connection, int idsociete, const QString& companyName)
{
    CompanyGroup g;
    g.name = companyGroupName(companyName);
    db::Query insert(connection, QStringLiteral("INSERT INTO groupes (nom, idtypegroupe, dynamiccondition) "
                                                "VALUES (:nom, 4, :cond) RETURNING idgroupe"));
    insert.setParam(u"nom", g.name);
    // Company 7 gives the condition "IDSOC=7".
    insert.setParam(u"cond", QString(QStringLiteral("IDSOC=") + QString::number(idsociete)));
    // Opened like a SELECT, because RETURNING yields a row; its single column is the new group's
    // key, which the rebuild below needs.
    insert.open();
    g.id = insert.value(0).toInt();
    db::Query rebuild(connection, QStringLiteral("SELECT rebuilddynamicgroup(:id, true)"));
    rebuild.setParam(u"id", g.id);
    rebuild.open();
    return g;
}

QByteArray pictureFormatOf(const QString& path)
{
    // Only the part after the last dot counts, in any case: "logo.v2.JPG" gives "jpg" and so JPEG.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"png")
        return "PNG";
    if (ext == u"jpg" || ext == u"jpeg")
        return "JPEG";
    if (ext == u"bmp")
        return "BMP";
    return {};
}

} // namespace vesk
