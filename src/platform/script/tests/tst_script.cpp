/*
 * Checks the script engine from the outside: Pascal sources go through Program::compile and a
 * Machine, and the tests compare messages, error positions and the final values of host variables.
 * Most tests are tables in which a row holds a source and the expected outcome, and the shared
 * helper execute compiles and runs it. The others build their own Environment to cover native
 * functions, short circuit, run limits and variables kept between runs. Expected numbers and dates
 * are French, with a decimal comma and the day first, so the default QLocale must be set
 * accordingly when the rows run.
 */
#include "platform/script/Script.h"
#include "testsupport/TestMain.h"

#include <QHash>

using namespace vesk::script;

namespace {

// Compiles and runs a script whose result is the host variable r.
struct Outcome {
    // Empty when the script compiled. After a refusal the run member keeps its defaults, ok being
    // true, so a test has to look at this text before it trusts run.
    QString compileText;
    RunResult run;
    // Read even when the run failed; it then holds what the script had assigned up to the error.
    QString r;
};

// The environment is taken by value, so adding r leaves the caller's own set unchanged. A caller
// must not have registered r already, because addVariable throws on a duplicate name.
Outcome execute(const QString& src, Environment env = {})
{
    Outcome o;
    const int r = env.addVariable(QStringLiteral("r"), Type::String);
    const CompileResult c = Program::compile(env, src);
    // A refused script has no program, so no Machine can be built from the result.
    if (!c.ok()) {
        o.compileText = c.messageText();
        return o;
    }
    Machine m(c.program);
    // Lower than the default, so a row that loops by mistake ends soon with a run-time error
    // instead of holding up the tests.
    m.limits().maxSteps = 100000;
    o.run = m.run();
    o.r = m.variable(r).toString();
    return o;
}

// The declarations an importer registers, exactly as it writes them.
const char* const ImporterDeclarations[] = {
    "function GetString(name:String):String;",
    "function GetInteger(name:String):Integer;",
    "function GetFloat(name:String):Double;",
    "function GetDate(name:String):TDateTime;",
    "function GetBoolean(name:String):Boolean;",
    "procedure PutString(name,value:String);",
    "procedure PutInteger(name:String; value:Integer);",
    "procedure PutBoolean(name:String; value:Boolean);",
    "procedure PutFloat(name:String; value:Double);",
    "procedure PutDate(name:String; value:TDateTime);",
    "function GetLastSerial(level:String):Integer;",
    "function Eval(name:String):Integer;",
    "function DEval(name:String):Double;",
    "function power(value:double; exponent:Integer):Double;",
    "function IsNull(name:String):Boolean;",
    "function TestRegex(str,expression,options:String):Boolean;",
    "function ReplaceRegex(str,expression,replacewith,options:String):string;",
    "function reload(zonename:String; index:integer):Boolean;",
    "procedure resave;",
    "procedure debug(alog:String);",
    "procedure AbortThisLine;",
    "procedure AbortWholeFile(s:string);",
    "procedure Fatal(s:string);",
    "procedure abortzone;",
    "procedure log(alog:String);",
    "function lookup_count(ALookupName:String):Integer;",
    "procedure lookup_clear(ALookupName:String);",
    "function Lookup_HasKey(ALookupname,AKey:String):Boolean;",
    "function Lookup_Get(ALookupname,AKey:String):Variant;",
    "function Lookup_GetKey(ALookupname:String; indice:Integer):String;",
    "procedure Lookup_Set(ALookupname,AKey:String; AValue:Variant);",
    "procedure lookup_dump(ALookupName:String);",
    "function repartsacemtodate(NumRepart:Integer):TDateTime;",
};

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name plus _data,
// if there is one, to fill its table. Renaming one slot of such a pair cuts the link between them.
class TestScript : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is a whole script and the text it must leave in r. Several results are joined in
    // one text, often with separators, so a wrong part shows in the comparison.
    void evaluate_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");

        // arithmetic and conversions
        QTest::newRow("integer operators")
            << "begin r := IntToStr(7 div 2) + ',' + IntToStr(-7 mod 3) + ',' + IntToStr(2 + 3 * 4)"
               " + ',' + IntToStr((2 + 3) * 4) + ',' + IntToStr(-2 * -3); end."
            << "3,-1,14,20,6";
        // With Integer operands and, or, xor and not work on bits: 6 and 3 is 110 and 011, which
        // gives 010 or 2, and not 0 sets all bits, which reads as -1.
        QTest::newRow("bit operators")
            << "begin r := IntToStr(1 shl 4) + ',' + IntToStr(256 shr 4) + ',' + IntToStr(5 xor 3)"
               " + ',' + IntToStr(6 and 3) + ',' + IntToStr(6 or 1) + ',' + IntToStr(not 0); end."
            << "16,16,6,2,7,-1";
        // The slash gives a Double even for two Integers: 7 / 2 is 3,5, where div would give 3.
        QTest::newRow("real division, decimal comma")
            << "begin r := FloatToStr(7 / 2) + ' ' + FloatToStr(1 / 4 + 2); end."
            << "3,5 2,25";
        // The assignment must store 3 as a Double, since a typed variable holds the kind of its
        // type; half of it is then 1,5.
        QTest::newRow("integer widens to double") << "var d: Double; begin d := 3; d := d / 2; r := FloatToStr(d); end."
                                                  << "1,5";
        // These are the forms formatDouble produces: 1e+20 loses the plus sign, 1e-05 loses the
        // padding zero, and 100 needs no exponent.
        QTest::newRow("FloatToStr general form")
            << "begin r := FloatToStr(1e20) + ' ' + FloatToStr(0.00001) + ' ' + FloatToStr(100); end."
            << "1E20 1E-5 100";
        // Blanks around the digits are ignored and $1F reads as 31. The text 12a is no number, so
        // the default -1 comes back, while -8 is readable and its default 0 stays unused.
        QTest::newRow("StrToInt, hex, defaults")
            << "begin r := IntToStr(StrToInt(' 42')) + ',' + IntToStr(StrToInt('$1F')) + ','"
               " + IntToStr(StrToIntDef('12a', -1)) + ',' + IntToStr(StrToIntDef('-8', 0)); end."
            << "42,31,-1,-8";
        // 3,25 doubled is 6,5. The text with a point is refused under the comma locale, so
        // StrToFloatDef falls back to -1.
        QTest::newRow("StrToFloat reads the comma") << "begin r := FloatToStr(StrToFloat('3,25') * 2) + ' '"
                                                       " + FloatToStr(StrToFloatDef('3.25', -1)); end."
                                                    << "6,5 -1";
        // Round(2.5) is 2 and Round(3.5) is 4, which join to 24. Trunc cuts toward zero, so -2.7
        // gives -2, and Int and Frac split 2.75 into 2 and 0,75.
        QTest::newRow("Round halves to even, Trunc, Int, Frac")
            << "begin r := IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + ',' + IntToStr(Trunc(-2.7)) + ','"
               " + FloatToStr(Int(2.75)) + ',' + FloatToStr(Frac(2.75)); end."
            << "24,-2,2,0,75";
        // The sum 3 + 5 - 0 is assigned to an Integer, which compiles only if all three functions
        // keep Integer results; a Double would be a type mismatch. Mixed arguments widen, so
        // Max(1, 2.5) prints 2,5.
        QTest::newRow("Abs, Max, Min keep integers") << "var i: Integer; begin i := Abs(-3) + Max(2, 5) - Min(1, 0);"
                                                        " r := IntToStr(i) + ' ' + FloatToStr(Max(1, 2.5)); end."
                                                     << "8 2,5";
        // The variable goes 1, 2, 12, 10, 9. Odd(9) is True, and Succ gives 10 without changing
        // the variable.
        QTest::newRow("Inc, Dec, Odd, Succ") << "var i: Integer; begin i := 1; Inc(i); Inc(i, 10); Dec(i, 2); Dec(i);"
                                                " r := IntToStr(i) + BoolToStr(Odd(i), True) + IntToStr(Succ(i)); end."
                                             << "9True10";
        // Without the second argument the texts are -1 and 0, so the result is -1, 0 and True
        // joined together.
        QTest::newRow("Boolean texts") << "begin r := BoolToStr(True) + BoolToStr(False) + BoolToStr(1 < 2, True); end."
                                       << "-10True";
        // N * Limit + k is 3 * 10 + 4, or 34, followed by the constant text xy.
        QTest::newRow("constants and typed constants")
            << "const N = 3; S = 'x' + 'y'; Limit: Integer = 10; var k: Integer = 4;"
               " begin r := IntToStr(N * Limit + k) + S; end."
            << "34xy";

        // strings
        QTest::newRow("1-based indexing and assignment") << "var s: String; begin s := 'abc'; s[2] := 'X';"
                                                            " r := s + s[1] + s[Length(s)] + IntToStr(Length(s)); end."
                                                         << "aXcac3";
        // Ord(True) is 1, although Value::toInteger turns a true Boolean into -1, so Ord needs a
        // rule of its own.
        QTest::newRow("Char and Ord") << "begin r := Chr(Ord('A') + 2) + UpCase('z') + IntToStr(Ord(True)); end."
                                      << "CZ1";
        // Delete and Insert change s itself, from Hello world to world and then to big world. Copy
        // cuts a count that is too long and gives empty text for a start past the end, hence the
        // two bars side by side. Pos counts from 1 and finds the o at 6.
        QTest::newRow("Copy, Pos, Delete, Insert")
            << "var s: String; begin s := 'Hello world'; Delete(s, 1, 6);"
               " Insert('big ', s, 1); r := s + '|' + Copy('abcdef', 3, 2) + '|'"
               " + Copy('abc', 2, 100) + '|' + Copy('abc', 5, 1) + '|' + IntToStr(Pos('o', s)); end."
            << "big world|cd|bc||6";
        // Trim also removes the tab written as #9, but keeps the blank between the letters.
        QTest::newRow("Trim family")
            << "begin r := '[' + Trim('  a b ' + #9) + '][' + TrimLeft('  a ') + '][' + TrimRight('  a ') + ']'; end."
            << "[a b][a ][  a]";
        // UpperCase and LowerCase touch only the letters A to Z, so the accented ones keep their
        // case; AnsiUpperCase converts them too.
        QTest::newRow("case of letters")
            << "begin r := UpperCase('été') + ' ' + AnsiUpperCase('été') + ' ' + LowerCase('ÉTÉ A'); end."
            << "éTé ÉTÉ ÉtÉ a";
        // Without flags only the first match changes, and case counts unless rfIgnoreCase is
        // given. The empty brackets must be accepted as a Set argument.
        QTest::newRow("StringReplace flags")
            << "begin r := StringReplace('a-b-A', 'a', 'x', [rfReplaceAll, rfIgnoreCase]) + ' '"
               " + StringReplace('a-b-a', 'a', 'x', []) + ' ' + StringReplace('a-b-a', 'a', 'x', [rfReplaceAll]); end."
            << "x-b-x x-b-a x-b-x";
        // In %5.2f the text 3,14 is padded to five places on the left, and %-4s pads on the right.
        // %.3d fills with zeros, and %% takes no argument, so six values serve the seven markers.
        QTest::newRow("Format")
            << "begin r := Format('%d|%5.2f|%-4s|%x|%.3d|%%|%s', [42, 3.14159, 'ab', 255, 7, 'z']); end."
            << "42| 3,14|ab  |FF|007|%|z";
        // A 0 forces a digit and a # drops a missing one, so 2.5 stays 2,5. The half in -1.25 goes
        // away from zero to -1,3, unlike Round, which goes to even.
        QTest::newRow("FormatFloat") << "begin r := FormatFloat('0.00', 3.14159) + '|' + FormatFloat('#.##', 2.5) + '|'"
                                        " + FormatFloat('000', 7) + '|' + FormatFloat('0.0', -1.25); end."
                                     << "3,14|2,5|007|-1,3";
        // Comparison goes by character code, so B (66) sorts before a (97) and texts that differ
        // only in case are unequal.
        QTest::newRow("comparison is ordinal")
            << "begin if ('abc' < 'abd') and ('B' < 'a') and ('x' = 'x') and ('ab' <> 'AB')"
               " then r := 'ok'; end."
            << "ok";
        // The pieces 'a'#13#10'b' form one literal of four characters, and a doubled quote inside
        // a literal stands for one quote.
        QTest::newRow("char codes in literals") << "begin r := IntToStr(Length('a'#13#10'b')) + 'it''s'; end."
                                                << "4it's";
        // CompareText ignores case, so a sorts before B and gives -1; by character code it would
        // sort after. QuotedStr adds outer quotes and doubles the inner one.
        QTest::newRow("SameText, CompareText, QuotedStr") << "begin r := BoolToStr(SameText('Abc', 'aBC'), True) + "
                                                             "IntToStr(CompareText('a', 'B')) + QuotedStr('l''a'); end."
                                                          << "True-1'l''a'";
        // Both kinds of slash end a directory. The extension is looked for in the last part of the
        // path only, so the dot in a.b does not give sans an extension. LeftStr with a count past
        // the end returns the whole text.
        QTest::newRow("LeftStr, RightStr, file names")
            << "begin r := LeftStr('abcdef', 2) + RightStr('abcdef', 3) + LeftStr('ab', 5) + '|' + "
               "ExtractFileName('C:\\in\\relevé.v1.csv')"
               " + '|' + ExtractFileExt('/tmp/a.b/relevé.xlsx') + '|' + ExtractFileExt('/tmp/a.b/sans') + '|'; end."
            << "abdefab|relevé.v1.csv|.xlsx||";
        QTest::newRow("StringOfChar, SetLength") << "var s: String; begin s := 'abcdef'; SetLength(s, 3);"
                                                    " r := s + StringOfChar('-', 3) + IntToStr(Length(s)); end."
                                                 << "abc---3";

        // statements
        QTest::newRow("for to and downto")
            << "var i: Integer; begin for i := 1 to 3 do r := r + IntToStr(i);"
               " for i := 3 downto 1 do r := r + IntToStr(i); for i := 2 to 1 do r := 'never'; end."
            << "123321";
        // A Char can be a loop variable; the loop steps through the character codes.
        QTest::newRow("for over chars") << "var c: Char; begin for c := 'a' to 'e' do r := r + c; end."
                                        << "abcde";
        // The counter rises before the tests, so Continue at 2 cannot loop forever; 1, 3 and 4 are
        // added and Break leaves at 5.
        QTest::newRow("while with break and continue")
            << "var i: Integer; begin i := 0; while True do begin Inc(i); if i = 2 then Continue; if i > 4 then Break;"
               " r := r + IntToStr(i); end; end."
            << "134";
        // The condition is tested after the body, so 10, 7, 4 and 1 are added before i reaches -2.
        QTest::newRow("repeat until")
            << "var i: Integer; begin i := 10; repeat r := r + IntToStr(i); i := i - 3; until i < 0; end."
            << "10741";
        // Covers one value, a list, a range and else: 0 gives z, 1 and 2 give a, 3 and 4 give b,
        // and 5 and 6 give e.
        QTest::newRow("case with ranges and else") << "var i: Integer; begin for i := 0 to 6 do case i of 0: r := r + "
                                                      "'z'; 1, 2: r := r + 'a'; 3..4: r := r + 'b';"
                                                      " else r := r + 'e'; end; end."
                                                   << "zaabbee";
        // Labels may be texts, or single characters and ranges of them. The first character of FR
        // is F, which misses A to E and matches the second list.
        QTest::newRow("case on strings and chars")
            << "var s: String; begin s := 'FR'; case s of 'EN': r := 'en'; 'FR': r := 'fr'; end;"
               " case s[1] of 'A'..'E': r := r + '1'; 'F', 'G': r := r + '2'; end; end."
            << "fr2";
        QTest::newRow("if else chains")
            << "var i: Integer; begin i := 5; if i < 3 then r := 'a' else if i < 6 then r := 'b' else r := 'c'; end."
            << "b";
        // A set constructor may mix ranges and single values, and it works for Char and Integer
        // alike.
        QTest::newRow("in with set constructor")
            << "var c: Char; begin c := 'k'; if c in ['a'..'m', 'z'] then r := 'in';"
               " if not (5 in [1, 2, 3]) then r := r + 'out'; end."
            << "inout";

        // exceptions
        QTest::newRow("except catches a run-time error")
            << "var i: Integer; begin i := 0; try r := IntToStr(10 div i); except r := 'caught: ' + "
               "GetExceptionMessage; end; end."
            << "caught: Division by zero";
        QTest::newRow("raise and on E do")
            << "begin try raise Exception.Create('boom'); except on E: Exception do r := E.Message + '!'; end; end."
            << "boom!";
        // The order matters: a before the error, f from the finally part, then e once the outer
        // handler has the error.
        QTest::newRow("finally runs, then the error goes on")
            << "begin try try r := 'a'; StrToInt('x'); finally r := r + 'f'; end; except r := r + 'e'; end; end."
            << "afe";
        // A bare raise inside a handler sends on the exception being handled, so the outer handler
        // still reads the text inner.
        QTest::newRow("raise again from a handler")
            << "begin try try raise Exception.Create('inner'); except r := 'h1 '; raise; end; except"
               " r := r + GetExceptionMessage; end; end."
            << "h1 inner";
        // Exit leaves through the finally part, and the statement after it must not run.
        QTest::newRow("finally runs on Exit") << "procedure p; begin try r := 'body'; Exit; r := 'never'; finally r := "
                                                 "r + '+final'; end; end; begin p; end."
                                              << "body+final";
        QTest::newRow("CreateFmt")
            << "begin try raise Exception.CreateFmt('n=%d', [3]); except r := GetExceptionMessage; end; end."
            << "n=3";

        // routines
        QTest::newRow("nested routine reaches outer locals")
            << "function outer(n: Integer): Integer; var acc: Integer;\n"
               "  procedure add(k: Integer); begin acc := acc + k; end;\n"
               "begin acc := 0; add(n); add(n * 2); Result := acc; end;\n"
               "begin r := IntToStr(outer(5)); end."
            << "15";
        // Inside the function, fact on the left of := sets the result, while fact with an argument
        // is a call.
        QTest::newRow("recursion")
            << "function fact(n: Integer): Integer; begin if n <= 1 then fact := 1 else fact := n * fact(n - 1); end;"
               " begin r := IntToStr(fact(10)); end."
            << "3628800";
        // One var covers both names of the group, so a and b are the caller's x and y themselves;
        // t is a true copy, without which the first value would be lost.
        QTest::newRow("var parameters")
            << "procedure swap(var a, b: String); var t: String; begin t := a; a := b; b := t; end;"
               " var x, y: String; begin x := '1'; y := '2'; swap(x, y); r := x + y; end."
            << "21";
        // The reference has to pass through two levels: inner doubles the k of the main block to
        // 10 and outer raises it to 11.
        QTest::newRow("var parameter handed on") << "procedure inner(var n: Integer); begin n := n * 2; end;"
                                                    " procedure outer(var n: Integer); begin inner(n); Inc(n); end;"
                                                    " var k: Integer; begin k := 5; outer(k); r := IntToStr(k); end."
                                                 << "11";
        // Exit with a value sets the result and leaves at once; otherwise pos would be overwritten
        // by neg.
        QTest::newRow("Exit with a value")
            << "function f(x: Integer): String; begin if x > 0 then Exit('pos'); Result := 'neg'; end;"
               " begin r := f(1) + f(-1); end."
            << "posneg";
        // isOdd is compiled before isEven has a body, so the forward heading alone must be enough
        // for the call. Each call lowers n by one and ends at 0.
        QTest::newRow("forward declaration")
            << "function isEven(n: Integer): Boolean; forward;\n"
               "function isOdd(n: Integer): Boolean; begin if n = 0 then Result := False else Result := isEven(n - 1); "
               "end;\n"
               "function isEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := isOdd(n - 1); "
               "end;\n"
               "begin r := BoolToStr(isEven(10), True) + BoolToStr(isOdd(7), True); end."
            << "TrueTrue";
        // The default applies only when the argument is left out: two zeros pad the first 7 to
        // 007, and one pads the second to 07.
        QTest::newRow("default parameter") << "function pad(s: String; n: Integer = 3): String; begin Result := "
                                              "StringOfChar('0', n - Length(s)) + s; end;"
                                              " begin r := pad('7') + pad('7', 2); end."
                                           << "00707";

        // variants
        QTest::newRow("Null spreads through arithmetic")
            << "var v: Variant; begin v := Null; v := v * 2 + 1; if VarIsNull(v) then r := 'null'; end."
            << "null";
        // Unlike arithmetic, a comparison with Null gives a plain Boolean: Null equals Null and
        // differs from 1.
        QTest::newRow("Null comparisons")
            << "var v: Variant; begin v := Null; if v = Null then r := 'eq'; if v <> 1 then r := r + 'ne';"
               " if not (v = 1) then r := r + 'ok'; end."
            << "eqneok";
        // One number among the operands is enough to make + add, with the text 12 read as a
        // number; the next row has text on both sides.
        QTest::newRow("text Variant plus number adds")
            << "var v: Variant; begin v := '12'; v := v + 1; r := VarToStr(v); end."
            << "13";
        QTest::newRow("text Variants concatenate") << "var v, w: Variant; begin v := '1'; w := '2'; r := v + w; end."
                                                   << "12";
        // w is never assigned and so is Empty, not Null. VarToStr gives empty text for both, where
        // a plain assignment of Null to a String raises.
        QTest::newRow("VarToStr of Null and Empty")
            << "var v, w: Variant; begin v := Null; r := '[' + VarToStr(v) + VarToStr(w) + ']'"
               " + BoolToStr(VarIsEmpty(w), True); end."
            << "[]True";
        // The Variant holds an Integer, then a Double, then a text, and each typed variable takes
        // a value of its own type from it.
        QTest::newRow("Variant keeps its kind")
            << "var v: Variant; i: Integer; d: Double; begin v := 7; i := v; v := 2.5; d := v;"
               " r := IntToStr(i) + ' ' + FloatToStr(d); v := 'x' + VarToStr(v); r := r + ' ' + v; end."
            << "7 2,5 x2,5";

        // short circuit
        QTest::newRow("and does not read past an empty string")
            << "var s: String; begin s := ''; if (Length(s) > 0) and (s[1] = 'a') then r := 'a' else r := 'empty'; end."
            << "empty";
        // Reading s[1] of an empty string would raise an index error, so the row passes only if or
        // leaves its right side alone.
        QTest::newRow("or stops at True")
            << "var s: String; begin s := ''; if (s = '') or (s[1] = 'a') then r := 'ok'; end."
            << "ok";

        // date and time
        QTest::newRow("day counts")
            << "begin r := FloatToStr(EncodeDate(1899, 12, 30)) + ' ' + FloatToStr(EncodeDate(2024, 1, 1))"
               " + ' ' + FloatToStr(EncodeDate(1899, 12, 29)) + ' ' + FloatToStr(EncodeTime(18, 0, 0, 0)); end."
            << "0 45292 -1 0,75";
        // 45351.5 is noon on 29 February 2024. One second, 1 / 86400 of a day, has no exact binary
        // form, so DecodeTime must still land on second 1 with 0 milliseconds and not just below
        // it.
        QTest::newRow("DecodeDate, DecodeTime") << "var y, m, d, h, n, s, z: Integer; begin DecodeDate(45351.5, y, m, "
                                                   "d); DecodeTime(45351.5 + 1 / 86400, h, n, s, z);"
                                                   " r := Format('%d-%d-%d %d:%d:%d.%d', [y, m, d, h, n, s, z]); end."
                                                << "2024-2-29 12:0:1.0";
        // 2023 has no 29 February, 2024 has one, and hour 24 is out of range. Failure comes back
        // as False and raises nothing.
        QTest::newRow("TryEncodeDate, TryEncodeTime")
            << "var t: TDateTime; begin if not TryEncodeDate(2023, 2, 29, t) then r := 'no'; if TryEncodeDate(2024, 2, "
               "29, t) then"
               " r := r + FloatToStr(t); if not TryEncodeTime(24, 0, 0, 0, t) then r := r + ' no'; end."
            << "no45351 no";
        // 7 January 2024 was a Sunday and counts as 1; the Saturday after it counts as 7.
        QTest::newRow("DayOfWeek counts from Sunday") << "begin r := IntToStr(DayOfWeek(EncodeDate(2024, 1, 7))) + "
                                                         "IntToStr(DayOfWeek(EncodeDate(2024, 1, 13))); end."
                                                      << "17";
        // One day and one second after the start of 1970 make 86401 seconds. In the other
        // direction two days are added to 25569, the day number of 1 January 1970.
        QTest::newRow("Unix times")
            << "begin r := IntToStr(DateTimeToUnix(EncodeDate(1970, 1, 2) + EncodeTime(0, 0, 1, 0))) + ' '"
               " + FloatToStr(UnixToDateTime(86400 * 2)); end."
            << "86401 25571";
        // StrToDate takes a slash or a point between the parts and reads the day first, so
        // 1.2.2024 is 1 February.
        QTest::newRow("DateToStr, StrToDate in French")
            << "begin r := DateToStr(EncodeDate(2024, 3, 5)) + ' ' + FloatToStr(StrToDate('29/02/2024'))"
               " + ' ' + DateToStr(StrToDate('1.2.2024')); end."
            << "05/03/2024 45351 01/02/2024";
        // After an hour mm means minutes, as in h:mm, while elsewhere it is the month; nn is
        // always minutes. Text in either kind of quotes is copied as it stands, and day and month
        // names come out in French.
        QTest::newRow("FormatDateTime")
            << "begin r := FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', EncodeDate(2024, 2, 9) + EncodeTime(13, 5, 9, 7)) "
               "+ '|'"
               " + FormatDateTime('d/m/yy h:mm', EncodeDate(2024, 2, 9) + EncodeTime(8, 4, 0, 0)) + '|'"
               " + FormatDateTime('dddd d mmmm yyyy \"à\" hh''h''', EncodeDate(2024, 2, 9) + 0.5); end."
            << "2024-02-09 13:05:09.007|9/2/24 8:04|vendredi 9 février 2024 à 12h";
        // The clock is read three times, so the row allows a gap of one minute, 1 / 1440 of a day.
        QTest::newRow("Now, Date and Time agree")
            << "var t: TDateTime; begin t := Now; if (Abs(t - (Date + Time)) < 1 / 1440) and (Date = Trunc(Date))"
               " then r := 'ok'; end."
            << "ok";

        // source forms
        QTest::newRow("comments, case, headers") << "program Test;\nuses SysUtils, DateUtils;\n{ brace }\n(* star "
                                                    "*)\nVAR S: string; // line\nBEGIN s := 'a'; R := S + 'b' END."
                                                 << "ab";
        // A script without a main block compiles, and running it is a success that leaves r empty.
        QTest::newRow("declarations only, no main block") << "procedure p; begin end;"
                                                          << "";
    }
    // Checks in order of cause: first that the script compiled, then that it ran, and only then
    // its result, so a failure shows the engine's own message.
    void evaluate()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        const Outcome o = execute(source);
        QCOMPARE(o.compileText, QString());
        QVERIFY2(o.run.ok, qPrintable(o.run.error.logText()));
        QCOMPARE(o.r, expected);
    }

    // Each row expects the whole message text: the row number, the reason and the source line,
    // ended by CR LF. Every expected text has a single line, so a second message after the first
    // error would fail the comparison.
    void compileErrors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unknown identifier on row 3") << "begin\n  r := 'a';\n  foo := 1;\nend."
                                                     << "3: Unknown identifier 'foo' :   foo := 1;\r\n";
        // The error is placed where the semicolon was missed, at the start of row 3 and not at the
        // end of row 2. The source uses CR LF, and the quoted line must not carry its CR along.
        QTest::newRow("missing semicolon") << "begin\r\n  r := 'a'\r\n  r := 'b';\r\nend."
                                           << "3: ';' expected :   r := 'b';\r\n";
        QTest::newRow("type mismatch") << "var i: Integer;\nbegin\n  i := 'x' + r;\nend."
                                       << "3: Type mismatch :   i := 'x' + r;\r\n";
        // An Integer widens to Double, but not the other way round: the script has to say Round or
        // Trunc.
        QTest::newRow("double to integer") << "var i: Integer;\nbegin i := 1 / 2; end."
                                           << "2: Type mismatch : begin i := 1 / 2; end.\r\n";
        // A text literal must close on its own row, so the error stays there and does not swallow
        // the rest of the script.
        QTest::newRow("unterminated string") << "begin\n r := 'abc;\nend."
                                             << "2: Unterminated string :  r := 'abc;\r\n";
        // The row given is the one where the comment opens, although its missing end is noticed
        // only at the end of the text.
        QTest::newRow("unterminated comment") << "begin { r := 'a';\nend."
                                              << "1: Unterminated comment : begin { r := 'a';\r\n";
        QTest::newRow("break outside a loop") << "begin\n Break;\nend."
                                              << "2: 'Break' outside a loop :  Break;\r\n";
        QTest::newRow("too many arguments") << "begin r := IntToStr(1, 2); end."
                                            << "1: Invalid number of parameters : begin r := IntToStr(1, 2); end.\r\n";
        QTest::newRow("too few arguments") << "begin r := Copy('a'); end."
                                           << "1: Invalid number of parameters : begin r := Copy('a'); end.\r\n";
        // Inc writes to its argument, so a literal cannot be passed.
        QTest::newRow("var parameter needs a variable") << "begin Inc(3); end."
                                                        << "1: Variable expected : begin Inc(3); end.\r\n";
        QTest::newRow("var parameter of another type") << "var s: String; begin Inc(s); end."
                                                       << "1: Type mismatch : var s: String; begin Inc(s); end.\r\n";
        QTest::newRow("duplicate identifier") << "var a: Integer;\n    a: String;\nbegin end."
                                              << "2: Duplicate identifier 'a' :     a: String;\r\n";
        // Host variables share one name space with the script's globals, so a script cannot hide
        // one by declaring it again.
        QTest::newRow("host variable redeclared") << "var r: String; begin end."
                                                  << "1: Duplicate identifier 'r' : var r: String; begin end.\r\n";
        QTest::newRow("procedure used as a value")
            << "procedure p; begin end;\nbegin r := p; end."
            << "2: 'p' is a procedure and gives no value : begin r := p; end.\r\n";
        // The source ends with a line break, so the end of the text is on an empty third row and
        // nothing follows the last colon.
        QTest::newRow("missing end") << "begin\n r := 'a';\n"
                                     << "3: Unexpected end of file : \r\n";
        QTest::newRow("unknown type") << "var x: TFoo; begin end."
                                      << "1: Unknown type 'TFoo' : var x: TFoo; begin end.\r\n";
        // The row is that of the main block, not of the heading, because a body may still follow
        // until the declarations end.
        QTest::newRow("missing forward body") << "procedure p; forward;\nbegin p; end."
                                              << "2: Unsatisfied forward declaration: 'p' : begin p; end.\r\n";
        QTest::newRow("condition must be Boolean") << "begin if 1 then r := 'a'; end."
                                                   << "1: Type mismatch : begin if 1 then r := 'a'; end.\r\n";
        // As and binds tighter than =, the condition reads as a = (1 and a), and the second =
        // stands where THEN is expected.
        QTest::newRow("Pascal precedence of and")
            << "var a: Integer; begin if a = 1 and a = 2 then end."
            << "1: 'THEN' expected : var a: Integer; begin if a = 1 and a = 2 then end.\r\n";

        // Pathological scripts: refused with a message, never thrown out of the compiler.
        const auto refused = [](const char* name, const QString& source, const QString& expected) {
            QTest::newRow(name) << source << expected;
        };
        // Kept in a variable because the text appears twice, once in the source and once as the
        // quoted line of the message.
        const QString textDefault = QStringLiteral("function f(n: Integer = 'ab'): Integer; begin Result := n; end;");
        // The default is checked at the heading in row 1, not at the call in row 2 that would use
        // it.
        refused("text default of an Integer parameter", textDefault + "\nbegin r := IntToStr(f); end.",
                "1: Type mismatch : " + textDefault + "\r\n");
        refused("text default of a Boolean parameter", "procedure p(b: Boolean = 'x'); begin end;\nbegin p; end.",
                "1: Type mismatch : procedure p(b: Boolean = 'x'); begin end;\r\n");
        // The empty first line moves the heading to row 2, and nothing calls p: a bad default is
        // refused even when unused.
        refused("text default of a date parameter",
                "\nprocedure p(a: String; d: TDateTime = 'x'); begin end;\nbegin end.",
                "2: Type mismatch : procedure p(a: String; d: TDateTime = 'x'); begin end;\r\n");
        // A Char takes a text of exactly one character, the same rule as Value::toChar.
        refused("two characters as default of a Char", "procedure p(c: Char = 'ab'); begin end;\nbegin end.",
                "1: Type mismatch : procedure p(c: Char = 'ab'); begin end;\r\n");
        refused("Null as default of an Integer", "procedure p(n: Integer = Null); begin end;\nbegin end.",
                "1: Constant expression expected : procedure p(n: Integer = Null); begin end;\r\n");
        refused("default that is no constant", "procedure p(n: Integer = Length(r)); begin end;\nbegin end.",
                "1: Constant expression expected : procedure p(n: Integer = Length(r)); begin end;\r\n");
        // A var parameter needs the caller's variable, and a constant cannot stand in for it.
        refused("default of a var parameter", "procedure p(var n: Integer = 1); begin n := 2; end;\nbegin p; end.",
                "1: Default parameter 'n' must be by-value or const : procedure p(var n: Integer = 1); begin n := 2; "
                "end;\r\n");
        refused("default of an open array", "procedure p(a: array of const = 1); begin end;\nbegin p; end.",
                "1: Parameters of this type cannot have default values : procedure p(a: array of const = 1); begin "
                "end;\r\n");
        // Headings of nested routines go through the same check, here on row 2.
        refused("default of a nested routine",
                "procedure p;\n  function q(n: Integer = 'x'): Integer; begin end;\nbegin end;\nbegin end.",
                "2: Type mismatch :   function q(n: Integer = 'x'): Integer; begin end;\r\n");
        refused("typed constant of the wrong type", "const c: Integer = 'ab';\nbegin end.",
                "1: Type mismatch : const c: Integer = 'ab';\r\n");
        refused("initialised variable of the wrong type", "var v: Boolean = 'ab';\nbegin end.",
                "1: Type mismatch : var v: Boolean = 'ab';\r\n");
        // Each heading opens a routine inside the one before, one per row. The one on row 201 is
        // refused, so the compiler stops with a message long before 20 000 levels could use up its
        // stack.
        refused("routines nested 20 000 deep", QStringLiteral("procedure p;\n").repeated(20000) + "begin end.",
                "201: Nesting too deep : procedure p;\r\n");
        // With all bodies present only the depth can be the reason for the refusal, not a missing
        // end.
        refused("routines nested 20 000 deep with bodies",
                QStringLiteral("function f(n: Integer): Integer;\n").repeated(20000)
                    + QStringLiteral("begin end;\n").repeated(20000) + "begin end.",
                "201: Nesting too deep : function f(n: Integer): Integer;\r\n");
        // Nested blocks have a bound too: 201 begins pass and the one on row 202 is refused.
        refused("blocks nested 20 000 deep",
                QStringLiteral("begin\n").repeated(20000) + QStringLiteral("end;\n").repeated(20000),
                "202: Nesting too deep : begin\r\n");
    }
    // One exact comparison is enough: a script that compiles by mistake leaves the text empty and
    // fails as well.
    void compileErrors()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        const Outcome o = execute(source);
        QCOMPARE(o.compileText, expected);
    }

    // Rows and columns count from 1, and the column names the token at fault: the operator, the
    // called function or the value being converted. The procedure is 0 for the main block.
    void runtimeErrors_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("procedure");
        // The variable i was never assigned and holds its default 0. Column 20 is the div, not the
        // start of the statement.
        QTest::newRow("division by zero") << "var i: Integer;\nbegin\n  r := IntToStr(10 div i);\nend."
                                          << "Division by zero" << 3 << 20 << 0;
        QTest::newRow("real division by zero") << "var d: Double;\nbegin r := FloatToStr(1 / d); end."
                                               << "Division by zero" << 2 << 25 << 0;
        QTest::newRow("bad integer text") << "begin\n r := IntToStr(StrToInt('12a'));\nend."
                                          << "'12a' is not a valid integer value" << 2 << 16 << 0;
        // The position is that of the raise inside check, routine 1, and not of the call in the
        // main block.
        QTest::newRow("raised exception")
            << "procedure check;\nbegin\n  raise Exception.Create('Zone inconnue');\nend;\nbegin check; end."
            << "Zone inconnue" << 3 << 3 << 1;
        // The message gives the index asked for and the length of the text; column 24 is the
        // opening bracket.
        QTest::newRow("index out of range") << "var s: String;\nbegin s := 'ab'; r := s[3]; end."
                                            << "Index out of range (3 of 2)" << 2 << 24 << 0;
        QTest::newRow("Null into a string")
            << "var v: Variant;\nbegin v := Null; r := v; end."
            << "Could not convert variant of type (Null) into type (String)" << 2 << 23 << 0;
        // The text is neither an integer nor a number, so Value::toInteger raises its conversion
        // message. The types match at compile time, as a Variant may hold anything.
        QTest::newRow("text Variant into an integer")
            << "var v: Variant; i: Integer;\nbegin v := 'abc'; i := v; end."
            << "Could not convert variant of type (String) into type (Integer)" << 2 << 24 << 0;
        QTest::newRow("bad date") << "begin\n r := DateToStr(StrToDate('31/02/2024'));\nend."
                                  << "'31/02/2024' is not a valid date" << 2 << 17 << 0;
        // The Try form of the same check gives False; this one raises with the position of the
        // inner call, column 22.
        QTest::newRow("EncodeDate out of range") << "begin r := DateToStr(EncodeDate(2024, 13, 1)); end."
                                                 << "Invalid argument to date encode" << 1 << 22 << 0;
        QTest::newRow("Format mismatch") << "begin r := Format('%d', ['x']); end."
                                         << "Format '%d' invalid or incompatible with argument" << 1 << 12 << 0;
        // Routines are numbered in the order of their headings, nested ones included, so inner is
        // 2.
        QTest::newRow("in a nested routine") << "procedure outer;\n  procedure inner; begin r := "
                                                "IntToStr(StrToInt('')); end;\nbegin inner; end;\nbegin outer; end."
                                             << "'' is not a valid integer value" << 2 << 40 << 2;
    }
    void runtimeErrors()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(int, procedure);
        const Outcome o = execute(source);
        QCOMPARE(o.compileText, QString());
        QVERIFY(!o.run.ok);
        QCOMPARE(o.run.error.message, message);
        QCOMPARE(o.run.error.row, row);
        QCOMPARE(o.run.error.column, column);
        QCOMPARE(o.run.error.procedure, procedure);
        // The offset is taken from the error itself, so this line checks the layout of the log
        // text and not the value of the offset.
        QCOMPARE(o.run.error.logText(),
                 message + " at " + QString::number(procedure) + "." + QString::number(o.run.error.position));
    }

    // The figures in these messages come from the limits that the test sets: 5000 steps, 40 nested
    // calls and 1000 characters.
    void limitsEndRunaways_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("message");
        // The loop body is empty, so the rounds themselves must count as steps.
        QTest::newRow("endless loop") << "begin while True do ; end."
                                      << "Step limit exceeded (5000)";
        QTest::newRow("endless repeat") << "begin repeat until False; end."
                                        << "Step limit exceeded (5000)";
        // The empty except part would hide any ordinary error and let the loop go on; a limit has
        // to pass through it.
        QTest::newRow("loop inside try/except") << "begin while True do try r := 'x'; except end; end."
                                                << "Step limit exceeded (5000)";
        QTest::newRow("endless recursion") << "procedure p; begin p; end; begin p; end."
                                           << "Call depth limit exceeded (40)";
        // If the handler could catch the error, every level would call p again and the number of
        // calls would multiply.
        QTest::newRow("recursion under except") << "procedure p; begin try p; except p; end; end; begin p; end."
                                                << "Call depth limit exceeded (40)";
        // From 2 characters the length doubles to 512, which is allowed, and then to 1024, which
        // is refused.
        QTest::newRow("doubling a string") << "var s: String; begin s := 'ab'; while True do s := s + s; end."
                                           << "String too long (1024 characters, at most 1000)";
        // The length must be tested before the text is built, or this row would first fill a
        // billion characters.
        QTest::newRow("StringOfChar") << "begin r := StringOfChar('x', 1000000000); end."
                                      << "String too long (1000000000 characters, at most 1000)";
        QTest::newRow("SetLength") << "var s: String; begin SetLength(s, 2000); end."
                                   << "String too long (2000 characters, at most 1000)";
    }
    // Does not use execute, which sets its own step limit and gives no access to the machine.
    void limitsEndRunaways()
    {
        QFETCH(QString, source);
        QFETCH(QString, message);
        Environment env;
        env.addVariable(QStringLiteral("r"), Type::String);
        const CompileResult c = Program::compile(env, source);
        QVERIFY2(c.ok(), qPrintable(c.messageText()));
        Machine m(c.program);
        m.limits().maxSteps = 5000;
        m.limits().maxDepth = 40;
        m.limits().maxStringLength = 1000;
        for (int round = 0; round < 2; ++round) { // the machine stays usable
            // The second pass must reach the same error, so a run stopped by a limit may not leave
            // the machine blocked.
            const RunResult r = m.run();
            QVERIFY(!r.ok);
            QCOMPARE(r.error.message, message);
        }
    }

    // Registers the importer's declarations with one recording stub each, plus a few functions
    // that do real work, and runs a script that calls them all. The last call fails on purpose, so
    // one run covers arguments, var parameters, result conversion and error positions.
    void hostFunctions()
    {
        Environment env;
        env.addVariable(QStringLiteral("r"), Type::String);
        // Keys are kept in lower case and both functions below convert the name they get, so TITLE
        // and Title in the script meet in one entry.
        QHash<QString, QString> fields{{"title", "Song"}};
        QStringList log;
        for (const char* decl : ImporterDeclarations)
            env.addFunction(QString::fromLatin1(decl), [&log, decl](NativeCall& c) -> Value {
                // Takes the bare name from the declaration: text up to the bracket, then from the
                // first blank on. The last step serves headings without brackets, where procedure
                // resave; leaves resave; and the semicolon has to go.
                log << QString::fromLatin1(decl).section(u'(', 0, 0).section(u' ', 1).remove(u';');
                // An Empty value is enough for every stub, because it converts to 0, empty text or
                // False according to the declared result.
                return Value();
            });
        // the two that this test reads back, bound again under other names
        env.addFunction(QStringLiteral("function GetText(name:String):String;"),
                        [&fields](NativeCall& c) { return Value(fields.value(c.string(0).toLower())); });
        env.addFunction(QStringLiteral("procedure PutText(name,value:String);"), [&fields](NativeCall& c) {
            fields.insert(c.string(0).toLower(), c.string(1));
            return Value();
        });
        // The arguments after the first are the caller's own variables, so assigning to them fills
        // h, t and n in the script. ab-cd gives ab, cd and the length 5.
        env.addFunction(QStringLiteral("procedure Split(s: String; var head, tail: String; out n: Integer);"),
                        [](NativeCall& c) {
                            const QString s = c.string(0);
                            c[1] = Value(s.section(u'-', 0, 0));
                            c[2] = Value(s.section(u'-', 1));
                            c[3] = Value(int(s.size()));
                            return Value();
                        });
        // The return type is written out because the body only throws and leaves the compiler
        // nothing to deduce it from.
        env.addFunction(QStringLiteral("function Lookup(name:String):Variant;"), [](NativeCall& c) -> Value {
            throw ScriptException(QStringLiteral("codeLookup_Get: Lookup table %1 not found").arg(c.string(0)));
        });
        // Each importer routine is called exactly once, and the conditions are arranged for it:
        // GetBoolean gives False, so or goes on to IsNull, and the True after TestRegex makes sure
        // ReplaceRegex is reached. Changing them would alter the number of log entries checked
        // below.
        const QString src = QStringLiteral(
            "var h, t: String; n: Integer; d: TDateTime; v: Variant;\n"
            "begin\n"
            "  PutText('Title', GetText('TITLE') + '!');\n"
            "  Split('ab-cd', h, t, n);\n"
            "  PutText('split', h + '|' + t + '|' + IntToStr(n));\n"
            "  r := GetString('x') + IntToStr(GetInteger('x')); d := GetDate('x') + GetFloat('y');\n"
            "  if GetBoolean('b') or IsNull('x') then ;\n"
            "  PutString('a', 'b'); PutInteger('a', 1); PutBoolean('a', True); PutFloat('a', 1.5); PutDate('a', Now);\n"
            "  n := GetLastSerial('droits') + Eval('12'); d := DEval('3,5') + power(2, 3);\n"
            "  if TestRegex('A', 'a', 'i') or True then r := ReplaceRegex('a', 'b', 'c', '');\n"
            "  if reload('z', 1) then ; resave; debug('d'); log('l'); AbortThisLine; AbortWholeFile('s'); Fatal('f'); "
            "abortzone;\n"
            "  n := lookup_count('t'); lookup_clear('t'); if Lookup_HasKey('t', 'k') then ;\n"
            "  v := Lookup_Get('t', 'k'); r := Lookup_GetKey('t', 0); Lookup_Set('t', 'k', 3); lookup_dump('t');\n"
            "  d := repartsacemtodate(501);\n"
            "  v := Lookup('pays');\n"
            "end.");
        const CompileResult c = Program::compile(env, src);
        QVERIFY2(c.ok(), qPrintable(c.messageText()));
        Machine m(c.program);
        const RunResult r = m.run();
        QCOMPARE(fields.value("title"), QString("Song!"));
        QCOMPARE(fields.value("split"), QString("ab|cd|5"));
        // One entry per declaration: fewer would mean a skipped call, more a repeated one.
        QCOMPARE(log.size(), int(std::size(ImporterDeclarations)));
        QCOMPARE(log.first(), QString("GetString"));
        QCOMPARE(log.last(), QString("repartsacemtodate"));
        // a host failure is a run-time error with its position
        QVERIFY(!r.ok);
        QCOMPARE(r.error.message, QString("codeLookup_Get: Lookup table pays not found"));
        // Row 15 is the line with Lookup, since the row of aborting calls is split over two C++
        // literals but has one line break. Column 8 is the L of the name.
        QCOMPARE(r.error.row, 15);
        QCOMPARE(r.error.column, 8);
    }

    // Wrong declarations must be refused when the host registers them, before a script is
    // compiled.
    void hostRegistrationRefusals()
    {
        Environment env;
        env.addFunction(QStringLiteral("function F(a: Integer): Integer;"),
                        [](NativeCall& c) { return Value(c.integer(0)); });
        // Pascal names ignore case, so f clashes with F even though one is a procedure and the
        // other a function.
        QVERIFY_THROWS_EXCEPTION(ScriptException,
                                 env.addFunction(QStringLiteral("procedure f;"), [](NativeCall&) { return Value(); }));
        // A function without a result type does not parse; only a procedure may leave it out.
        QVERIFY_THROWS_EXCEPTION(ScriptException, env.addFunction(QStringLiteral("function G(a: Integer);"),
                                                                  [](NativeCall&) { return Value(); }));
        QVERIFY_THROWS_EXCEPTION(ScriptException, env.addFunction(QStringLiteral("function H(a: TNothing): Integer;"),
                                                                  [](NativeCall&) { return Value(); }));
        env.addVariable(QStringLiteral("title"), Type::String);
        // The name clashes whatever its case, and the different type does not help.
        QVERIFY_THROWS_EXCEPTION(ScriptException, env.addVariable(QStringLiteral("Title"), Type::Integer));
        // A dot cannot be part of an identifier, so no script could name such a variable.
        QVERIFY_THROWS_EXCEPTION(ScriptException, env.addVariable(QStringLiteral("zone.field"), Type::String));
    }

    // A host function may hide a library routine of the same name.
    void hostHidesLibrary()
    {
        Environment env;
        // Registration succeeds although the library has a Trim, as only names registered in this
        // environment count as duplicates. The blanks kept in the result show that the library's
        // version did not run.
        env.addFunction(QStringLiteral("function Trim(s: String): String;"),
                        [](NativeCall& c) { return Value("<" + c.string(0) + ">"); });
        const Outcome o = execute(QStringLiteral("begin r := Trim(' a '); end."), env);
        QCOMPARE(o.r, QString("< a >"));
    }

    // The rows give an expression and how often Touch, which counts its calls, may run while it is
    // evaluated.
    void shortCircuitSkipsTheRightSide_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<int>("calls");
        QTest::newRow("False and") << "False and Touch(True)" << 0;
        QTest::newRow("True or") << "True or Touch(True)" << 0;
        // r is still empty here, so the left side is True and the result depends on the right
        // side, which has to run once.
        QTest::newRow("True and") << "(r = '') and Touch(True)" << 1;
        QTest::newRow("False or") << "(r <> '') or Touch(True)" << 1;
        // The first two calls run from left to right; the second gives False, so the third must
        // not happen.
        QTest::newRow("chain stops at the first False") << "Touch(True) and Touch(False) and Touch(True)" << 2;
    }
    void shortCircuitSkipsTheRightSide()
    {
        QFETCH(QString, expression);
        QFETCH(int, calls);
        int count = 0;
        Environment env;
        env.addFunction(QStringLiteral("function Touch(b: Boolean): Boolean;"), [&count](NativeCall& c) {
            ++count;
            return Value(c.boolean(0));
        });
        // The script has a variable b of its own to take the result; only the number of calls is
        // checked.
        const Outcome o = execute("var b: Boolean; begin b := " + expression + "; end.", env);
        QVERIFY2(o.compileText.isEmpty(), qPrintable(o.compileText));
        QVERIFY(o.run.ok);
        QCOMPARE(count, calls);
    }

    // Compile once, run many times: host variables are copied in before and
    // read after each run; the script's own globals persist between runs.
    void copyInCopyOut()
    {
        Environment env;
        const int title = env.addVariable(QStringLiteral("title"), Type::String);
        const int qty = env.addVariable(QStringLiteral("qty"), Type::Integer);
        const int amount = env.addVariable(QStringLiteral("amount"), Type::Double);
        // A day number declared as Double, not as a date, so the script can add 1 to it like any
        // number.
        const int day = env.addVariable(QStringLiteral("day"), Type::Double);
        const int value = env.addVariable(QStringLiteral("value"), Type::Variant);
        const CompileResult c =
            Program::compile(env, QStringLiteral("var count: Integer;\n"
                                                 "function Twice(n: Integer): Integer; begin Result := n * 2; end;\n"
                                                 "procedure Reset; begin count := 0; end;\n"
                                                 "procedure Grow(var s: String; n: Integer); procedure inner; begin s "
                                                 ":= s + '!'; end; begin s := s + IntToStr(n); inner; end;\n"
                                                 "begin\n"
                                                 "  Inc(count);\n"
                                                 "  title := UpperCase(Trim(title)) + '#' + IntToStr(count);\n"
                                                 "  qty := qty + 1; amount := amount * qty; day := day + 1;\n"
                                                 "  if VarIsNull(value) then value := 'none' else value := value + 1;\n"
                                                 "end."));
        QVERIFY2(c.ok(), qPrintable(c.messageText()));
        Machine m(c.program);
        // Names are looked up without regard to case and give the index that addVariable returned.
        QCOMPARE(m.variableIndex(QStringLiteral("QTY")), qty);
        for (int i = 1; i <= 3; ++i) {
            m.setVariable(title, Value(QStringLiteral(" abc ")));
            m.setVariable(qty, Value(i));
            m.setVariable(amount, Value(1.5));
            // An Integer is handed to a Double variable and setVariable converts it, so after the
            // run the value is 45001.0.
            m.setVariable(day, Value(45000));
            // The second round passes Null to reach the other branch of the script, which answers
            // with a text; the variable is a Variant and may change its kind.
            m.setVariable(value, i == 2 ? Value::null() : Value(i));
            const RunResult r = m.run();
            QVERIFY(r.ok);
            // The number after the mark comes from the script's own count, which is never set from
            // here, so it reaches 3 only if globals survive from run to run.
            QCOMPARE(m.variable(title).toString(), "ABC#" + QString::number(i));
            QCOMPARE(m.variable(qty).toInteger(), i + 1);
            // The script raises qty before it multiplies, hence i + 1: in the third round 1.5 * 4
            // is 6.
            QCOMPARE(m.variable(amount).toDouble(), 1.5 * (i + 1));
            QCOMPARE(m.variable(day).toDouble(), 45001.0);
            QCOMPARE(m.variable(value).toDisplay(), i == 2 ? QString("none") : QString::number(i + 1));
        }
        const RunResult t = m.call(QStringLiteral("twice"), {Value(21)});
        QVERIFY(t.ok);
        QCOMPARE(t.result.toInteger(), 42);
        // Sets the script's count to 0 through its own procedure, without touching the host
        // variables as Machine::reset would.
        QVERIFY(m.call(QStringLiteral("Reset")).ok);
        m.setVariable(title, Value(QString()));
        QVERIFY(m.run().ok);
        QCOMPARE(m.variable(title).toString(), QString("#1")); // the counter restarted
        // An unknown name comes back as a failed result; call does not throw for it.
        QVERIFY(!m.call(QStringLiteral("missing")).ok);
        QVERIFY(!m.call(QStringLiteral("inner"), {}).ok); // nested routines are not entry points
        const RunResult g = m.call(QStringLiteral("grow"), {Value(QStringLiteral("x")), Value(3)});
        QVERIFY(g.ok);
        // call takes its arguments as constants, so the changed var parameter is found in the
        // result: x becomes x3 and then x3! through the nested routine.
        QCOMPARE(g.arguments.at(0).toString(), QString("x3!"));
        // One argument is missing and Grow has no default for it, so the call must fail.
        QVERIFY(!m.call(QStringLiteral("grow"), {Value(1)}).ok);
        // a second machine over the same program has its own state
        Machine other(c.program);
        // Its count starts at 0 and its title is empty, whatever the first machine has done, so
        // the result is #1.
        QVERIFY(other.run().ok);
        QCOMPARE(other.variable(title).toString(), QString("#1"));
    }
};

// The class with Q_OBJECT is defined in a source file, so its generated moc code has to be
// included after it, at the end.
VESK_TEST_MAIN(TestScript)
#include "tst_script.moc"
