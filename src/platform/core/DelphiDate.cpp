#include "DelphiDate.h"

#include <cmath>
#include <cstdlib>

namespace vesk {

namespace {
constexpr qint64 kMsPerDay = 86400000;
} // namespace

double DateTimeToDelphi(const QDateTime& dt)
{
    if (!dt.isValid())
        return 0.0;
    const qint64 days = dt.date().toJulianDay() - DelphiEpochJulianDay;
    const double time = double(dt.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days >= 0 ? double(days) + time : double(days) - time;
}

QDateTime DelphiToDateTime(double value, Qt::TimeSpec kind)
{
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6 * 365.0)
        return {};
    // As Delphi's DateTimeToTimeStamp: round the whole value to milliseconds,
    // the day is the quotient toward zero, the time the remainder's size.
    const auto ms = static_cast<qint64>(std::nearbyint(value * double(kMsPerDay)));
    const qint64 day = ms / kMsPerDay;
    const qint64 time = std::llabs(ms) % kMsPerDay;
    const QDate date = DelphiDayToDate(day);
    if (!date.isValid())
        return {};
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(time)), kind);
}

} // namespace vesk
