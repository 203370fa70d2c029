/*
 * Converts between serial day numbers and Qt dates, classifies number formats and turns cell
 * values into text. A serial counts days from DelphiEpoch(), with the time of day as its fraction,
 * and a date cell stores it in the same number field as other numeric cells. Type and format are
 * kept apart: ofNumber() is told whether the format is a date format, and text() goes by the type
 * alone. Times are taken as wall-clock values, without time zone conversion.
 */
#include "Cell.h"

#include "platform/core/DelphiDate.h"

#include <cmath>

namespace vesk::spreadsheet {

namespace {
constexpr qint64 kMsPerDay = 86400000;
}

// A serial that is infinite or NaN gives a null QDateTime.
QDateTime serialToDateTime(double serial)
{
    if (!std::isfinite(serial))
        return {};
    // Rounding to whole milliseconds before splitting keeps floating-point noise from showing as a
    // time just short of the full second, and lets it carry into the next day.
    const qint64 ms = qint64(std::llround(serial * double(kMsPerDay)));
    qint64 days = ms / kMsPerDay;
    qint64 rest = ms % kMsPerDay;
    // Division truncates towards zero, so -0.25 first gives day 0 and -21600000 ms. The correction
    // makes it day -1 and 64800000 ms, which is 18:00 on the day before the epoch.
    if (rest < 0) { // before the epoch the fraction still counts forwards
        rest += kMsPerDay;
        --days;
    }
    return QDateTime(DelphiDayToDate(days), QTime::fromMSecsSinceStartOfDay(int(rest)), Qt::UTC);
}

// An invalid date gives 0, the same as the epoch itself, because daysTo() does; callers that care
// must check first.
double dateToSerial(QDate value)
{
    return double(DelphiEpoch().daysTo(value));
}

double dateTimeToSerial(const QDateTime& value)
{
    return dateToSerial(value.date()) + double(value.time().msecsSinceStartOfDay()) / double(kMsPerDay);
}

// The date flag wins over the value. Otherwise a whole number becomes Integer only up to
// kMaxExactInteger in size; fractions, larger values, infinities and NaN become Number.
Cell Cell::ofNumber(double value, const QString& format, bool dateFormat)
{
    Cell cell;
    cell.number = value;
    cell.format = format;
    if (dateFormat)
        cell.type = CellType::Date;
    else if (std::trunc(value) == value && std::fabs(value) <= kMaxExactInteger)
        cell.type = CellType::Integer;
    else
        cell.type = CellType::Number;
    return cell;
}

Cell Cell::ofText(QString text)
{
    Cell cell;
    cell.type = CellType::Text;
    cell.string = std::move(text);
    return cell;
}

std::optional<double> isoDateToSerial(QStringView text)
{
    // Date and time apart: a wall-clock time in a local summer-time gap
    // would otherwise be moved.
    const qsizetype t = text.indexOf(u'T');
    const QDate date = QDate::fromString(text.left(t < 0 ? text.size() : t).toString(), Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    // Without a T the time stays midnight. With one, the rest must be a valid time or the whole
    // text is rejected. "T18:00:00" adds 64800000 / 86400000 = 0.75.
    if (t >= 0) {
        time = QTime::fromString(text.mid(t + 1).toString(), Qt::ISODateWithMs);
        if (!time.isValid())
            return std::nullopt;
    }
    return dateToSerial(date) + double(time.msecsSinceStartOfDay()) / double(kMsPerDay);
}

qint64 Cell::integer() const
{
    // The bound lies just under the largest qint64, about 9.22e18, since converting a double
    // beyond that range is undefined. Fractions are cut towards zero: -2.7 gives -2.
    return std::fabs(number) < 9.2e18 ? qint64(number) : 0; // NaN too
}

QDateTime Cell::dateTime() const
{
    // Plain numbers are accepted too, so a caller can read a serial as a date even if its cell has
    // no date format.
    if (type != CellType::Date && type != CellType::Number && type != CellType::Integer)
        return {};
    return serialToDateTime(number);
}

// Looks for a percent sign that takes effect: 0.00% counts, while 0"%" and 0\% merely show the
// character. All sections of the format are searched, unlike in isDateFormat().
bool Cell::isPercent() const
{
    bool quoted = false;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'\\')
            ++i;
        else if (!quoted && c == u'%')
            return true;
    }
    return false;
}

QString Cell::text() const
{
    switch (type) {
    case CellType::Empty:
    case CellType::Blank:
    case CellType::Formula: return {};
    case CellType::Text:
    case CellType::Error: return string;
    case CellType::Boolean: return number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 reads 0.3.
    case CellType::Number: return QString::number(number, 'g', 15);
    // Written as a whole number to avoid an exponent; the format used for Number would turn 1e15
    // into 1e+15.
    case CellType::Integer: return QString::number(integer());
    case CellType::Date: {
        const QDateTime dt = dateTime();
        // Midnight is tested first, so serial 0 shows the epoch date and not 00:00:00. After that,
        // a serial between 0 and 1 is a time without a date: 0.5 reads 12:00:00. A null date also
        // lands here and gives an empty text.
        if (dt.time().msecsSinceStartOfDay() == 0)
            return dt.date().toString(u"yyyy-MM-dd");
        if (number >= 0 && number < 1)
            return dt.time().toString(u"hh:mm:ss");
        return dt.toString(u"yyyy-MM-dd hh:mm:ss");
    }
    }
    return {};
}

// The first date or time letter that is neither quoted nor escaped settles it, so 0" days" is no
// date format.
bool isDateFormat(const QString& code)
{
    bool quoted = false;
    for (int i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (quoted) {
            if (c == u'"')
                quoted = false;
            continue;
        }
        switch (c.unicode()) {
        case u'"': quoted = true; break;
        case u'\\':
        case u'_':
        case u'*':
            ++i; // the next character is shown as it is
            break;
        // A bracket is skipped as a whole, or the d in [Red] would pass for a day. Elapsed time
        // such as [h] is the exception, and a bracket left open means no date format.
        case u'[': {
            const int end = code.indexOf(u']', i);
            if (end < 0)
                return false;
            const QString inner = code.mid(i + 1, end - i - 1).toLower();
            if (inner == u"h" || inner == u"hh" || inner == u"m" || inner == u"mm" || inner == u"s" || inner == u"ss")
                return true; // elapsed time
            i = end;
            break;
        }
        case u'y':
        case u'Y':
        case u'd':
        case u'D':
        case u'm':
        case u'M':
        case u'h':
        case u'H':
        case u's':
        case u'S': return true;
        case u';': return false; // the first section decides
        default: break;
        }
    }
    return false;
}

// Gives the format code for a built-in number format id. Ids not listed here, 0 among them, give
// an empty string.
QString builtinFormatCode(int id)
{
    switch (id) {
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/??");
    case 14: return QStringLiteral("mm-dd-yy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yy h:mm");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mmss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default:
        // Locale-dependent date formats of East Asian workbooks.
        if ((id >= 27 && id <= 36) || (id >= 50 && id <= 58))
            return QStringLiteral("yyyy-mm-dd");
        return {};
    }
}

} // namespace vesk::spreadsheet
