/*
 * Scans a filter one character at a time and writes the matching SQL condition, keeping one Level
 * per open parenthesis. A level's state runs from 0 (alias) to 1 (operator) to 2 (value); 3 means
 * a parenthesis has just closed. Each closing parenthesis passes its level to LevelToSQL, which
 * resolves the alias, checks the operator and stores the value as a parameter. Most errors only
 * set the failed flag of the shared result and let the scan go on, so failed must be read before
 * the SQL is used. The legacy conversion is separate and produces text for FilterToSQL to read.
 */
#include "DocFilter.h"

#include "platform/db/SqlText.h"

#include <QDomDocument>
#include <QStringList>

namespace vesk {

DocFilter::DocFilter(const QDomElement& table, DocFilterReport report, QString paramPrefix)
    : m_table(table), m_report(std::move(report)), m_prefix(std::move(paramPrefix))
{}

void DocFilter::FilterError(const QString& message)
{
    // Once the scan is over, m_pos equals the filter's length, so a missing closing parenthesis is
    // reported with the filter unmarked.
    QString marked = m_filter;
    if (m_pos >= 0 && m_pos < m_filter.size())
        marked = m_filter.left(m_pos) + QStringLiteral("[B][COLOR=red]") + m_filter.at(m_pos)
                 + QStringLiteral("[/COLOR][/B]") + m_filter.mid(m_pos + 1);
    m_result.failed = true;
    if (m_report.syntaxError)
        m_report.syntaxError(message, marked);
}

// If aliases a and b stand for t.a and t.b, (a='x')&(!b) gives (t.a=:docfilter1) AND (t.b IS NULL
// ) and one value, x. The result is reset on entry, so one object can translate several filters in
// turn.
DocFilterSql DocFilter::FilterToSQL(const QString& filter)
{
    m_filter = filter;
    m_result = {};
    // Reading starts at level 1 and index 0 stays unused; the extra entry makes levels[MaxLevel]
    // valid.
    QList<Level> levels(MaxLevel + 1);
    int L = 1;
    bool inQuote = false;
    QString out;
    for (m_pos = 0; m_pos < filter.size(); ++m_pos) {
        const QChar c = filter.at(m_pos);
        Level& lv = levels[L];
        // Before any alias, ! goes into the field; after one, it starts a negated operator, as in
        // a!=1. The state is left alone, so the = that follows is still accepted.
        if (c == u'!') {
            if (inQuote)
                lv.value += c;
            else if (lv.state == 0 && lv.field.isEmpty())
                lv.field += c; // an IS NULL test
            else
                lv.op += c;
        } else if (c == u'&' || c == u'|') {
            if (inQuote)
                lv.value += c;
            else {
                // Conditions join only after a closing parenthesis: (a=1)&(b=2) passes, while
                // a=1&b=2 is reported.
                if (lv.state != 3)
                    FilterError(QStringLiteral("Logical operator %1 forbidden here").arg(c));
                out += c == u'&' ? QStringLiteral(" AND ") : QStringLiteral(" OR ");
                lv.state = 0;
            }
        } else if (c == u'\'') {
            if (lv.state == 0 || lv.state == 3)
                FilterError(QStringLiteral("Single quote invalid here"));
            else {
                lv.state = 2;
                lv.value += c;
                // A doubled quote toggles this twice, so 'O''Brien' stays one quoted value. The
                // quotes are kept in the value until ValueOf strips them.
                inQuote = !inQuote;
            }
        } else if (c == u'(') {
            if (inQuote)
                lv.value += c;
            else {
                ++L;
                if (L > MaxLevel) {
                    FilterError(QStringLiteral("MaxLevel (%1) reached").arg(MaxLevel));
                    // levels has no entry at this depth, so the scan cannot go on after the
                    // report.
                    throw DocFilterAbandoned(QStringLiteral("MaxLevel (%1) reached").arg(MaxLevel));
                }
                // Clears what an earlier parenthesis of the same depth left, or the new alias
                // would be appended to the old one.
                levels[L] = Level();
                out += u'(';
            }
        } else if (c == u')') {
            if (inQuote)
                lv.value += c;
            else {
                if (L == 1) {
                    FilterError(QStringLiteral("Too many closing parenthesis"));
                    throw DocFilterAbandoned(QStringLiteral("Too many closing parenthesis"));
                }
                out += LevelToSQL(lv) + u')';
                --L;
                // The enclosing level now accepts & or |, while an alias character or a comparison
                // is reported.
                levels[L].state = 3;
            }
        } else if (c == u'<' || c == u'=' || c == u'>' || c == u'~') {
            if (inQuote)
                lv.value += c;
            else {
                if (lv.state == 2 || lv.state == 3)
                    FilterError(QStringLiteral("Operator %1 forbidden here").arg(c));
                lv.state = 1;
                lv.op += c;
            }
        } else {
            switch (lv.state) {
            case 0: lv.field += c; break;
            case 1:
                lv.state = 2;
                lv.value += c;
                break;
            case 2: lv.value += c; break;
            default: FilterError(QStringLiteral("Character %1 invalid here").arg(c));
            }
        }
    }
    if (L != 1)
        FilterError(QStringLiteral("Not enough closing parenthesis"));
    // Adds nothing when the first level held only parentheses, but translates a bare a=1 written
    // without them.
    out += LevelToSQL(levels[L]);
    m_result.sql = out;
    return m_result;
}

QString DocFilter::LevelToSQL(const Level& l)
{
    if (l.field.trimmed().isEmpty())
        return {};
    if (!l.op.isEmpty())
        return GetFieldName(l.field) + CheckOperator(l.op) + FilterValue(l.value);
    // An alias with no operator is a presence test: (a) asks for IS NOT NULL and (!a) for IS NULL.
    if (!l.field.startsWith(u'!'))
        return GetFieldName(l.field) + QStringLiteral(" IS NOT NULL ");
    if (l.field == u"!") {
        m_result.failed = true;
        if (m_report.message)
            m_report.message(QStringLiteral("filter: invalid fieldname ") + l.field);
        return QStringLiteral("ERR");
    }
    return GetFieldName(l.field.mid(1)) + QStringLiteral(" IS NULL ");
}

// For a cloned table, the original's fields are searched first, so its definition wins when both
// declare the same alias.
QString DocFilter::GetFieldName(const QString& alias)
{
    auto find = [&alias](const QDomElement& table) -> QString {
        const QDomElement fields = table.firstChildElement(QStringLiteral("fields"));
        for (QDomElement f = fields.firstChildElement(QStringLiteral("field")); !f.isNull();
             f = f.nextSiblingElement(QStringLiteral("field")))
            if (f.attribute(QStringLiteral("alias")) == alias)
                return f.attribute(QStringLiteral("access"));
        return {};
    };
    QString access;
    const QString clone = m_table.attribute(QStringLiteral("clone"));
    if (!clone.isEmpty()) {
        const QDomElement root = m_table.ownerDocument().documentElement();
        for (QDomElement t = root.firstChildElement(QStringLiteral("table")); !t.isNull();
             t = t.nextSiblingElement(QStringLiteral("table")))
            if (t.attribute(QStringLiteral("name")) == clone) {
                access = find(t);
                break;
            }
    }
    if (access.isEmpty())
        access = find(m_table); // the clone's own additions
    if (!access.isEmpty())
        return access;
    m_result.failed = true;
    if (m_report.message)
        m_report.message(QStringLiteral("filter/GetFieldName: champ inconnu : \"%1\"").arg(alias));
    // makes the query fail; the alias is quoted, never pasted as SQL
    return QStringLiteral("ERR ") + db::quoteIdentifier(alias) + QStringLiteral(" notfound");
}

// The leading ! is set aside during the check and put back afterwards, so !~~ becomes !~*.
QString DocFilter::CheckOperator(const QString& written)
{
    QString op = written;
    const bool negate = op.startsWith(u'!');
    if (negate)
        op.remove(0, 1);
    if (op == u"~~")
        op = QStringLiteral("~*");
    static const QStringList valid{"=", "<>", "<", ">", "<=", ">=", "~", "~*"};
    if (!valid.contains(op)) {
        m_result.failed = true;
        if (m_report.message)
            m_report.message(QStringLiteral("filter: invalid compare operator : ") + op);
        return QStringLiteral("ERROP");
    }
    return negate ? u'!' + op : op;
}

// Turns 'O''Brien' into O'Brien; text that does not start with a quote is returned unchanged.
QString DocFilter::ValueOf(const QString& written)
{
    QString v = written;
    if (v.startsWith(u'\'')) {
        v.remove(0, 1);
        if (v.endsWith(u'\''))
            v.chop(1);
        v.replace(QStringLiteral("''"), QStringLiteral("'"));
    }
    return v;
}

QString DocFilter::FilterValue(const QString& value)
{
    // Numbered from the count of values already stored, so names stay distinct within one filter.
    const QString name = m_prefix + QString::number(m_result.values.size() + 1);
    m_result.values.append({name, ValueOf(value)});
    return u':' + name;
}

bool DocFilter::IsLegacyShareChainFilter(const QString& context, const QString& filter)
{
    if (!context.startsWith(QStringLiteral("copyright")))
        return false;
    // Filters in the current language do not match by their aliases: cop_iscontrolled does not
    // contain CTRL, and cop_role is not followed by a colon.
    const QString f = filter.toUpper();
    return f.contains(QStringLiteral("ROLE:")) || f.contains(QStringLiteral("CTRL"))
           || f.contains(QStringLiteral("CHAIN:")) || f.contains(QStringLiteral("ISCOEDMANAGER:"));
}

// ROLE:E,SE&CTRL becomes (cop_role~'^(E|SE)$')&(cop_iscontrolled=TRUE). The quotes matter, since
// they keep FilterToSQL from reading the inner | and parentheses as syntax. Parts with no known
// keyword are left out.
QString DocFilter::ConvertLegacyShareChainFilter(const QString& old, const std::function<void(const QString&)>& error)
{
    QStringList parts;
    for (const QString& part : old.split(u'&')) {
        const QString up = part.toUpper();
        const QString after = part.section(u':', 1).toUpper();
        if (up.left(5) == u"ROLE:")
            parts << QStringLiteral("(cop_role~'^(") + after.split(u',').join(u'|') + QStringLiteral(")$')");
        else if (up.left(4) == u"CTRL")
            parts << QStringLiteral("(cop_iscontrolled=TRUE)");
        else if (up.left(7) == u"NOTCTRL")
            parts << QStringLiteral("(cop_iscontrolled<>TRUE)");
        else if (up.left(6) == u"CHAIN:")
            parts << QStringLiteral("(cop_chain='") + after + QStringLiteral("')");
        else if (up.left(14) == u"ISCOEDMANAGER:") {
            // Any other value calls error, if one was given, and adds no condition; the other
            // parts are still converted.
            if (after == u"TRUE" || after == u"FALSE")
                parts << QStringLiteral("(cop_iscoedmanager=") + after + u')';
            else if (error)
                error(QStringLiteral("the ISCOEDMANAGER filter must be either TRUE or FALSE, you indicated ") + after);
        }
    }
    parts.removeAll(QString());
    return parts.join(u'&');
}

} // namespace vesk
