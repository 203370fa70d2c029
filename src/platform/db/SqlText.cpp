/*
 * Tells code in an SQL text apart from literals, quoted names, comments and dollar-quoted bodies,
 * and builds names and array values for the server. skipNonCode() steps over one such part.
 * forEachWord() walks the text with it and hands the range of each marked name to a callback, so
 * the parameter and macro functions differ only in the marker and in what they do with the range.
 * The quoting functions at the end stand apart from this walk. Nothing is kept between calls.
 */
#include "SqlText.h"

namespace vesk::db {

namespace {
bool isIdentStart(QChar c)
{
    // The server takes characters outside ASCII as letters of a name, so 0x80 and up pass even
    // where Qt sees no letter.
    return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80;
}

// Length of a dollar-quote tag "$tag$" starting at i, or 0 when none starts there.
qsizetype dollarTagLength(const QString& s, qsizetype i)
{
    if (s[i] != u'$')
        return 0;
    if (i > 0 && isIdentChar(s[i - 1]))
        return 0; // part of an identifier such as a$b
    qsizetype j = i + 1;
    if (j < s.size() && s[j] == u'$')
        return 2;
    if (j >= s.size() || !isIdentStart(s[j]))
        return 0; // $1 is a positional parameter
    // A tag holds no '$' itself, so the scan stops at the next one: for "$fn$" at i = 0, j stops
    // at 3 and the length is 4.
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == u'_' || s[j].unicode() >= 0x80))
        ++j;
    return (j < s.size() && s[j] == u'$') ? j - i + 1 : 0;
}

// Calls f(b, e) for the names that follow the marker in code, with b on the marker and e just past
// the name. The positions refer to sql, so f must leave that text as it is.
template<typename F> void forEachWord(const QString& sql, QChar marker, F&& f)
{
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n;) {
        const qsizetype skipped = skipNonCode(sql, i);
        if (skipped != i) {
            i = skipped;
            continue;
        }
        const QChar c = sql[i];
        if (c == marker) {
            if (i + 1 < n && sql[i + 1] == marker) {
                i += 2;
                continue;
            } // "::" cast, "&&" operator
            // A colon right after another one starts no parameter: in ":::x" the first two are
            // stepped over and the third is refused here. "&&&x" does give the macro x, after the
            // operator.
            if (i + 1 < n && isIdentStart(sql[i + 1]) && !(i > 0 && marker == u':' && sql[i - 1] == u':')) {
                qsizetype j = i + 1;
                while (j < n && (sql[j].isLetterOrNumber() || sql[j] == u'_'))
                    ++j;
                f(i, j);
                i = j;
                continue;
            }
        }
        ++i;
    }
}
} // namespace

// Needs i inside the text, as s[i] is read at once. It also looks back, up to two characters for
// the E of a literal and one for a '$', so pass the whole text and not a piece cut at i.
qsizetype skipNonCode(const QString& s, qsizetype i)
{
    const qsizetype n = s.size();
    const QChar c = s[i];
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        qsizetype j = s.indexOf(u'\n', i);
        return j < 0 ? n : j + 1;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        int depth = 0;
        qsizetype j = i;
        while (j < n) {
            if (s[j] == u'/' && j + 1 < n && s[j + 1] == u'*') {
                ++depth;
                j += 2;
            } else if (s[j] == u'*' && j + 1 < n && s[j + 1] == u'/') {
                j += 2;
                if (--depth == 0)
                    return j;
            } else
                ++j;
        }
        return n;
    }
    if (c == u'\'') {
        // Backslashes escape only after an E that stands alone. In "date'x'" the e ends a longer
        // word, so a backslash there is a plain character.
        const bool escapes = i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e') && !(i > 1 && isIdentChar(s[i - 2]));
        qsizetype j = i + 1;
        while (j < n) {
            if (escapes && s[j] == u'\\') {
                // This can pass n when the text ends in a backslash; the loop then stops and n is
                // returned.
                j += 2;
                continue;
            }
            if (s[j] == u'\'') {
                if (j + 1 < n && s[j + 1] == u'\'') {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'"') {
        qsizetype j = i + 1;
        while (j < n) {
            if (s[j] == u'"') {
                if (j + 1 < n && s[j + 1] == u'"') {
                    j += 2;
                    continue;
                }
                return j + 1;
            }
            ++j;
        }
        return n;
    }
    if (c == u'$') {
        const qsizetype len = dollarTagLength(s, i);
        if (len == 0)
            return i;
        const QString tag = s.mid(i, len);
        // Only the same tag closes the body: "$a$ x $$ y $a$" runs to its second "$a$".
        const qsizetype end = s.indexOf(tag, i + len);
        return end < 0 ? n : end + len;
    }
    return i;
}

QStringList parameterNames(const QString& sql)
{
    QStringList names;
    forEachWord(sql, u':', [&](qsizetype b, qsizetype e) {
        const QString name = sql.mid(b + 1, e - b - 1);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    });
    return names;
}

QStringList macroNames(const QString& sql)
{
    QStringList names;
    forEachWord(sql, u'&', [&](qsizetype b, qsizetype e) {
        const QString name = sql.mid(b + 1, e - b - 1);
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    });
    return names;
}

QString expandMacros(const QString& sql, const QHash<QString, QString>& macros)
{
    QString out;
    qsizetype last = 0;
    forEachWord(sql, u'&', [&](qsizetype b, qsizetype e) {
        out += QStringView(sql).mid(last, b - last);
        // The keys are lower case, so the name is lowered before the lookup: "&List" finds "list".
        out += macros.value(sql.mid(b + 1, e - b - 1).toLower());
        last = e;
    });
    // A macro leaves last past its marker, so 0 means none was found.
    if (last == 0)
        return sql;
    out += QStringView(sql).mid(last);
    return out;
}

PlaceholderSql toPlaceholders(const QString& sql)
{
    PlaceholderSql r;
    qsizetype last = 0;
    forEachWord(sql, u':', [&](qsizetype b, qsizetype e) {
        const QString name = sql.mid(b + 1, e - b - 1);
        qsizetype idx = -1;
        for (qsizetype k = 0; k < r.parameters.size(); ++k)
            if (r.parameters[k].compare(name, Qt::CaseInsensitive) == 0) {
                idx = k;
                break;
            }
        // A repeated name reuses its number: ":a + :b + :A" becomes "$1 + $2 + $1" with the
        // parameters a and b.
        if (idx < 0) {
            r.parameters << name;
            idx = r.parameters.size() - 1;
        }
        r.sql += QStringView(sql).mid(last, b - last);
        r.sql += u'$' + QString::number(idx + 1);
        last = e;
    });
    r.sql += QStringView(sql).mid(last);
    return r;
}

QString quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString intArrayLiteral(const QList<int>& values)
{
    QStringList parts;
    parts.reserve(values.size());
    for (int v : values)
        parts << QString::number(v);
    return u'{' + parts.join(u',') + u'}';
}

QString textArrayLiteral(const QStringList& values)
{
    QStringList quoted;
    quoted.reserve(values.size());
    for (QString v : values) {
        // Backslashes go first; otherwise those added before the quotes would be doubled again.
        v.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        // The quotes keep an empty text, a comma or the word NULL as text; a bare NULL would be
        // read as a null element.
        quoted << u'"' + v + u'"';
    }
    return u'{' + quoted.join(u',') + u'}';
}

QString qualifiedName(const QString& name)
{
    const QStringList parts = name.split(u'.');
    bool plain = parts.size() <= 2;
    for (const QString& p : parts) {
        if (p.isEmpty() || !(p[0].isLetter() || p[0] == u'_'))
            plain = false;
        for (QChar c : p)
            if (!(c.isLetterOrNumber() || c == u'_'))
                plain = false;
    }
    if (!plain)
        return quoteIdentifier(name);
    QStringList quoted;
    // The server does not fold quoted names, so the folding happens here: Public.Rights_T becomes
    // "public"."rights_t".
    for (const QString& p : parts)
        quoted << quoteIdentifier(p.toLower());
    return quoted.join(u'.');
}

} // namespace vesk::db
