#include "Ravav32.h"

#include "platform/core/Ansi.h"

#include <QRegularExpression>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryFile>

#include <cmath>

namespace vesk {

namespace {

// The field extraction shared by GetField and GetFieldAnySep.
template<typename IsSeparator>
QString extractField(const QString& text, int n, IsSeparator isSeparator)
{
    QString result;
    if (text.isEmpty() || n < 1)
        return result;
    int field = 1;
    bool escaped = false;
    for (const QChar c : text) {
        if (escaped) {
            escaped = false;
            if (field == n) {
                if (!isSeparator(c))
                    result += QLatin1Char('\\');
                result += c;
            }
            continue;
        }
        if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (isSeparator(c)) {
            if (++field > n)
                break;
        } else if (field == n) {
            result += c;
        }
    }
    return throughAnsi(result);
}

bool isHexDigit(QChar c, unsigned& value)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') { value = u - u'0'; return true; }
    if (u >= u'a' && u <= u'f') { value = u - u'a' + 10; return true; }
    if (u >= u'A' && u <= u'F') { value = u - u'A' + 10; return true; }
    return false;
}

bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

} // namespace

QString GetField(const QString& text, int n, QChar separator)
{
    return extractField(text, n, [separator](QChar c) { return c == separator; });
}

QString GetFieldAnySep(const QString& text, int n, const QString& separators)
{
    QString set = separators;
    if (set.size() == 3 && set.at(0) == QLatin1Char('$')) {
        const qint32 code = StrToIntOrZero(set);
        if (code >= 1)
            set = QString(QChar(char16_t(code)));
    }
    return extractField(text, n, [&set](QChar c) { return set.contains(c); });
}

void SplitQuotedFields(QStringView line, QChar separator, QChar quote, std::vector<QString>& fields)
{
    fields.clear();
    fields.emplace_back();
    int taken = 0; // characters of the current field so far
    bool inQuotes = false;
    const qsizetype last = line.size() - 1;
    for (qsizetype i = 0; i <= last; ++i) {
        const QChar c = line[i];
        const QChar next = i < last ? line[i + 1] : QChar();
        if (c == quote) {
            if (!inQuotes && taken == 0) {
                inQuotes = true;
            } else if (inQuotes && (i == last || next == separator)) {
                inQuotes = false;
            } else {
                // Kept: outside quotes too, a doubled quote is one quote.
                fields.back() += c;
                ++taken;
                if (i < last && next == quote)
                    ++i;
            }
        } else if (c == separator && !inQuotes) {
            fields.emplace_back();
            taken = 0;
        } else {
            fields.back() += c;
            ++taken;
        }
    }
}

QString QuotedFieldOf(const std::vector<QString>& fields, const QString& line, int n, QChar separator, QChar quote)
{
    if (line.size() <= 1)
        return line; // kept: a line of one character is each of its fields
    if (n < 1 || n > int(fields.size()))
        return {};
    const QString& field = fields[std::size_t(n - 1)];
    if (field == QStringLiteral("§§ERROR§§"))
        throw Failure(QStringLiteral("Erreur !!! icwq(%1,%2,%3,%4)").arg(line).arg(n).arg(separator).arg(quote));
    return field;
}

QString icwq(const QString& line, int n, QChar separator, QChar quote)
{
    std::vector<QString> fields;
    if (line.size() > 1)
        SplitQuotedFields(line, separator, quote, fields);
    return QuotedFieldOf(fields, line, n, separator, quote);
}

QString TextAfterSeparator(const QString& text, int n, QChar separator)
{
    if (n < 1)
        return {};
    int seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == separator && ++seen == n)
            return i < text.size() - 1 ? text.mid(i + 1) : QString();
    }
    return {};
}

bool StartsWith(const QString& text, const QString& prefix)
{
    return text.startsWith(prefix, Qt::CaseSensitive);
}

QString RepeatChar(QChar c, int count)
{
    return count > 0 ? QString(count, c) : QString();
}

QString ZeroPad2(int value)
{
    if (value < 0 || value >= 100)
        return QStringLiteral("++");
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString ZeroPad4(int value)
{
    if (value < 0 || value >= 10000)
        return QStringLiteral("++++");
    return QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
}

QString PadRightSpace(const QString& text, int width)
{
    return PadRightChar(text, QLatin1Char(' '), width);
}

QString RightChars(const QString& text, int n)
{
    if (n <= 0)
        return {};
    return text.size() <= n ? text : text.right(n);
}

QString PadLeftChar(const QString& text, QChar pad, int width)
{
    if (width <= 0)
        return {};
    return text.left(width).rightJustified(width, pad);
}

QString PadRightChar(const QString& text, QChar pad, int width)
{
    if (width <= 0)
        return {};
    return text.left(width).leftJustified(width, pad);
}

QString IntToStrZero(int value, int width)
{
    return PadLeftChar(QString::number(value), QLatin1Char('0'), width);
}

void AppendSep(QString& var, const QString& separator, const QString& text)
{
    if (!var.isEmpty())
        var += separator;
    var += text;
}

QString RemoveAccents(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const char* to = nullptr;
        switch (c) {
        case 192: case 194: case 195: case 196: case 197: to = "A"; break;
        case 198: to = "AE"; break;
        case 199: to = "C"; break;
        case 200: case 201: case 202: case 203: to = "E"; break;
        case 204: case 206: case 207: to = "I"; break;
        case 208: to = "D"; break;
        case 209: to = "N"; break;
        case 210: case 212: case 213: case 214: case 216: to = "O"; break;
        case 217: case 219: case 220: to = "U"; break;
        case 221: case 374: case 376: to = "Y"; break;
        case 224: case 226: case 227: case 228: case 229: to = "a"; break;
        case 230: to = "ae"; break;
        case 231: to = "c"; break;
        case 232: case 233: case 234: case 235: to = "e"; break;
        case 236: case 238: case 239: to = "i"; break;
        case 240: to = "d"; break;
        case 241: to = "n"; break;
        case 242: case 244: case 245: case 246: case 248: to = "o"; break;
        case 249: case 251: case 252: to = "u"; break;
        case 253: case 255: case 375: to = "y"; break;
        case 338: to = "OE"; break;
        case 339: to = "oe"; break;
        case 352: to = "S"; break;
        case 353: to = "s"; break;
        case 381: to = "Z"; break;
        case 382: to = "z"; break;
        default: break;
        }
        if (to)
            out += QLatin1String(to);
        else
            out += ch;
    }
    return out;
}

qint32 StrToIntOrZero(const QString& text)
{
    const qsizetype len = text.size();
    qsizetype i = 0;
    while (i < len && text.at(i) == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < len && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    bool hex = false;
    if (i < len && (text.at(i) == QLatin1Char('$') || text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < len && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    if (i >= len)
        return 0;
    if (hex) {
        quint32 v = 0;
        for (; i < len; ++i) {
            unsigned d = 0;
            if (!isHexDigit(text.at(i), d) || v > 0x0FFFFFFFu)
                return 0;
            v = (v << 4) | d;
        }
        return qint32(negative ? 0u - v : v);
    }
    qint64 v = 0;
    for (; i < len; ++i) {
        if (!isDigit(text.at(i)))
            return 0;
        v = v * 10 + (text.at(i).unicode() - u'0');
        if (v > qint64(2147483648LL))
            return 0;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return 0;
    return qint32(v);
}

double StrToFloatOrZero(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const qsizetype len = t.size();
    qsizetype i = 0;
    while (i < len && t.at(i) == QLatin1Char(' '))
        ++i;
    const qsizetype start = i;
    if (i < len && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < len; ++i) {
        if (isDigit(t.at(i)))
            ++digits;
        else if (t.at(i) == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    if (digits == 0)
        return 0.0;
    if (i < len && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < len && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            ++i;
        int expDigits = 0;
        while (i < len && isDigit(t.at(i))) {
            ++i;
            ++expDigits;
        }
        if (expDigits == 0)
            return 0.0;
    }
    if (i != len)
        return 0.0;
    bool ok = false;
    const double v = QLocale::c().toDouble(QStringView(t).mid(start), &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

Currency TruncToCents(double value)
{
    // Whole cents are exact in the currency's four decimals.
    return Currency::fromScaled(static_cast<std::int64_t>(std::trunc(value * 100.0)) * (Currency::Scale / 100));
}

Currency RoundTo8Decimals(double value)
{
    return Currency::fromDouble(std::nearbyint(value * 1e8) / 1e8);
}

QString EscapeSQLQuotes(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

QString JsonEscape(const QString& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'\b': out += QLatin1String("\\b"); break;
        case u'\t': out += QLatin1String("\\t"); break;
        case u'\n': out += QLatin1String("\\n"); break;
        case u'\f': out += QLatin1String("\\f"); break;
        case u'\r': out += QLatin1String("\\r"); break;
        case u'"': out += QLatin1String("\\\""); break;
        case u'\\': out += QLatin1String("\\\\"); break;
        default:
            if (u < 0x20) {
                // JSON admits no raw control character: the server refuses the text.
                out += QLatin1String("\\u00");
                out += QLatin1Char(hex[u >> 4]);
                out += QLatin1Char(hex[u & 0xF]);
            } else {
                out += c;
            }
            break;
        }
    }
    return out;
}

QString XmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'\'': out += QLatin1String("&apos;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString SanitizeFileName(const QString& text)
{
    static const QString forbidden = QStringLiteral("\"*/:<>?\\|");
    QString out = text;
    for (QChar& c : out)
        if (c.unicode() < 32 || forbidden.contains(c))
            c = QLatin1Char('_');
    const QLatin1String dots("...");
    while (out.contains(dots))
        out.remove(dots);
    return out;
}

QString ExtractFolder(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i)
        if (path.at(i) == QLatin1Char('\\') || path.at(i) == QLatin1Char(':'))
            return RemoveTrailingBackslash(path.left(i + 1));
    return {};
}

QString RemoveTrailingBackslash(const QString& path)
{
    const qsizetype n = path.size();
    if (n > 1 && path.at(n - 1) == QLatin1Char('\\') && path.at(n - 2) != QLatin1Char(':'))
        return path.left(n - 1);
    return path;
}

QString IncludeBackslash(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral(".\\");
    if (path.endsWith(QLatin1Char(':')))
        return path + QStringLiteral(".\\");
    if (!path.endsWith(QLatin1Char('\\')))
        return path + QLatin1Char('\\');
    return path;
}

bool HasExtension(const QString& path)
{
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path.at(i) == QLatin1Char('.'))
            return true;
        if (path.at(i) == QLatin1Char('\\'))
            return false;
    }
    return false;
}

QString RemoveExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return path;
    return path.left(dot);
}

QString GetExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == path.size() - 1)
        return {};
    return path.mid(dot + 1);
}

bool FolderExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isExecutable();
}

QString GetTempFolder()
{
    QString dir = QDir::tempPath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

QString NewTempFileName()
{
    QTemporaryFile file(GetTempFolder() + QStringLiteral("zel_XXXXXX.tmp"));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return QFileInfo(file.fileName()).absoluteFilePath();
}

void AppendLogLine(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        + QStringLiteral(": ") + text + QStringLiteral("\r\n");
    file.write(line.toUtf8());
}

QString tHash::normaliseKey(const QString& name)
{
    return throughAnsi(QStringView(name).left(MaxKeyLength));
}

bool IsKeyList(const QString& idList)
{
    static const QRegularExpression keys(QStringLiteral("^-?\\d+(,-?\\d+)*$"));
    return keys.match(idList).hasMatch();
}

// --- numbers and codes ------------------------------------------------------

double Round2(double x)
{
    // llrint follows the default rounding mode: ties to even.
    return double(std::llrint(x * 100.0)) / 100.0;
}

QString IPIKey(const QString& number)
{
    QString digits;
    digits.reserve(number.size());
    for (const QChar c : number)
        if (c.unicode() >= u'0' && c.unicode() <= u'9')
            digits += c;
    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    digits = digits.mid(first);
    if (digits.size() <= 2)
        return {};
    qint64 sum = 0;
    qint64 weight = 2;
    for (qsizetype i = digits.size() - 3; i >= 0; --i, ++weight)
        sum += (digits.at(i).unicode() - u'0') * weight;
    return ZeroPad2(int(101 - sum % 101));
}

bool CheckIPI(const QString& number)
{
    if (number.size() <= 2)
        return false;
    return number.right(2) == IPIKey(number);
}

QString StripLeadingZeros(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    return text.mid(i);
}

} // namespace vesk
