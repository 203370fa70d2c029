/*
 * Free helpers for text, numbers, paths and keys, most of them independent of each other. The
 * quoted-field functions form layers: scanQuotedField applies the quoting rules,
 * SplitQuotedFieldSpans notes where each field lies, QuotedFieldText turns one such span into
 * text, and icwq picks a field by its number. Field numbers count from 1. Input that cannot be
 * used mostly gives an empty text, zero or a filler instead of an exception; a quoted field
 * holding the error marker raises Failure. What the functions keep between calls is constant:
 * tables, a pattern and a set of characters.
 */
#include "Ravav32.h"

#include "platform/core/Ansi.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

namespace {

// The field extraction shared by GetField and GetFieldAnySep.
template<typename IsSeparator> QString extractField(const QString& text, int n, IsSeparator isSeparator)
{
    QString result;
    if (text.isEmpty() || n < 1)
        return result;
    // A backslash takes the next character out of its role as separator. Field 2 of a;b\;c;d is
    // "b;c": the escaped separator joins the field and its backslash goes. Before any other
    // character the backslash is kept, so x\y stays x\y; a lone one at the end of the text is
    // dropped.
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
            // Once the wanted field has ended, the rest of the text need not be read.
            if (++field > n)
                break;
        } else if (field == n) {
            result += c;
        }
    }
    return throughAnsi(result);
}

// The value is written only when the character is a hexadecimal digit; otherwise it keeps what it
// held.
bool isHexDigit(QChar c, unsigned& value)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        value = u - u'0';
        return true;
    }
    if (u >= u'a' && u <= u'f') {
        value = u - u'a' + 10;
        return true;
    }
    if (u >= u'A' && u <= u'F') {
        value = u - u'A' + 10;
        return true;
    }
    return false;
}

bool isDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

} // namespace

QString GetField(const QString& text, int n, QChar separator)
{
    return extractField(text, n, [separator](QChar c) { return c == separator; });
}

QString GetFieldAnySep(const QString& text, int n, const QString& separators)
{
    QString set = separators;
    // Three characters starting with $ may give one separator by its hexadecimal code: "$09" is a
    // tab. When the code reads as zero, as in "$zz", the three characters themselves remain the
    // separators.
    if (set.size() == 3 && set.at(0) == QLatin1Char('$')) {
        const qint32 code = StrToIntOrZero(set);
        if (code >= 1)
            set = QString(QChar(char16_t(code)));
    }
    return extractField(text, n, [&set](QChar c) { return set.contains(c); });
}

namespace {

// The first of two characters from i; n when neither comes.
qsizetype nextOfEither(const char16_t* t, qsizetype i, qsizetype n, char16_t a, char16_t b)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a)), vb = _mm_set1_epi16(short(b));
    // A block is loaded only while eight whole characters remain, so nothing past the text is
    // read; the plain loop below takes the rest.
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
        // The mask has one bit for each byte, hence two for each character. A match in the fourth
        // character first sets bit 6, and 6 / 2 gives its offset 3.
        const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)));
        if (m)
            return i + __builtin_ctz(unsigned(m)) / 2;
    }
#endif
    while (i < n && t[i] != a && t[i] != b)
        ++i;
    return i;
}

// One field of the line from `i`, by icwq's rules: its characters go to
// `put`; gives the position after it (the separator that ends it, or the
// line's end). A quote opens a quoted field only as its first character and
// closes it only before the separator or at the line's end; any other quote
// is kept, a doubled one as one quote.
template<class Put>
qsizetype scanQuotedField(QStringView line, qsizetype i, QChar separator, QChar quote, bool& quoted, Put&& put)
{
    // Up to the first quote or separator every character is the field's.
    const char16_t* t = line.utf16();
    const qsizetype n = line.size();
    const qsizetype from = i;
    i = nextOfEither(t, i, n, separator.unicode(), quote.unicode());
    for (qsizetype k = from; k < i; ++k)
        put(QChar(t[k]));
    // With no quote before the separator the field is finished, and quoted is left as the caller
    // set it.
    if (i == n || t[i] == separator.unicode())
        return i;
    qsizetype taken = i - from; // characters of the field so far
    bool inQuotes = false;
    const qsizetype last = n - 1;
    for (; i <= last; ++i) {
        const QChar c = line[i];
        if (c == quote) {
            // Set by any quote from here on, not only an opening one, since a doubled quote makes
            // the text shorter than its span and rules out a plain copy.
            quoted = true;
            const QChar next = i < last ? line[i + 1] : QChar();
            // With ; and " as the marks, "a;b";c opens at the first quote, keeps the separator
            // inside and closes at the quote before the second one, which gives a;b. In ab"c two
            // characters are already taken, so the quote is an ordinary character.
            if (!inQuotes && taken == 0) {
                inQuotes = true;
            } else if (inQuotes && (i == last || next == separator)) {
                inQuotes = false;
            } else {
                // Kept: outside quotes too, a doubled quote is one quote.
                put(c);
                ++taken;
                // Steps over the second quote of a pair, so that """a" gives "a with a single
                // quote in front.
                if (i < last && next == quote)
                    ++i;
            }
        } else if (c == separator && !inQuotes) {
            return i;
        } else {
            put(c);
            ++taken;
        }
    }
    return line.size();
}

} // namespace

void SplitQuotedFieldSpans(QStringView line, QChar separator, QChar quote, std::vector<QuotedFieldSpan>& spans)
{
    spans.clear();
    // Each pass starts just after a separator. The line a;;b gives the spans 0-1, 2-2 and 3-4; a;
    // gives two fields, the second empty; an empty line gives one empty field.
    for (qsizetype i = 0;;) {
        QuotedFieldSpan s;
        s.begin = i;
        s.end = scanQuotedField(line, i, separator, quote, s.quoted, [](QChar) {});
        spans.push_back(s);
        if (s.end >= line.size())
            return;
        i = s.end + 1;
    }
}

// A span holds only positions, so the line, separator and quote must be those it was made with.
QString QuotedFieldText(QStringView line, const QuotedFieldSpan& span, QChar separator, QChar quote)
{
    if (!span.quoted)
        return line.sliced(span.begin, span.end - span.begin).toString();
    QString text;
    // Scanning never puts out more characters than it reads, so the span's length is enough.
    text.reserve(span.end - span.begin);
    bool quoted = false;
    // The same rules from the same start stop at the same end, so the scan needs no limit from the
    // span.
    scanQuotedField(line, span.begin, separator, quote, quoted, [&](QChar c) { text += c; });
    return text;
}

void SplitQuotedFields(QStringView line, QChar separator, QChar quote, std::vector<QString>& fields)
{
    std::vector<QuotedFieldSpan> spans;
    SplitQuotedFieldSpans(line, separator, quote, spans);
    fields.clear();
    fields.reserve(spans.size());
    for (const QuotedFieldSpan& s : spans)
        fields.push_back(QuotedFieldText(line, s, separator, quote));
}

namespace {

// The marker counts only when it is the whole field; a field that merely contains it passes. The
// failure carries the line and the arguments for whoever has to find the bad input.
QString checkedField(QString field, const QString& line, int n, QChar separator, QChar quote)
{
    if (field == QStringLiteral("§§ERROR§§"))
        throw Failure(QStringLiteral("Erreur !!! icwq(%1,%2,%3,%4)").arg(line).arg(n).arg(separator).arg(quote));
    return field;
}

} // namespace

QString QuotedFieldOf(const std::vector<QString>& fields, const QString& line, int n, QChar separator, QChar quote)
{
    if (line.size() <= 1)
        return line; // kept: a line of one character is each of its fields
    // A field number outside the line is no error; it reads as an empty field.
    if (n < 1 || n > int(fields.size()))
        return {};
    return checkedField(fields[std::size_t(n - 1)], line, n, separator, quote);
}

// Turns only the requested field into text, which spares the copies when few fields of a line are
// read.
QString QuotedFieldOf(const std::vector<QuotedFieldSpan>& spans, const QString& line, int n, QChar separator,
                      QChar quote)
{
    if (line.size() <= 1)
        return line;
    if (n < 1 || n > int(spans.size()))
        return {};
    return checkedField(QuotedFieldText(line, spans[std::size_t(n - 1)], separator, quote), line, n, separator, quote);
}

QString icwq(const QString& line, int n, QChar separator, QChar quote)
{
    std::vector<QString> fields;
    // A shorter line needs no split: QuotedFieldOf returns it as it is before it looks at the
    // fields, so ";" gives ";" for any n.
    if (line.size() > 1)
        SplitQuotedFields(line, separator, quote, fields);
    return QuotedFieldOf(fields, line, n, separator, quote);
}

// Gives all the rest, not one field: after the first separator of a;b;c comes b;c. Quotes and
// backslashes have no special meaning here. The result is empty when there are fewer than n
// separators or the nth ends the text.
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

// Always two characters wide: 7 gives "07", and a value that does not fit gives "++" instead of a
// longer text that would shift what follows.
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

// The width is exact: a longer text keeps its first characters, so "abcde" in width 3 gives "abc",
// and "7" padded with 0 gives "007".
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

// The separator depends on var alone: the first piece goes in without one, while an empty text
// added to "a" still leaves "a" and the separator.
void AppendSep(QString& var, const QString& separator, const QString& text)
{
    if (!var.isEmpty())
        var += separator;
    var += text;
}

namespace {

// Latin letters whose decomposition holds no plain letter, with what each
// folds to (sorted by code). A stroke, bar, hook, curl, loop or tail on a
// letter folds to that letter; ligatures and digraphs to their letters;
// Þ þ to TH th, ß ẞ to ss SS, ĸ (kra) to q as today's Greenlandic spells
// it, ŉ to 'n, ı ȷ to i j, Ŋ ŋ to N n, ẟ is kept (a delta). The lower-case
// partners outside the Latin blocks (ɓ, ɔ, ɖ, ɨ, ⱥ, Ȿ ...) fold as their
// capitals do.
struct PlainLetters {
    char16_t letter;
    const char* plain;
};
// plainLettersOf searches this by halves, so a new entry has to go in at its place by code; out of
// order, it or its neighbours would no longer be found.
constexpr PlainLetters NoPlainDecomposition[] = {
    {0x00C6, "AE"}, {0x00D0, "D"},  {0x00D8, "O"},  {0x00DE, "TH"}, {0x00DF, "ss"}, {0x00E6, "ae"}, {0x00F0, "d"},
    {0x00F8, "o"},  {0x00FE, "th"}, {0x0110, "D"},  {0x0111, "d"},  {0x0126, "H"},  {0x0127, "h"},  {0x0131, "i"},
    {0x0138, "q"},  {0x013F, "L"},  {0x0140, "l"},  {0x0141, "L"},  {0x0142, "l"},  {0x0149, "'n"}, {0x014A, "N"},
    {0x014B, "n"},  {0x0152, "OE"}, {0x0153, "oe"}, {0x0166, "T"},  {0x0167, "t"},  {0x0180, "b"},  {0x0181, "B"},
    {0x0182, "B"},  {0x0183, "b"},  {0x0186, "O"},  {0x0187, "C"},  {0x0188, "c"},  {0x0189, "D"},  {0x018A, "D"},
    {0x018B, "D"},  {0x018C, "d"},  {0x018E, "E"},  {0x0191, "F"},  {0x0192, "f"},  {0x0193, "G"},  {0x0195, "hv"},
    {0x0197, "I"},  {0x0198, "K"},  {0x0199, "k"},  {0x019A, "l"},  {0x019D, "N"},  {0x019E, "n"},  {0x019F, "O"},
    {0x01A2, "OI"}, {0x01A3, "oi"}, {0x01A4, "P"},  {0x01A5, "p"},  {0x01AB, "t"},  {0x01AC, "T"},  {0x01AD, "t"},
    {0x01AE, "T"},  {0x01B2, "V"},  {0x01B3, "Y"},  {0x01B4, "y"},  {0x01B5, "Z"},  {0x01B6, "z"},  {0x01DD, "e"},
    {0x01E4, "G"},  {0x01E5, "g"},  {0x01F6, "HV"}, {0x0220, "N"},  {0x0221, "d"},  {0x0222, "OU"}, {0x0223, "ou"},
    {0x0224, "Z"},  {0x0225, "z"},  {0x0234, "l"},  {0x0235, "n"},  {0x0236, "t"},  {0x0237, "j"},  {0x0238, "db"},
    {0x0239, "qp"}, {0x023A, "A"},  {0x023B, "C"},  {0x023C, "c"},  {0x023D, "L"},  {0x023E, "T"},  {0x023F, "s"},
    {0x0240, "z"},  {0x0243, "B"},  {0x0244, "U"},  {0x0246, "E"},  {0x0247, "e"},  {0x0248, "J"},  {0x0249, "j"},
    {0x024A, "Q"},  {0x024B, "q"},  {0x024C, "R"},  {0x024D, "r"},  {0x024E, "Y"},  {0x024F, "y"},  {0x0253, "b"},
    {0x0254, "o"},  {0x0256, "d"},  {0x0257, "d"},  {0x0260, "g"},  {0x0268, "i"},  {0x0272, "n"},  {0x0275, "o"},
    {0x0288, "t"},  {0x0289, "u"},  {0x028B, "v"},  {0x1E9A, "a"},  {0x1E9C, "s"},  {0x1E9D, "s"},  {0x1E9E, "SS"},
    {0x1EFA, "LL"}, {0x1EFB, "ll"}, {0x1EFC, "V"},  {0x1EFD, "v"},  {0x1EFE, "Y"},  {0x1EFF, "y"},  {0x2C65, "a"},
    {0x2C66, "t"},  {0x2C7E, "S"},  {0x2C7F, "Z"},
};

const char* plainLettersOf(char16_t c)
{
    const auto* end = std::end(NoPlainDecomposition);
    const auto* it = std::lower_bound(std::begin(NoPlainDecomposition), end, c,
                                      [](const PlainLetters& p, char16_t x) { return p.letter < x; });
    return it != end && it->letter == c ? it->plain : nullptr;
}

bool isPlainLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The plain letters of one Latin letter, or a null text when it has none.
QString plainOf(QChar letter)
{
    // The table comes first because decomposing its letters yields no plain letter.
    if (const char* plain = plainLettersOf(letter.unicode()))
        return QString::fromLatin1(plain);
    if (!letter.isLetter() || letter.script() != QChar::Script_Latin)
        return {};
    QString out;
    // É decomposes to E and an accent, and the accent is skipped. Ǿ decomposes to Ø and an accent;
    // Ø is no plain letter but stands in the table, so the result is O. One part that fits neither
    // way gives up the whole letter, which RemoveAccents then keeps unchanged.
    for (const QChar c : QString(letter).normalized(QString::NormalizationForm_KD)) {
        if (c.isMark())
            continue;
        if (isPlainLetter(c))
            out += c;
        else if (const char* plain = plainLettersOf(c.unicode()))
            out += QLatin1String(plain);
        else
            return {};
    }
    return out;
}

} // namespace

QString RemoveAccents(const QString& text)
{
    const auto beyondAscii = [](QChar c) { return c.unicode() >= 0x80; };
    // Plain ASCII text has nothing to fold and is returned without building a new string.
    if (std::none_of(text.begin(), text.end(), beyondAscii))
        return text;
    QString out;
    out.reserve(text.size());
    // A text written decomposed (a letter, then its combining accents)
    // loses the accents that follow a Latin letter.
    bool afterLatinLetter = false;
    for (const QChar ch : text) {
        if (!beyondAscii(ch)) {
            out += ch;
            afterLatinLetter = isPlainLetter(ch);
            continue;
        }
        // The flag stays set across skipped marks, so several accents on one letter all go. A mark
        // after a digit or a Greek letter is kept.
        if (ch.isMark() && afterLatinLetter)
            continue;
        // An empty result means that the character is to be kept. The halves of a surrogate pair
        // are no letters and so pass through unchanged.
        const QString plain = plainOf(ch);
        afterLatinLetter = !plain.isEmpty();
        if (plain.isEmpty())
            out += ch;
        else
            out += plain;
    }
    return out;
}

// Reads the whole text or gives 0: leading spaces, one sign and a hexadecimal prefix ($, x or 0x)
// are accepted, but "12 " with its closing space is 0. The caller cannot tell a refused text from
// a real zero.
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
    if (i < len
        && (text.at(i) == QLatin1Char('$') || text.at(i) == QLatin1Char('x') || text.at(i) == QLatin1Char('X'))) {
        hex = true;
        ++i;
    } else if (i + 1 < len && text.at(i) == QLatin1Char('0')
               && (text.at(i + 1) == QLatin1Char('x') || text.at(i + 1) == QLatin1Char('X'))) {
        hex = true;
        i += 2;
    }
    // Catches an empty text as well as a sign or prefix with nothing after it.
    if (i >= len)
        return 0;
    if (hex) {
        quint32 v = 0;
        for (; i < len; ++i) {
            unsigned d = 0;
            // Above this limit one more digit would push bits out of the 32, so the text is
            // refused. Leading zeros do no harm, as the value and not the length is tested.
            if (!isHexDigit(text.at(i), d) || v > 0x0FFFFFFFu)
                return 0;
            v = (v << 4) | d;
        }
        // The full 32-bit pattern is accepted and read as signed: "$FFFFFFFF" gives -1, and "-$10"
        // gives -16.
        return qint32(negative ? 0u - v : v);
    }
    qint64 v = 0;
    for (; i < len; ++i) {
        if (!isDigit(text.at(i)))
            return 0;
        v = v * 10 + (text.at(i).unicode() - u'0');
        // The limit lies one above the largest qint32 so that "-2147483648" gets through; the same
        // number without its sign is refused after the loop. Testing at each digit also keeps v
        // itself from overflowing on a long text.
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
    // A decimal comma becomes a point, so "1,5" is 1.5. In "1,234.5" the second point then stops
    // the scan and the result is 0: thousands separators are not accepted.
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
    // Refuses a lone sign or point, and words such as "inf" or "nan", before the conversion sees
    // them.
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
        // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
        if (expDigits == 0)
            return 0.0;
    }
    // Anything left over, a closing space included, refuses the whole text.
    if (i != len)
        return 0.0;
    bool ok = false;
    // The C locale expects the point put in above, whatever the user's own settings are.
    const double v = QLocale::c().toDouble(QStringView(t).mid(start), &ok);
    // A number too large for a double, such as "1e999", also ends as 0.
    return ok && std::isfinite(v) ? v : 0.0;
}

Currency TruncToCents(double value)
{
    // Whole cents are exact in the currency's four decimals.
    return Currency::fromScaled(static_cast<std::int64_t>(std::trunc(value * 100.0)) * (Currency::Scale / 100));
}

Currency RoundTo8Decimals(double value)
{
    // nearbyint follows the current rounding mode, by default ties to even. The eight decimals are
    // settled before the value is turned into a currency.
    return Currency::fromDouble(std::nearbyint(value * 1e8) / 1e8);
}

// Doubles the quotes inside a literal, so l'eau becomes l''eau; the quotes around it are for the
// caller to add.
QString EscapeSQLQuotes(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

// Gives the inside of a JSON string, without its surrounding quotes. Characters beyond ASCII are
// copied as they are, so the result still has to be encoded when it is sent.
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
    // A single pass over the source, so the & of an entity just written is not escaped again, as
    // could happen with successive replacements.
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
    // One underscore for each refused character: a:b becomes a_b.
    for (QChar& c : out)
        if (c.unicode() < 32 || forbidden.contains(c))
            c = QLatin1Char('_');
    const QLatin1String dots("...");
    // A run of dots shrinks by threes: four leave one, while two stay as they are.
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

// Looks only at the last part of the path: the search ends at a backslash, so a dot in a folder's
// name does not count.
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

// Only the last dot matters: a.tar.gz becomes a.tar.
QString RemoveExtension(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return path;
    return path.left(dot);
}

// The extension comes without its dot; a name that ends in a dot has an empty one, just like a
// name without a dot.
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
    // For a folder the execute permission is the right to enter it; one that cannot be entered
    // counts as missing.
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
    // The file has to outlive this object, because its existence is what keeps the name taken.
    // Deleting it is up to the caller, who gets an empty name when it could not be created.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return QFileInfo(file.fileName()).absoluteFilePath();
}

void AppendLogLine(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    // Logging must not stop the work it reports on: when the file cannot be opened, the line is
    // dropped without notice. The file is opened anew for each line and closed on return.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                         + QStringLiteral(": ") + text + QStringLiteral("\r\n");
    file.write(line.toUtf8());
}

QString tHash::normaliseKey(const QString& name)
{
    // The cut comes before the conversion, so names that agree in their first MaxKeyLength
    // characters share one key.
    return throughAnsi(QStringView(name).left(MaxKeyLength));
}

// Accepts whole numbers with an optional minus, separated by single commas: "12,-3,7" passes,
// while an empty text, "1, 2" and "1," do not. The size of the numbers is not checked.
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
    // Two digits or fewer leave nothing in front of the check digits to compute from.
    if (digits.size() <= 2)
        return {};
    qint64 sum = 0;
    qint64 weight = 2;
    // The last two digits are the check digits and stay out of the sum; the weights rise from 2,
    // right to left. For 12345624 the sum is 6*2 + 5*3 + 4*4 + 3*5 + 2*6 + 1*7 = 77, and 101 - 77
    // gives "24".
    for (qsizetype i = digits.size() - 3; i >= 0; --i, ++weight)
        sum += (digits.at(i).unicode() - u'0') * weight;
    return ZeroPad2(int(101 - sum % 101));
}

bool CheckIPI(const QString& number)
{
    if (number.size() <= 2)
        return false;
    // Compares the last two characters as they are written, while the key comes from the digits
    // alone, so a number followed by a space or a letter fails. An empty key never equals two
    // characters.
    return number.right(2) == IPIKey(number);
}

// A text made only of zeros becomes empty, not "0".
QString StripLeadingZeros(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char('0'))
        ++i;
    return text.mid(i);
}

} // namespace vesk
