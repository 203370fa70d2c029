// The frame's statement: the owner's pieces, the template's fields as the
// catalogue and the field callback make them, and the one shape every list
// statement has.
#include "frameSmartList.h"

#include "platform/db/SqlText.h"
#include "shell/Ravav32.h"

#include <QRegularExpression>
#include <QSet>

namespace vesk {

using namespace frameSmartList;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// A name written by hand or by an older program in a template row: a plain
// identifier, or a table alias and a column.
bool isPlainName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(name).hasMatch();
}

// A template name that the catalogue does not hold reaches the server as
// quoted identifiers only, folded as the server folds unquoted names.
QString quotedPlainName(const QString& name)
{
    QStringList parts;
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

void TfrmSmartList::checkInstanciated() const
{
    if (!m_instanciated)
        throw Failure(QStringLiteral("TFrmSmartList not instantiated"));
}

void TfrmSmartList::AddWhere(const QString& s)
{
    checkInstanciated();
    m_wherelist << s;
}

void TfrmSmartList::AddWith(const QString& s)
{
    checkInstanciated();
    m_withlist << s;
}

void TfrmSmartList::AddJoin(const QString& s, bool AddToWith)
{
    checkInstanciated();
    if (!containsText(m_joinlist, s))
        m_joinlist << s;
    if (AddToWith && !containsText(m_withjoinlist, s))
        m_withjoinlist << s;
}

void TfrmSmartList::AddParam(const QString& s, const QVariant& value)
{
    checkInstanciated();
    m_paramlist.insert(s, value);
}

TListStatement TfrmSmartList::BuildStatement(const TSLTable& catalogue, const QStringList& templateFields, const QString& maintable,
                                             const QString& keyColumn, const QString& alias,
                                             const TAddFieldCallback& CBAddField,
                                             const TAddFilterCallback& CBAddFilter, bool DoDistinct,
                                             const QString& orderByColumn)
{
    checkInstanciated();
    // Refuse before anything changes: the owner's pieces of the last build
    // stay as they were.
    static const QRegularExpression tableRe(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!tableRe.match(maintable).hasMatch())
        throw TemplateRefused(Err_RefusedTableName.format({maintable}));
    for (const QString& f : templateFields)
        if (!catalogue.contains(f) && !isPlainName(f))
            throw TemplateRefused(Err_RefusedFieldName.format({f}));

    m_wherelist.clear();
    m_withlist.clear();
    m_joinlist.clear();
    m_withjoinlist.clear();
    m_paramlist.clear();
    QStringList selectList;
    QSet<QString> seen;

    if (CBAddFilter)
        CBAddFilter(*this);

    // A name of the catalogue or of the program goes to the callback and
    // comes back as program text; any other name only as quoted names.
    auto item = [&](const QString& name, bool trusted) {
        QString s = name;
        if (CBAddField)
            CBAddField(*this, s);
        if (!trusted && s == name)
            s = quotedPlainName(name);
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
        for (const QString* style : {&entry->disableline_fieldname, &entry->highlightline_fieldname,
                                     &entry->greyoutitem_fieldname, &entry->erroritem_fieldname})
            if (!style->isEmpty())
                item(*style, true);
    }
    for (const TSLField& e : std::as_const(catalogue)) {
        if (!(e.primarykey || e.alwaysincluded) || seen.contains(e.fieldname))
            continue;
        seen.insert(e.fieldname);
        item(e.fieldname, true);
    }
    const QString highlight = QStringLiteral("List_Highlight1");
    QString h = highlight;
    if (CBAddField)
        CBAddField(*this, h);
    if (h != highlight)
        selectList << h;

    const QString distinct = DoDistinct ? QStringLiteral("DISTINCT ") : QString();
    const QString conditions = m_wherelist.join(CRLF + QStringLiteral("  AND "));
    QString sql;
    sql += QStringLiteral("WITH myselect AS (") + CRLF;
    sql += QStringLiteral("  SELECT ") + distinct + alias + u'.' + keyColumn + CRLF;
    sql += QStringLiteral("  FROM ") + maintable + u' ' + alias + CRLF;
    for (const QString& j : std::as_const(m_withjoinlist))
        sql += j + CRLF;
    if (!m_wherelist.isEmpty())
        sql += QStringLiteral("  WHERE ") + conditions + CRLF;
    sql += QStringLiteral(") ") + CRLF;
    if (!m_withlist.isEmpty())
        sql += QStringLiteral(", ") + m_withlist.join(QStringLiteral(", ")) + CRLF;
    sql += QStringLiteral("SELECT ") + distinct + selectList.join(QStringLiteral(", ")) + CRLF;
    sql += QStringLiteral("FROM ") + maintable + u' ' + alias + CRLF;
    sql += QStringLiteral("JOIN myselect ON myselect.") + keyColumn + u'=' + alias + u'.' + keyColumn + CRLF;
    for (const QString& j : std::as_const(m_joinlist))
        sql += j + CRLF;
    if (!m_wherelist.isEmpty())
        sql += QStringLiteral("WHERE ") + conditions + CRLF;
    if (!orderByColumn.isEmpty())
        sql += QStringLiteral("ORDER BY ") + alias + u'.' + orderByColumn + CRLF;
    return {sql, m_paramlist};
}

} // namespace vesk
