#include "Ansi.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vesk {

namespace {
// Unicode of the bytes 0x80..0x9F; 0 where the code page defines nothing.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

QChar fromAnsiByte(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0)
        return kHigh[c - 0x80] ? QChar(kHigh[c - 0x80]) : QChar(u'?');
    return QChar(char16_t(c));
}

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
    const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: outside 0x80..0x9F a byte is its own code
    // (as in Latin-1) and is only widened.
    char16_t* o = reinterpret_cast<char16_t*>(d);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        const __m128i c1 = _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(char(0xE0))), _mm_set1_epi8(char(0x80)));
        if (_mm_movemask_epi8(c1) != 0) {
            for (int k = 0; k < 16; ++k)
                d[i + k] = fromAnsiByte(u[i + k]);
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < n; ++i)
        d[i] = fromAnsiByte(u[i]);
    return d + n;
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
        if (!isAnsiChar(c)) {
            plain = false;
            break;
        }
    if (plain)
        return text.toString();
    return fromAnsi(toAnsi(text));
}

} // namespace vesk
