#pragma once
// Fixed-point money value with four decimals, the program's "Currency".
// Conversions from double round half to even, as the original run-time did.

#include <QMetaType>
#include <QString>
#include <cstdint>

namespace vesk {

class Currency {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Currency() = default;
    static constexpr Currency fromScaled(std::int64_t scaled)
    {
        Currency c;
        c.m_scaled = scaled;
        return c;
    }
    static Currency fromDouble(double v);

    constexpr std::int64_t scaled() const { return m_scaled; }
    double toDouble() const { return double(m_scaled) / double(Scale); }
    // Plain decimal text with a point and exactly four decimals ("-12.3400").
    QString toString() const;

    friend constexpr bool operator==(Currency a, Currency b) { return a.m_scaled == b.m_scaled; }
    friend constexpr auto operator<=>(Currency a, Currency b) { return a.m_scaled <=> b.m_scaled; }

private:
    std::int64_t m_scaled = 0;
};

} // namespace vesk

Q_DECLARE_METATYPE(vesk::Currency)
