#pragma once
// The central data module: the program's one connection, its scratch
// queries, and the helpers through which one-off statements run and report
// their failures with the statement's text.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>

namespace vesk {

class TDM : public QObject {
    Q_OBJECT
public:
    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    db::Connection PgConnection1;
    // Scratch queries: every helper below replaces the statement of qAlter,
    // so rows read from it after OpenRequeteP must be read before the next call.
    db::Query qAlter;
    db::Query q;
    db::Query q2;
    // The translation table, opened on first use.
    db::Query qTranslations;

    QString DBSchema = QStringLiteral("public");

    // Runs a statement; a failure is shown with the statement and raised again.
    void ExecRequete(const QString& sql);
    // Runs a statement with one parameter; a failure is shown, not raised.
    void ExecRequete1(const QString& sql, const QString& paramName, const QVariant& value);
    // Runs a statement with parallel lists of parameter names and values; a
    // failure is shown by its kind, and only unexpected failures are raised.
    void ExecRequeteP(const QString& sql, const QStringList& paramNames, const QVariantList& paramValues);
    // Opens qAlter on a query; a failure is shown, not raised.
    void OpenRequeteP(const QString& sql, const QStringList& paramNames, const QVariantList& paramValues);
    // The first column of the first row; a null QVariant holding nullptr
    // when there is no row; an invalid QVariant after a failure (shown).
    QVariant GetValueP(const QString& sql, const QStringList& paramNames, const QVariantList& paramValues);
    // Whether a base table of that name exists in DBSchema, ignoring case.
    bool TableExists(const QString& name);

    // Loads the statement into the query and binds the parameters by the
    // kind of each value. Raises on a count mismatch or a value it cannot send.
    static void doPrepareRequeteP(db::Query& query, const QString& sql, const QStringList& paramNames,
                                  const QVariantList& paramValues);
};

// The one data module of the running program (set by whoever creates it).
extern TDM* DM;

// The message ExecRequeteP shows for a failure: a server error, another
// database-access error, or any other exception.
QString SqlFailureText(const std::exception& e, const QString& sql);

} // namespace vesk
