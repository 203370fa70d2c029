#pragma once
// One cell of a workbook as the readers give it. Dates and times are kept as
// day counts from 1899-12-30 (the time of day as the fraction), the way every
// workbook format stores them, and converted on request.

#include "platform/core/Failure.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vesk::spreadsheet {

enum class CellType { Empty, Text, Number, Boolean, Date, Error };

// A workbook that cannot be read or written, with the reason.
class SpreadsheetError : public Failure {
public:
    using Failure::Failure;
};

struct Cell {
    CellType type = CellType::Empty;
    bool formula = false;  // the value is the cached result of a formula
    double number = 0;     // Number, Boolean (0/1) and Date (day count)
    QString string;        // Text, and the code of an Error ("#N/A")
    QString format;        // the number format code, empty for "General"

    bool isEmpty() const { return type == CellType::Empty; }
    // Whether the number format shows the value as a percentage.
    bool isPercent() const;
    QDateTime dateTime() const;
    QDate date() const { return dateTime().date(); }
    bool boolean() const { return number != 0; }

    // The value as text: numbers with a dot and no grouping, dates as
    // yyyy-MM-dd (with hh:mm:ss when there is a time of day), Booleans as
    // TRUE or FALSE, errors as their code.
    QString text() const;
};

// Day count from 1899-12-30 <-> date and time, to the millisecond. Workbooks
// hold wall-clock times without a zone: they come back as UTC date-times, so
// that no local summer-time gap can move them; only date() and time() count.
QDateTime serialToDateTime(double serial);
double dateTimeToSerial(const QDateTime& value);
double dateToSerial(QDate value);

// Whether a number format code shows a date or a time (y, m, d, h, s outside
// quoted texts, escapes and [colour] brackets; [h] elapsed hours count).
bool isDateFormat(const QString& code);
// The code of a built-in number format of the workbook formats (ids 0 to 49);
// empty for General and for ids without a fixed code.
QString builtinFormatCode(int id);

} // namespace vesk::spreadsheet
