/*
 * Looks up list templates by main table and name, querying the database on each call so that edits
 * to the templates count at once.
 */
#include "ListTemplateLookup.h"

#include "platform/db/Query.h"

namespace vesk {

int FindListTemplateId(db::Connection& connection, const QString& maintable, const QString& name, TemplateMatch match)
{
    // ILIKE is PostgreSQL's comparison without case. It can match several names, so the ordering
    // makes the lowest id win.
    const QString op = match == TemplateMatch::IgnoreCase ? QStringLiteral("ILIKE") : QStringLiteral("=");
    db::Query q(connection, QStringLiteral("SELECT idlisttemplate FROM listtemplates WHERE name ") + op
                                + QStringLiteral(" :templatename AND maintable=:maintable ORDER BY idlisttemplate"));
    q.setParam("templatename", name);
    q.setParam("maintable", maintable);
    q.open();
    // No match gives -1, which callers test as a negative id.
    return q.isEmpty() ? -1 : q.value(0).toInt();
}

int FindListTemplateOrDefault(db::Connection& connection, const QString& maintable, const QString& name,
                              TemplateMatch match)
{
    const int id = FindListTemplateId(connection, maintable, name, match);
    // The second query runs only when the first finds nothing; the result is still -1 if the table
    // has no default template.
    return id >= 0 ? id : FindListTemplateId(connection, maintable, QStringLiteral("default"), match);
}

// Templates with a null name are listed under nullName, so each entry has a caption to show.
QList<QPair<int, QString>> ListTemplateNames(db::Connection& connection, const QString& maintable,
                                             const QString& nullName)
{
    db::Query q(connection, QStringLiteral("SELECT idlisttemplate,COALESCE(name,:nullname) AS name FROM listtemplates "
                                           "WHERE maintable=:maintable"));
    q.setParam("nullname", nullName);
    q.setParam("maintable", maintable);
    q.open();
    QList<QPair<int, QString>> out;
    for (int r = 0; r < q.rowCount(); ++r)
        out << qMakePair(q.valueAt(r, 0).toInt(), q.valueAt(r, 1).toString());
    return out;
}

} // namespace vesk
