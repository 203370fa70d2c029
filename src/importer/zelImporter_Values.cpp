// Values as filters write them and as files carry them.

#include "importer/zelImporter.h"

#include <QDateTime>
#include <QLocale>

#include <charconv>

namespace vesk {

namespace {

bool isNullWord(const QString& t)
{
    return t.size() == 4 && SameNameAscii(t, QStringLiteral("null"));
}

// Decimal with an optional sign, or hexadecimal after "$" or "0x", within
// 32 bits; leading blanks are allowed as the run-time's reader allows them.
bool parseInt32(QStringView t, std::int32_t& out)
{
    // Only leading blanks are skipped: in "12 " the last blank is no digit, so the text is
    // refused.
    while (!t.isEmpty() && t.front() == u' ')
        t = t.mid(1);
    bool neg = false;
    // The sign stands before the prefix: "-$10" gives -16, while "$-10" is refused at the minus.
    if (!t.isEmpty() && (t.front() == u'-' || t.front() == u'+')) {
        neg = t.front() == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty())
        return false;
    std::int64_t v = 0;
    for (QChar c : t) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return false;
        v = v * base + d;
        // Checked after each digit, so v enters the next step within 32 bits and the 64-bit
        // product cannot overflow, however long the text.
        if (v > 0xFFFFFFFFLL)
            return false;
    }
    if (base == 16) {
        // Hexadecimal literals take the 32-bit pattern as written.
        std::int32_t r = std::int32_t(std::uint32_t(v));
        // "$FFFFFFFF" gives -1. The range check for decimals further down is not applied here,
        // since it would refuse every pattern above $7FFFFFFF.
        out = neg ? -r : r;
        return true;
    }
    if (neg)
        v = -v;
    // The sign is applied first, so that "-2147483648" passes while "2147483648" is refused.
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    out = std::int32_t(v);
    return true;
}

} // namespace

QVariant TImporter::TextToFloat(const QString& AText)
{
    return TextToFloat(QStringView(AText));
}

// A text that is no number gives a null value instead of an exception; "1,5" and "1.5" both give
// 1.5.
QVariant TImporter::TextToFloat(QStringView AText)
{
    // "," is read as the decimal point, blanks at both ends are dropped.
    const QStringView t = AText.trimmed();
    if (t.isEmpty())
        return {};
    // Only digits, points, signs and an exponent: no group separators, no
    // "inf"/"nan" words; then ASCII, read without a locale.
    char buffer[128];
    if (t.size() >= qsizetype(sizeof buffer))
        return {};
    for (qsizetype i = 0; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c == u',')
            buffer[i] = '.';
        else if ((c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')
            buffer[i] = char(c);
        else
            return {};
    }
    const char* begin = buffer;
    const char* end = buffer + t.size();
    if (*begin == '+')
        ++begin; // from_chars takes no plus sign
    double v = 0;
    const auto r = std::from_chars(begin, end, v);
    // The whole text must be used up: "1.2.3" stops at the second point and gives null, and so
    // does "1e999", which no double can hold.
    if (r.ec != std::errc() || r.ptr != end || begin == end || *begin == '+')
        return {};
    return v;
}

QVariant TImporter::TextToInteger(const QString& AText)
{
    return TextToInteger(QStringView(AText));
}

// Gives null where StrToInt throws on the same text.
QVariant TImporter::TextToInteger(QStringView AText)
{
    std::int32_t v = 0;
    if (!parseInt32(AText, v))
        return {};
    return v;
}

QVariant TImporter::TextToDate(const QString& AText)
{
    return TextToDate(QStringView(AText));
}

// The length and the separators choose the layout: "20240305", "2024-03-05" and "05/03/2024" all
// give 5 March 2024. Another shape gives null, and so does "19991231", as the layout without
// separators must begin with "20". A known shape with an impossible date throws.
QVariant TImporter::TextToDate(QStringView AText)
{
    // A part that cannot be read becomes 0, which is no valid day, month or year, so the check
    // below refuses the date.
    auto num = [&](int from, int len) {
        std::int32_t v = 0;
        return parseInt32(AText.mid(from, len), v) ? v : 0;
    };
    int y, m, d;
    if (AText.size() == 8 && AText[0] == u'2' && AText[1] == u'0') {
        y = num(0, 4);
        m = num(4, 2);
        d = num(6, 2);
    } else if (AText.size() == 10 && AText[4] == u'-' && AText[7] == u'-') {
        y = num(0, 4);
        m = num(5, 2);
        d = num(8, 2);
    } else if (AText.size() == 10 && AText[2] == u'/' && AText[5] == u'/') {
        d = num(0, 2);
        m = num(3, 2);
        y = num(6, 4);
    } else {
        return {};
    }
    const QDate date(y, m, d);
    // QDate accepts years before 1, and "-123-01-01" fits the dashed layout with y = -123, hence
    // the second test.
    if (!date.isValid() || y < 1)
        throw EImporterException(QStringLiteral("Date incorrecte : %1").arg(AText.toString()));
    // The wall clock at midnight, held as UTC: no zone consulted.
    constexpr qint64 unixEpochJulianDay = 2440588;
    return QDateTime::fromMSecsSinceEpoch((date.toJulianDay() - unixEpochJulianDay) * 86400000LL, Qt::UTC);
}

// Any other text, the empty one included, gives false, not null.
QVariant TImporter::TextToBoolean(const QString& AText)
{
    const QString t = AText.trimmed().toLower();
    return t == u"x" || t == u"y" || t == u"o" || t == u"true" || t == u"oui" || t == u"yes" || t == u"1";
}

std::int32_t TImporter::StrToInt(const QString& AText)
{
    std::int32_t v = 0;
    if (!parseInt32(AText, v))
        throw EImporterException(QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(AText));
    return v;
}

// The null word wins over the type, even for iftString. An unreadable integer throws, while an
// unreadable float gives null; iftNull keeps the caller's current value.
QVariant TImporter::TextToValue(impFieldType AType, const QString& AText, const QVariant& current)
{
    if (isNullWord(AText))
        return {};
    switch (AType) {
    case iftString: return AText;
    case iftInteger: return StrToInt(AText);
    case iftFloat: return TextToFloat(AText);
    case iftBoolean: return TextToBoolean(AText);
    case iftDate: return {};
    case iftNull: return current;
    }
    return current;
}

QString TImporter::ValueToText(const QVariant& AValue)
{
    if (!AValue.isValid())
        return {};
    switch (AValue.metaType().id()) {
    case QMetaType::QString: return AValue.toString();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::SChar:
    case QMetaType::UChar: return AValue.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        // The default locale sets the decimal sign. With a comma, 1234.5 becomes "1234,5", which
        // TextToFloat reads back; it would refuse group separators, so they are left out.
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(AValue.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::Bool: return AValue.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QDateTime: return AValue.toDateTime().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDate: return AValue.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default: break;
    }
    // Currency has no fixed id, as its type is registered at run time, so it cannot be a case
    // label above.
    if (AValue.metaType() == QMetaType::fromType<Currency>()) {
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l.toString(AValue.value<Currency>().toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    return {};
}

} // namespace vesk
