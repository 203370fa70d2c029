#pragma once
// The shared toolkit: fields of delimited and quoted lines, fixed-width
// padding, conversions that never fail, accent folding, escaping, file
// names, Windows path strings, temporary files and two small ordered maps.
// Positions and field numbers count from 1.

#include "platform/core/Currency.h"
#include "platform/core/Failure.h"

#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

namespace vesk {

// "N" for false, "Y" for true.
inline constexpr QLatin1String YesNoLetters[2] = {QLatin1String("N"), QLatin1String("Y")};

// --- fields -----------------------------------------------------------------

// The n-th field; a backslash escapes the separator ("a\;b" is "a;b"), before
// any other character it stays ("a\xb" stays "a\xb"). Characters outside the
// ANSI code page come back as "?".
QString GetField(const QString& text, int n, QChar separator);
// The same, any character of the set separating; a set "$hh" of three
// characters stands for the one character of that code ("$09" is TAB).
QString GetFieldAnySep(const QString& text, int n, const QString& separators);
// The n-th field of a quoted CSV line (a doubled quote inside quotes is one
// quote). Throws a Failure for the field text "§§ERROR§§".
QString icwq(const QString& line, int n, QChar separator, QChar quote);
// icwq's splitting, the program's one CSV field splitter: every field of the
// line at once, into `fields` (emptied first). A quote opens a quoted field
// only as its first character and closes it only before the separator or at
// the line's end; any other quote is kept, a doubled one as one quote.
void SplitQuotedFields(QStringView line, QChar separator, QChar quote, std::vector<QString>& fields);
// Field n (from 1) of a line split by SplitQuotedFields, by icwq's rules: a
// line of one character or none is every field, a field beyond the last is
// empty, "§§ERROR§§" throws.
QString QuotedFieldOf(const std::vector<QString>& fields, const QString& line, int n, QChar separator, QChar quote);
// The same splitting without making the texts: where each field lies, for a
// reader that takes a few fields of long lines. `quoted` tells that a quote
// among the field's characters makes its text differ from them.
struct QuotedFieldSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool quoted = false;
};
void SplitQuotedFieldSpans(QStringView line, QChar separator, QChar quote, std::vector<QuotedFieldSpan>& spans);
// The text of a field of `line` as SplitQuotedFields gives it.
QString QuotedFieldText(QStringView line, const QuotedFieldSpan& span, QChar separator, QChar quote);
// Field n as QuotedFieldOf gives it, from the spans of the line.
QString QuotedFieldOf(const std::vector<QuotedFieldSpan>& spans, const QString& line, int n, QChar separator,
                      QChar quote);
// Everything after the n-th separator; empty when there are fewer, when that
// separator ends the text, or when n < 1.
QString TextAfterSeparator(const QString& text, int n, QChar separator);

// --- texts, padding ---------------------------------------------------------

bool StartsWith(const QString& text, const QString& prefix);
QString RepeatChar(QChar c, int count);
// Two digits ("07"); "++" from 100 on. Kept: a fixed-width field keeps its
// two characters whatever the value.
QString ZeroPad2(int value);
// Four digits ("0042"); "++++" from 10000 on.
QString ZeroPad4(int value);
// Cut to the first `width` characters or padded with blanks on the right.
QString PadRightSpace(const QString& text, int width);
// The last n characters, the whole text when it is not longer.
QString RightChars(const QString& text, int n);
// Cut to the first `width` characters (in both), or padded on the left /
// on the right with `pad` up to `width`.
QString PadLeftChar(const QString& text, QChar pad, int width);
QString PadRightChar(const QString& text, QChar pad, int width);
// PadLeftChar of the decimal text with '0': (-5, 3) is "0-5", (12345, 3) "123".
// Kept: the width wins over the value, as in every fixed-width file written.
QString IntToStrZero(int value, int width);
// Appends the separator only when `var` is not empty, then the text.
void AppendSep(QString& var, const QString& separator, const QString& text);
// Folds every accented Latin letter to its plain letter or letters: the
// letter's decomposition without its marks (é e, Ō O, ǆ dz, ﬁ fi), and for
// the letters that decompose to no plain letter the table in Ravav32.cpp
// (Æ AE, Ø O, Ł L, ß ss, Þ TH ...). Latin letters that are no accented form
// of a plain one (schwa, ezh, esh, yogh, wynn, the click and tone letters)
// and every other character stay as they are.
QString RemoveAccents(const QString& text);

// --- conversions that never fail --------------------------------------------

// Leading spaces, a sign, decimal digits or hexadecimal after "$", "x" or
// "0x"; anything else, or a decimal value beyond 32 bits, gives 0. Eight hex
// digits wrap ("$FFFFFFFF" is -1).
qint32 StrToIntOrZero(const QString& text);
// "," is read as "."; leading spaces, a sign, digits with one point and an
// optional exponent; anything else gives 0.
double StrToFloatOrZero(const QString& text);
// Cut toward zero to cents.
Currency TruncToCents(double value);
// Rounded half to even to 8 decimals, then to the currency's 4 (half to even).
Currency RoundTo8Decimals(double value);

inline QString IfThenStr(bool condition, const QString& ifTrue, const QString& ifFalse)
{
    return condition ? ifTrue : ifFalse;
}
inline int IfThenInt(bool condition, int ifTrue, int ifFalse)
{
    return condition ? ifTrue : ifFalse;
}
inline double IfThenFloat(bool condition, double ifTrue, double ifFalse)
{
    return condition ? ifTrue : ifFalse;
}

// --- numbers and codes ------------------------------------------------------

// Rounded to 2 decimals, ties to the even cent (0.125 is 0.12, 2.675 is 2.68).
// Kept: amounts computed before must come out the same cent; the server's
// own rounding (arrondis) stays half away from zero.
double Round2(double x);
// The two check digits of an IPI name number ("07"; "++" for the keys 100
// and 101); empty when 2 digits or fewer remain without leading zeros.
// Blanks, dashes and other non-digits are ignored.
QString IPIKey(const QString& number);
// True when the last two characters are the number's IPI key.
bool CheckIPI(const QString& number);
QString StripLeadingZeros(const QString& text);

// --- escaping and names -----------------------------------------------------

// Single quotes doubled.
QString EscapeSQLQuotes(const QString& text);
// The text as the inside of a JSON string: \b \t \n \f \r, \" and \\, the
// other characters below U+0020 as \u00XX (lower-case hex); everything else,
// DEL and surrogate pairs included, as it is. The program's one JSON
// escaping: every JSON text it writes goes through it.
QString JsonEscape(const QString& text);
// & < > ' and the double quote as entities.
QString XmlEscape(const QString& text);
// " * / : < > ? \ | and characters below 32 become "_", then every "..."
// is removed until none is left. Kept: files already named so are found again
// by the same name.
QString SanitizeFileName(const QString& text);

// --- Windows path strings (backslash separator, drive letters) --------------
// Pure string routines: they read and build paths the way the program's
// stored paths and settings are written.

// Up to the last backslash or colon, without a trailing backslash (a drive
// root stays "C:\"); empty when the path has neither.
QString ExtractFolder(const QString& path);
// Without the final backslash, except for "\", one-character paths and
// drive roots.
QString RemoveTrailingBackslash(const QString& path);
// ".\" for an empty path, path + ".\" after a colon, path + "\" when it does
// not end with one.
QString IncludeBackslash(const QString& path);
// True when a dot comes before any backslash, scanning back from the end.
bool HasExtension(const QString& path);
// Cut before the last dot anywhere in the path; empty when that dot is first.
QString RemoveExtension(const QString& path);
// After the last dot; empty without one or when it is last.
QString GetExtension(const QString& path);

// --- real files ---------------------------------------------------------------

// True when the path names a folder that can be entered.
bool FolderExists(const QString& path);
// The system's temporary folder, ending with a separator.
QString GetTempFolder();
// Creates an empty file "zel_….tmp" with a new unique name in the temporary
// folder and returns its full path; empty when no file can be created.
QString NewTempFileName();
// Appends "yyyy-mm-dd hh:nn:ss: text" and CR LF (UTF-8) to the file,
// creating it when missing.
void AppendLogLine(const QString& fileName, const QString& text);

// --- maps ---------------------------------------------------------------------

namespace detail {
// Pairs in insertion order, found by case-insensitive key through an index.
template<typename V> class OrderedKeyMap {
public:
    int IndexOf(const QString& name) const { return m_index.value(foldKey(name), -1); }
    int GetCount() const { return int(m_keys.size()); }
    void Clear()
    {
        m_keys.clear();
        m_values.clear();
        m_index.clear();
    }

protected:
    // `name` must already be normalised by the caller.
    void set(const QString& name, const V& value)
    {
        const QString folded = foldKey(name);
        const auto it = m_index.constFind(folded);
        if (it != m_index.constEnd()) {
            m_values[*it] = value;
            return;
        }
        m_index.insert(folded, int(m_keys.size()));
        m_keys.append(name);
        m_values.append(value);
    }
    V get(const QString& name, const V& absent) const
    {
        const int i = IndexOf(name);
        return i < 0 ? absent : m_values.at(i);
    }
    V indexed(int position, QString& key, const V& absent) const
    {
        if (position < 0 || position >= GetCount())
            return absent;
        key = m_keys.at(position);
        return m_values.at(position);
    }
    static QString foldKey(const QString& key) { return key.toCaseFolded(); }

private:
    QList<QString> m_keys;
    QList<V> m_values;
    QHash<QString, int> m_index;
};
} // namespace detail

// Texts by key. Keys are short strings: they pass through the ANSI code
// page (a character it lacks becomes "?") and are cut to 255 characters.
class tHash : public detail::OrderedKeyMap<QString> {
public:
    static constexpr int MaxKeyLength = 255;
    static QString normaliseKey(const QString& name);

    int IndexOf(const QString& name) const { return OrderedKeyMap::IndexOf(normaliseKey(name)); }
    QString GetValue(const QString& name) const { return get(normaliseKey(name), QString()); }
    void SetValue(const QString& name, const QString& value) { set(normaliseKey(name), value); }
    // The text at a position and its key; out of range, an empty text and
    // the key left unchanged.
    QString GetIndexed(int position, QString& key) const { return indexed(position, key, QString()); }
};

// Numbers by key; keys are full texts.
class tFloatHash : public detail::OrderedKeyMap<double> {
public:
    double GetValue(const QString& name) const { return get(name, 0.0); }
    void SetValue(const QString& name, double value) { set(name, value); }
    double GetIndexed(int position, QString& key) const { return indexed(position, key, 0.0); }
};

// A list whose Add refuses a value already present.
template<typename T> class TUniqueList : public QList<T> {
public:
    // The position of the value: the new one, or the existing one's.
    qsizetype Add(const T& value)
    {
        const qsizetype i = this->indexOf(value);
        if (i >= 0)
            return i;
        this->append(value);
        return this->size() - 1;
    }
};

// Whether an id list is keys joined by commas (a merge's, a deletion's), so
// that it may reach a statement as it stands.
bool IsKeyList(const QString& idList);

} // namespace vesk
