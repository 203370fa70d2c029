// The date and time functions every script has: encoding, decoding, the
// clock, Unix times and the locale's date texts.

#include "platform/core/DelphiDate.h"
#include "platform/script/Ast.h"
#include "platform/script/DateTime.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <cmath>

namespace vesk::script::detail {

namespace {
// Everything here measures whole days from this Julian day: adding it turns a day count into a
// QDate and subtracting it turns a QDate into a count, so 0 is 1899-12-30 and 1 is 1899-12-31.
constexpr qint64 BaseJulianDay = DelphiEpochJulianDay; // 1899-12-30
constexpr double MinDays = -693593.0;                  // 0001-01-01
// Exclusive bound: 2958465.75 is still 9999-12-31 18:00 and passes, while 2958466 itself is
// refused.
constexpr double MaxDays = 2958466.0;                  // 10000-01-01
constexpr qint64 MsPerDay = 86400000;
} // namespace

// On failure out keeps its old value, so callers must test the result before using it.
// QDate::isValid refuses days such as 30 February instead of rolling them into March.
bool tryEncodeDate(int year, int month, int day, double& out)
{
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    out = double(QDate(year, month, day).toJulianDay() - BaseJulianDay);
    return true;
}

// Yields only the fraction of a day, from 0 up to just below 1: 06:00 is 21600000 ms of 86400000,
// so 0.25. Second 60 and hour 24 are refused, which keeps the result from reaching a full day.
bool tryEncodeTime(int hour, int minute, int second, int msec, double& out)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    out = double(((hour * 60 + minute) * 60 + second) * 1000 + msec) / double(MsPerDay);
    return true;
}

// Splits a count into its calendar day and time of day. The whole part carries the sign, but the
// fraction runs forward from midnight even for negative values: -1.25 is day -1 plus 0.25, so
// 1899-12-29 06:00.
bool decodeDateTime(double value, QDate& date, QTime& time)
{
    // This test must come first, since converting NaN, an infinity or a huge double to an integer
    // further down would be undefined.
    if (!std::isfinite(value) || value < MinDays || value >= MaxDays)
        return false;
    double days = std::trunc(value);
    // Rounds to the nearest millisecond because most times have no exact binary fraction;
    // truncating could turn 10:00 into 09:59:59.999.
    qint64 ms = qint64(std::llround(std::fabs(value - days) * double(MsPerDay)));
    if (ms >= MsPerDay) {
        // rounding reached midnight: the next day (or the previous one before 1899-12-30)
        ms = 0;
        days += value < 0 ? -1 : 1;
    }
    date = QDate::fromJulianDay(BaseJulianDay + qint64(days));
    time = QTime::fromMSecsSinceStartOfDay(int(ms));
    // The range is checked again because the rounding above can push the last instant of
    // 9999-12-31 into year 10000.
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

// Inverse of decodeDateTime for a valid date and time. Before 1899-12-30 the fraction is
// subtracted: 1899-12-29 06:00 is -1 - 0.25 = -1.25, whereas -0.75 would decode as 18:00 on
// 1899-12-30.
static double fromQDateTime(const QDate& d, const QTime& t)
{
    double v = double(d.toJulianDay() - BaseJulianDay);
    const double frac = double(t.msecsSinceStartOfDay()) / double(MsPerDay);
    return v < 0 ? v - frac : v + frac;
}

// Both writing and reading of dates go through this format, so dateToText and textToDate agree on
// field order. The check for an existing "yyyy" matters, as replacing each "yy" in it would give
// eight letters.
QString shortDateFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    // a two-digit year cannot be read back: always write four
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

// Drops the time of day, and throws a ScriptException for a count outside the supported years
// instead of returning an empty text.
QString dateToText(double value)
{
    QDate d;
    QTime t;
    if (!decodeDateTime(value, d, t))
        throw ScriptException(QStringLiteral("Invalid date"));
    return QLocale().toString(d, shortDateFormat());
}

// Reads day, month and year in the order of the locale's short date, with
// any non-digit as separator; a missing year is the current one, a two-digit
// year lies within 50 years of today.
bool textToDate(const QString& text, double& out)
{
    const QString fmt = shortDateFormat().toLower();
    // Only the order of the first d, m and y matters, not their widths. For "M/d/yyyy" the
    // positions are m 0, d 2, y 4, so the sorted order is month, day, year.
    const int pd = int(fmt.indexOf(u'd')), pm = int(fmt.indexOf(u'm')), py = int(fmt.indexOf(u'y'));
    std::vector<std::pair<int, char>> order{{pd, 'd'}, {pm, 'm'}, {py, 'y'}};
    std::sort(order.begin(), order.end());
    std::vector<int> nums;
    std::vector<int> widths;
    const QString t = text.trimmed();
    int i = 0;
    while (i < t.size()) {
        if (t.at(i).isDigit()) {
            int s = i;
            while (i < t.size() && t.at(i).isDigit())
                ++i;
            // The limit of four digits also keeps toInt from overflowing.
            if (i - s > 4)
                return false;
            nums.push_back(t.mid(s, i - s).toInt());
            widths.push_back(i - s);
        } else {
            // Letters are refused, so month names cannot be read; other characters, including a
            // minus sign, merely separate numbers.
            if (t.at(i).isLetter())
                return false;
            ++i;
        }
    }
    int d = 0, m = 0, y = QDate::currentDate().year();
    bool twoDigitYear = false;
    if (nums.size() == 3) {
        for (size_t k = 0; k < 3; ++k) {
            const char c = order[k].second;
            if (c == 'd')
                d = nums[k];
            else if (c == 'm')
                m = nums[k];
            else {
                y = nums[k];
                // The width as typed decides, not the value: "24" is moved into a century near
                // today, while "0024" stays year 24.
                twoDigitYear = widths[k] <= 2;
            }
        }
    } else if (nums.size() == 2) {
        // With two numbers the year is skipped and the rest keep their locale order: under
        // "M/d/yyyy", "3/4" is 4 March of the current year.
        int k = 0;
        for (auto& [p, c] : order) {
            (void)p;
            if (c == 'y')
                continue;
            (c == 'd' ? d : m) = nums[size_t(k++)];
        }
    } else {
        // One number, none, or more than three is refused, so a date followed by a time does not
        // parse.
        return false;
    }
    // Starts in the current century, then shifts by at most one. If today is in 2025, 75 stays
    // 2075, but 80 gives 2080, more than 50 years ahead, and becomes 1980. In 2060, 05 gives 2005
    // and becomes 2105.
    if (twoDigitYear) {
        const int now = QDate::currentDate().year();
        y += (now / 100) * 100;
        if (y > now + 50)
            y -= 100;
        else if (y < now - 50)
            y += 100;
    }
    // The numbers have not been checked against the calendar until here; a zero month or 31 April
    // fails now.
    return tryEncodeDate(y, m, d, out);
}

// Walks the format once from left to right. Each branch handles one specifier, appends its text,
// moves i past it and continues; whatever no branch takes is copied as it stands. Specifiers match
// in either case, and the length of a run of one letter selects the form.
QString formatDateTime(const QString& f, double value)
{
    QDate date;
    QTime time;
    if (!decodeDateTime(value, date, time))
        throw ScriptException(QStringLiteral("Invalid date"));
    const QLocale loc;
    QString out;
    const int n = int(f.size());
    // Tells whether an "m" means minutes or month. An hour sets it; day, month, minute and
    // unrecognised letters clear it, while punctuation and quoted text leave it alone.
    bool lastWasHour = false;
    auto count = [&](int i, QChar c) {
        int k = i;
        while (k < n && f.at(k).toLower() == c)
            ++k;
        return k - i;
    };
    // Fills with zeros up to the width but does not shorten longer numbers.
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, u'0'); };
    auto startsWith = [&](int i, const char* s) {
        return f.mid(i, int(qstrlen(s))).compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    };
    // Looked up before the loop because the marker usually follows the hour it affects, as in
    // "h:mm am/pm".
    const bool hasAmPm = f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
                         || f.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
                         || f.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    for (int i = 0; i < n;) {
        const QChar c = f.at(i);
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes and not interpreted. Either quote sign works
        // and ends only at the same sign; with no closing one, the rest of the format is literal
        // and i lands past n, ending the loop.
        if (c == u'\'' || c == u'"') {
            const int e = int(f.indexOf(c, i + 1));
            const int end = e < 0 ? n : e;
            out += f.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (lc == u'a' && startsWith(i, "am/pm")) {
            // The case of the marker's first letter sets the case of the output: "AM/PM" at 15:00
            // gives PM, "am/pm" gives pm.
            out += time.hour() < 12 ? (c == u'a' ? QStringLiteral("am") : QStringLiteral("AM"))
                                    : (c == u'a' ? QStringLiteral("pm") : QStringLiteral("PM"));
            i += 5;
            continue;
        }
        if (lc == u'a' && startsWith(i, "a/p")) {
            out += time.hour() < 12 ? (c == u'a' ? QStringLiteral("a") : QStringLiteral("A"))
                                    : (c == u'a' ? QStringLiteral("p") : QStringLiteral("P"));
            i += 3;
            continue;
        }
        // Unlike the two markers above, this one takes the locale's own texts.
        if (lc == u'a' && startsWith(i, "ampm")) {
            out += time.hour() < 12 ? loc.amText() : loc.pmText();
            i += 4;
            continue;
        }
        if (lc == u'c') {
            out += QLocale().toString(date, shortDateFormat());
            // At exactly midnight only the date is written.
            if (time.msecsSinceStartOfDay() != 0)
                out += u' ' + time.toString(QStringLiteral("HH:mm:ss"));
            ++i;
            continue;
        }
        if (lc == u'd') {
            const int k = count(i, u'd');
            switch (k) {
            case 1: out += QString::number(date.day()); break;
            case 2: out += pad(date.day(), 2); break;
            case 3: out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat); break;
            case 4: out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat); break;
            case 5: out += loc.toString(date, shortDateFormat()); break;
            default: out += loc.toString(date, QLocale::LongFormat); break;
            }
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == u'm') {
            const int k = count(i, u'm');
            // Right after an hour, one or two letters are minutes, so "hh:mm" works like "hh:nn".
            // Three or more remain a month name even there. Clearing the flag afterwards makes the
            // second "mm" in "hh:mm mm" the month.
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            } else {
                switch (k) {
                case 1: out += QString::number(date.month()); break;
                case 2: out += pad(date.month(), 2); break;
                case 3: out += loc.monthName(date.month(), QLocale::ShortFormat); break;
                default: out += loc.monthName(date.month(), QLocale::LongFormat); break;
                }
            }
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == u'y') {
            const int k = count(i, u'y');
            // One or two letters give the last two digits, 2024 as 24; three or more give at least
            // four, year 33 as 0033.
            out += k <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
            i += k;
            continue;
        }
        if (lc == u'h') {
            const int k = count(i, u'h');
            const int h = hasAmPm ? hour12 : time.hour();
            out += k == 1 ? QString::number(h) : pad(h, 2);
            i += k;
            lastWasHour = true;
            continue;
        }
        if (lc == u'n') {
            const int k = count(i, u'n');
            out += k == 1 ? QString::number(time.minute()) : pad(time.minute(), 2);
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == u's') {
            const int k = count(i, u's');
            out += k == 1 ? QString::number(time.second()) : pad(time.second(), 2);
            i += k;
            continue;
        }
        if (lc == u'z') {
            const int k = count(i, u'z');
            // Seven milliseconds give 7 for "z" or "zz" and 007 from three letters on.
            out += k < 3 ? QString::number(time.msec()) : pad(time.msec(), 3);
            i += k;
            continue;
        }
        if (lc == u't') {
            const int k = count(i, u't');
            // Written on the 24-hour clock even when the format holds an am/pm marker.
            out += time.toString(k == 1 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
            i += k;
            continue;
        }
        // A slash stands for the locale's date separator, taken as the first non-letter of the
        // short date: with "dd.MM.yyyy", "dd/mm" prints a dot. To get a real slash, quote it.
        if (c == u'/') {
            const QString df = shortDateFormat();
            QChar sep = u'/';
            for (QChar x : df)
                if (!x.isLetter()) {
                    sep = x;
                    break;
                }
            out += sep;
            ++i;
            continue;
        }
        if (c == u':') {
            out += u':'; // "hh:mm" keeps reading m as minutes
            ++i;
            continue;
        }
        // Only letters end the hour context, so a space or dot between hour and "mm" still leaves
        // minutes.
        if (c.isLetter())
            lastWasHour = false;
        out += c;
        ++i;
    }
    return out;
}

static Value dateValue(double v)
{
    return Value::date(v);
}

// The declaration text is parsed into the signature that goes with the function. A declaration
// that fails to parse ends the program through qFatal, so a typo shows as soon as the library is
// registered.
static void add(std::vector<HostFunction>& list, const char* decl, NativeFunction fn)
{
    HostFunction f;
    QString err;
    if (!parseDeclaration(QString::fromLatin1(decl), f.signature, &err))
        qFatal("bad built-in declaration %s: %s", decl, qPrintable(err));
    f.function = std::move(fn);
    list.push_back(std::move(f));
}

// Each lambda reads its arguments by position in the declaration, counted from 0, and names
// sharing one type count singly: in "Year, Month, Day: Word; var Date" the last is 3. Changing a
// declaration therefore means changing the indexes, and var parameters are set by assigning to
// c[n].
void addDateTimeLibrary(std::vector<HostFunction>& l)
{
    add(l, "function EncodeDate(Year, Month, Day: Word): TDateTime;", [](NativeCall& c) {
        double v = 0;
        if (!tryEncodeDate(int(c.integer(0)), int(c.integer(1)), int(c.integer(2)), v))
            throw ScriptException(QStringLiteral("Invalid argument to date encode"));
        return dateValue(v);
    });
    add(l, "function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime;", [](NativeCall& c) {
        double v = 0;
        if (!tryEncodeTime(int(c.integer(0)), int(c.integer(1)), int(c.integer(2)), int(c.integer(3)), v))
            throw ScriptException(QStringLiteral("Invalid argument to time encode"));
        return dateValue(v);
    });
    add(l, "function TryEncodeDate(Year, Month, Day: Word; var Date: TDateTime): Boolean;", [](NativeCall& c) {
        double v = 0;
        if (!tryEncodeDate(int(c.integer(0)), int(c.integer(1)), int(c.integer(2)), v))
            return Value(false);
        // Assigned only on success, so the script's variable is left alone when the result is
        // False.
        c[3] = dateValue(v);
        return Value(true);
    });
    add(l, "function TryEncodeTime(Hour, Min, Sec, MSec: Word; var Time: TDateTime): Boolean;", [](NativeCall& c) {
        double v = 0;
        if (!tryEncodeTime(int(c.integer(0)), int(c.integer(1)), int(c.integer(2)), int(c.integer(3)), v))
            return Value(false);
        c[4] = dateValue(v);
        return Value(true);
    });
    add(l, "procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word);", [](NativeCall& c) {
        QDate d;
        QTime t;
        if (!decodeDateTime(c.number(0), d, t))
            throw ScriptException(QStringLiteral("Invalid date"));
        c[1] = Value(d.year());
        c[2] = Value(d.month());
        c[3] = Value(d.day());
        return Value();
    });
    add(l, "procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word);", [](NativeCall& c) {
        QDate d;
        QTime t;
        if (!decodeDateTime(c.number(0), d, t))
            throw ScriptException(QStringLiteral("Invalid date"));
        c[1] = Value(t.hour());
        c[2] = Value(t.minute());
        c[3] = Value(t.second());
        c[4] = Value(t.msec());
        return Value();
    });
    add(l, "function DayOfWeek(const DateTime: TDateTime): Word;", [](NativeCall& c) {
        QDate d;
        QTime t;
        if (!decodeDateTime(c.number(0), d, t))
            throw ScriptException(QStringLiteral("Invalid date"));
        // QDate counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0, so it
        // becomes 1 and Saturday 7.
        return Value(d.dayOfWeek() % 7 + 1); // Sunday is 1
    });
    add(l, "function Date: TDateTime;",
        [](NativeCall&) { return dateValue(fromQDateTime(QDate::currentDate(), QTime(0, 0))); });
    // A bare fraction with day part 0, so as a full date it lies on 1899-12-30.
    add(l, "function Time: TDateTime;",
        [](NativeCall&) { return dateValue(double(QTime::currentTime().msecsSinceStartOfDay()) / double(MsPerDay)); });
    add(l, "function Now: TDateTime;", [](NativeCall&) {
        // The clock is read once, so date and time belong together even when midnight passes
        // during the call.
        const QDateTime n = QDateTime::currentDateTime();
        return dateValue(fromQDateTime(n.date(), n.time()));
    });
    // 25569 is the day count of 1970-01-01, so 25569.5 gives 0.5 * 86400 = 43200. Rounding, not
    // truncating, keeps inexact fractions from losing a second.
    add(l, "function DateTimeToUnix(const AValue: TDateTime): Int64;", [](NativeCall& c) {
        // whole seconds since 1970-01-01, the value read as UTC
        return Value(std::int64_t(std::llround((c.number(0) - 25569.0) * 86400.0)));
    });
    // Inverse of DateTimeToUnix, also without any time zone shift: 43200 gives 25569.5.
    add(l, "function UnixToDateTime(const AValue: Int64): TDateTime;",
        [](NativeCall& c) { return dateValue(double(c.integer(0)) / 86400.0 + 25569.0); });
    add(l, "function DateToStr(const DateTime: TDateTime): String;",
        [](NativeCall& c) { return Value(dateToText(c.number(0))); });
    add(l, "function StrToDate(const S: String): TDateTime;", [](NativeCall& c) {
        double v = 0;
        const QString s = c.string(0);
        if (!textToDate(s, v))
            throw ScriptException(QStringLiteral("'%1' is not a valid date").arg(s));
        return dateValue(v);
    });
    add(l, "function FormatDateTime(const Format: String; DateTime: TDateTime): String;",
        [](NativeCall& c) { return Value(formatDateTime(c.string(0), c.number(1))); });
}

} // namespace vesk::script::detail

namespace vesk::script {

// Unlike dateToText this does not throw for a count that is no valid date; it falls back to the
// plain number, so such a value can still be shown.
QString dateTimeToDisplay(double value)
{
    QDate d;
    QTime t;
    if (!detail::decodeDateTime(value, d, t))
        return formatDouble(value);
    QString s = QLocale().toString(d, detail::shortDateFormat());
    // A value at midnight shows as a date alone; 45000.25 gets " 06:00:00" appended.
    if (t.msecsSinceStartOfDay() != 0)
        s += u' ' + t.toString(QStringLiteral("HH:mm:ss"));
    return s;
}

} // namespace vesk::script
