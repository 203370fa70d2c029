#include "Ansi.h"

namespace vesk {

namespace {
// Unicode of the bytes 0x80..0x9F; 0 where the code page defines nothing.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// The byte of a character, or '?' when the code page lacks it.
char encode(char16_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == u && u != 0)
            return char(0x80 + i);
    return '?';
}
} // namespace

bool isAnsiChar(QChar c)
{
    const char16_t u = c.unicode();
    return encode(u) != '?' || u == u'?';
}

QByteArray toAnsi(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += '?';
            ++i;
            continue;
        }
        out += encode(c.unicode());
    }
    return out;
}

QChar* fromAnsi(QByteArrayView bytes, QChar* d)
{
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80 && b < 0xA0)
            d[i] = kHigh[b - 0x80] ? QChar(kHigh[b - 0x80]) : QChar(u'?');
        else
            d[i] = QChar(char16_t(b));
    }
    return d + bytes.size();
}

QString fromAnsi(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    fromAnsi(bytes, out.data());
    return out;
}

QString throughAnsi(QStringView text)
{
    // Most texts are plain: keep them without a copy through bytes.
    bool plain = true;
    for (QChar c : text)
        if (!isAnsiChar(c)) { plain = false; break; }
    if (plain)
        return text.toString();
    return fromAnsi(toAnsi(text));
}

} // namespace vesk
