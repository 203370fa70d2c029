/*
 * Computes the value of an arithmetic text by recursive descent, straight from the characters and
 * without building a tree. Value puts the cursor on the first character and calls expression,
 * which goes down through term and factor to number or name; brackets and function arguments lead
 * back up to expression. The methods share m_pos and m_ch, the next character not yet consumed,
 * which becomes zero past the end of the text. Two value lists serve the names: one filled by the
 * owner, and one that keeps the answers of OnGetValue for the length of a single run.
 */
#include "importer/SsExpEval.h"

#include <cmath>

namespace vesk {

namespace {

// ASCII alone counts, unlike QChar::isLetter: an accented letter does not start a name and ends in
// "Value expected".
bool asciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// QChar::isDigit would also accept the digits of other scripts, for which the subtraction of '0'
// in number would give a wrong value.
bool digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

[[noreturn]] void invalidOperation()
{
    throw EssExpressionError(QStringLiteral("Invalid floating point operation"));
}

// Turns a result outside a function's domain or range into an error instead of letting it spread
// through the sum: acos(2) is NaN and exp(1000) is infinite, and both raise.
double checked(double v)
{
    if (std::isnan(v) || std::isinf(v))
        invalidOperation();
    return v;
}

constexpr double Pi = 3.14159265358979323846;

// The position in this table is the function's number: apply switches on it, and name takes 37 and
// above (Min, Max, Power) as functions of two arguments. Inserting or moving an entry means
// renumbering both.
const char* const BuiltIns[] = {
    "ArcCos", "ArcCosD", "ArcCosH", "ArcSin", "ArcSinD", "ArcSinH",   "ArcTanH",   "Cosecant", "CosH",  "Cotan",
    "Log10",  "Log2",    "Ln",      "Secant", "SinH",    "GradToRad", "RadToGrad", "Ceil",     "Floor", "Abs",
    "ArcTan", "ArcTanD", "Cos",     "CosD",   "Exp",     "Frac",      "Round",     "Sin",      "SinD",  "Sqr",
    "Sqrt",   "Tan",     "TanD",    "TanH",   "Trunc",   "DegToRad",  "RadToDeg",  "Min",      "Max",   "Power"};

// Case is ignored here whatever CaseSensitive says; that setting concerns the value lists.
int builtInIndex(const QString& n)
{
    for (int i = 0; i < int(std::size(BuiltIns)); ++i)
        if (n.compare(QLatin1String(BuiltIns[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

double to32(double v)
{
    // The test is written as a negation so that NaN, for which both comparisons are false, is
    // refused too. Ceil and Floor round first, so 2147483647.5 passes Floor and fails Ceil.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        invalidOperation();
    return v;
}

// Handles the functions of one argument, numbers 0 to 36. Angles are in radians except in the
// variants ending in D, which convert degrees on the way in or, for the inverse functions, on the
// way out.
double apply(int f, double x)
{
    switch (f) {
    case 0: return checked(std::acos(x));
    case 1: return checked(std::acos(x)) * 180 / Pi;
    case 2: return checked(std::acosh(x));
    case 3: return checked(std::asin(x));
    case 4: return checked(std::asin(x)) * 180 / Pi;
    case 5: return std::asinh(x);
    case 6: return checked(std::atanh(x));
    // atanh(1) is infinite, so the ends of the open range -1 to 1 raise as well as what lies
    // outside.
    case 7: return checked(1 / std::sin(x));
    case 8: return checked(std::cosh(x));
    case 9: return checked(1 / std::tan(x));
    case 10:
        if (x <= 0)
            invalidOperation();
        return std::log10(x);
    case 11:
        if (x <= 0)
            invalidOperation();
        return std::log2(x);
    case 12:
        if (x <= 0)
            invalidOperation();
        return std::log(x);
    case 13: return checked(1 / std::cos(x));
    case 14: return checked(std::sinh(x));
    case 15: return x * Pi / 200;
    case 16: return x * 200 / Pi;
    case 17: return to32(std::ceil(x));
    case 18: return to32(std::floor(x));
    case 19: return std::fabs(x);
    case 20: return std::atan(x);
    case 21: return std::atan(x) * 180 / Pi;
    case 22: return std::cos(x);
    case 23: return std::cos(x * Pi / 180);
    case 24: return checked(std::exp(x));
    // The sign is kept: -2.75 gives -0.75.
    case 25: return x - std::trunc(x);
    case 26: return std::nearbyint(x); // the default rounding mode sends halves to the even integer
    case 27: return std::sin(x);
    case 28: return std::sin(x * Pi / 180);
    case 29: return checked(x * x);
    case 30:
        if (x < 0)
            invalidOperation();
        return std::sqrt(x);
    case 31: return checked(std::tan(x));
    case 32: return checked(std::tan(x * Pi / 180));
    case 33: return std::tanh(x);
    case 34: return std::trunc(x);
    case 35: return x * Pi / 180;
    case 36: return x * 180 / Pi;
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------- named values

void TssNamedValues::changed()
{
    // Silent while an update is open; EndUpdate makes up for it with one call.
    if (m_updates == 0 && OnChange)
        OnChange();
}

bool TssNamedValues::IsValidName(const QString& aName)
{
    for (QChar c : aName)
        if (!asciiLetter(c) && !digit(c) && c != u'_')
            return false;
    return true;
}

// An exact match or, unless CaseSensitive is set, one that ignores case; the first in list order
// wins, and -1 means none.
int TssNamedValues::IndexOf(const QString& aName) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString& n = m_items[std::size_t(i)].Name;
        if (n == aName || (!CaseSensitive && n.compare(aName, Qt::CaseInsensitive) == 0))
            return i;
    }
    return -1;
}

// A name already present is replaced, not doubled, and moves to the end: adding b to a, b, c gives
// a, c, b, so indexes taken earlier may no longer fit. A bad name raises before the list is
// touched.
void TssNamedValues::Add(const QString& aName, double aValue)
{
    if (!IsValidName(aName))
        throw EssBadName(aName + QStringLiteral(" is not a valid value name"));
    const int i = IndexOf(aName);
    if (i >= 0)
        m_items.erase(m_items.begin() + i);
    m_items.push_back({aName, aValue});
    changed();
}

void TssNamedValues::Delete(const QString& aName)
{
    const int i = IndexOf(aName);
    if (i < 0)
        throw EssNoSuchName(QStringLiteral("No value with name \"%1\"").arg(aName));
    m_items.erase(m_items.begin() + i);
    changed();
}

void TssNamedValues::Clear()
{
    m_items.clear();
    changed();
}

double TssNamedValues::GetValueByName(const QString& aName) const
{
    const int i = IndexOf(aName);
    if (i < 0)
        throw EssNoSuchName(QStringLiteral("No value with name \"%1\"").arg(aName));
    return m_items[std::size_t(i)].Value;
}

const TssNamedValue& TssNamedValues::GetValues(int index) const
{
    if (index < 0 || index >= Count())
        throw EssNoSuchIndex(QStringLiteral("Invalid index %1").arg(index));
    return m_items[std::size_t(index)];
}

// Updates nest, and the listener is told when the outermost one closes, even if nothing was
// changed in between.
void TssNamedValues::EndUpdate()
{
    if (m_updates > 0)
        --m_updates;
    changed();
}

// Copies the values and the case rule but leaves this list's own OnChange in place. The update
// bracket reduces the whole copy to one notification.
void TssNamedValues::Assign(const TssNamedValues& Source)
{
    BeginUpdate();
    CaseSensitive = Source.CaseSensitive;
    m_items = Source.m_items;
    EndUpdate();
}

// ---------------------------------------------------------------- evaluator

TssExpressionEvaluator::TssExpressionEvaluator() = default;

void TssExpressionEvaluator::changed()
{
    if (OnChange)
        OnChange();
}

void TssExpressionEvaluator::SetExpression(const QString& e)
{
    if (e == m_expression)
        return;
    m_expression = e;
    changed();
}

// Both lists must follow the same case rule as the evaluator, or a name could be found in one and
// missed in the other.
void TssExpressionEvaluator::SetCaseSensitive(bool v)
{
    if (v == m_caseSensitive)
        return;
    m_caseSensitive = v;
    m_found.CaseSensitive = v;
    m_named.CaseSensitive = v;
    changed();
}

void TssExpressionEvaluator::SetNamedValues(const TssNamedValues& v)
{
    m_named.Assign(v);
    // Assign has already given the flag to m_named; this brings m_found and the evaluator's own
    // flag into line.
    SetCaseSensitive(v.CaseSensitive);
}

bool TssExpressionEvaluator::IsBuiltIn(const QString& FuncName)
{
    return builtInIndex(FuncName) >= 0;
}

void TssExpressionEvaluator::next()
{
    ++m_pos;
    m_ch = m_pos < m_expression.size() ? m_expression[m_pos] : QChar(0);
}

// Called after a token has been read, so that the callers can test m_ch directly for the next
// operator or bracket.
void TssExpressionEvaluator::skipBlanks()
{
    while (m_ch == u' ' || m_ch == u'\t')
        next();
}

void TssExpressionEvaluator::match(QChar c)
{
    if (m_ch != c)
        throw EssExpressionError(u'\'' + QString(c) + QStringLiteral("' expected"));
    next();
    skipBlanks();
}

double TssExpressionEvaluator::Value()
{
    m_pos = 0;
    m_ch = m_expression.isEmpty() ? QChar(0) : m_expression[0];
    // The destructor runs on return and on a throw alike, so an answer from OnGetValue does not
    // outlive the run that asked for it. OnChange is set aside meanwhile because emptying this
    // list is no change to report.
    struct Clear {
        TssNamedValues& l;
        ~Clear()
        {
            const auto keep = l.OnChange;
            l.OnChange = nullptr;
            l.Clear();
            l.OnChange = keep;
        }
    } clear{m_found};
    try {
        const double r = expression();
        // Text left over after a complete expression is an error: "1 2" and "2)" both stop here.
        if (m_ch != QChar(0))
            throw EssExpressionError(QStringLiteral("incomplete expression"));
        return r;
    } catch (const EssExpressionError&) {
        // This handler comes first so that the evaluator's own errors keep their type and text;
        // other standard exceptions, such as one thrown by a hook, are converted below.
        throw;
    } catch (const std::exception& e) {
        throw EssExpressionError(FailureText(e));
    }
}

// A leading sign works as if a 0 stood before it, so "-2^2" is 0 - 4 = -4. A sign is accepted
// there and between terms but not after another operator: "2*(-3)" is valid, "2*-3" raises "Value
// expected".
double TssExpressionEvaluator::expression()
{
    double r;
    if (m_ch != u'+' && m_ch != u'-')
        r = term();
    else
        r = 0;
    while (m_ch == u'+' || m_ch == u'-') {
        const QChar op = m_ch;
        match(op);
        const double t = term();
        r = op == u'+' ? r + t : r - t;
    }
    return r;
}

// The three operators are applied as they come: "2*3^2" is 6^2 = 36, and "2^3^2" is 8^2 = 64.
double TssExpressionEvaluator::term()
{
    double r = factor();
    while (m_ch == u'*' || m_ch == u'/' || m_ch == u'^') {
        const QChar op = m_ch;
        match(op);
        const double f = factor();
        if (op == u'*') {
            r *= f;
        } else if (op == u'/') {
            if (f == 0)
                throw EssExpressionError(QStringLiteral("Division by zero"));
            r /= f;
        } else {
            // A negative base with a fractional exponent gives NaN, which raises here.
            r = checked(std::pow(r, f));
        }
    }
    return r;
}

double TssExpressionEvaluator::factor()
{
    if (m_ch == u'(') {
        match(u'(');
        const double r = expression();
        match(u')');
        return r;
    }
    if (asciiLetter(m_ch))
        return name();
    // What is neither a bracket nor a letter lands here, the end of the text included, and number
    // raises the error.
    return number();
}

double TssExpressionEvaluator::number()
{
    // A digit must come first, so ".5" is refused, while "5." is read as 5.
    if (!digit(m_ch))
        throw EssExpressionError(QStringLiteral("Value expected"));
    double v = 0;
    while (digit(m_ch)) {
        v = v * 10 + (m_ch.unicode() - u'0');
        next();
    }
    if (m_ch == u'.') {
        next();
        // The weight of the next decimal: "3.25" is 3 + 2 * 0.1 + 5 * 0.01.
        double scale = 0.1;
        while (digit(m_ch)) {
            v += (m_ch.unicode() - u'0') * scale;
            scale /= 10;
            next();
        }
    }
    skipBlanks();
    return v;
}

double TssExpressionEvaluator::name()
{
    QString n;
    while (asciiLetter(m_ch) || digit(m_ch)) {
        n += m_ch;
        next();
    }
    skipBlanks();
    // Named values come before the hook and the built-ins, so a value called Sin hides the
    // function, and "Sin(1)" then fails at its bracket.
    const int named = m_named.IndexOf(n);
    if (named >= 0)
        return m_named.GetValueByIndex(named);
    if (OnGetValue) {
        const int found = m_found.IndexOf(n);
        if (found >= 0)
            return m_found.GetValueByIndex(found);
        double v = 0;
        // The hook must clear this flag to claim the identifier. It is also asked about built-in
        // names, and must leave them undefined for the function to be reached.
        bool undefined = true;
        OnGetValue(this, n, v, undefined);
        if (!undefined) {
            const auto keep = m_found.OnChange;
            m_found.OnChange = nullptr;
            // Remembered so that "a+a" asks the hook once and both places get the same value. The
            // list's OnChange is set aside, as in Value.
            if (TssNamedValues::IsValidName(n))
                m_found.Add(n, v);
            m_found.OnChange = keep;
            return v;
        }
    }
    const int b = builtInIndex(n);
    if (b >= 0) {
        match(u'(');
        const double a = expression();
        double r;
        if (b >= 37) {
            match(u',');
            const double c = expression();
            r = b == 37 ? std::min(a, c) : b == 38 ? std::max(a, c) : checked(std::pow(a, c));
        } else {
            r = apply(b, a);
        }
        match(u')');
        return r;
    }
    if (OnUserFunction) {
        // v carries the argument in and the result out. The brackets are required before the hook
        // is asked, so with this hook set an unknown name standing alone raises "'(' expected" and
        // not "Undefined identifier".
        match(u'(');
        double v = expression();
        bool undefined = true;
        OnUserFunction(this, n, v, undefined);
        match(u')');
        if (!undefined)
            return v;
    }
    throw EssExpressionError(QStringLiteral("Undefined identifier \"%1\"").arg(n));
}

} // namespace vesk
