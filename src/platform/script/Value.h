#pragma once
// Values of the filter-script language: a small tagged union, cheap to copy
// for numbers and sharing the QString for text. A typed variable always
// holds the kind of its type; a Variant holds any kind, Null or Empty.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk::script {

// Static types of the language. DateTime is a day count from 1899-12-30
// with the time as fraction, like Double but remembered as a date.
enum class Type : std::uint8_t {
    Void,
    Integer,
    Double,
    DateTime,
    String,
    Char,
    Boolean,
    Variant,
    ArrayOfConst, // open "array of const" parameters (Format)
    Set,          // small sets of ordinals ([rfReplaceAll, rfIgnoreCase])
};

QString typeName(Type t);

class Value {
public:
    enum class Kind : std::uint8_t { Empty, Null, Integer, Double, Date, String, Char, Boolean, Array, Ref };

    Value() = default;
    Value(int v) : m_kind(Kind::Integer) { m_u.i = v; }
    Value(long v) : m_kind(Kind::Integer) { m_u.i = v; }
    Value(long long v) : m_kind(Kind::Integer) { m_u.i = v; }
    Value(double v) : m_kind(Kind::Double) { m_u.d = v; }
    Value(bool v) : m_kind(Kind::Boolean) { m_u.b = v; }
    Value(QChar c) : m_kind(Kind::Char) { m_u.c = c.unicode(); }
    Value(const QString& s) : m_kind(Kind::String), m_s(s) {}
    Value(QString&& s) : m_kind(Kind::String), m_s(std::move(s)) {}
    Value(const char*) = delete; // say QStringLiteral or QString::fromUtf8

    static Value null()
    {
        Value v;
        v.m_kind = Kind::Null;
        return v;
    }
    static Value date(double days)
    {
        Value v(days);
        v.m_kind = Kind::Date;
        return v;
    }
    static Value array(std::vector<Value> items);
    static Value reference(Value* target)
    {
        Value v;
        v.m_kind = Kind::Ref;
        v.m_u.ref = target;
        return v;
    }
    // The default value of a variable of that type (0, '', False, Empty).
    static Value defaultFor(Type t);

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::Null; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isNumeric() const { return m_kind == Kind::Integer || m_kind == Kind::Double || m_kind == Kind::Date; }

    // Raw access: valid only for the matching kind.
    std::int64_t rawInt() const { return m_u.i; }
    double rawDouble() const { return m_u.d; }
    bool rawBool() const { return m_u.b; }
    char16_t rawChar() const { return m_u.c; }
    const QString& rawString() const { return m_s; }
    QString& rawString() { return m_s; }
    Value* rawRef() const { return m_u.ref; }
    const std::vector<Value>& items() const;

    // Conversions with the language's rules; they throw ConversionError
    // (its text is the run-time error message) when a value cannot convert.
    std::int64_t toInteger() const;
    double toDouble() const;
    bool toBoolean() const;
    QString toString() const;  // Null raises, like a Variant cast
    QString toDisplay() const; // Null and Empty give empty text (VarToStr)
    QChar toChar() const;

    // The value converted to be stored in a variable of that type.
    Value convertedTo(Type t) const;

    // A short name of the kind, as run-time messages give it.
    QString kindName() const;

private:
    Kind m_kind = Kind::Empty;
    union {
        std::int64_t i;
        double d;
        bool b;
        char16_t c;
        Value* ref;
    } m_u{0};
    QString m_s;
    std::shared_ptr<const std::vector<Value>> m_items;
};

// Thrown by conversions and by the run-time library; the interpreter adds
// the position. Host functions may throw it (or any std::exception) too.
class ScriptException {
public:
    explicit ScriptException(QString message) : m_message(std::move(message)) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Locale-bound number texts, as the run-time library writes and reads them.
QString formatDouble(double v);
bool parseDouble(const QString& text, double& out);
bool parseInteger(const QString& text, std::int64_t& out);

} // namespace vesk::script
