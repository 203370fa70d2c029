#pragma once
// How the list windows find their list templates by name within one kind
// (the template's main table).
#include <QList>
#include <QPair>
#include <QString>

namespace vesk::db {
class Connection;
}

namespace vesk {

enum class TemplateMatch {
    Exact,      // the name as stored
    IgnoreCase, // ILIKE: case ignored, "%" and "_" of the name act as wildcards
};

// The template of that name for the main table (the lowest id when several
// match); -1 when none.
int FindListTemplateId(db::Connection& connection, const QString& maintable, const QString& name,
                       TemplateMatch match = TemplateMatch::Exact);

// The active template, else the one named "default"; -1 when neither exists.
int FindListTemplateOrDefault(db::Connection& connection, const QString& maintable, const QString& name,
                              TemplateMatch match = TemplateMatch::Exact);

// Every template of the main table (id, name), in the server's order; a
// template without a name is listed under `nullName`.
QList<QPair<int, QString>> ListTemplateNames(db::Connection& connection, const QString& maintable,
                                             const QString& nullName);

} // namespace vesk
