/*
 * Turns a template's field names into the SQL text and parameters of a list. Build first checks
 * the names, then drops the pieces of the last build and calls the owner's callbacks, which add
 * conditions, joins and parameters through the Add methods. These pieces collect in the builder's
 * members until the text is put together at the end. The members are shared state, so a builder
 * serves one build at a time.
 */
#include "ListStatement.h"

#include "platform/db/SqlText.h"

#include <QRegularExpression>
#include <QSet>

namespace vesk {

namespace frameSmartList {
VESK_RESOURCESTRING(frameSmartList, Err_RefusedFieldName,
                    "Le modèle de liste nomme un champ qui n'est pas un nom de colonne : %s");
VESK_RESOURCESTRING(frameSmartList, Err_RefusedTableName,
                    "Le modèle de liste nomme une table qui n'est pas un nom de table : %s");
} // namespace frameSmartList

using namespace frameSmartList;

TSLField TSLField::create(const QString& Afieldname, const QString& AShort, const QString& ALong, bool IsPrimaryKey)
{
    TSLField f;
    f.fieldname = Afieldname;
    f.descr_short = AShort;
    f.descr_long = ALong;
    f.primarykey = IsPrimaryKey;
    return f;
}

TSLField TSLField::createFull(const QString& Afieldname, const QString& AShort, const QString& ALong,
                              const QString& ADisableLine_Fieldname, const QString& AHighlightLine_Fieldname,
                              const QString& Agreyoutitem_fieldname, const QString& Aerroritem_fieldname,
                              bool IsPrimaryKey, bool IsAlwaysIncluded)
{
    TSLField f = create(Afieldname, AShort, ALong, IsPrimaryKey);
    f.disableline_fieldname = ADisableLine_Fieldname;
    f.highlightline_fieldname = AHighlightLine_Fieldname;
    f.greyoutitem_fieldname = Agreyoutitem_fieldname;
    f.erroritem_fieldname = Aerroritem_fieldname;
    f.alwaysincluded = IsAlwaysIncluded;
    return f;
}

void AddSLField(TSLTable& table, TSLField field)
{
    // Copied before the move: taking the key from the field in the same call could read a string
    // already moved away. An entry of the same name is replaced.
    const QString name = field.fieldname;
    table.insert(name, std::move(field));
}

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A name written by hand or by an older program in a template row: a plain
// identifier, or a table alias and a column.
bool isPlainName(const QString& name)
{
    // Accepts title and r.title, but not a.b.c, 1st or count(*).
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

// A template name that the catalogue does not hold reaches the server as
// quoted identifiers only, folded as the server folds unquoted names.
QString quotedPlainName(const QString& name)
{
    QStringList parts;
    // Each part is quoted on its own so that the dot still separates alias and column: R.Title
    // becomes "r"."title".
    for (const QString& p : name.split(u'.'))
        parts << db::quoteIdentifier(p.toLower());
    return parts.join(u'.');
}

bool containsText(const QStringList& list, const QString& s)
{
    for (const QString& t : list)
        if (t.compare(s, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

// A join goes into the outer SELECT in any case, and into myselect on request. The two lists are
// checked separately, so a later call with AddToWith still adds a join that was first added
// without it.
void ListStatementBuilder::AddJoin(const QString& s, bool AddToWith)
{
    if (!containsText(m_joins, s))
        m_joins << s;
    if (AddToWith && !containsText(m_withJoins, s))
        m_withJoins << s;
}

TListStatement ListStatementBuilder::Build(const TSLTable& catalogue, const QStringList& templateFields,
                                           const QString& maintable, const QString& keyColumn, const QString& alias,
                                           const FieldCallback& addField, const FilterCallback& addFilter,
                                           bool DoDistinct, const QString& orderByColumn)
{
    // Refuse before anything changes: the owner's pieces of the last build
    // stay as they were.
    static const QRegularExpression tableRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // The table name enters the SQL unquoted, so a single identifier is required, without even a
    // schema prefix.
    if (!tableRe.match(maintable).hasMatch())
        throw ListTemplateRefused(Err_RefusedTableName.format({maintable}));
    for (const QString& f : templateFields)
        if (!catalogue.contains(f) && !isPlainName(f))
            throw ListTemplateRefused(Err_RefusedFieldName.format({f}));

    m_where.clear();
    m_with.clear();
    m_joins.clear();
    m_withJoins.clear();
    m_params.clear();
    QStringList selectList;
    QSet<QString> seen;

    // Runs before the fields, so the joins the conditions need come ahead of those that the
    // columns add.
    if (addFilter)
        addFilter(*this);

    // A name of the catalogue or of the program goes to the callback and
    // comes back as program text; any other name only as quoted names.
    auto item = [&](const QString& name, bool trusted) {
        QString s = name;
        if (addField)
            addField(*this, s);
        // An unchanged name means that the callback did not know it, so it is quoted. Changed text
        // is the callback's own and is kept as it stands.
        if (!trusted && s == name)
            s = quotedPlainName(name);
        // Text without a dot is taken for a column of the main table: with alias r, title becomes
        // r.title. A callback that returns an expression must therefore have a dot in it, or it
        // gets the prefix too.
        if (!s.contains(u'.'))
            s = alias + u'.' + s;
        selectList << s;
    };

    for (const QString& f : templateFields) {
        if (seen.contains(f))
            continue;
        seen.insert(f);
        const auto entry = catalogue.constFind(f);
        item(f, entry != catalogue.constEnd());
        if (entry == catalogue.constEnd())
            continue;
        // The columns that style a field are selected right after it, through the same callback,
        // so that the grid finds them in the result.
        for (const QString* style : {&entry->disableline_fieldname, &entry->highlightline_fieldname,
                                     &entry->greyoutitem_fieldname, &entry->erroritem_fieldname})
            if (!style->isEmpty())
                item(*style, true);
    }
    // Adds the key and the always included fields that the template left out. They follow the
    // template's columns, in the hash's order, which is not fixed.
    for (const TSLField& e : std::as_const(catalogue)) {
        if (!(e.primarykey || e.alwaysincluded) || seen.contains(e.fieldname))
            continue;
        seen.insert(e.fieldname);
        item(e.fieldname, true);
    }
    // Offers the callback a reserved name. If it comes back changed, the list has a highlight
    // column; if not, nothing is selected. It bypasses item, so no alias is put in front.
    const QString highlight = QStringLiteral("List_Highlight1");
    QString h = highlight;
    if (addField)
        addField(*this, h);
    if (h != highlight)
        selectList << h;

    const QString distinct = DoDistinct ? QStringLiteral("DISTINCT ") : QString();
    // The same conditions are used in myselect and in the outer SELECT, so a condition on a joined
    // table needs its join added with AddToWith. They are joined by a bare AND; one that contains
    // OR must bring its own parentheses.
    const QString conditions = m_where.join(CRLF + QStringLiteral("  AND "));
    QString sql;
    sql += QStringLiteral("WITH myselect AS (") + CRLF;
    sql += QStringLiteral("  SELECT ") + distinct + alias + u'.' + keyColumn + CRLF;
    sql += QStringLiteral("  FROM ") + maintable + u' ' + alias + CRLF;
    for (const QString& j : std::as_const(m_withJoins))
        sql += j + CRLF;
    if (!m_where.isEmpty())
        sql += QStringLiteral("  WHERE ") + conditions + CRLF;
    sql += QStringLiteral(") ") + CRLF;
    // Further table expressions follow myselect, hence the leading comma, and may refer to it.
    if (!m_with.isEmpty())
        sql += QStringLiteral(", ") + m_with.join(QStringLiteral(", ")) + CRLF;
    sql += QStringLiteral("SELECT ") + distinct + selectList.join(QStringLiteral(", ")) + CRLF;
    sql += QStringLiteral("FROM ") + maintable + u' ' + alias + CRLF;
    sql += QStringLiteral("JOIN myselect ON myselect.") + keyColumn + u'=' + alias + u'.' + keyColumn + CRLF;
    for (const QString& j : std::as_const(m_joins))
        sql += j + CRLF;
    if (!m_where.isEmpty())
        sql += QStringLiteral("WHERE ") + conditions + CRLF;
    // With DISTINCT, PostgreSQL accepts only an ordering column that is also selected. Without a
    // column the row order is left to the server.
    if (!orderByColumn.isEmpty())
        sql += QStringLiteral("ORDER BY ") + alias + u'.' + orderByColumn + CRLF;
    return {sql, m_params};
}

} // namespace vesk
