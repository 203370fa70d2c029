/*
 * Converts script values from one kind to another and writes or reads numbers as text. convertedTo
 * picks a conversion by static type and leaves the work to the to... methods, which read text
 * through parseInteger and parseDouble and write it through formatDouble. A value with no rule for
 * the target, or with unreadable text, ends in a ScriptException naming its kind and the wanted
 * type. Number texts follow the default QLocale at the moment of the call, so the same Double can
 * give another text once that locale changes.
 */
#include "platform/script/Value.h"
#include "platform/script/DateTime.h"

#include <QLocale>
#include <cmath>

namespace vesk::script {

QString typeName(Type t)
{
    switch (t) {
    case Type::Void: return QStringLiteral("Void");
    case Type::Integer: return QStringLiteral("Integer");
    case Type::Double: return QStringLiteral("Double");
    case Type::DateTime: return QStringLiteral("TDateTime");
    case Type::String: return QStringLiteral("String");
    case Type::Char: return QStringLiteral("Char");
    case Type::Boolean: return QStringLiteral("Boolean");
    case Type::Variant: return QStringLiteral("Variant");
    case Type::ArrayOfConst: return QStringLiteral("array of const");
    case Type::Set: return QStringLiteral("Set");
    }
    return {};
}

Value Value::array(std::vector<Value> items)
{
    // The list is const behind a shared pointer: copies of the value share it, and none can change
    // it for the others.
    Value v;
    v.m_kind = Kind::Array;
    v.m_items = std::make_shared<const std::vector<Value>>(std::move(items));
    return v;
}

const std::vector<Value>& Value::items() const
{
    // Kinds without a list share one static empty vector, so the returned reference stays valid
    // and callers can loop without testing the kind.
    static const std::vector<Value> none;
    return m_items ? *m_items : none;
}

Value Value::defaultFor(Type t)
{
    switch (t) {
    case Type::Integer:
    // A Set is held under the Integer kind, as convertedTo stores it, so a fresh variable already
    // has the kind that assignments give.
    case Type::Set: return Value(std::int64_t(0));
    case Type::Double: return Value(0.0);
    case Type::DateTime: return Value::date(0.0);
    case Type::String: return Value(QString());
    case Type::Char: return Value(QChar(u'\0'));
    case Type::Boolean: return Value(false);
    case Type::ArrayOfConst: return Value::array({});
    case Type::Void:
    case Type::Variant: break;
    }
    return {};
}

QString Value::kindName() const
{
    switch (m_kind) {
    case Kind::Empty: return QStringLiteral("Empty");
    case Kind::Null: return QStringLiteral("Null");
    case Kind::Integer: return QStringLiteral("Integer");
    case Kind::Double: return QStringLiteral("Double");
    case Kind::Date: return QStringLiteral("Date");
    case Kind::String: return QStringLiteral("String");
    case Kind::Char: return QStringLiteral("Char");
    case Kind::Boolean: return QStringLiteral("Boolean");
    case Kind::Array: return QStringLiteral("Array");
    case Kind::Ref: return QStringLiteral("Reference");
    }
    return {};
}

// Returns the exception instead of throwing it, so that each caller's own throw visibly ends its
// path.
static ScriptException cannotConvert(const Value& v, const QString& to)
{
    return ScriptException(
        QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(v.kindName(), to));
}

std::int64_t Value::toInteger() const
{
    switch (m_kind) {
    case Kind::Integer: return m_u.i;
    case Kind::Double:
    case Kind::Date: {
        // Variant casts round to the nearest, halves to even.
        const double r = std::nearbyint(m_u.d);
        // isfinite is needed because NaN compares false with the bound and would reach the cast.
        // The bound 9.2e18 lies just under 2^63, about 9.223e18, so the cast stays in range.
        if (!std::isfinite(r) || std::fabs(r) > 9.2e18)
            throw cannotConvert(*this, QStringLiteral("Integer"));
        return std::int64_t(r);
    }
    case Kind::Boolean: return m_u.b ? -1 : 0;
    case Kind::Empty: return 0;
    case Kind::String: {
        // The integer reading comes first because a Double holds only about 15 to 17 digits, so
        // long integers would lose their last ones. Only text such as 2,5 under a comma locale
        // falls through to parseDouble, and then rounds to 2.
        std::int64_t out = 0;
        if (parseInteger(m_s, out))
            return out;
        double d = 0;
        if (parseDouble(m_s, d) && std::fabs(d) < 9.2e18)
            return std::int64_t(std::nearbyint(d));
        throw cannotConvert(*this, QStringLiteral("Integer"));
    }
    case Kind::Char: {
        std::int64_t out = 0;
        if (parseInteger(QString(QChar(m_u.c)), out))
            return out;
        throw cannotConvert(*this, QStringLiteral("Integer"));
    }
    default: break;
    }
    throw cannotConvert(*this, QStringLiteral("Integer"));
}

double Value::toDouble() const
{
    switch (m_kind) {
    case Kind::Integer: return double(m_u.i);
    case Kind::Double:
    case Kind::Date: return m_u.d;
    case Kind::Boolean: return m_u.b ? -1.0 : 0.0;
    case Kind::Empty: return 0.0;
    case Kind::String:
    case Kind::Char: {
        double d = 0;
        if (parseDouble(m_kind == Kind::String ? m_s : QString(QChar(m_u.c)), d))
            return d;
        throw cannotConvert(*this, QStringLiteral("Double"));
    }
    default: break;
    }
    throw cannotConvert(*this, QStringLiteral("Double"));
}

bool Value::toBoolean() const
{
    switch (m_kind) {
    case Kind::Boolean: return m_u.b;
    case Kind::Integer: return m_u.i != 0;
    case Kind::Double:
    case Kind::Date: return m_u.d != 0.0;
    case Kind::Empty: return false;
    case Kind::String: {
        const QString t = m_s.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        // Besides the two words, a number text counts as well: 0 gives false and any other
        // readable number true.
        double d = 0;
        if (parseDouble(t, d))
            return d != 0.0;
        break;
    }
    default: break;
    }
    throw cannotConvert(*this, QStringLiteral("Boolean"));
}

QString Value::toString() const
{
    switch (m_kind) {
    case Kind::String: return m_s;
    case Kind::Char: return QString(QChar(m_u.c));
    case Kind::Integer: return QString::number(m_u.i);
    case Kind::Double: return formatDouble(m_u.d);
    case Kind::Date: return dateTimeToDisplay(m_u.d);
    case Kind::Boolean: return m_u.b ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Empty: return QString();
    default: break;
    }
    throw cannotConvert(*this, QStringLiteral("String"));
}

QString Value::toDisplay() const
{
    if (m_kind == Kind::Null || m_kind == Kind::Empty)
        return QString();
    if (m_kind == Kind::Array)
        return QString();
    // A reference is the one kind still refused here; toString raises for it.
    return toString();
}

QChar Value::toChar() const
{
    switch (m_kind) {
    case Kind::Char: return QChar(m_u.c);
    case Kind::String:
        // Only a text of exactly one UTF-16 unit is a Char; empty or longer text raises.
        if (m_s.size() == 1)
            return m_s.at(0);
        break;
    case Kind::Integer:
        if (m_u.i >= 0 && m_u.i <= 0xFFFF)
            return QChar(char16_t(m_u.i));
        break;
    default: break;
    }
    throw cannotConvert(*this, QStringLiteral("Char"));
}

Value Value::convertedTo(Type t) const
{
    switch (t) {
    case Type::Integer:
        if (m_kind == Kind::Integer)
            return *this;
        return Value(toInteger());
    case Type::Set: return Value(toInteger());
    case Type::Double:
        if (m_kind == Kind::Double)
            return *this;
        return Value(toDouble());
    case Type::DateTime:
        if (m_kind == Kind::Date)
            return *this;
        // Goes through the plain number, so Integer 45000 becomes day 45000 and only the kind
        // marks it as a date.
        return Value::date(toDouble());
    case Type::String:
        if (m_kind == Kind::String)
            return *this;
        return Value(toString());
    case Type::Char: return Value(toChar());
    case Type::Boolean:
        if (m_kind == Kind::Boolean)
            return *this;
        return Value(toBoolean());
    // These types put no demand on the kind, so the value passes unchanged, Null and Empty
    // included.
    case Type::Variant:
    case Type::ArrayOfConst:
    case Type::Void: break;
    }
    return *this;
}

QString formatDouble(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 comes out as 0.3 before the
    // separator is replaced.
    QString s = QString::number(v, 'g', 15);
    const int e = s.indexOf(u'e');
    if (e >= 0) {
        // 1e+20 -> 1E20, 1e-05 -> 1E-5
        QString mant = s.left(e);
        QString exp = s.mid(e + 1);
        bool neg = exp.startsWith(u'-');
        if (exp.startsWith(u'+') || neg)
            exp.remove(0, 1);
        while (exp.size() > 1 && exp.startsWith(u'0'))
            exp.remove(0, 1);
        s = mant + u'E' + (neg ? QStringLiteral("-") : QString()) + exp;
    }
    const QString dp = QLocale().decimalPoint();
    // Done last, because the steps above work on the C form. With a comma locale 1.5e+20 becomes
    // 1.5E20 and then 1,5E20.
    if (dp != QLatin1String("."))
        s.replace(u'.', dp);
    return s;
}

// Returns false for empty or malformed text. The number in out counts only when the result is
// true, as the last step writes it even on failure.
bool parseDouble(const QString& text, double& out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QString dp = QLocale().decimalPoint();
    if (dp != QLatin1String(".")) {
        // Where the separator is not a point, a point is refused: under a comma locale 3.25 fails
        // while 3,25 reads.
        if (t.contains(u'.'))
            return false;
        t.replace(dp, QStringLiteral("."));
    }
    for (QChar c : t) {
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E'))
            return false;
    }
    bool ok = false;
    out = t.toDouble(&ok);
    return ok;
}

// Accepts decimal digits, or hexadecimal after $ or 0x, with an optional sign in front: $1F gives
// 31 and -$10 gives -16. Unlike parseDouble it leaves out untouched on failure.
bool parseInteger(const QString& text, std::int64_t& out)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool neg = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        neg = t.startsWith(u'-');
        t.remove(0, 1);
    }
    bool ok = false;
    qlonglong v = 0;
    if (t.startsWith(u'$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else {
        // The sign is already gone, so a second one, as in +-5, must fail here; toLongLong alone
        // would take it.
        for (QChar c : t)
            if (!c.isDigit())
                return false;
        v = t.toLongLong(&ok, 10);
    }
    if (!ok)
        return false;
    out = neg ? -v : v;
    return true;
}

} // namespace vesk::script
