#pragma once
// The rules of the conditions page beside its grids: the operators offered,
// the editor a clause's values take, the decimal point of amounts and
// shares, and the copy of a condition. Widget-free.

#include "platform/db/Connection.h"

#include <QString>
#include <QVariant>

#include <span>

namespace vesk {

struct DynConditionOperator {
    const char* condop;  // as stored
    const char* caption; // as offered
};
// The twelve operators in the order the page offers them.
std::span<const DynConditionOperator> dynConditionOperators();

// The editor of a clause's values, by its field and its operator.
enum class DynValueEditor { None, Text, ThirdParty, Territory, Tisn, TypeOfRight, Tag, Date };
DynValueEditor dynValueEditor(const QVariant& fieldname, const QVariant& condop);

// Only the two range operators take a second value.
bool dynTakesSecondValue(const QVariant& condop);

// The key a third-party lookup shows for a stored value: a whole number
// other than 0, else none (the value itself is left as it is).
QVariant dynLookupKey(const QVariant& value);

// For the share and amount fields, the first comma of a value becomes a
// point; any other field or value is returned as it is.
QVariant dynDecimalPoint(const QVariant& fieldname, const QVariant& value);

// A condition's name may not be null or blank.
bool dynConditionNameValid(const QVariant& name);

// Copies a condition and its clauses, in one transaction: the copy is
// named after the source, " (", the copy label and ")". Gives the copy's
// key, or 0 (nothing written) when the source no longer exists; a failure
// raises and leaves nothing of the copy.
int copyDynCondition(db::Connection& connection, int iddyncondition, const QString& copyLabel);

} // namespace vesk
