// The frame's statement: the owner's pieces go to the statement builder,
// whose callbacks are the owner's, given this frame.
#include "frameSmartList.h"

namespace vesk {

// Each method below calls this first, so a frame whose m_instanciated flag is unset throws a
// Failure before its statement is touched.
void TfrmSmartList::checkInstanciated() const
{
    if (!m_instanciated)
        throw Failure(QStringLiteral("TFrmSmartList not instantiated"));
}

void TfrmSmartList::AddWhere(const QString& s)
{
    checkInstanciated();
    m_statement.AddWhere(s);
}

void TfrmSmartList::AddWith(const QString& s)
{
    checkInstanciated();
    m_statement.AddWith(s);
}

void TfrmSmartList::AddJoin(const QString& s, bool AddToWith)
{
    // AddToWith goes to the builder unchanged.
    checkInstanciated();
    m_statement.AddJoin(s, AddToWith);
}

void TfrmSmartList::AddParam(const QString& s, const QVariant& value)
{
    checkInstanciated();
    m_statement.AddParam(s, value);
}

TListStatement TfrmSmartList::BuildStatement(const TSLTable& catalogue, const QStringList& templateFields,
                                             const QString& maintable, const QString& keyColumn, const QString& alias,
                                             const TAddFieldCallback& CBAddField, const TAddFilterCallback& CBAddFilter,
                                             bool DoDistinct, const QString& orderByColumn)
{
    // Throws before the callbacks are wrapped or anything is built.
    checkInstanciated();
    ListStatementBuilder::FieldCallback field;
    // The builder passes itself to its callback, but the owner's callback expects the frame, so
    // the lambda swaps one for the other. An empty owner callback leaves `field` empty, which the
    // builder can still test for. The capture is by reference, so it is valid only until this
    // method returns.
    if (CBAddField)
        field = [this, &CBAddField](ListStatementBuilder&, QString& name) { CBAddField(*this, name); };
    ListStatementBuilder::FilterCallback filter;
    if (CBAddFilter)
        filter = [this, &CBAddFilter](ListStatementBuilder&) { CBAddFilter(*this); };
    return m_statement.Build(catalogue, templateFields, maintable, keyColumn, alias, field, filter, DoDistinct,
                             orderByColumn);
}

} // namespace vesk
