/*
 * Spells whole numbers and amounts in French words, cutting a number into groups of three digits
 * and building the text from the right. EntierEnLettres does the spelling from the constant word
 * tables, and MontantEnLettres calls it for the whole part and again for the cents when there are
 * some. Each word brings its own leading space, trimmed at the end.
 */
#include "NombreEnLettres.h"

#include <cmath>
#include <limits>

namespace vesk {

namespace {
const char* const kUnits[20] = {"",         "un",     "deux",  "trois",    "quatre",   "cinq",    "six",
                                "sept",     "huit",   "neuf",  "dix",      "onze",     "douze",   "treize",
                                "quatorze", "quinze", "seize", "dix sept", "dix huit", "dix neuf"};
// The blanks at 7 and 9 are not read: with france set, those tens borrow from the ten below.
const char* const kTensFrance[10] = {"",          "",         "vingt", "trente",       "quarante",
                                     "cinquante", "soixante", "",      "quatre-vingt", ""};
const char* const kTensBelgian[10] = {"",          "",         "vingt",    "trente",  "quarante",
                                      "cinquante", "soixante", "septante", "octante", "nonante"};
const char* const kPowers[4] = {"cent", "mille", "million", "milliard"};

QString word(const char* w)
{
    return QString::fromUtf8(w);
}
} // namespace

QString EntierEnLettres(qint32 value, bool france)
{
    if (value == 0)
        return QStringLiteral(" zéro");
    const bool negative = value < 0;
    // 64 bits, so that the smallest qint32 can be negated without overflow.
    qint64 n = value;
    if (negative)
        n = -n;
    QString r;
    int g = 0;
    const char* const* tens = france ? kTensFrance : kTensBelgian;
    do {
        int u = int(n % 10);
        n /= 10;
        int t = int(n % 10);
        n /= 10;
        QString s;
        // Moves ten over to the units to reach the words from dix to dix neuf: 71 becomes t = 6, u
        // = 11, hence soixante et onze.
        if (t == 1 || (france && (t == 7 || t == 9))) {
            t -= 1;
            u += 10;
        }
        if (t > 1) {
            s = u' ' + word(tens[t]);
            if (france) {
                if (t < 8 && (u == 1 || u == 11))
                    s += QStringLiteral(" et");
            } else if (u == 1)
                s += QStringLiteral(" et");
        }
        if (u > 0)
            s += u' ' + word(kUnits[u]);
        // The s needs nothing after it: 80 gives quatre-vingts, but 80000 gives quatre-vingt
        // mille, as r already holds mille.
        if (r.isEmpty() && t == 8 && u == 0 && france)
            r = QStringLiteral("s");
        r = s + r;
        const int h = int(n % 10);
        n /= 10;
        if (h > 0) {
            s = (h > 1 ? u' ' + word(kUnits[h]) : QString()) + QStringLiteral(" cent");
            if (r.isEmpty() && h > 1)
                r = QStringLiteral("s");
            r = s + r;
        }
        if (n > 0) {
            ++g;
            const qint64 k = n % 1000;
            if (k > 1 && g > 1)
                r = u's' + r;
            if (k > 0)
                r = u' ' + word(kPowers[g]) + r;
            // Mille takes no un before it: 1000 leaves n at 0 here and ends the loop.
            if (k == 1 && g == 1)
                n -= 1;
        }
    } while (n > 0);
    r = r.trimmed();
    if (negative)
        r = QStringLiteral("moins ") + r;
    return r;
}

QString MontantEnLettres(double x, bool france, const QString& unitName, const QString& separator,
                         const QString& centsName)
{
    const double scaled = std::nearbyint(x * 100.0); // ties to even in the default rounding mode
    // Negated so that NaN, which fails both comparisons, is refused before the cast.
    if (!(scaled >= double(std::numeric_limits<qint32>::min()) && scaled <= double(std::numeric_limits<qint32>::max())))
        throw std::range_error("Montant hors limites pour être écrit en lettres");
    const qint32 total = qint32(scaled);
    const qint32 whole = total / 100;
    const qint32 cents = total % 100;
    const QString zeroWord = cents < 10 ? QStringLiteral("zéro ") : QString();
    QString r;
    if (cents == 0)
        r = EntierEnLettres(whole, france) + u' ' + unitName;
    else
        r = EntierEnLettres(whole, france) + u' ' + QString(unitName + u' ' + separator).trimmed() + u' ' + zeroWord
            + EntierEnLettres(cents, france) + u' ' + centsName;
    return r.trimmed();
}

} // namespace vesk
