#pragma once
// The shape of a list statement, for running a search panel's conditions
// on a database without the frame: the keys that pass the conditions in
// "myselect" (with the joins that go there), then the rows joined to them.
#include "lists/ListFilter.h"

inline QString ListStatementShape(const vesk::ListFilter& f, const QString& table, const QString& alias,
                                  const QString& key, const QString& columns, const QString& moreJoins = {})
{
    QString withJoins, joins;
    for (const vesk::ListFilter::Join& j : f.joins) {
        joins += j.text + u'\n';
        if (j.toWith)
            withJoins += j.text + u'\n';
    }
    const QString where =
        f.wheres.isEmpty() ? QString() : QStringLiteral("WHERE ") + f.wheres.join(QStringLiteral("\n AND "));
    const QString qualifiedKey = alias + u'.' + key;
    QString sql = QStringLiteral("WITH myselect AS (SELECT %1 FROM %2 %3\n").arg(qualifiedKey, table, alias) + withJoins
                  + where + QStringLiteral(")\n");
    if (!f.withs.isEmpty())
        sql += QStringLiteral(", ") + f.withs.join(QStringLiteral(", ")) + u'\n';
    sql += QStringLiteral("SELECT %1 FROM %2 %3 JOIN myselect ON myselect.%4=%5\n")
               .arg(columns, table, alias, key, qualifiedKey)
           + joins + moreJoins + where;
    return sql;
}
