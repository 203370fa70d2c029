#pragma once
// Day counts from 1899-12-30 with the time as fraction (the program's
// TDateTime), to and from calendar values, and their locale texts.

#include <QDate>
#include <QString>
#include <QTime>

namespace vesk::script::detail {

bool tryEncodeDate(int year, int month, int day, double& out);
bool tryEncodeTime(int hour, int minute, int second, int msec, double& out);
// False for a day count outside the years 1 to 9999.
bool decodeDateTime(double value, QDate& date, QTime& time);

QString shortDateFormat(); // the locale's short date, with a four-digit year
QString dateToText(double value);
bool textToDate(const QString& text, double& out);
QString formatDateTime(const QString& format, double value);

} // namespace vesk::script::detail

namespace vesk::script {
// A date Variant as text: the short date, and the time when it has one.
QString dateTimeToDisplay(double value);
} // namespace vesk::script
