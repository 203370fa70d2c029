#pragma once
// The filter language of document templates, e.g.
//   (cop_role~'^(E|SE)$')&(cop_iscontrolled=TRUE)
// turned into an SQL condition on a context's query: aliases become the
// SQL expressions that the context's definition gives them, operators are
// checked against a fixed list, and values never enter the SQL text: each
// becomes a parameter whose value is bound when the query runs.

#include "platform/core/Failure.h"

#include <QDomElement>
#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>
#include <utility>

namespace vesk {

// What the translation reports on the way.
struct DocFilterReport {
    // A syntax error: the message, and the filter with the character at
    // fault marked "[B][COLOR=red]c[/COLOR][/B]".
    std::function<void(const QString& message, const QString& markedFilter)> syntaxError;
    // An unknown alias or operator (a message box).
    std::function<void(const QString& message)> message;
};

// A filter abandoned after a report (too deep, or a parenthesis closed at
// the first level): the context opens without it.
class DocFilterAbandoned : public Failure {
public:
    using Failure::Failure;
};

// A filter whose translation reported an error: its SQL is never sent, and
// the context is not opened.
class DocFilterInvalid : public Failure {
public:
    using Failure::Failure;
};

struct DocFilterSql {
    QString sql;                               // with :name parameters
    QList<std::pair<QString, QString>> values; // parameter name, value text
    bool failed = false;                       // an error was reported on the way: sql is not to be sent
};

class DocFilter {
public:
    static constexpr int MaxLevel = 30;

    // table: the context's element of gendocs.xml; its document is searched
    // for the table a clone attribute names. Parameters are named
    // paramPrefix + 1, 2 ...
    DocFilter(const QDomElement& table, DocFilterReport report, QString paramPrefix = QStringLiteral("docfilter"));

    // Raises DocFilterAbandoned.
    DocFilterSql FilterToSQL(const QString& filter);

    QString GetFieldName(const QString& alias);
    QString CheckOperator(const QString& op);

    // Old share-chain keywords (ROLE:, CTRL, NOTCTRL, CHAIN:,
    // ISCOEDMANAGER:) as a filter of this language; a bad ISCOEDMANAGER
    // value goes to error with its message.
    static QString ConvertLegacyShareChainFilter(const QString& old, const std::function<void(const QString&)>& error);
    // Whether the evaluator converts this filter of that context.
    static bool IsLegacyShareChainFilter(const QString& context, const QString& filter);
    // The value text of a filter, quotes included, as the value it stands for.
    static QString ValueOf(const QString& written);

private:
    struct Level {
        int state = 0;
        QString field, op, value;
    };
    QString LevelToSQL(const Level& l);
    QString FilterValue(const QString& value);
    void FilterError(const QString& message);

    QDomElement m_table;
    DocFilterReport m_report;
    QString m_prefix;
    QString m_filter;
    qsizetype m_pos = 0;
    DocFilterSql m_result;
};

} // namespace vesk
