/*
 * Decides whether a cell passes a column's filter. accepts() lets everything through while the
 * filter is inactive, settles the empty tests first, then splits by operator: Contains, StartsWith
 * and Like look at the displayed text, while Equals, Less, Greater and Between go through
 * compareTo() on the raw value. compareTo() reads the typed operand as the value's own type, and
 * an operand that cannot be read makes the row fail.
 */
#include "ColumnFilter.h"

#include "GridColumn.h"

#include "platform/core/Currency.h"
#include "platform/i18n/ResourceString.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <optional>

namespace vesk::grid {

namespace {
VESK_RESOURCESTRING(DataGrid, Filter_Contains, "Contient");
VESK_RESOURCESTRING(DataGrid, Filter_Equals, "Égal à");
VESK_RESOURCESTRING(DataGrid, Filter_StartsWith, "Commence par");
VESK_RESOURCESTRING(DataGrid, Filter_Less, "Inférieur à");
VESK_RESOURCESTRING(DataGrid, Filter_Greater, "Supérieur à");
VESK_RESOURCESTRING(DataGrid, Filter_Between, "Entre");
VESK_RESOURCESTRING(DataGrid, Filter_Empty, "Vide");
VESK_RESOURCESTRING(DataGrid, Filter_NotEmpty, "Non vide");
VESK_RESOURCESTRING(DataGrid, Filter_Like, "Comme");
} // namespace

QString filterOpCaption(FilterOp op)
{
    switch (op) {
    case FilterOp::Contains: return Filter_Contains;
    case FilterOp::Equals: return Filter_Equals;
    case FilterOp::StartsWith: return Filter_StartsWith;
    case FilterOp::Less: return Filter_Less;
    case FilterOp::Greater: return Filter_Greater;
    case FilterOp::Between: return Filter_Between;
    case FilterOp::Empty: return Filter_Empty;
    case FilterOp::NotEmpty: return Filter_NotEmpty;
    case FilterOp::Like: return Filter_Like;
    }
    return {};
}

// Empty and NotEmpty need no operand, and Between needs only one bound. Blank Between bounds count
// as absent, but the other operators take the operand untrimmed, so Contains can search for a
// single space.
bool ColumnFilter::isActive() const
{
    switch (op) {
    case FilterOp::Empty:
    case FilterOp::NotEmpty: return true;
    case FilterOp::Between: return !operand.trimmed().isEmpty() || !operand2.trimmed().isEmpty();
    default: return !operand.isEmpty();
    }
}

namespace {

double numberOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<vesk::Currency>())
        return v.value<vesk::Currency>().toDouble();
    return v.toDouble();
}

std::optional<double> readNumber(const QString& text, const QLocale& locale)
{
    bool ok = false;
    const QString t = text.trimmed();
    // The locale has the first word. In a French locale "12,5" is read here and "12.5" by the
    // fallback, but where the point groups thousands, as in German, "1.500" is already read as
    // 1500.
    double d = locale.toDouble(t, &ok);
    if (!ok)
        d = t.toDouble(&ok); // a point typed instead of the comma
    if (!ok)
        return std::nullopt;
    return d;
}

std::optional<QDateTime> readDate(const QString& text)
{
    const QString t = text.trimmed();
    // The whole text must fit a format. A date typed without a time becomes the start of that day,
    // the same moment compareTo() gives a QDate value, so the two can be equal.
    for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid())
            return dt;
        const QDate d = QDate::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d.startOfDay();
    }
    return std::nullopt;
}

bool isDateLike(const QVariant& v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// A LIKE pattern as a regular expression over the whole text; the last
// one is kept, as a filter asks the same for every row.
bool likeMatch(const QString& text, const QString& pattern)
{
    static thread_local QString lastPattern;
    static thread_local QRegularExpression re;
    // The empty pattern test covers the first call, when nothing has been built yet; a built
    // expression holds at least its two anchors.
    if (pattern != lastPattern || !re.isValid() || re.pattern().isEmpty()) {
        QString rx = QStringLiteral("\\A");
        // Only % and _ are wildcards; other characters are escaped. "A_c.%" becomes \AA.c\..*\z,
        // which accepts "abc.txt" and refuses "xabc.txt". The options let % run across line breaks
        // and make case irrelevant.
        for (const QChar c : pattern) {
            if (c == u'%')
                rx += QStringLiteral(".*");
            else if (c == u'_')
                rx += u'.';
            else
                rx += QRegularExpression::escape(QString(c));
        }
        rx += QStringLiteral("\\z");
        re = QRegularExpression(rx, QRegularExpression::CaseInsensitiveOption
                                        | QRegularExpression::DotMatchesEverythingOption);
        lastPattern = pattern;
    }
    return re.match(text).hasMatch();
}

// -1, 0, 1, or nullopt when the operand cannot be read as the value's type.
std::optional<int> compareTo(const QVariant& value, const QString& operand, const QLocale& locale)
{
    if (isNumeric(value)) {
        const auto o = readNumber(operand, locale);
        if (!o)
            return std::nullopt;
        const double v = numberOf(value);
        return v < *o ? -1 : (v > *o ? 1 : 0);
    }
    if (isDateLike(value)) {
        const auto o = readDate(operand);
        if (!o)
            return std::nullopt;
        const QDateTime v = value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        return v < *o ? -1 : (v > *o ? 1 : 0);
    }
    // Booleans only tell equal (0) from different (1). A word outside this list reads as false, so
    // this branch does not return nullopt.
    if (value.typeId() == QMetaType::Bool) {
        const QString o = operand.trimmed().toLower();
        const bool want = o == QLatin1String("1") || o == QLatin1String("oui") || o == QLatin1String("true")
                          || o == QLatin1String("vrai");
        return value.toBool() == want ? 0 : 1;
    }
    const int c = QString::compare(value.toString(), operand, Qt::CaseInsensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

bool ColumnFilter::accepts(const QVariant& value, const QString& display, const QLocale& locale) const
{
    if (!isActive())
        return true;
    // An empty string counts as null too, so Empty finds it along with missing values. A string of
    // spaces does not.
    const bool null =
        !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty());
    switch (op) {
    case FilterOp::Empty: return null;
    case FilterOp::NotEmpty: return !null;
    case FilterOp::Contains: return !null && display.contains(operand, Qt::CaseInsensitive);
    case FilterOp::StartsWith: return !null && display.startsWith(operand, Qt::CaseInsensitive);
    case FilterOp::Like: return !null && likeMatch(display, operand);
    default: break;
    }
    // From here on a null value matches nothing; otherwise its conversion to 0 or to empty text
    // could satisfy a comparison such as Less.
    if (null)
        return false;
    // Both bounds are inclusive and a blank one leaves its side open: 10 with no upper bound
    // accepts 10 and 500 and refuses 9. The bounds are not swapped, so from 20 to 10 accepts no
    // number. A bound that cannot be read refuses the row.
    if (op == FilterOp::Between) {
        if (!operand.trimmed().isEmpty()) {
            const auto lo = compareTo(value, operand, locale);
            if (!lo || *lo < 0)
                return false;
        }
        if (!operand2.trimmed().isEmpty()) {
            const auto hi = compareTo(value, operand2, locale);
            if (!hi || *hi > 0)
                return false;
        }
        return true;
    }
    const auto c = compareTo(value, operand, locale);
    if (!c)
        return false; // "< abc" on a number column: no row matches
    switch (op) {
    case FilterOp::Equals: return *c == 0;
    case FilterOp::Less: return *c < 0;
    case FilterOp::Greater: return *c > 0;
    default: return true;
    }
}

} // namespace vesk::grid
