#pragma once
// Reading SQL text the way the server's own client does: what is code and
// what is inside literals, quoted names, comments and dollar-quoted bodies.
// On that basis: ":name" parameters become "$n" placeholders and "&name"
// macros are replaced by their program-built texts.

#include <QHash>
#include <QString>
#include <QStringList>

namespace vesk::db {

// When a string literal, quoted identifier, comment or dollar-quoted body
// starts at position i, the position just past its end (the end of the text
// when it is not closed); otherwise i itself.
qsizetype skipNonCode(const QString& sql, qsizetype i);

// Names of the ":name" parameters, in order of first appearance, each once
// (compared without regard to case). "::" casts are not parameters.
QStringList parameterNames(const QString& sql);

// Names of the "&name" macros, in order of first appearance, each once.
QStringList macroNames(const QString& sql);

// Replaces every "&name" macro by its text (a name without a text becomes
// empty). Macro texts are inserted as they are: only the program builds them.
QString expandMacros(const QString& sql, const QHash<QString, QString>& macros /* keys lower case */);

struct PlaceholderSql {
    QString sql;            // with $1, $2 ... in place of the parameters
    QStringList parameters; // parameter name of $1, $2 ... (as first written)
};
PlaceholderSql toPlaceholders(const QString& sql);

// Quotes an identifier for the server: doubled inner quotes, always quoted.
QString quoteIdentifier(const QString& name);

// Array values for a parameter ("{1,2,3}", "{\"a\",\"b\"}"), cast in the
// statement (":ids::integer[]", ":codes::text[]"). Every text element is
// quoted, its quotes and backslashes escaped.
QString intArrayLiteral(const QList<int>& values);
QString textArrayLiteral(const QStringList& values);
// A name the program writes in SQL (table of a bulk load, for instance):
// unquoted identifiers fold to lower case as the server does; dotted names
// keep their schema; anything else is quoted whole.
QString qualifiedName(const QString& name);

} // namespace vesk::db
