// Contexts of the document generator: the tables of gendocs.xml opened as
// queries for given ids, narrowed by a filter and named conditions,
// reshaped for counting and for distinct values.
#include "GenDocs.h"
#include "DocFilter.h"

#include "shell/Prompter.h"

#include "platform/db/SqlText.h"

namespace vesk {

// Walks the direct table children of the root and returns the first one whose name matches
// exactly, case included. A null element means no such table: SetupQuery turns it into a Failure,
// OpenContext into a false result.
QDomElement TGenDocs::findTable(const QString& name) const
{
    const QDomElement root = m_xml.documentElement();
    for (QDomElement t = root.firstChildElement(QStringLiteral("table")); !t.isNull();
         t = t.nextSiblingElement(QStringLiteral("table")))
        if (t.attribute(QStringLiteral("name")) == name)
            return t;
    return {};
}

namespace {
// First direct child with the given tag and attribute value, or a null element. SetupQuery uses it
// to look up conditions by name and fields by alias.
QDomElement childWith(const QDomElement& list, const QString& tag, const QString& attr, const QString& value)
{
    for (QDomElement e = list.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        if (e.attribute(attr) == value)
            return e;
    return {};
}

// Refuses a macro that the SQL text does not contain, so sql must already hold the final query
// text when this is called. Names are matched without regard to case and stored in lower case, and
// a later value for the same macro replaces the earlier one. SetupQuery relies on that to let a
// clone override its base.
void setMacro(const QString& sql, QHash<QString, QString>& macros, const QString& name, const QString& value)
{
    bool found = false;
    for (const QString& m : db::macroNames(sql))
        if (m.compare(name, Qt::CaseInsensitive) == 0)
            found = true;
    if (!found)
        throw Failure(QStringLiteral("Macro %1 not found").arg(name));
    macros.insert(name.toLower(), value);
}

// Doubles the single quotes, so L'Isle becomes L''Isle and can stand between quotes in the SQL.
QString sqlText(const QString& s) // a literal of the program's own texts
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return q;
}
} // namespace

// Fills the SQL text, its macros, the filter values and the parameter names for one table. The
// steps run from general to specific: base table, own query text, filter, conditions, select list,
// own macros, parameters. All results go through the reference arguments, which the recursion on
// the base shares, so whatever a step leaves alone keeps the base's value.
void TGenDocs::SetupQuery(const QString& name, const QString& mode, const QString& filter,
                          const QString& distinctFields, const QString& unique, const QStringList& conditions,
                          QStringList& paramNames, QString& sql, QHash<QString, QString>& macros,
                          QList<std::pair<QString, QString>>& filterValues, int& filterCount, QString& uniqueExpr)
{
    const QDomElement table = findTable(name);
    if (table.isNull())
        throw Failure(QStringLiteral("XML node not found : ") + name);
    const QString clone = table.attribute(QStringLiteral("clone"));
    // The base goes first and writes into the same results, so that the settings of this table,
    // made after it, win. The recursion ends at a table without a clone attribute.
    if (table.hasAttribute(QStringLiteral("clone")))
        SetupQuery(clone, mode, filter, distinctFields, unique, conditions, paramNames, sql, macros, filterValues,
                   filterCount, uniqueExpr);
    const QDomElement query = table.firstChildElement(QStringLiteral("query"));
    // A clone without a query element keeps the SQL of its base, and its macros are then checked
    // against that text.
    if (!query.isNull())
        sql = query.text();

    // The filter is parsed again at each level of the chain, against the fields of that level's
    // table. The prefixes differ, docfilter1_ for the base and docfilter2_ for its clone, and the
    // where macro and the values are replaced together, so the placeholders in the SQL always
    // match the values bound later.
    if (!filter.isEmpty()) {
        DocFilterReport report;
        report.syntaxError = [this](const QString& message, const QString& marked) {
            ShowMessage(message + QStringLiteral("\r\n") + marked, MessageKind::Error);
            LogError(message);
        };
        report.message = [](const QString& message) { ShowMessage(message, MessageKind::Error); };
        // each table of a clone chain numbers its own parameters
        DocFilter f(table, report, QStringLiteral("docfilter%1_").arg(++filterCount));
        try {
            const DocFilterSql result = f.FilterToSQL(filter);
            // reported already; a query it would break is not sent
            if (result.failed)
                throw DocFilterInvalid(QStringLiteral("Filtre non valide, contexte non ouvert : ") + name
                                       + QStringLiteral(" filter=") + filter);
            // setMacro has to come before the assignment of the values: if the query has no where
            // macro it throws, and no value is then kept for a placeholder that the SQL lacks.
            if (!result.sql.isEmpty()) {
                setMacro(sql, macros, QStringLiteral("where"), QStringLiteral(" AND (") + result.sql + u')');
                filterValues = result.values;
            }
        } catch (const DocFilterAbandoned&) {
            // reported; the context opens without the filter
        } catch (const DocFilterInvalid&) {
            // Passed on by type so that OpenContext can log it and leave the query unopened,
            // whereas the other two handlers let the setup continue.
            throw;
        } catch (const Failure&) {
            // a query without &where takes no filter
        }
    }

    const QDomElement condList = table.firstChildElement(QStringLiteral("conditions"));
    // The same list of conditions goes to every level of a clone chain, so a name missing here is
    // skipped without a message: another level may define it.
    for (const QString& c : conditions) {
        const QDomElement cond = childWith(condList, QStringLiteral("condition"), QStringLiteral("name"), c);
        if (cond.isNull())
            continue;
        const QString macro = cond.attribute(QStringLiteral("macro"));
        // A count returns a single aggregate row, and PostgreSQL rejects an ORDER BY on a plain
        // column there.
        if (macro == u"orderby" && mode == u"count")
            continue;
        setMacro(sql, macros, macro, cond.text());
    }

    const QDomElement fields = table.firstChildElement(QStringLiteral("fields"));
    QString select;
    if (mode == u"count") {
        if (!distinctFields.isEmpty()) {
            // Only the first alias is counted: "ville,nom" gives COUNT(DISTINCT ...) on the access
            // expression of ville. The result column is named count__count because contextFunction
            // reads it by that name.
            const QString alias = distinctFields.section(u',', 0, 0);
            const QDomElement f = childWith(fields, QStringLiteral("field"), QStringLiteral("alias"), alias);
            if (f.isNull())
                LogError(QStringLiteral("*** DOCVARIABLE count/distinct: le champ ") + alias
                         + QStringLiteral(" n'existe pas"));
            else
                select = QStringLiteral("COUNT(DISTINCT ") + f.attribute(QStringLiteral("access"))
                         + QStringLiteral(") AS count__count ");
        } else
            select = QStringLiteral("COUNT(*) AS count__count ");
    } else if (mode == u"distinct") {
        QStringList pieces, columns, order;
        const QStringList aliases = distinctFields.split(u',');
        // At most 30 aliases are read, and an empty one ends the list. An unknown alias is logged
        // and left out while the others still count.
        for (int i = 0; i < aliases.size() && i < 30; ++i) {
            const QString alias = aliases.at(i);
            if (alias.isEmpty())
                break;
            const QDomElement f = childWith(fields, QStringLiteral("field"), QStringLiteral("alias"), alias);
            if (f.isNull()) {
                LogError(QStringLiteral("*** DOCVARIABLE distinct: le champ ") + alias
                         + QStringLiteral(" n'existe pas"));
                continue;
            }
            // For alias ville, the value L'Isle yields (ville='L''Isle') and a null yields
            // (!ville): concatenating a null gives null in SQL, so COALESCE falls through to the
            // second form. Both texts are passed in one arg call, so a percent sign inside the
            // access expression is not taken for a place marker.
            const QString access = f.attribute(QStringLiteral("access"));
            // (alias='value') or (!alias); quotes of the value doubled so that
            // the filter reads it back whole
            pieces << QStringLiteral("'('||COALESCE('%1='''||replace((%2)::text,'''','''''')||'''','!%1')||')'")
                          .arg(sqlText(alias), access);
            columns << access + QStringLiteral(" AS ") + alias;
            order << alias;
        }
        if (pieces.isEmpty() || columns.isEmpty())
            LogError(QStringLiteral("*** DOCVARIABLE distinct: aucun champ valide spécifié"));
        select = QStringLiteral("DISTINCT ") + columns.join(u',') + QStringLiteral(", ")
                 + pieces.join(QStringLiteral("||'&'||")) + QStringLiteral(" AS distinctfilter");
        // With SELECT DISTINCT, PostgreSQL accepts only selected expressions in ORDER BY, so the
        // ordering is rebuilt from the chosen aliases. The query must contain an orderby macro,
        // otherwise setMacro throws.
        setMacro(sql, macros, QStringLiteral("orderby"), QStringLiteral("ORDER BY ") + order.join(u','));
    } else if (!fields.firstChildElement(QStringLiteral("field")).isNull()) {
        // a clone without fields keeps its base's select and unique expression
        uniqueExpr.clear();
        QStringList columns;
        for (QDomElement f = fields.firstChildElement(QStringLiteral("field")); !f.isNull();
             f = f.nextSiblingElement(QStringLiteral("field"))) {
            const QString alias = f.attribute(QStringLiteral("alias"));
            const QString access = f.attribute(QStringLiteral("access"));
            columns << access + QStringLiteral(" AS ") + alias;
            // The caller names an alias, but DISTINCT ON needs the expression behind it. If no
            // field has that alias, uniqueExpr stays empty and the select is a plain one.
            if (!unique.isEmpty() && alias == unique)
                uniqueExpr = access;
        }
        select = columns.join(u',');
        if (!uniqueExpr.isEmpty())
            select = QStringLiteral("DISTINCT ON (") + uniqueExpr + QStringLiteral(") ") + select;
    }
    // An empty select leaves the macro as the base table set it.
    if (!select.isEmpty())
        setMacro(sql, macros, QStringLiteral("select"), select);

    const QDomElement macroList = table.firstChildElement(QStringLiteral("macros"));
    for (QDomElement m = macroList.firstChildElement(QStringLiteral("macro")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("macro"))) {
        const QString mname = m.attribute(QStringLiteral("name"));
        // The ordering of the table would break a count and would overwrite the one built for
        // distinct.
        if (mname == u"orderby" && (mode == u"count" || mode == u"distinct"))
            continue;
        QString text = m.text();
        // PostgreSQL wants ORDER BY to begin with the DISTINCT ON expression, and this marker, 14
        // characters long, shows where to put it. With p.id as unique expression, "ORDER BY
        // &uniqueorderby nom" becomes "ORDER BY p.id, nom"; without one the marker just
        // disappears.
        const qsizetype at = text.indexOf(QStringLiteral("&uniqueorderby"));
        if (at >= 0)
            text.replace(at, 14, uniqueExpr.isEmpty() ? QString() : uniqueExpr + u',');
        setMacro(sql, macros, mname, text);
    }

    for (QDomElement p = table.firstChildElement(QStringLiteral("param")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("param"))) {
        bool ok = false;
        // Indexes count from 1 and give the position of the id in the caller's list: index 2 takes
        // the second id. A missing, unreadable or lower index is ignored, while one above 3 throws
        // because paramNames has three places.
        const int index = p.attribute(QStringLiteral("index")).toInt(&ok);
        if (!ok || index < 1)
            continue;
        if (index > 3)
            throw Failure(QStringLiteral("param index %1 out of range in %2").arg(index).arg(name));
        paramNames[index - 1] = p.attribute(QStringLiteral("name"));
    }
}

// False means that the context is unknown and nothing was added. True means that an entry stands
// in adsl at index, even if its query could not be opened, so the caller must test isActive before
// reading and must delete the entry afterwards.
bool TGenDocs::OpenContext(int& index, const QString& mode, const QString& context, const QString& filter,
                           const QString& distinctFields, const QString& unique, const QStringList& conditions,
                           const QList<int>& ids)
{
    if (m_xml.documentElement().isNull() || findTable(context).isNull())
        return false;
    QStringList paramNames{QString(), QString(), QString()};
    auto ds = std::make_unique<TActiveDataset>();
    ds->name = context;
    ds->q = std::make_unique<db::Query>(m_conn);
    // Taken before the move, after which ds is null.
    TActiveDataset& entry = *ds;
    index = adsl.Add(std::move(ds));
    QString sql;
    QHash<QString, QString> macros;
    QList<std::pair<QString, QString>> filterValues;
    int filterCount = 0;
    QString uniqueExpr;
    try {
        SetupQuery(context, mode, filter, distinctFields, unique, conditions, paramNames, sql, macros, filterValues,
                   filterCount, uniqueExpr);
    } catch (const DocFilterInvalid& e) {
        // The entry stays in the list with an unopened query, so the caller sees a context without
        // data instead of unfiltered rows.
        LogError(e.message());
        return true;
    }
    try {
        // macros are the program's texts (gendocs.xml and the checked
        // filter); values of the filter are parameters like the ids
        entry.q->setSql(db::expandMacros(sql, macros));
        for (const auto& [name, value] : filterValues)
            entry.q->setParam(name, value);
        // Names and ids are paired by position, and a parameter that the table does not declare is
        // skipped. contextFunction passes -1 for a second or third id that the field did not give.
        for (int k = 0; k < 3; ++k)
            if (!paramNames.at(k).isEmpty() && k < ids.size())
                entry.q->setParam(paramNames.at(k), ids.at(k));
        entry.q->open();
        Log(QStringLiteral("  Records : %1").arg(entry.q->rowCount()));
    } catch (const std::exception& e) {
        // An error in expanding, binding or opening is logged and goes no further; the inactive
        // query is the only sign left to the caller.
        LogError(FailureText(e));
    }
    return true;
}

} // namespace vesk
