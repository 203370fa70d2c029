#pragma once
// The statement a list shows, built from a list template's field names, a
// field catalogue and the owner's callbacks, without a server or a window.
// Every list statement has one shape: a first common table expression
// "myselect" gathers the keys of the main table that pass the owner's
// conditions, and the outer SELECT joins the main table to it and adds the
// template's columns.

#include "platform/core/Failure.h"
#include "platform/i18n/ResourceString.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vesk {

// One field of a catalogue.
class TSLField {
public:
    QString fieldname; // the name template rows store
    QString descr_short;
    QString descr_long;
    bool primarykey = false;     // the key column of the list's main table
    bool alwaysincluded = false; // selected even when the template lacks it
    // Names of Boolean result columns that style the rows or this cell.
    QString disableline_fieldname;
    QString highlightline_fieldname;
    QString greyoutitem_fieldname;
    QString erroritem_fieldname;

    static TSLField create(const QString& Afieldname, const QString& AShort, const QString& ALong, bool IsPrimaryKey);
    static TSLField createFull(const QString& Afieldname, const QString& AShort, const QString& ALong,
                               const QString& ADisableLine_Fieldname, const QString& AHighlightLine_Fieldname,
                               const QString& Agreyoutitem_fieldname, const QString& Aerroritem_fieldname,
                               bool IsPrimaryKey, bool IsAlwaysIncluded);
};

// A catalogue: entries by field name (exact, case-sensitive keys).
using TSLTable = QHash<QString, TSLField>;

// Adds an entry under its own name.
void AddSLField(TSLTable& table, TSLField field);

namespace frameSmartList {
VESK_DECLARE_RESOURCESTRING(Err_RefusedFieldName);
VESK_DECLARE_RESOURCESTRING(Err_RefusedTableName);
} // namespace frameSmartList

// The statement of one level, before it is opened.
struct TListStatement {
    QString sql;
    QHash<QString, QVariant> params; // by name as the owner added it
};

// A template name that may not reach the SQL; the message names it.
class ListTemplateRefused : public Failure {
public:
    using Failure::Failure;
};

class ListStatementBuilder {
public:
    // Rewrites a field name into the select-list item that yields it, adding
    // the pieces the item needs; names it does not know stay as they are.
    using FieldCallback = std::function<void(ListStatementBuilder& builder, QString& fieldname)>;
    // Adds the owner's conditions and parameters, once per build.
    using FilterCallback = std::function<void(ListStatementBuilder& builder)>;

    // Pieces the callbacks add while a statement is being built. A join is
    // added once, compared without case; AddToWith puts it in "myselect" too.
    void AddWhere(const QString& s) { m_where << s; }
    void AddWith(const QString& s) { m_with << s; }
    void AddJoin(const QString& s, bool AddToWith = false);
    void AddParam(const QString& s, const QVariant& value) { m_params.insert(s, value); }

    // The statement: the pieces of an earlier build are dropped first.
    // Raises ListTemplateRefused, before anything changes, for a main table
    // that is not a plain name or a template field that neither the
    // catalogue holds nor is a plain or qualified column name.
    TListStatement Build(const TSLTable& catalogue, const QStringList& templateFields, const QString& maintable,
                         const QString& keyColumn, const QString& alias, const FieldCallback& addField,
                         const FilterCallback& addFilter, bool DoDistinct, const QString& orderByColumn = {});

    // What the callbacks added during the last build.
    const QHash<QString, QVariant>& params() const { return m_params; }

private:
    QStringList m_where, m_with, m_joins, m_withJoins;
    QHash<QString, QVariant> m_params;
};

} // namespace vesk
