#pragma once
// Delphi's TDateTime: days since 1899-12-30 as the integral part, the time
// of day as the fraction. Before that day the integral part is negative and
// the fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00).
// Values are wall-clock times, without a time zone.

#include <QDateTime>

namespace vesk {

// Day 0 of the program's dates, 30 December 1899, as a Julian day: the one
// place that names it.
inline constexpr qint64 DelphiEpochJulianDay = 2415019;
// The date of day 0.
inline QDate DelphiEpoch()
{
    return QDate::fromJulianDay(DelphiEpochJulianDay);
}
// The date `days` whole days after day 0 (before it when negative).
inline QDate DelphiDayToDate(qint64 days)
{
    return QDate::fromJulianDay(DelphiEpochJulianDay + days);
}

// An invalid date-time gives 0 (1899-12-30 00:00).
double DateTimeToDelphi(const QDateTime& dt);
// Rounded to the millisecond as Delphi's decoding does; the result is in
// local time unless another time kind is asked (Qt::UTC holds the wall clock
// without consulting any time zone). A value out of QDate's range gives an
// invalid date-time.
QDateTime DelphiToDateTime(double value, Qt::TimeSpec kind = Qt::LocalTime);

} // namespace vesk
