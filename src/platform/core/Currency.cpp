#include "Currency.h"

#include <cmath>

namespace vesk {

Currency Currency::fromDouble(double v)
{
    // nearbyint follows the default rounding mode: half to even.
    return fromScaled(static_cast<std::int64_t>(std::nearbyint(v * double(Scale))));
}

QString Currency::toString() const
{
    const bool neg = m_scaled < 0;
    const std::uint64_t a = neg ? std::uint64_t(0) - std::uint64_t(m_scaled) : std::uint64_t(m_scaled);
    return QStringLiteral("%1%2.%3")
        .arg(neg ? QStringLiteral("-") : QString())
        .arg(a / Scale)
        .arg(a % Scale, 4, 10, QLatin1Char('0'));
}

} // namespace vesk
