// The run-time library every script has: conversions, string routines,
// arithmetic helpers and Variant tests. Texts of failures follow the
// original run-time's wording.

#include "platform/script/Ast.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace vesk::script::detail {

void addDateTimeLibrary(std::vector<HostFunction>& list);

namespace {

void add(std::vector<HostFunction>& list, const char* decl, NativeFunction fn)
{
    HostFunction f;
    QString err;
    if (!parseDeclaration(QString::fromLatin1(decl), f.signature, &err))
        qFatal("bad built-in declaration %s: %s", decl, qPrintable(err));
    f.function = std::move(fn);
    list.push_back(std::move(f));
}

QString decimalPoint()
{
    return QLocale().decimalPoint();
}

// Delphi's Trim family removes every character up to the blank.
QString trimLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i).unicode() <= 32)
        ++i;
    return s.mid(i);
}
QString trimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= 32)
        --n;
    return s.left(n);
}

QString asciiUpper(QString s)
{
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(char16_t(c.unicode() - 32));
    return s;
}
QString asciiLower(QString s)
{
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(char16_t(c.unicode() + 32));
    return s;
}

std::int64_t strToInt(const QString& s)
{
    std::int64_t v = 0;
    if (!parseInteger(s, v))
        throw ScriptException(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

double strToFloat(const QString& s)
{
    double v = 0;
    if (!parseDouble(s, v))
        throw ScriptException(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return v;
}

QString fixed(double v, int decimals, bool groups)
{
    if (groups)
        return QLocale().toString(v, 'f', decimals);
    QString s = QString::number(v, 'f', decimals);
    const QString dp = decimalPoint();
    if (dp != QLatin1String("."))
        s.replace(u'.', dp);
    return s;
}

QString scientific(double v, int precision)
{
    // d.dddE+ddd with `precision` significant digits
    QString s = QString::number(v, 'e', std::clamp(precision, 1, 18) - 1);
    const int e = int(s.indexOf(u'e'));
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    const QChar sign = exp.at(0);
    exp = exp.mid(1).rightJustified(3, u'0');
    const QString dp = decimalPoint();
    if (dp != QLatin1String("."))
        mant.replace(u'.', dp);
    return mant + u'E' + sign + exp;
}

// Format(fmt, [args]): %[index:][-][width][.precision]type with the types
// d u x s f n m e g and %%.
QString format(NativeCall& c, const QString& f, const std::vector<Value>& args)
{
    QString out;
    size_t next = 0;
    const int n = int(f.size());
    auto bad = [&](int start, int end) {
        return ScriptException(
            QStringLiteral("Format '%1' invalid or incompatible with argument").arg(f.mid(start, end - start + 1)));
    };
    for (int i = 0; i < n; ++i) {
        const QChar ch = f.at(i);
        if (ch != u'%') {
            out += ch;
            continue;
        }
        const int start = i;
        if (++i >= n)
            throw bad(start, n - 1);
        if (f.at(i) == u'%') {
            out += u'%';
            continue;
        }
        auto readNumber = [&](int& target) -> bool {
            if (i < n && f.at(i) == u'*') {
                if (next >= args.size())
                    throw ScriptException(
                        QStringLiteral("No argument for format '%1'").arg(f.mid(start, i - start + 1)));
                target = int(args[next++].toInteger());
                ++i;
                return true;
            }
            if (i >= n || !f.at(i).isDigit())
                return false;
            target = 0;
            while (i < n && f.at(i).isDigit()) {
                target = std::min(target * 10 + f.at(i).digitValue(), 100000);
                ++i;
            }
            return true;
        };
        int num = -1;
        const int save = i;
        if (readNumber(num) && i < n && f.at(i) == u':') {
            next = size_t(num);
            ++i;
        } else {
            i = save;
        }
        bool left = false;
        if (i < n && f.at(i) == u'-') {
            left = true;
            ++i;
        }
        int width = -1, prec = -1;
        readNumber(width);
        if (i < n && f.at(i) == u'.') {
            ++i;
            prec = 0;
            readNumber(prec);
        }
        if (i >= n)
            throw bad(start, n - 1);
        const QChar type = f.at(i).toLower();
        if (next >= args.size())
            throw ScriptException(QStringLiteral("No argument for format '%1'").arg(f.mid(start, i - start + 1)));
        const Value& a = args[next++];
        QString piece;
        const bool isInt = a.kind() == Value::Kind::Integer;
        const bool isNum = a.isNumeric();
        switch (type.unicode()) {
        case u'd':
        case u'u': {
            if (!isInt)
                throw bad(start, i);
            std::int64_t v = a.rawInt();
            if (type == u'u' && v < 0)
                v = std::int64_t(std::uint32_t(v));
            piece = QString::number(v < 0 ? -v : v);
            if (prec > 0)
                piece = piece.rightJustified(prec, u'0');
            if (v < 0)
                piece.prepend(u'-');
            break;
        }
        case u'x': {
            if (!isInt)
                throw bad(start, i);
            const std::int64_t v = a.rawInt();
            piece = QString::number(v >= 0 ? quint64(v) : quint64(std::uint32_t(v)), 16).toUpper();
            if (prec > 0)
                piece = piece.rightJustified(prec, u'0');
            break;
        }
        case u'f':
        case u'n':
        case u'm':
            if (!isNum)
                throw bad(start, i);
            piece = fixed(a.toDouble(), prec < 0 ? 2 : std::min(prec, 18), type != u'f');
            break;
        case u'e':
            if (!isNum)
                throw bad(start, i);
            piece = scientific(a.toDouble(), prec < 0 ? 15 : prec);
            break;
        case u'g':
            if (!isNum)
                throw bad(start, i);
            piece = formatDouble(a.toDouble());
            break;
        case u's':
            if (a.isNumeric() || a.kind() == Value::Kind::Boolean)
                throw bad(start, i);
            piece = a.toDisplay();
            if (prec >= 0 && piece.size() > prec)
                piece.truncate(prec);
            break;
        default: throw bad(start, i);
        }
        if (width > piece.size()) {
            c.checkLength(width);
            piece = left ? piece.leftJustified(width, u' ') : piece.rightJustified(width, u' ');
        }
        out += piece;
        c.checkLength(out.size());
    }
    return out;
}

// FormatFloat with the picture characters 0 # . , E+ E- and quoted text.
QString formatFloat(const QString& pictureIn, double v)
{
    QStringList sections;
    {
        QString cur;
        QChar quote;
        for (QChar ch : pictureIn) {
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
                cur += ch;
            } else if (ch == u'\'' || ch == u'"') {
                quote = ch;
                cur += ch;
            } else if (ch == u';') {
                sections << cur;
                cur.clear();
            } else {
                cur += ch;
            }
        }
        sections << cur;
    }
    QString picture = sections.value(0);
    bool negSection = false;
    if (v < 0 && sections.size() > 1 && !sections.at(1).isEmpty()) {
        picture = sections.at(1);
        negSection = true;
    } else if (v == 0 && sections.size() > 2 && !sections.at(2).isEmpty()) {
        picture = sections.at(2);
    }
    QString prefix, suffix;
    int intZeros = 0, decZeros = 0, decHashes = 0;
    bool groups = false, inDec = false, sawDigit = false, sci = false, sciPlus = false;
    int expDigits = 0;
    for (int i = 0; i < picture.size(); ++i) {
        const QChar ch = picture.at(i);
        if (ch == u'\'' || ch == u'"') {
            const int e = int(picture.indexOf(ch, i + 1));
            const QString lit = picture.mid(i + 1, (e < 0 ? picture.size() : e) - i - 1);
            (sawDigit ? suffix : prefix) += lit;
            i = e < 0 ? int(picture.size()) : e;
            continue;
        }
        if ((ch == u'E' || ch == u'e') && i + 1 < picture.size()
            && (picture.at(i + 1) == u'+' || picture.at(i + 1) == u'-')) {
            sci = true;
            sciPlus = picture.at(i + 1) == u'+';
            i += 2;
            while (i < picture.size() && picture.at(i) == u'0') {
                ++expDigits;
                ++i;
            }
            --i;
            continue;
        }
        if (ch == u'0' || ch == u'#') {
            sawDigit = true;
            if (inDec)
                (ch == u'0' ? decZeros : decHashes)++;
            else if (ch == u'0')
                ++intZeros;
        } else if (ch == u'.') {
            inDec = true;
            sawDigit = true;
        } else if (ch == u',') {
            groups = true;
        } else {
            (sawDigit ? suffix : prefix) += ch;
        }
    }
    double a = negSection ? std::fabs(v) : v;
    const bool negative = a < 0;
    a = std::fabs(a);
    QString exponent;
    if (sci) {
        int e = a == 0 ? 0 : int(std::floor(std::log10(a))) - (std::max(intZeros, 1) - 1);
        a = a / std::pow(10.0, e);
        exponent = QStringLiteral("E")
                   + (e < 0     ? QStringLiteral("-")
                      : sciPlus ? QStringLiteral("+")
                                : QString())
                   + QString::number(std::abs(e)).rightJustified(expDigits, u'0');
    }
    QString digits = QString::number(a, 'f', decZeros + decHashes);
    QString intPart = digits, decPart;
    const int dot = int(digits.indexOf(u'.'));
    if (dot >= 0) {
        intPart = digits.left(dot);
        decPart = digits.mid(dot + 1);
    }
    while (decPart.size() > decZeros && decPart.endsWith(u'0'))
        decPart.chop(1);
    if (intPart == QLatin1String("0") && intZeros == 0)
        intPart.clear();
    intPart = intPart.rightJustified(intZeros, u'0');
    if (groups && intPart.size() > 3) {
        const QString sep = QLocale().groupSeparator();
        QString g;
        for (int i = 0; i < intPart.size(); ++i) {
            if (i > 0 && (intPart.size() - i) % 3 == 0)
                g += sep;
            g += intPart.at(i);
        }
        intPart = g;
    }
    QString body = intPart;
    if (!decPart.isEmpty())
        body += decimalPoint() + decPart;
    if (body.isEmpty())
        body = QStringLiteral("0");
    return (negative ? QStringLiteral("-") : QString()) + prefix + body + exponent + suffix;
}

std::vector<HostFunction> makeLibrary()
{
    std::vector<HostFunction> l;
    // conversions
    add(l, "function IntToStr(Value: Int64): String;",
        [](NativeCall& c) { return Value(QString::number(c.integer(0))); });
    add(l, "function IntToHex(Value: Int64; Digits: Integer): String;", [](NativeCall& c) {
        const std::int64_t v = c.integer(0);
        const int d = int(std::clamp<std::int64_t>(c.integer(1), 0, 32));
        const quint64 u =
            v >= 0 ? quint64(v)
                   : (v >= std::numeric_limits<std::int32_t>::min() ? quint64(std::uint32_t(v)) : quint64(v));
        return Value(QString::number(u, 16).toUpper().rightJustified(d, u'0'));
    });
    add(l, "function StrToInt(const S: String): Integer;", [](NativeCall& c) { return Value(strToInt(c.string(0))); });
    add(l, "function StrToIntDef(const S: String; Default: Integer): Integer;", [](NativeCall& c) {
        std::int64_t v = 0;
        return Value(parseInteger(c.string(0), v) ? v : c.integer(1));
    });
    add(l, "function StrToInt64(const S: String): Int64;", [](NativeCall& c) { return Value(strToInt(c.string(0))); });
    add(l, "function StrToInt64Def(const S: String; Default: Int64): Int64;", [](NativeCall& c) {
        std::int64_t v = 0;
        return Value(parseInteger(c.string(0), v) ? v : c.integer(1));
    });
    add(l, "function FloatToStr(Value: Double): String;",
        [](NativeCall& c) { return Value(formatDouble(c.number(0))); });
    add(l, "function StrToFloat(const S: String): Double;",
        [](NativeCall& c) { return Value(strToFloat(c.string(0))); });
    add(l, "function StrToFloatDef(const S: String; Default: Double): Double;", [](NativeCall& c) {
        double v = 0;
        return Value(parseDouble(c.string(0), v) ? v : c.number(1));
    });
    add(l, "function FormatFloat(const Format: String; Value: Double): String;",
        [](NativeCall& c) { return Value(formatFloat(c.string(0), c.number(1))); });
    add(l, "function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): String;", [](NativeCall& c) {
        const bool b = c.boolean(0);
        if (c.boolean(1))
            return Value(b ? QStringLiteral("True") : QStringLiteral("False"));
        return Value(b ? QStringLiteral("-1") : QStringLiteral("0"));
    });
    add(l, "function StrToBool(const S: String): Boolean;", [](NativeCall& c) {
        const QString s = c.string(0).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return Value(true);
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return Value(false);
        double d = 0;
        if (parseDouble(s, d))
            return Value(d != 0);
        throw ScriptException(QStringLiteral("'%1' is not a valid boolean value").arg(s));
    });
    add(l, "function Format(const Format: String; const Args: array of const): String;",
        [](NativeCall& c) { return Value(format(c, c.string(0), c.at(1).items())); });

    // strings
    add(l, "function Length(const S: String): Integer;",
        [](NativeCall& c) { return Value(std::int64_t(c.string(0).size())); });
    add(l, "function Copy(const S: String; Index: Integer; Count: Integer = 2147483647): String;", [](NativeCall& c) {
        const QString s = c.string(0);
        std::int64_t i = std::max<std::int64_t>(c.integer(1), 1);
        const std::int64_t n = c.integer(2);
        if (n <= 0 || i > s.size())
            return Value(QString());
        return Value(s.mid(qsizetype(i - 1), qsizetype(std::min<std::int64_t>(n, s.size()))));
    });
    add(l, "function Pos(const SubStr, S: String): Integer;", [](NativeCall& c) {
        const QString sub = c.string(0);
        if (sub.isEmpty())
            return Value(0);
        return Value(std::int64_t(c.string(1).indexOf(sub) + 1));
    });
    add(l, "function PosEx(const SubStr, S: String; Offset: Integer = 1): Integer;", [](NativeCall& c) {
        const QString sub = c.string(0), s = c.string(1);
        const std::int64_t off = c.integer(2);
        if (sub.isEmpty() || off < 1 || off > s.size())
            return Value(0);
        return Value(std::int64_t(s.indexOf(sub, qsizetype(off - 1)) + 1));
    });
    add(l, "function AnsiPos(const SubStr, S: String): Integer;", [](NativeCall& c) {
        const QString sub = c.string(0);
        return Value(sub.isEmpty() ? std::int64_t(0) : std::int64_t(c.string(1).indexOf(sub) + 1));
    });
    add(l, "function Trim(const S: String): String;",
        [](NativeCall& c) { return Value(trimRight(trimLeft(c.string(0)))); });
    add(l, "function TrimLeft(const S: String): String;", [](NativeCall& c) { return Value(trimLeft(c.string(0))); });
    add(l, "function TrimRight(const S: String): String;", [](NativeCall& c) { return Value(trimRight(c.string(0))); });
    add(l, "function UpperCase(const S: String): String;",
        [](NativeCall& c) { return Value(asciiUpper(c.string(0))); });
    add(l, "function LowerCase(const S: String): String;",
        [](NativeCall& c) { return Value(asciiLower(c.string(0))); });
    add(l, "function AnsiUpperCase(const S: String): String;",
        [](NativeCall& c) { return Value(c.string(0).toUpper()); });
    add(l, "function AnsiLowerCase(const S: String): String;",
        [](NativeCall& c) { return Value(c.string(0).toLower()); });
    add(l, "function UpCase(C: Char): Char;", [](NativeCall& c) {
        const QChar ch = c.at(0).toChar();
        return Value(ch >= u'a' && ch <= u'z' ? QChar(char16_t(ch.unicode() - 32)) : ch);
    });
    add(l, "function CompareStr(const S1, S2: String): Integer;",
        [](NativeCall& c) { return Value(std::int64_t(c.string(0).compare(c.string(1), Qt::CaseSensitive))); });
    add(l, "function CompareText(const S1, S2: String): Integer;",
        [](NativeCall& c) { return Value(std::int64_t(asciiUpper(c.string(0)).compare(asciiUpper(c.string(1))))); });
    add(l, "function AnsiCompareStr(const S1, S2: String): Integer;",
        [](NativeCall& c) { return Value(std::int64_t(QString::localeAwareCompare(c.string(0), c.string(1)))); });
    add(l, "function AnsiCompareText(const S1, S2: String): Integer;", [](NativeCall& c) {
        return Value(std::int64_t(QString::localeAwareCompare(c.string(0).toLower(), c.string(1).toLower())));
    });
    add(l, "function SameText(const S1, S2: String): Boolean;",
        [](NativeCall& c) { return Value(asciiUpper(c.string(0)) == asciiUpper(c.string(1))); });
    add(l, "function AnsiSameText(const S1, S2: String): Boolean;",
        [](NativeCall& c) { return Value(c.string(0).compare(c.string(1), Qt::CaseInsensitive) == 0); });
    add(l, "function QuotedStr(const S: String): String;", [](NativeCall& c) {
        QString s = c.string(0);
        s.replace(u'\'', QStringLiteral("''"));
        c.checkLength(s.size() + 2);
        return Value(u'\'' + s + u'\'');
    });
    add(l, "function StringReplace(const S, OldPattern, NewPattern: String; Flags: TReplaceFlags): String;",
        [](NativeCall& c) {
            const QString s = c.string(0), from = c.string(1), to = c.string(2);
            const std::int64_t flags = c.integer(3);
            const bool all = flags & 1, noCase = flags & 2;
            if (from.isEmpty())
                return Value(s);
            const Qt::CaseSensitivity cs = noCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
            QString out;
            qsizetype p = 0;
            while (true) {
                const qsizetype k = s.indexOf(from, p, cs);
                if (k < 0)
                    break;
                out += QStringView(s).mid(p, k - p);
                out += to;
                c.checkLength(out.size());
                p = k + from.size();
                if (!all)
                    break;
            }
            out += QStringView(s).mid(p);
            c.checkLength(out.size());
            return Value(out);
        });
    add(l, "function LeftStr(const AText: String; ACount: Integer): String;",
        [](NativeCall& c) { return Value(c.string(0).left(qsizetype(std::max<std::int64_t>(c.integer(1), 0)))); });
    add(l, "function RightStr(const AText: String; ACount: Integer): String;",
        [](NativeCall& c) { return Value(c.string(0).right(qsizetype(std::max<std::int64_t>(c.integer(1), 0)))); });
    // file names: either separator, as the names in filters come from any system
    add(l, "function ExtractFileName(const FileName: String): String;", [](NativeCall& c) {
        const QString s = c.string(0);
        return Value(s.mid(std::max(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\')) + 1));
    });
    add(l, "function ExtractFileExt(const FileName: String): String;", [](NativeCall& c) {
        const QString s = c.string(0);
        const qsizetype dot = s.lastIndexOf(u'.');
        return Value(dot > std::max(s.lastIndexOf(u'/'), s.lastIndexOf(u'\\')) ? s.mid(dot) : QString());
    });
    add(l, "procedure Delete(var S: String; Index, Count: Integer);", [](NativeCall& c) {
        QString s = c.string(0);
        const std::int64_t i = c.integer(1), n = c.integer(2);
        if (i >= 1 && i <= s.size() && n > 0)
            s.remove(qsizetype(i - 1), qsizetype(std::min<std::int64_t>(n, s.size())));
        c[0] = Value(s);
        return Value();
    });
    add(l, "procedure Insert(const Source: String; var S: String; Index: Integer);", [](NativeCall& c) {
        const QString src = c.string(0);
        QString s = c.string(1);
        std::int64_t i = c.integer(2);
        c.checkLength(s.size() + src.size());
        i = std::clamp<std::int64_t>(i, 1, s.size() + 1);
        s.insert(qsizetype(i - 1), src);
        c[1] = Value(s);
        return Value();
    });
    add(l, "procedure SetLength(var S: String; NewLength: Integer);", [](NativeCall& c) {
        QString s = c.string(0);
        const std::int64_t n = std::max<std::int64_t>(c.integer(1), 0);
        c.checkLength(qsizetype(n));
        if (n < s.size())
            s.truncate(qsizetype(n));
        else
            s = s.leftJustified(qsizetype(n), u' ');
        c[0] = Value(s);
        return Value();
    });
    add(l, "function StringOfChar(Ch: Char; Count: Integer): String;", [](NativeCall& c) {
        const std::int64_t n = std::max<std::int64_t>(c.integer(1), 0);
        c.checkLength(qsizetype(n));
        return Value(QString(qsizetype(n), c.at(0).toChar()));
    });
    add(l, "function DupeString(const AText: String; ACount: Integer): String;", [](NativeCall& c) {
        const QString s = c.string(0);
        const std::int64_t n = std::max<std::int64_t>(c.integer(1), 0);
        c.checkLength(qsizetype(std::min<std::int64_t>(n * s.size(), std::numeric_limits<qsizetype>::max() / 4)));
        return Value(s.repeated(qsizetype(n)));
    });
    add(l, "function Chr(X: Integer): Char;", [](NativeCall& c) {
        const std::int64_t v = c.integer(0);
        if (v < 0 || v > 0xFFFF)
            throw ScriptException(QStringLiteral("Range check error"));
        return Value(QChar(char16_t(v)));
    });
    add(l, "function Ord(X: Variant): Integer;", [](NativeCall& c) {
        const Value& v = c.at(0);
        if (v.kind() == Value::Kind::Char)
            return Value(std::int64_t(v.rawChar()));
        if (v.kind() == Value::Kind::Boolean)
            return Value(std::int64_t(v.rawBool() ? 1 : 0));
        if (v.kind() == Value::Kind::String && v.rawString().size() == 1)
            return Value(std::int64_t(v.rawString().at(0).unicode()));
        return Value(v.toInteger());
    });

    // ordinals and arithmetic
    add(l, "procedure Inc(var X: Integer; N: Integer = 1);", [](NativeCall& c) {
        c[0] = Value(std::int64_t(std::uint64_t(c.integer(0)) + std::uint64_t(c.integer(1))));
        return Value();
    });
    add(l, "procedure Dec(var X: Integer; N: Integer = 1);", [](NativeCall& c) {
        c[0] = Value(std::int64_t(std::uint64_t(c.integer(0)) - std::uint64_t(c.integer(1))));
        return Value();
    });
    add(l, "function Succ(X: Integer): Integer;", [](NativeCall& c) { return Value(c.integer(0) + 1); });
    add(l, "function Pred(X: Integer): Integer;", [](NativeCall& c) { return Value(c.integer(0) - 1); });
    add(l, "function Odd(X: Integer): Boolean;", [](NativeCall& c) { return Value((c.integer(0) & 1) != 0); });
    add(l, "function Abs(X: Variant): Variant;", [](NativeCall& c) {
        const Value& v = c.at(0);
        if (v.isNull())
            return v;
        if (v.kind() == Value::Kind::Integer)
            return Value(v.rawInt() < 0 ? -v.rawInt() : v.rawInt());
        return Value(std::fabs(v.toDouble()));
    });
    auto minmax = [](bool wantMax) {
        return [wantMax](NativeCall& c) {
            const Value &a = c.at(0), &b = c.at(1);
            if (a.kind() == Value::Kind::Integer && b.kind() == Value::Kind::Integer)
                return Value(wantMax ? std::max(a.rawInt(), b.rawInt()) : std::min(a.rawInt(), b.rawInt()));
            const double x = a.toDouble(), y = b.toDouble();
            return Value(wantMax ? std::max(x, y) : std::min(x, y));
        };
    };
    add(l, "function Max(A, B: Variant): Variant;", minmax(true));
    add(l, "function Min(A, B: Variant): Variant;", minmax(false));
    add(l, "function Round(X: Double): Int64;", [](NativeCall& c) {
        const double r = std::nearbyint(c.number(0)); // halves to even
        if (!std::isfinite(r) || std::fabs(r) > 9.2e18)
            throw ScriptException(QStringLiteral("Invalid floating point operation"));
        return Value(std::int64_t(r));
    });
    add(l, "function Trunc(X: Double): Int64;", [](NativeCall& c) {
        const double r = std::trunc(c.number(0));
        if (!std::isfinite(r) || std::fabs(r) > 9.2e18)
            throw ScriptException(QStringLiteral("Invalid floating point operation"));
        return Value(std::int64_t(r));
    });
    add(l, "function Int(X: Double): Double;", [](NativeCall& c) { return Value(std::trunc(c.number(0))); });
    add(l, "function Frac(X: Double): Double;", [](NativeCall& c) {
        const double x = c.number(0);
        return Value(x - std::trunc(x));
    });
    add(l, "function Sqrt(X: Double): Double;", [](NativeCall& c) {
        const double x = c.number(0);
        if (x < 0)
            throw ScriptException(QStringLiteral("Invalid floating point operation"));
        return Value(std::sqrt(x));
    });
    add(l, "function Pi: Double;", [](NativeCall&) { return Value(3.14159265358979323846); });

    // Variants
    add(l, "function Null: Variant;", [](NativeCall&) { return Value::null(); });
    add(l, "function Unassigned: Variant;", [](NativeCall&) { return Value(); });
    add(l, "function VarIsNull(const V: Variant): Boolean;", [](NativeCall& c) { return Value(c.at(0).isNull()); });
    add(l, "function VarIsEmpty(const V: Variant): Boolean;", [](NativeCall& c) { return Value(c.at(0).isEmpty()); });
    add(l, "function VarToStr(const V: Variant): String;", [](NativeCall& c) { return Value(c.at(0).toDisplay()); });
    add(l, "function VarToStrDef(const V: Variant; const ADefault: String): String;", [](NativeCall& c) {
        const Value& v = c.at(0);
        return v.isNull() || v.isEmpty() ? Value(c.string(1)) : Value(v.toDisplay());
    });

    // exceptions
    add(l, "function GetExceptionMessage: String;",
        [](NativeCall& c) { return Value(c.machine().currentException()); });
    add(l, "procedure RaiseException(Code: Integer; const Msg: String);",
        [](NativeCall& c) -> Value { throw ScriptException(c.string(1)); });

    addDateTimeLibrary(l);
    return l;
}

} // namespace

const std::vector<HostFunction>& builtinFunctions()
{
    static const std::vector<HostFunction> l = makeLibrary();
    return l;
}

const std::vector<BuiltinConstant>& builtinConstants()
{
    static const std::vector<BuiltinConstant> c = {
        {"rfReplaceAll", Type::Integer, Value(0)},
        {"rfIgnoreCase", Type::Integer, Value(1)},
        {"MaxInt", Type::Integer, Value(2147483647)},
        {"erCustomError", Type::Integer, Value(0)},
    };
    return c;
}

bool resultFollowsArguments(const QString& lowerName)
{
    return lowerName == QLatin1String("abs") || lowerName == QLatin1String("max") || lowerName == QLatin1String("min");
}

} // namespace vesk::script::detail
