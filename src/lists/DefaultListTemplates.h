#pragma once
// The list templates a new database starts with: one "default" template per
// list kind (main table and virtual table, as the template editor knows
// them), with the columns that list shows when nobody has chosen others.
// upgradedb() seeds the same rows; a list whose template is missing builds
// itself from these columns instead.
#include <QList>
#include <QString>
#include <QStringList>

namespace vesk {

struct DefaultListTemplate {
    QString maintable;
    QString virtualtable;
    QString name;
    QStringList fields; // catalogue field names, the key first
};

// Every kind's default template, in a fixed order.
const QList<DefaultListTemplate>& DefaultListTemplates();

// The default template of a kind, by its name within the kind; null when
// the kind has none of that name.
const DefaultListTemplate* FindDefaultListTemplate(const QString& maintable, const QString& virtualtable,
                                                   const QString& name = QStringLiteral("default"));

} // namespace vesk
