#pragma once
// One cell of a workbook as the readers give it. Dates and times are kept as
// day counts from 1899-12-30 (the time of day as the fraction), the way every
// workbook format stores them, and converted on request.

#include "platform/core/Failure.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace vesk::spreadsheet {

// What a cell holds.
// - Empty: no cell at that place.
// - Blank: a cell the file holds without a value (formatted, or a formula
//   without a stored result).
// - Integer: a whole number (up to 2^53, where a double holds every whole
//   number exactly); Number: any other number. A number under a date or
//   time format is a Date.
// - Formula is never the type of a cell: a formula cell has the type of its
//   cached result and `formula` set; Cell::kind() names it Formula.
enum class CellType { Empty, Blank, Text, Number, Integer, Boolean, Date, Error, Formula };

// A workbook that cannot be read or written, with the reason.
class SpreadsheetError : public Failure {
public:
    using Failure::Failure;
};

struct Cell {
    CellType type = CellType::Empty;
    bool formula = false; // the value is the cached result of a formula
    double number = 0;    // Number, Integer, Boolean (0/1) and Date (day count)
    QString string;       // Text, and the code of an Error ("#N/A")
    QString format;       // the number format code, empty for "General"

    // A number cell as the readers make them: Date under a date format,
    // Integer when the value is whole, Number otherwise.
    static Cell ofNumber(double value, const QString& format, bool dateFormat);
    static Cell ofText(QString text);

    bool isEmpty() const { return type == CellType::Empty; }
    // Whether the cell holds a value (neither empty nor blank).
    bool hasValue() const { return type != CellType::Empty && type != CellType::Blank; }
    // Formula for a formula cell, the type of its value otherwise.
    CellType kind() const { return formula ? CellType::Formula : type; }
    // Whether the number format shows the value as a percentage.
    bool isPercent() const;
    QDateTime dateTime() const;
    QDate date() const { return dateTime().date(); }
    bool boolean() const { return number != 0; }
    // The number truncated to a whole one (0 past 64 bits).
    qint64 integer() const;

    // The value as text: numbers with a dot and no grouping, dates as
    // yyyy-MM-dd (with hh:mm:ss when there is a time of day), Booleans as
    // TRUE or FALSE, errors as their code; empty for a blank cell.
    QString text() const;
};

// The largest whole number a double holds with every smaller one: whole
// numbers up to it read as Integer cells.
constexpr double kMaxExactInteger = 9007199254740992.0; // 2^53

// Day count from 1899-12-30 <-> date and time, to the millisecond. Workbooks
// hold wall-clock times without a zone: they come back as UTC date-times, so
// that no local summer-time gap can move them; only date() and time() count.
QDateTime serialToDateTime(double serial);
double dateTimeToSerial(const QDateTime& value);
double dateToSerial(QDate value);
// An ISO 8601 date with an optional time of day (2024-02-29T08:30:00.5, no
// zone) as a day count; none when it is not one.
std::optional<double> isoDateToSerial(QStringView text);
// Day counts of the 1904 date system start 1462 days later.
constexpr double kDate1904Offset = 1462;

// Whether a number format code shows a date or a time (y, m, d, h, s outside
// quoted texts, escapes and [colour] brackets; [h] elapsed hours count).
bool isDateFormat(const QString& code);
// The code of a built-in number format of the workbook formats (ids 0 to 49);
// empty for General and for ids without a fixed code.
QString builtinFormatCode(int id);

} // namespace vesk::spreadsheet
