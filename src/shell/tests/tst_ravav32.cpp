/*
 * Checks the shell's text helpers, path helpers and small containers against exact results. Qt
 * Test runs a slot ending in _data first to fill a table, then calls the slot of the same name
 * once per row, so the names and types in QFETCH must match the columns added there. The class
 * keeps no state, so the tests do not depend on their order. The sweep over the Latin blocks works
 * differently: it derives its expected letters from a data file of Unicode names, with two
 * hand-written tables for the letters whose names do not tell. Many rows pin results for odd
 * input, such as a missing field or a number too wide, and these count as behaviour to keep.
 */
#include "shell/Ravav32.h"
#include "testsupport/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vesk;

namespace {
// The plain letters an accented letter's Unicode name gives: "LATIN SMALL
// LETTER O WITH STROKE" o, "LATIN CAPITAL LETTER DZ WITH CARON" DZ, "LATIN
// CAPITAL LETTER D WITH SMALL LETTER Z WITH CARON" Dz; empty for a name of
// any other shape.
QString plainLettersNamed(const QString& name)
{
    // Group 1 is the case, group 2 the base letter or digraph, group 3 the small second letter of
    // a title-case digraph. After group 2 the name must end or go on with " WITH", so "LATIN SMALL
    // LETTER OPEN E" does not match as an O. The \b makes group 3 a word of one letter. The object
    // is static because the sweep calls this for hundreds of names and the pattern needs compiling
    // only once.
    static const QRegularExpression shape(
        QStringLiteral("^LATIN (CAPITAL|SMALL) (?:LETTER|LIGATURE) ([A-Z]|AE|OE|IJ|DZ|LJ|NJ)(?: WITH (?:SMALL LETTER "
                       "([A-Z])\\b)?.*)?$"));
    // A group that took no part in the match is captured as an empty string, so the last term
    // below adds nothing for ordinary letters.
    const QRegularExpressionMatch m = shape.match(name);
    // The sweep reports an empty result as a letter nobody decided, so this must not return a
    // guess.
    if (!m.hasMatch())
        return {};
    // The name spells its letters in capitals, so a SMALL name is lowered: "LATIN SMALL LETTER DZ
    // WITH CARON" gives DZ and then dz. Group 3 is lowered whatever the case of the name, which is
    // how D and Z become Dz.
    const QString letters = m.captured(2);
    return (m.captured(1) == u"CAPITAL" ? letters : letters.toLower()) + m.captured(3).toLower();
}
} // namespace

// Each private slot without a _data ending is one test. The class is defined in a .cpp, so the moc
// output has to be included after it, at the end.
class TestRavav32 : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void getField_data()
    {
        // Fields count from 1. A backslash joins the separator after it to the field and is itself
        // removed, so a;b\;c;d has the three fields a, b;c and d.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("escaped separator") << "a;b\\;c;d" << 2 << "b;c";
        QTest::newRow("field after escaped") << "a;b\\;c;d" << 3 << "d";
        // The backslash is special only before the separator. Before another character, a second
        // backslash included, both characters stay.
        QTest::newRow("backslash before other char stays") << "a\\xb" << 1 << "a\\xb";
        QTest::newRow("two backslashes stay two") << "a\\\\b" << 1 << "a\\\\b";
        // With nothing after it the backslash goes, unlike the one before an ordinary character.
        QTest::newRow("trailing lone backslash dropped") << "abc\\" << 1 << "abc";
        QTest::newRow("empty text") << "" << 1 << "";
        // A field past the last one is empty, and so is field 0. A caller cannot tell a missing
        // field from an empty one by the result.
        QTest::newRow("fewer fields") << "a;b" << 3 << "";
        QTest::newRow("empty first field") << ";x" << 1 << "";
        QTest::newRow("second of leading empty") << ";x" << 2 << "x";
        QTest::newRow("field 0") << "a;b" << 0 << "";
        // The euro sign and Œ belong to the Windows ANSI code page though not to Latin-1, so these
        // rows tell the two apart. Each character outside the page becomes one question mark: Ā
        // and 漢 give two.
        QTest::newRow("ANSI letters and euro kept") << "é;€uro;Œ" << 2 << "€uro";
        QTest::newRow("outside ANSI is ?") << "x;Ā漢z" << 2 << "??z";
    }
    void getField()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(GetField(text, n, ';'), expected);
    }

    void getFieldAnySep_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("expected");
        // A set of a dollar sign and two hex digits stands for the one character with that code,
        // not for three separators.
        QTest::newRow("hex set $7C is |") << "a|b" << 2 << "$7C"
                                          << "b";
        // Only the set is read as hex. The $09 inside the text is plain text and stays in the
        // field.
        QTest::newRow("hex set $09 is TAB") << "a\tb$09" << 2 << "$09"
                                            << "b$09";
        // Not a hex code, so each character counts as itself and the dollar sign separates.
        QTest::newRow("$$$ used unchanged") << "a$b" << 2 << "$$$"
                                            << "b";
        // The separators may be mixed in one text: the comma, the semicolon and the space part it
        // into a, b, c and d, and the third is c.
        QTest::newRow("any of the set") << "a,b;c d" << 3 << ",; "
                                        << "c";
        // The backslash protects a member of the set just as it protects the single separator of
        // GetField.
        QTest::newRow("escaped member of the set") << "a\\,b;c" << 1 << ",;"
                                                   << "a,b";
        QTest::newRow("outside ANSI is ?") << "ж|b" << 1 << "|"
                                           << "?";
    }
    void getFieldAnySep()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, set);
        QFETCH(QString, expected);
        QCOMPARE(GetFieldAnySep(text, n, set), expected);
    }

    // The one CSV splitter: field n as icwq gives it, and every field of the
    // line as SplitQuotedFields gives them (joined by "|").
    void icwq_data()
    {
        // "expected" is the one field asked for, "all" the whole line split, so each row checks
        // the single lookup and the full split on the same input.
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("all");
        // Inside quotes the separator is text, and the enclosing quotes are not part of the field.
        QTest::newRow("quoted separator") << "\"a;b\";c" << 1 << "a;b"
                                          << "a;b|c";
        QTest::newRow("after quoted field") << "\"a;b\";c" << 2 << "c"
                                            << "a;b|c";
        QTest::newRow("doubled quote") << "\"a\"\"b\";c" << 1 << "a\"b"
                                       << "a\"b|c";
        // A quote inside a quoted field ends it only where the field can end. The one before b is
        // followed by a letter and stays, and the one before the separator closes the field.
        QTest::newRow("quote inside quotes before a letter stays") << "\"a\"b\";c" << 1 << "a\"b"
                                                                   << "a\"b|c";
        // Quotes enclose a field only when they open it, so this one is an ordinary character and
        // the separator after it still separates.
        QTest::newRow("quote inside unquoted field") << "ab\"c;d" << 1 << "ab\"c"
                                                     << "ab\"c|d";
        // kept: a doubled quote is one quote outside quotes as well
        QTest::newRow("doubled quote in unquoted field") << "ab\"\"c;d" << 1 << "ab\"c"
                                                         << "ab\"c|d";
        // Two quotes that make up the whole field are an empty field, not one literal quote as a
        // doubled quote within text would be.
        QTest::newRow("empty quoted field") << "\"\";z" << 1 << ""
                                            << "|z";
        QTest::newRow("field after empty quoted") << "\"\";z" << 2 << "z"
                                                  << "|z";
        // Without a closing quote the separator never counts again, so the rest of the line is one
        // field.
        QTest::newRow("unclosed quote runs to the end") << "\"a;b" << 1 << "a;b"
                                                        << "a;b";
        // kept: a line of one character is each of its fields, whatever it holds
        QTest::newRow("one char, field 1") << ";" << 1 << ";"
                                           << "|";
        // Field 5 does not exist, yet the answer is the character itself, while the full split of
        // the same line gives two empty fields.
        QTest::newRow("one char, field 5") << ";" << 5 << ";"
                                           << "|";
        // Joining no fields and joining one empty field both give an empty text, so this row does
        // not fix how many fields an empty line has.
        QTest::newRow("empty line") << "" << 1 << ""
                                    << "";
        QTest::newRow("quoted last field") << "a;\"x;y\"" << 2 << "x;y"
                                           << "a|x;y";
        QTest::newRow("missing field") << "a;b" << 3 << ""
                                       << "a|b";
        QTest::newRow("field 0") << "a;b" << 0 << ""
                                 << "a|b";
        QTest::newRow("empty middle field") << "a;;c" << 2 << ""
                                            << "a||c";
        // A separator at the end opens one more, empty field: three fields here, not two.
        QTest::newRow("separator at the end") << "a;b;" << 3 << ""
                                              << "a|b|";
    }
    void icwq()
    {
        QFETCH(QString, line);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QFETCH(QString, all);
        QCOMPARE(vesk::icwq(line, n, ';', '"'), expected);
        // The vector starts with an entry so that a splitter which appends instead of replacing is
        // caught: the joined text would then begin with "left over".
        std::vector<QString> fields{QStringLiteral("left over")};
        SplitQuotedFields(line, ';', '"', fields);
        QCOMPARE(QStringList(fields.begin(), fields.end()).join(u'|'), all);
        // The line is passed along with its fields because a line of one character answers for
        // every n, which the split fields alone cannot show.
        QCOMPARE(QuotedFieldOf(fields, line, n, ';', '"'), expected);
        // the same fields found without making every text
        std::vector<QuotedFieldSpan> spans;
        SplitQuotedFieldSpans(line, ';', '"', spans);
        // QCOMPARE leaves the test when it fails, so the sizes have to agree here before the loop
        // uses one index for both vectors.
        QCOMPARE(spans.size(), fields.size());
        for (std::size_t i = 0; i < spans.size(); ++i)
            QCOMPARE(QuotedFieldText(line, spans[i], ';', '"'), fields[i]);
        // The lookup has to give the same answer from spans as from ready texts, the one-character
        // line included.
        QCOMPARE(QuotedFieldOf(spans, line, n, ';', '"'), expected);
    }

    void icwqErrorSentinel()
    {
        try {
            // The requested field is the marker text, and the lookup must then throw instead of
            // returning it. QFAIL is reached only when nothing was thrown.
            vesk::icwq(QStringLiteral("x;§§ERROR§§"), 2, ';', '"');
            QFAIL("no assertion");
        } catch (const Failure& e) {
            // The message repeats the call with its four arguments, line, field number, separator
            // and quote, so the bad line can be found from the message.
            QCOMPARE(e.message(), QStringLiteral("Erreur !!! icwq(x;§§ERROR§§,2,;,\")"));
        }
    }

    void textAfterSeparator_data()
    {
        // The result is everything after the n-th separator, later separators included, so "a-b-c"
        // with 1 gives "b-c" and not "b".
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << "a-b-c" << 1 << "b-c";
        QTest::newRow("second") << "a-b-c" << 2 << "c";
        // Nothing after the separator, too few separators and n = 0 all give the same empty text.
        QTest::newRow("separator last") << "a-b-" << 2 << "";
        QTest::newRow("too few") << "a-b" << 2 << "";
        QTest::newRow("n = 0") << "a-b" << 0 << "";
    }
    void textAfterSeparator()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        QFETCH(QString, expected);
        QCOMPARE(TextAfterSeparator(text, n, '-'), expected);
    }

    void padding()
    {
        // An empty prefix matches, and the comparison below respects case.
        QVERIFY(StartsWith("abc", ""));
        QVERIFY(StartsWith("abc", "ab"));
        QVERIFY(!StartsWith("abc", "AB"));
        QCOMPARE(RepeatChar('*', 3), QString("***"));
        // QString compares a null string equal to an empty one, so these checks leave open which
        // of the two comes back. A negative count acts like zero.
        QCOMPARE(RepeatChar('*', 0), QString());
        QCOMPARE(RepeatChar('*', -2), QString());
        QCOMPARE(ZeroPad2(7), QString("07"));
        QCOMPARE(ZeroPad2(99), QString("99"));
        // A number too wide for the field fills it with plus signs, so the width stays two and no
        // wrong digits appear. The four-digit form does the same from 10000 on.
        QCOMPARE(ZeroPad2(100), QString("++"));
        QCOMPARE(ZeroPad4(42), QString("0042"));
        QCOMPARE(ZeroPad4(9999), QString("9999"));
        QCOMPARE(ZeroPad4(10000), QString("++++"));
        // Padding also cuts: the result has the asked width either way, and a width of zero or
        // less gives an empty text.
        QCOMPARE(PadRightSpace("abcdef", 3), QString("abc"));
        QCOMPARE(PadRightSpace("ab", 4), QString("ab  "));
        QCOMPARE(PadRightSpace("ab", 0), QString());
        QCOMPARE(PadRightSpace("ab", -1), QString());
        QCOMPARE(RightChars("abcdef", 2), QString("ef"));
        // RightChars only cuts and never pads, so a short text comes back whole.
        QCOMPARE(RightChars("ab", 5), QString("ab"));
        QCOMPARE(RightChars("ab", 0), QString());
        // Even when padding on the left, a text that is too long keeps its first characters: abc,
        // not def.
        QCOMPARE(PadLeftChar("abcdef", '0', 3), QString("abc"));
        QCOMPARE(PadLeftChar("7", '0', 3), QString("007"));
        QCOMPARE(PadRightChar("abcdef", '.', 3), QString("abc"));
        QCOMPARE(PadRightChar("ab", '.', 4), QString("ab.."));
        // The zeros go in front of the finished text, sign included: -5 is the two characters
        // "-5", and one zero fills the width of three.
        QCOMPARE(IntToStrZero(-5, 3), QString("0-5"));
        // Unlike ZeroPad2, a number that is too wide is cut to its leading digits here, with no
        // sign that digits were lost.
        QCOMPARE(IntToStrZero(12345, 3), QString("123"));
        QCOMPARE(IntToStrZero(42, 5), QString("00042"));
    }

    void appendSep()
    {
        QString v;
        // The separator is added only when the target already holds text, so the first item comes
        // without one.
        AppendSep(v, ", ", "a");
        QCOMPARE(v, QString("a"));
        AppendSep(v, ", ", "b");
        QCOMPARE(v, QString("a, b"));
        // The added text is not tested for being empty: the separator still goes in, and the
        // result ends with it.
        AppendSep(v, ", ", "");
        QCOMPARE(v, QString("a, b, "));
    }

    void removeAccents_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Œ becomes two letters, so the result can be longer than the text and positions in one do
        // not carry over to the other.
        QTest::newRow("French") << "Noël à l'Hôtel, Ça va, l'été ! Œuvre"
                                << "Noel a l'Hotel, Ca va, l'ete ! OEuvre";
        QTest::newRow("acute forms") << "ÁÍÓÚÝ áíóúý Martínez"
                                     << "AIOUY aiouy Martinez";
        // The last three are single characters, the capital, title-case and small forms of one
        // digraph, and each must keep its own case.
        QTest::newRow("Latin Extended") << "Łódź Dvořák Đorđević Ōtomo Şahin Ǆ ǅ ǆ"
                                        << "Lodz Dvorak Dordevic Otomo Sahin DZ Dz dz";
        // Unicode gives these letters no base letter plus mark, so decomposing the text alone
        // would leave them unchanged. They need a mapping of their own.
        QTest::newRow("no decomposition") << "Æsir Øre Straße Þór ıi Ħal"
                                          << "AEsir Ore Strasse THor ii Hal";
        // Here the mark is a separate character after its letter. It is dropped, so both spellings
        // of an accented letter fold to the same text.
        QTest::newRow("written decomposed") << QString("Zoe\u0308 Mu\u0308ller q\u0303") << "Zoe Muller q";
        // These ligatures lie outside the four blocks swept below, so this row is what covers
        // them.
        QTest::newRow("ligatures of other blocks") << QString("\uFB01n \uFB00") << "fin ff";
        // Ё and έ are also letters with a mark, yet they stay: the folding is for Latin letters
        // and must not strip marks in other scripts.
        QTest::newRow("other scripts and signs stay") << "Ωμέγα Ёлка 東京 € ™ ∞ × ÷ ¿ µ 🎵"
                                                      << "Ωμέγα Ёлка 東京 € ™ ∞ × ÷ ¿ µ 🎵";
        QTest::newRow("letters that are no accented form stay") << "Əli ʒ Ʃ ƿ"
                                                                << "Əli ʒ Ʃ ƿ";
        QTest::newRow("empty") << ""
                               << "";
    }
    void removeAccents()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(RemoveAccents(text), expected);
    }

    // Every character of the four Latin blocks. An accented letter folds to
    // the plain letter its Unicode name gives ("LATIN SMALL LETTER O WITH
    // STROKE" o); the letters whose name gives none are decided one by one
    // below; every other character stays. A letter's other case folds to
    // the same letters in that case.
    void removeAccentsOverTheLatinBlocks()
    {
        // Keyed by UTF-16 unit, which is enough because the swept blocks all lie below U+10000.
        QHash<char16_t, QString> names;
        QFile f(QStringLiteral(VESK_TOOLKIT_TEST_DATA "/latin-letter-names.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        // Each entry is a hex code, a semicolon and the name, so "00F8;LATIN SMALL LETTER O WITH
        // STROKE" is stored under 0xF8. Lines starting with # are notes. The file is opened in
        // text mode, so names do not end in a carriage return, which the name pattern would
        // reject.
        for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n'))
            if (!line.isEmpty() && !line.startsWith(u'#'))
                names.insert(char16_t(line.section(u';', 0, 0).toUInt(nullptr, 16)), line.section(u';', 1));
        // A character without a name is expected to stay as it is, so a short or misread file
        // would yield wrong expectations. The test stops here instead.
        QVERIFY(names.size() > 600);

        // Letters whose name names no plain letter, and what each becomes.
        const QHash<char16_t, QString> decided{
            {u'ª', "a"},  {u'º', "o"},  {u'Ð', "D"},  {u'ð', "d"},  {u'Þ', "TH"}, {u'þ', "th"},
            {u'ß', "ss"}, {u'ẞ', "SS"}, {u'ı', "i"},  {u'ȷ', "j"},  {u'ĸ', "q"},  {u'ŉ', "'n"},
            {u'Ŋ', "N"},  {u'ŋ', "n"},  {u'ſ', "s"},  {u'ẛ', "s"},  {u'ẜ', "s"},  {u'ẝ', "s"},
            {u'Ɔ', "O"},  {u'Ɖ', "D"},  {u'Ǝ', "E"},  {u'ǝ', "e"},  {u'Ƣ', "OI"}, {u'ƣ', "oi"},
            {u'Ȣ', "OU"}, {u'ȣ', "ou"}, {u'ƕ', "hv"}, {u'Ƕ', "HV"}, {u'ȸ', "db"}, {u'ȹ', "qp"},
            {u'Ỻ', "LL"}, {u'ỻ', "ll"}, {u'Ỽ', "V"},  {u'ỽ', "v"},  {u'Ɋ', "Q"},  {u'Ʉ', "U"},
        };
        // Latin letters that are no accented form of a plain letter: tone
        // letters, deltas, schwa, open E, gamma, iota, lambda, turned M and
        // V, yr, esh, upsilon, ezh, two with stroke, glottal stops, wynn,
        // clicks, yogh.
        const QString kept = QStringLiteral("ƄƅƧƨƼƽƍẟƏƐƔƖƛƜɅƦƩƪƱƷƸƹƺǮǯƻƾɁɂƿǷǀǁǂǃȜȝ");

        // The two tables are asked before the name because the names of their letters yield no
        // plain letter, and the empty result would be reported as undecided.
        const auto expectedOf = [&](char16_t c) -> QString {
            if (decided.contains(c))
                return decided.value(c);
            // Kept letters, and characters that are not Latin letters such as signs and controls,
            // must come back unchanged.
            if (kept.contains(QChar(c)) || !names.contains(c))
                return QString(QChar(c));
            return plainLettersNamed(names.value(c));
        };
        // Mismatches are collected and reported together at the end, so one run lists them all
        // instead of stopping at the first.
        QStringList wrong;
        for (const auto& [first, last] :
             {std::pair{0x0080, 0x00FF}, {0x0100, 0x017F}, {0x0180, 0x024F}, {0x1E00, 0x1EFF}})
            for (int code = first; code <= last; ++code) {
                const QChar c(code);
                const QString expected = expectedOf(char16_t(code));
                const QString got = RemoveAccents(QString(c));
                const QString name = names.value(char16_t(code), QStringLiteral("(not a Latin letter)"));
                // The letter is in the name file, but its name gives no plain letter and neither
                // table holds it. It has to be added to one of them.
                if (expected.isEmpty())
                    wrong << QStringLiteral("U+%1 %2: nobody decided").arg(code, 4, 16, QChar(u'0')).arg(name);
                else if (got != expected)
                    wrong << QStringLiteral("U+%1 %2: %3, expected %4")
                                 .arg(code, 4, 16, QChar(u'0'))
                                 .arg(name, got, expected);
                // Only letters go on to the check of the other case.
                if (!names.contains(char16_t(code)) && !decided.contains(char16_t(code)))
                    continue;
                // A title-case digraph differs from both its forms: ǅ, expected as Dz, is checked
                // again as ǆ for dz and as Ǆ for DZ. The other form may lie outside the swept
                // ranges, as the small form of U+023A does.
                for (const QChar other : {c.toLower(), c.toUpper()}) {
                    if (other == c)
                        continue;
                    const QString otherExpected = other.isLower() ? expected.toLower() : expected.toUpper();
                    const QString otherGot = RemoveAccents(QString(other));
                    if (otherGot != otherExpected)
                        wrong << QStringLiteral("U+%1, other case of %2: %3, expected %4")
                                     .arg(other.unicode(), 4, 16, QChar(u'0'))
                                     .arg(name, otherGot, otherExpected);
                }
            }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u'\n')));
    }

    void strToIntOrZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // Blanks are accepted in front but not behind. Anything left over after the number makes
        // the whole result 0, never the part read so far.
        QTest::newRow("leading spaces") << "  42" << 42;
        QTest::newRow("trailing space") << "42 " << 0;
        // The hex forms are $, 0x and a bare x in either case: $1F is 16 + 15 = 31 and X1a is 16 +
        // 10 = 26.
        QTest::newRow("$ hex") << "$1F" << 31;
        QTest::newRow("0x hex") << "0x10" << 16;
        QTest::newRow("x hex") << "X1a" << 26;
        QTest::newRow("negative") << "-7" << -7;
        QTest::newRow("plus") << "+7" << 7;
        // One above the largest int gives 0. Decimal text neither wraps nor stops at the limit.
        QTest::newRow("beyond 32 bits") << "2147483648" << 0;
        QTest::newRow("max") << "2147483647" << 2147483647;
        // Written as a subtraction because 2147483648 does not fit an int, and the minus sign is
        // not part of the literal.
        QTest::newRow("min") << "-2147483648" << int(-2147483647 - 1);
        // Up to eight hex digits are taken as the 32 bits themselves, so all bits set is -1. A
        // ninth digit gives 0.
        QTest::newRow("hex wraps") << "$FFFFFFFF" << -1;
        QTest::newRow("nine hex digits") << "$1FFFFFFFF" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("lone sign") << "-" << 0;
        QTest::newRow("lone $") << "$" << 0;
        QTest::newRow("decimal point") << "1.5" << 0;
        QTest::newRow("letters") << "12a" << 0;
    }
    void strToIntOrZero()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        QCOMPARE(StrToIntOrZero(text), expected);
    }

    void strToFloatOrZero_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        // Comma and point both serve as the decimal sign, whatever the system's settings. There is
        // no thousands sign, so a text with both of them gives 0.
        QTest::newRow("comma") << "3,5" << 3.5;
        QTest::newRow("point") << "3.5" << 3.5;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        QTest::newRow("signed exponent") << "-2.5E-2" << -0.025;
        QTest::newRow("leading spaces and plus") << "  +4" << 4.0;
        QTest::newRow("no leading digit") << ".5" << 0.5;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("thousands and decimal") << "1,234.5" << 0.0;
        QTest::newRow("trailing blank") << "1.5 " << 0.0;
        QTest::newRow("bare exponent") << "1e" << 0.0;
        // A value too large for a double gives 0, not infinity.
        QTest::newRow("overflow") << "1e999" << 0.0;
    }
    void strToFloatOrZero()
    {
        QFETCH(QString, text);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a small relative difference, which -0.025 may need. Against an
        // expected 0.0 that leaves no room, so failed input must give exactly zero.
        QCOMPARE(StrToFloatOrZero(text), expected);
    }

    void currencyConversions()
    {
        // scaled() counts ten-thousandths, so 12300 is 1.23. The cut goes toward zero: -1.239
        // becomes -1.23, not -1.24.
        QCOMPARE(TruncToCents(1.239).scaled(), 12300);
        QCOMPARE(TruncToCents(-1.239).scaled(), -12300);
        QCOMPARE(TruncToCents(2.0).scaled(), 20000);
        // Half to even at the fourth decimal once the value has 8 decimals.
        // 1/32 and 3/32 are exact: the ties go to the even last decimal.
        QCOMPARE(RoundTo8Decimals(0.03125).scaled(), 312);
        // 0.09375 is 937.5 ten-thousandths, and the tie goes up to the even 938, while 312.5 above
        // goes down to 312.
        QCOMPARE(RoundTo8Decimals(0.09375).scaled(), 938);
        // Rounded to 8 decimals first, so just below a tie becomes the tie.
        QCOMPARE(RoundTo8Decimals(0.09375 - 1e-10).scaled(), 938);
        // Not a tie: -31415.9 ten-thousandths go to the nearest, -31416.
        QCOMPARE(RoundTo8Decimals(-3.14159).scaled(), -31416);
        QCOMPARE(IfThenStr(true, "a", "b"), QString("a"));
        QCOMPARE(IfThenInt(false, 1, 2), 2);
        QCOMPARE(IfThenFloat(true, 1.5, 2.5), 1.5);
        // The array is indexed by a bool, so the letter for false must come first.
        QCOMPARE(QString(YesNoLetters[false]) + YesNoLetters[true], QString("NY"));
    }

    // Every character class a JSON string meets: each control character,
    // the two that must be escaped, and what stays as it is.
    void jsonEscape_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QHash<char16_t, QString> shortForms{
            {u'\b', "\\b"}, {u'\t', "\\t"}, {u'\n', "\\n"}, {u'\f', "\\f"}, {u'\r', "\\r"}};
        for (char16_t u = 0; u < 0x20; ++u) {
            const QString expected = shortForms.value(u, QString("\\u%1").arg(int(u), 4, 16, QChar('0')));
            QTest::addRow("U+%04X", int(u)) << QString(QChar(u)) << expected;
        }
        QTest::newRow("quote") << "\""
                               << "\\\"";
        QTest::newRow("backslash") << "\\"
                                   << "\\\\";
        QTest::newRow("space and slash stay") << " /"
                                              << " /";
        QTest::newRow("DEL stays") << QString(QChar(0x7F)) << QString(QChar(0x7F));
        QTest::newRow("C1 control stays") << QString(QChar(0x85)) << QString(QChar(0x85));
        QTest::newRow("accented letters stay") << "été à l'Œuvre"
                                               << "été à l'Œuvre";
        // The four UTF-8 bytes are one character that QString holds as two units. Neither half may
        // be escaped.
        QTest::newRow("surrogate pair stays")
            << QString::fromUtf8("\xF0\x9F\x8E\xB5") << QString::fromUtf8("\xF0\x9F\x8E\xB5");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("mixed") << QString("a\"b\\c\b\t\n\f\r") + QChar(1) + "z"
                               << "a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001z";
    }
    void jsonEscape()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QString escaped = JsonEscape(text);
        QCOMPARE(escaped, expected);
        // Qt's own reader takes the result back to the text.
        QJsonParseError error;
        // The escaped text comes without its enclosing quotes, so they are added here, within an
        // array of one element. Reading it back shows that the escapes are valid JSON and lose
        // nothing.
        const QJsonDocument doc = QJsonDocument::fromJson(("[\"" + escaped + "\"]").toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(doc.array().at(0).toString(), text);
    }

    void escaping()
    {
        QCOMPARE(EscapeSQLQuotes("l'été d'or"), QString("l''été d''or"));
        // The ampersands that begin the new entities must not be escaped again: < becomes &lt; and
        // not &amp;lt;.
        QCOMPARE(XmlEscape("a&b<c>d'e\"f"), QString("a&amp;b&lt;c&gt;d&apos;e&quot;f"));
        QCOMPARE(XmlEscape(""), QString(""));
    }

    void sanitizeFileName_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Dots go three at a time: four leave one, six leave none, and a pair stays as it is.
        QTest::newRow("four dots") << "a....b"
                                   << "a.b";
        QTest::newRow("six dots") << "x......y"
                                  << "xy";
        QTest::newRow("separators") << "a/b:c"
                                    << "a_b_c";
        // Each forbidden character gives its own underscore. Neighbours are not merged, so the
        // length stays the same.
        QTest::newRow("every forbidden") << "\"*/:<>?\\|"
                                         << "_________";
        // Code 31 is joined on as a QChar because a hex escape inside the literal would take the
        // following c as one more digit.
        QTest::newRow("control characters") << QString("a\tb") + QChar(31) + "c"
                                            << "a_b_c";
        // The underscore parts the dots into one and two, so no three stand together and none are
        // removed.
        QTest::newRow("replaced first, then dots") << "a.?..b"
                                                   << "a._..b";
        QTest::newRow("accents stay") << "Décompte 2024.pdf"
                                      << "Décompte 2024.pdf";
    }
    void sanitizeFileName()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(SanitizeFileName(text), expected);
    }

    void paths()
    {
        QCOMPARE(ExtractFolder("C:\\dir\\file.txt"), QString("C:\\dir"));
        // The root keeps its backslash, since "C:" alone means the current folder of that drive.
        QCOMPARE(ExtractFolder("C:\\file.txt"), QString("C:\\"));
        QCOMPARE(ExtractFolder("C:file"), QString("C:"));
        QCOMPARE(ExtractFolder("file.txt"), QString());
        QCOMPARE(ExtractFolder(QString(300, 'a') + "\\f"), QString(300, 'a')); // no length limit
        QCOMPARE(RemoveTrailingBackslash("C:\\dir\\"), QString("C:\\dir"));
        QCOMPARE(RemoveTrailingBackslash("C:\\"), QString("C:\\"));
        // A path that is only a backslash, or a drive root as above, is left alone: without it the
        // path would name another place.
        QCOMPARE(RemoveTrailingBackslash("\\"), QString("\\"));
        QCOMPARE(RemoveTrailingBackslash("x"), QString("x"));
        // "C:" and a bare "C:\" are different folders, so a dot is put in to keep the meaning of
        // current folder. The empty path gets the same dot.
        QCOMPARE(IncludeBackslash("C:"), QString("C:.\\"));
        QCOMPARE(IncludeBackslash(""), QString(".\\"));
        QCOMPARE(IncludeBackslash("C:\\dir"), QString("C:\\dir\\"));
        QCOMPARE(IncludeBackslash("C:\\dir\\"), QString("C:\\dir\\"));
        // A dot in a folder name does not give the file an extension.
        QVERIFY(!HasExtension("C:\\dir.x\\file"));
        QVERIFY(HasExtension("C:\\dir\\file.txt"));
        QVERIFY(!HasExtension(""));
        QCOMPARE(RemoveExtension("C:\\dir.x\\file"), QString("C:\\dir"));
        QCOMPARE(RemoveExtension("file.txt"), QString("file"));
        // The only dot stands first, so the whole name counts as the extension and nothing is
        // left.
        QCOMPARE(RemoveExtension(".profile"), QString());
        QCOMPARE(RemoveExtension("noext"), QString("noext"));
        // Only what follows the last dot counts.
        QCOMPARE(GetExtension("archive.tar.gz"), QString("gz"));
        QCOMPARE(GetExtension("name."), QString());
        QCOMPARE(GetExtension("name"), QString());
    }

    void files()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(FolderExists(dir.path()));
        QVERIFY(!FolderExists(dir.filePath("missing")));
        QVERIFY(!FolderExists(QString()));
        const QString plain = dir.filePath("plain.txt");
        // The first call has to create the file and the second to append to it.
        AppendLogLine(plain, "first");
        AppendLogLine(plain, "second é");
        QFile f(plain);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString content = QString::fromUtf8(f.readAll());
        QVERIFY(!FolderExists(plain));
        // Opened without text mode, so the carriage returns are visible to the pattern. It is
        // anchored at both ends and therefore also proves that nothing but these two lines was
        // written.
        static const QRegularExpression re("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d: first\r\n\\d{4}-\\d\\d-\\d\\d "
                                           "\\d\\d:\\d\\d:\\d\\d: second é\r\n$");
        QVERIFY2(re.match(content).hasMatch(), qPrintable(content));

        QVERIFY(GetTempFolder().endsWith('/'));
        const QString a = NewTempFileName();
        const QString b = NewTempFileName();
        // The function creates the empty file it names, so the first name is already taken when
        // the second is chosen.
        QVERIFY(a != b);
        QVERIFY(QFileInfo(a).fileName().startsWith("zel_"));
        QVERIFY(QFileInfo::exists(a));
        QCOMPARE(QFileInfo(a).size(), 0);
        QCOMPARE(QFileInfo(a).absolutePath(), QDir(GetTempFolder()).absolutePath());
        // These files lie in the system's temporary folder, outside the test's own folder, so
        // nothing else here removes them.
        QFile::remove(a);
        QFile::remove(b);
    }

    void hash()
    {
        tHash h;
        h.SetValue("Key", "1");
        QCOMPARE(h.GetValue("KEY"), QString("1"));
        // Entries are numbered from 0 in the order they were added, and the case of a key does not
        // matter.
        QCOMPARE(h.IndexOf("key"), 0);
        h.SetValue("kEy", "2"); // same key: replaced, not added
        QCOMPARE(h.GetCount(), 1);
        QCOMPARE(h.GetValue("Key"), QString("2"));
        QCOMPARE(h.GetValue("absent"), QString());
        QCOMPARE(h.IndexOf("absent"), -1);

        // Keys are cut to 255 characters when stored. The entry is therefore found by its cut
        // form, and two long keys that agree up to there would be one entry.
        const QString longKey = QString(300, 'k');
        h.SetValue(longKey, "long");
        QString key = "untouched";
        // GetIndexed returns the value and writes the stored key into its second argument.
        QCOMPARE(h.GetIndexed(1, key), QString("long"));
        QCOMPARE(key, QString(255, 'k'));
        QCOMPARE(h.GetValue(QString(255, 'K')), QString("long")); // and found by its cut form

        // Characters outside the code page are stored as a question mark, so different keys made
        // only of such characters can meet in one entry.
        h.SetValue("Ā", "macron"); // outside the code page: stored as "?"
        QCOMPARE(h.GetIndexed(2, key), QString("macron"));
        QCOMPARE(key, QString("?"));
        h.SetValue("Été", "summer");
        // Ignoring case covers accented letters as well, not only A to Z.
        QCOMPARE(h.GetValue("éTÉ"), QString("summer"));

        key = "untouched";
        // An index below 0 or equal to the count returns an empty text and leaves the key argument
        // alone, so the key cannot tell a caller that an entry was found.
        QCOMPARE(h.GetIndexed(-1, key), QString());
        QCOMPARE(h.GetIndexed(h.GetCount(), key), QString());
        QCOMPARE(key, QString("untouched"));
        h.Clear();
        QCOMPARE(h.GetCount(), 0);
        QCOMPARE(h.GetValue("Key"), QString());
    }

    void floatHash()
    {
        tFloatHash h;
        h.SetValue("Total", 1.5);
        h.SetValue("TOTAL", 2.5);
        h.SetValue("Ā", 3.0);
        // "Total" and "TOTAL" share one entry, which leaves two in all.
        QCOMPARE(h.GetCount(), 2);
        QCOMPARE(h.GetValue("total"), 2.5);
        QCOMPARE(h.GetValue("absent"), 0.0);
        QString key = "untouched";
        QCOMPARE(h.GetIndexed(1, key), 3.0);
        // Unlike tHash, this one keeps the key in full: no question marks for other alphabets and
        // no cut at 255.
        QCOMPARE(key, QString("Ā")); // full Unicode keys
        h.SetValue(QString(300, 'k'), 4.0);
        QCOMPARE(h.GetIndexed(2, key), 4.0);
        QCOMPARE(key.size(), 300);
        key = "untouched";
        // Three entries exist, so index 5 is past the end and yields 0.0, the same value an absent
        // key gives.
        QCOMPARE(h.GetIndexed(5, key), 0.0);
        QCOMPARE(key, QString("untouched"));
    }

    void uniqueList()
    {
        TUniqueList<int> l;
        // Add returns the position of the value. A value already present gives its first position
        // and the list does not grow, so the order stays that of first insertion.
        QCOMPARE(l.Add(5), 0);
        QCOMPARE(l.Add(7), 1);
        QCOMPARE(l.Add(5), 0);
        QCOMPARE(l.size(), 2);
        QCOMPARE(l, (QList<int>{5, 7}));
    }
};

VESK_TEST_MAIN(TestRavav32)
#include "tst_ravav32.moc"
