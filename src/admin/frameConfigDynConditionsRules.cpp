/*
 * Decides how a clause of a condition is edited and stored, and copies a whole condition in the
 * database. The field and operator names of a clause, compared without regard to case, select the
 * editor and tell whether a second value applies; two further functions turn a stored or typed
 * value into a lookup key or a decimal text. These are pure functions on QVariant values and keep
 * no state. Only the copy touches the connection, and it does so inside its own transaction.
 */
#include "frameConfigDynConditionsRules.h"

#include "platform/db/Transaction.h"

namespace vesk {

std::span<const DynConditionOperator> dynConditionOperators()
{
    // Static storage keeps the returned span valid after the function ends.
    static constexpr DynConditionOperator operators[] = {
        {"=", "Égal à"},
        {"<>", "Différent de"},
        {"IS NULL", "Est vide"},
        {"IS NOT NULL", "N'est pas vide"},
        {">", "Supérieur à"},
        {">=", "Supérieur ou égal à"},
        {"<", "Inférieur à"},
        {"<=", "Inférieur ou égal à"},
        {"BETWEEN", "Compris entre"},
        {"IN", "Parmi"},
        {"NOT BETWEEN", "Non compris entre"},
        {"NOT IN", "N'est pas parmi"},
    };
    return operators;
}

DynValueEditor dynValueEditor(const QVariant& fieldname, const QVariant& condop)
{
    const QString field = fieldname.toString().toLower();
    const QString op = condop.toString().toLower();
    // A clause gets no editor until both its field and its operator are filled in.
    if (fieldname.isNull() || condop.isNull() || field.isEmpty() || op.isEmpty())
        return DynValueEditor::None;
    // With IN or NOT IN the value is a list of keys, which a lookup of one third party cannot
    // hold, so it is typed as text: "=" gives ThirdParty, "NOT IN" gives Text.
    if (field == u"idthirdparty")
        return op == u"in" || op == u"not in" ? DynValueEditor::Text : DynValueEditor::ThirdParty;
    if (field == u"idterritoire")
        return DynValueEditor::Territory;
    if (field == u"tisn")
        return DynValueEditor::Tisn;
    if (field == u"idtypeofright")
        return DynValueEditor::TypeOfRight;
    if (field == u"idtag")
        return DynValueEditor::Tag;
    if (field == u"date_paid" || field == u"date_origin")
        return DynValueEditor::Date;
    return DynValueEditor::Text;
}

bool dynTakesSecondValue(const QVariant& condop)
{
    const QString op = condop.toString().trimmed().toUpper();
    return op == u"BETWEEN" || op == u"NOT BETWEEN";
}

QVariant dynLookupKey(const QVariant& value)
{
    bool ok = false;
    // The whole text must be one integer: " 42 " gives 42, while "0", "12,15" and a number too
    // large for an int give a null key.
    const int key = value.toString().trimmed().toInt(&ok);
    return ok && key != 0 ? QVariant(key) : QVariant();
}

QVariant dynDecimalPoint(const QVariant& fieldname, const QVariant& value)
{
    static const QStringList amounts{QStringLiteral("sharecollected"),  QStringLiteral("sharepaid"),
                                     QStringLiteral("amountpaid"),      QStringLiteral("amountpaidincurrency"),
                                     QStringLiteral("amountgenerated"), QStringLiteral("amountcollected")};
    if (value.isNull() || !amounts.contains(fieldname.toString().toLower()))
        return value;
    QString text = value.toString();
    // Only the first comma is replaced: "1234,56" becomes "1234.56", and "1,234,5" becomes
    // "1.234,5".
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text[comma] = u'.';
    return text;
}

bool dynConditionNameValid(const QVariant& name)
{
    return !name.isNull() && !name.toString().trimmed().isEmpty();
}

int copyDynCondition(db::Connection& connection, int iddyncondition, const QString& copyLabel)
{
    db::TransactionGuard transaction(connection);
    const db::Result copy =
        db::exec(connection,
                 QStringLiteral("INSERT INTO dynconditions (name, tablename, primarykey) "
                                "SELECT name || ' (' || $2 || ')', tablename, primarykey FROM dynconditions "
                                "WHERE iddyncondition = $1 RETURNING iddyncondition"),
                 {iddyncondition, copyLabel});
    // A missing source makes the INSERT ... SELECT add no row without raising an error, so the row
    // count is the only sign of it.
    if (copy.rowCount() == 0) {
        transaction.rollback();
        return 0;
    }
    const int id = copy.value(0, 0).toInt();
    // Here $1 is still the source and $2 the new key returned above; the ORDER BY inserts the
    // clauses in the order of their source keys.
    db::exec(connection,
             QStringLiteral("INSERT INTO dyncondfields (iddyncondition, fieldname, condop, value1, value2, nullvalue, "
                            "jointotable, jointofield, joinfield) "
                            "SELECT $2, fieldname, condop, value1, value2, nullvalue, jointotable, jointofield, "
                            "joinfield FROM dyncondfields WHERE iddyncondition = $1 ORDER BY iddyncondfield"),
             {iddyncondition, id});
    transaction.commit();
    return id;
}

} // namespace vesk
