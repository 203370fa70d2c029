// Bad scripts are refused or stopped, never crash or hang: mutated valid
// scripts, random token soups and random programs of the dialect through
// the compiler and the runner. Bounded here; testsupport/Fuzz.h tells how
// to run the loops for longer by hand.

#include "platform/script/Script.h"
#include "testsupport/Fuzz.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace vesk::script;

namespace {

// Feeds generated script sources to Program::compile() and, when they compile, runs them on a
// Machine under small limits. The generating tests edit the corpus, join vocabulary tokens, build
// programs with ProgramMaker or list extreme shapes, then hand the source to exercise(), which
// holds the checks. A script passes when it is refused with a message, runs to its end, or is
// stopped with an error message. The test object shares one environment, where the result variable
// r is declared, and counters that go on growing from test to test.
const char* const Corpus[] = {
    "var i, s: Integer; t: String;\nbegin\n  s := 0;\n  for i := 1 to 20 do begin s := s + i * 2; t := t + IntToStr(i "
    "mod 3); end;\n"
    "  if (s > 10) and (Length(t) > 0) then r := Copy(t, 2, 5) else r := 'x';\nend.",
    "function fact(n: Integer): Integer;\nbegin\n  if n <= 1 then Result := 1 else Result := n * fact(n - 1);\nend;\n"
    "begin r := IntToStr(fact(6)); end.",
    "procedure swap(var a, b: String); var t: String; begin t := a; a := b; b := t; end;\n"
    "var x, y: String;\nbegin x := 'a'; y := 'b'; swap(x, y); r := x + y; end.",
    "var v: Variant;\nbegin\n  v := Null;\n  try\n    v := v + 1; r := VarToStr(v) + IntToStr(StrToInt('z'));\n  "
    "except\n    on E: Exception do r := E.Message;\n"
    "  end;\nend.",
    "var s: String; c: Char;\nbegin\n  s := 'Hello';\n  for c := 'a' to 'f' do\n    case c of\n      'a'..'c': s := s "
    "+ c;\n      'd': s := UpperCase(s);\n"
    "    else s := StringReplace(s, 'L', '_', [rfReplaceAll]);\n    end;\n  r := Format('%s-%d', [s, "
    "Length(s)]);\nend.",
    "var d: TDateTime; y, m, dd: Integer;\nbegin\n  d := EncodeDate(2024, 2, 29) + EncodeTime(12, 0, 0, 0);\n  "
    "DecodeDate(d, y, m, dd);\n"
    "  r := FormatDateTime('yyyy-mm-dd hh:nn', d) + DateToStr(d);\n  repeat dd := dd - 7 until dd < 0;\nend.",
    "function outer(n: Integer): Integer; var acc: Integer;\n  procedure add(k: Integer); begin acc := acc + k; if k > "
    "0 then add(k - 1); end;\n"
    "begin acc := 0; add(n); Result := acc; end;\nbegin while Length(r) < 5 do r := r + IntToStr(outer(3)); end.",
    "const N = 5; S = 'ab';\nvar i: Integer;\nbegin\n  i := 0;\n  while i < N do begin Inc(i); if i = 2 then Continue; "
    "if i = 4 then Break; r := r + S; end;\n"
    "  try r := r + 'x'; finally r := r + 'y'; end;\nend.",
    "function pad(s: String; n: Integer = 3; c: Char = '0'): String; forward;\n"
    "function pad(s: String; n: Integer = 3; c: Char = '0'): String;\n"
    "  procedure grow(var t: String); begin t := c + t; end;\n"
    "begin Result := s; while Length(Result) < n do grow(Result); end;\n"
    "function half(d: Double = 2.5; b: Boolean = True): Double; begin if b then Result := d / 2 else Result := d; "
    "end;\n"
    "begin r := pad('7') + pad('12', 5, 'x') + FloatToStr(half) + FloatToStr(half(3, False)); end.",
};

// Tokens for tokenSoup() and for inserting into mutated scripts, put in with a space after them.
// The line comment carries its own newline, or it would swallow the tokens that follow. The last
// three open a string or a comment without closing it, so the rest of the source may be read as
// part of it.
const char* const Vocabulary[] = {
    "begin", "end",       ";",      ":=",        "if",       "then",    "else",      "while",   "do",       "for",
    "to",    "downto",    "repeat", "until",     "case",     "of",      ":",         "try",     "except",   "finally",
    "raise", "var",       "const",  "procedure", "function", "(",       ")",         "[",       "]",        ",",
    ".",     "..",        "+",      "-",         "*",        "/",       "div",       "mod",     "and",      "or",
    "not",   "xor",       "shl",    "shr",       "=",        "<>",      "<",         ">",       "<=",       ">=",
    "in",    "r",         "i",      "s",         "x",        "Result",  "Exit",      "Break",   "Continue", "IntToStr",
    "Copy",  "Length",    "Format", "StrToInt",  "Null",     "Integer", "String",    "Variant", "Double",   "Boolean",
    "Char",  "TDateTime", "1",      "0",         "3.5",      "'a'",     "'xyz'",     "#13",     "True",     "False",
    "{c}",   "(*c*)",     "//c\n",  "\n",        "on",       "E",       "Exception", "array",   "forward",  "$FF",
    "'",     "{",         "(*",
};

// Random programs of the dialect, from its grammar: mostly well typed, with
// now and then a value of another type, a missing argument or a default
// that does not fit.
class ProgramMaker {
public:
    // Keeps a reference, so the generator must outlive the maker. Programs made one after the
    // other go on drawing from the same sequence.
    explicit ProgramMaker(QRandomGenerator& rng) : m_rng(rng) {}

    // Builds one complete source. The routine list is emptied first, so names start again at p0
    // and no call refers to a routine of the previous program. The variable r is used but not
    // declared here; the environment has to supply it.
    QString program()
    {
        m_routines.clear();
        QString s = "var a, n, i: Integer; s, t: String; b: Boolean; d: Double; v: Variant; c: Char; w: TDateTime;\n";
        const int routines = int(m_rng.bounded(5));
        for (int i = 0; i < routines; ++i)
            s += routine(0);
        s += "begin\n" + statements(2) + "end.";
        return s;
    }

private:
    // byRef stands for both var and out. call() needs it to pass a variable instead of a literal,
    // and hasDefault to know which arguments may be left out.
    struct Param {
        QString type;
        bool byRef = false;
        bool hasDefault = false;
    };
    struct Routine {
        QString name;
        std::vector<Param> params;
        QString result; // empty for a procedure
    };
    QRandomGenerator& m_rng;
    // Routines in the order their headers were made, nested ones included. The list ignores scope:
    // a later call may name a routine nested inside another one, which gives the compiler unknown
    // names to deal with.
    std::vector<Routine> m_routines;

    // True once in oneIn draws on average, so chance(1) is certain. oneIn must be at least 1.
    bool chance(int oneIn) { return m_rng.bounded(oneIn) == 0; }
    template<size_t N> QString pick(const char* const (&words)[N])
    {
        return QString::fromLatin1(words[m_rng.bounded(int(N))]);
    }
    QString type()
    {
        static const char* const types[] = {"Integer",   "String",  "Double", "Boolean",  "Char",
                                            "TDateTime", "Variant", "Int64",  "Currency", "array of const"};
        // An open array comes through in about 1 of 200 draws: one in ten picks it and one in
        // twenty of those keeps it. Otherwise it becomes String, because the type is also used for
        // results and local variables, where it would spoil too many programs.
        return chance(20) ? pick(types) : pick(types).replace("array of const", "String");
    }
    // The global of that type, for var arguments and assignments.
    static QString variable(const QString& type)
    {
        // Int64 and Currency have no global of their own and borrow n and d, which are declared
        // Integer and Double. Variant, array of const and an empty type end up at v.
        if (type == u"Integer" || type == u"Int64")
            return "n";
        if (type == u"String")
            return "s";
        if (type == u"Double" || type == u"Currency")
            return "d";
        if (type == u"Boolean")
            return "b";
        if (type == u"Char")
            return "c";
        if (type == u"TDateTime")
            return "w";
        return "v";
    }
    // Values chosen without regard to type: the largest Int64, very large and very small doubles,
    // constant expressions, a division by zero, an array, and the variable r, which is no constant
    // when it lands in a default.
    QString anyLiteral()
    {
        static const char* const literals[] = {"1",
                                               "0",
                                               "-7",
                                               "2.5",
                                               "1e300",
                                               "'ab'",
                                               "'x'",
                                               "''",
                                               "True",
                                               "False",
                                               "#65",
                                               "$FF",
                                               "9223372036854775807",
                                               "Null",
                                               "r",
                                               "[1, 'a']",
                                               "(1 + 2)",
                                               "'a' + 'b'",
                                               "1 div 0",
                                               "Length('abc')",
                                               "-9.5e-300"};
        return pick(literals);
    }
    QString literal(const QString& type)
    {
        // One value in eight ignores the wanted type, which is where the type mismatches in
        // otherwise well-formed programs come from.
        if (chance(8))
            return anyLiteral();
        // generate() yields 0 to 4294967295, so the result runs from -2147483647 to 2147483648.
        // Both signs occur, and the top value is one more than a signed 32-bit integer can hold.
        if (type == u"Integer" || type == u"Int64")
            return QString::number(qint64(m_rng.generate()) - 0x7fffffff);
        if (type == u"String")
            return chance(2) ? "'x'" : "'it''s'";
        if (type == u"Double" || type == u"Currency" || type == u"TDateTime")
            return chance(2) ? "2.5" : "45000";
        if (type == u"Boolean")
            return chance(2) ? "True" : "False";
        if (type == u"Char")
            return "'c'";
        return anyLiteral();
    }
    // Returns the source of one routine and adds it to m_routines on the way. The name comes from
    // the size of that list, so it is unique within a program even when routines are nested.
    QString routine(int depth)
    {
        Routine r;
        r.name = QStringLiteral("p%1").arg(m_routines.size());
        if (chance(2))
            r.result = type();
        QStringList groups;
        const int n = int(m_rng.bounded(4));
        for (int i = 0; i < n; ++i) {
            Param p;
            p.type = type();
            p.byRef = chance(4);
            // A value parameter has a default half of the time, a var or out parameter once in
            // twenty. The draws are independent, so a parameter with a default can stand before
            // one without.
            p.hasDefault = (!p.byRef || chance(10)) && chance(2);
            QString g = QString(p.byRef ? (chance(2) ? "var " : "out ") : (chance(4) ? "const " : "")) + "q"
                        + QString::number(i) + ": " + p.type;
            if (p.hasDefault)
                g += " = " + literal(p.type);
            groups << g;
            r.params.push_back(p);
        }
        QString s = QString(r.result.isEmpty() ? "procedure " : "function ") + r.name;
        if (!groups.isEmpty())
            s += "(" + groups.join("; ") + ")";
        if (!r.result.isEmpty())
            s += ": " + r.result;
        s += ";\n";
        const bool forward = chance(8);
        // Listed before the body is made, so the body can call its own routine. Such recursion may
        // have no end of its own; the limits set in exercise() stop it.
        m_routines.push_back(r);
        // No body follows later in the program, yet the routine stays in the list and can be
        // called.
        if (forward)
            return s + "forward;\n";
        if (chance(3))
            s += "var l: " + type() + ";\n";
        // Starting from depth 0 this allows four levels of routines. The nested ones are listed
        // before the outer body is written, so that body can call them.
        if (depth < 3 && chance(3))
            s += routine(depth + 1);
        QString body = statements(1);
        // The assignment comes last, so a function mostly ends with a value of its declared type,
        // whatever the statements before it did.
        if (!r.result.isEmpty())
            body += "  Result := " + literal(r.result) + ";\n";
        return s + "begin\n" + body + "end;\n";
    }
    // A call of a routine declared so far, with a fitting number of arguments most of the time.
    QString call(bool needValue, QString* type)
    {
        std::vector<const Routine*> fit;
        for (const Routine& r : m_routines)
            if (!needValue || !r.result.isEmpty())
                fit.push_back(&r);
        // With nothing to call yet, as in the first body when its routine is a procedure and a
        // value is needed, a built-in function stands in. The caller thus gets a usable expression
        // and a type in either case.
        if (fit.empty()) {
            *type = "String";
            return "IntToStr(" + literal("Integer") + ")";
        }
        const Routine& r = *fit[m_rng.bounded(int(fit.size()))];
        *type = r.result;
        // One past the last parameter without a default, since arguments can be left out only at
        // the end. With three parameters of which just the last has a default, required is 2 and
        // the count becomes 2 or 3. If the middle one alone has a default, required is 3.
        size_t required = 0;
        for (size_t i = 0; i < r.params.size(); ++i)
            if (!r.params[i].hasDefault)
                required = i + 1;
        size_t count = required + m_rng.bounded(int(r.params.size() - required) + 1);
        // One call in ten takes 0 to 4 arguments regardless of the declaration. Routines have at
        // most three parameters, so 4 is too many for any of them.
        if (chance(10))
            count = m_rng.bounded(5);
        QStringList args;
        for (size_t i = 0; i < count; ++i) {
            // Null for a surplus argument, which then gets an arbitrary literal. By-reference
            // parameters get a global, because a literal cannot be assigned to.
            const Param* p = i < r.params.size() ? &r.params[i] : nullptr;
            args << (p && p->byRef ? variable(p->type) : literal(p ? p->type : QStringLiteral("Variant")));
        }
        return args.isEmpty() ? r.name : r.name + "(" + args.join(", ") + ")";
    }
    QString statements(int count)
    {
        QString s;
        // The limit is drawn anew before each pass, so the number of statements varies between
        // count and count + 2. For count 1, a second statement follows in two of three cases, and
        // a fourth is impossible.
        for (int i = 0; i < count + int(m_rng.bounded(3)); ++i) {
            QString t;
            switch (m_rng.bounded(4)) {
            case 0: {
                // call() stores the result type in t, and variable(t) reads it. Within one
                // expression the order of the two would not be fixed, so the call is made first.
                const QString c = call(true, &t);
                s += "  " + variable(t) + " := " + c + ";\n";
                break;
            }
            case 1: s += "  " + call(false, &t) + ";\n"; break;
            // The script handles its own run-time errors here, so the statements after a failing
            // call still get their turn.
            case 2: s += "  try r := VarToStr(" + call(true, &t) + "); except r := 'e'; end;\n"; break;
            default: s += "  if b then " + call(false, &t) + " else n := n + 1;\n"; break;
            }
        }
        return s;
    }
};

} // namespace

class TestScriptFuzz : public QObject {
    Q_OBJECT

    Environment m_env;
    // Sources compiled by exercise() over the whole life of the test object. A test that wants its
    // own share has to take the difference, as randomPrograms() does.
    int m_compiled = 0;
    // Runs that came back from the machine in an acceptable way, including those stopped by a
    // script error or a limit.
    int m_ran = 0;

    // Compiles one source and runs it if it was accepted. The Qt Test macros return from this
    // function alone: after a failed check the calling loop still goes on to its next source.
    void exercise(const QString& src)
    {
        CompileResult c;
        // Errors in a script are to be reported through the messages, so an exception leaving the
        // compiler counts as a failure. The source is cut to 400 characters to keep the log
        // readable.
        try {
            c = Program::compile(m_env, src);
        } catch (...) {
            QFAIL(qPrintable("the compiler threw on: " + src.left(400)));
        }
        // A refusal must say why and where: at least one message, with rows counted from 1.
        if (!c.ok()) {
            QVERIFY(!c.messages.empty());
            QVERIFY(c.messages.front().row >= 1);
            QVERIFY(!c.messageText().isEmpty());
            return;
        }
        ++m_compiled;
        Machine m(c.program);
        // Mutation easily makes endless programs. If the 7 in "repeat dd := dd - 7 until dd < 0"
        // becomes 0, dd stays at 29 and the step limit has to end the loop. The depth limit does
        // the same for recursion, the string limit for texts that keep growing.
        m.limits().maxSteps = 20000;
        m.limits().maxDepth = 60;
        m.limits().maxStringLength = 100000;
        const RunResult r = m.run();
        if (!r.ok)
            QVERIFY(!r.error.message.isEmpty());
        ++m_ran;
    }

public:
    // Declares r before anything is compiled; the corpus and the generated programs assign to it
    // without declaring it.
    TestScriptFuzz() { m_env.addVariable(QStringLiteral("r"), Type::String); }

private Q_SLOTS:
    // Ensures that mutations() starts from sources the compiler accepts. A run may still end in an
    // error, provided it carries a message. The machine keeps its default limits here.
    void corpusIsValid()
    {
        for (const char* s : Corpus) {
            const CompileResult c = Program::compile(m_env, QString::fromUtf8(s));
            QVERIFY2(c.ok(), qPrintable(c.messageText()));
            Machine m(c.program);
            const RunResult r = m.run();
            QVERIFY2(r.ok || !r.error.message.isEmpty(), qPrintable(r.error.logText()));
        }
    }

    void mutations()
    {
        vesk::test::FuzzLoop loop("script-mutations", 4000, 20240229);
        QRandomGenerator& rng = loop.rng();
        QElapsedTimer t;
        t.start();
        while (loop.next()) {
            const int n = loop.round();
            QString s = QString::fromUtf8(Corpus[rng.bounded(int(std::size(Corpus)))]);
            // Odd rounds make one gentle edit, even rounds 1 to 4 rough ones.
            const int edits = n % 2 ? 1 : 1 + rng.bounded(4);
            // The length is checked before each edit because a removal can leave nothing, and the
            // position drawn below needs at least one character.
            for (int e = 0; e < edits && !s.isEmpty(); ++e) {
                const int p = rng.bounded(int(s.size()));
                if (n % 2) {
                    // changes that mostly keep the script valid: other numbers, other operators
                    static const char* const ops[] = {"+", "-", "*", "div", "mod", "<", ">", "=", "<>", "and", "or"};
                    if (s.at(p).isDigit()) {
                        s[p] = QChar(char16_t(u'0' + rng.bounded(10)));
                        continue;
                    }
                    static const QRegularExpression op(QStringLiteral(" (\\+|-|\\*|div|mod|<|>|=|<>|and|or) "));
                    // Searches forward from p, so the first operator after that place is replaced.
                    // The spaces in the pattern keep it away from := and from the "or" inside
                    // "for". If no operator follows, the round falls through to the rough edits.
                    const QRegularExpressionMatch mm = op.match(s, p);
                    if (mm.hasMatch()) {
                        s.replace(mm.capturedStart(1), mm.capturedLength(1),
                                  QString::fromLatin1(ops[rng.bounded(int(std::size(ops)))]));
                        continue;
                    }
                }
                switch (rng.bounded(5)) {
                case 0: s.remove(p, 1 + rng.bounded(6)); break;
                case 1:
                    s.insert(p, QString::fromLatin1(Vocabulary[rng.bounded(int(std::size(Vocabulary)))]) + u' ');
                    break;
                // Repeats up to 29 characters from elsewhere in the script, which produces doubled
                // declarations and unbalanced blocks.
                case 2: s.insert(p, s.mid(rng.bounded(int(s.size())), rng.bounded(30))); break;
                // Any printable ASCII character, 32 to 126.
                case 3: s[p] = QChar(char16_t(32 + rng.bounded(95))); break;
                // Any code unit below 0x3000, control characters and NUL included.
                default: s.insert(p, QChar(char16_t(rng.bounded(0x3000)))); break;
                }
            }
            loop.keep(s.toUtf8());
            exercise(s);
        }
        qInfo("%d mutated scripts compiled, %d ran, in %lld ms", m_compiled, m_ran, t.elapsed());
        // If nothing compiled, the loop would have tested refusals alone and the runner not at
        // all.
        QVERIFY(m_compiled > 0);
    }

    void tokenSoup()
    {
        vesk::test::FuzzLoop loop("script-tokens", 2000, 77);
        QRandomGenerator& rng = loop.rng();
        while (loop.next()) {
            QString s;
            const int len = 1 + rng.bounded(60);
            for (int k = 0; k < len; ++k)
                s += QString::fromLatin1(Vocabulary[rng.bounded(int(std::size(Vocabulary)))]) + u' ';
            loop.keep(s.toUtf8());
            exercise(s);
            // Wrapped in a block, the same tokens stand where statements are expected, so they are
            // not refused merely for a wrong start of the program.
            exercise("begin " + s + " end.");
        }
    }

    // Programs that parse, mostly: routines nested in routines, parameters
    // of every type with defaults of any type, calls with any number of
    // arguments, values of one type where another is expected.
    void randomPrograms()
    {
        vesk::test::FuzzLoop loop("script-programs", 1500, 4242);
        ProgramMaker make(loop.rng());
        int compiled = 0;
        while (loop.next()) {
            const QString s = make.program();
            loop.keep(s.toUtf8());
            // The counter already holds the scripts of earlier tests, so only its growth in this
            // round is added.
            const int before = m_compiled;
            exercise(s);
            compiled += m_compiled - before;
        }
        qInfo("%d random programs compiled", compiled);
        QVERIFY(compiled > 0);
    }

    // Deep nesting strains a compiler that calls itself for each level; long flat sources strain
    // anything whose cost grows faster than their length. The huge literal has 200000 characters,
    // twice the string limit set in exercise().
    void pathologicalShapes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("deep parentheses")
            << "begin r := IntToStr(" + QString(5000, u'(') + "1" + QString(5000, u')') + "); end.";
        QTest::newRow("deep blocks") << QString("begin ").repeated(5000) + QString("end ").repeated(5000) + ".";
        QTest::newRow("long sum") << "begin r := IntToStr(1" + QString("+1").repeated(20000) + "); end.";
        QTest::newRow("long concatenation") << "begin r := 'a'" + QString("+r").repeated(20000) + "; end.";
        QTest::newRow("deep if chain") << "begin " + QString("if True then ").repeated(5000) + "r := 'x'; end.";
        QTest::newRow("deep not") << "begin if " + QString("not ").repeated(5000) + "True then r := 'x'; end.";
        QTest::newRow("deep unary minus") << "begin r := IntToStr(" + QString("-").repeated(5000) + "1); end.";
        // 3000 headers share a single body, so the source ends while most of the routines are
        // still open.
        QTest::newRow("deep nesting of routines") << QString("procedure p; ").repeated(3000) + "begin end.";
        QTest::newRow("many statements") << "begin " + QString("r := r + 'x'; ").repeated(30000) + "end.";
        QTest::newRow("huge literal") << "begin r := '" + QString(200000, u'x') + "'; r := r + r; end.";
        // The length is passed because the literal contains a NUL, at which the conversion would
        // otherwise stop.
        QTest::newRow("nul characters") << QString::fromUtf8("begin r := 'a\0b'; end.", 22);
    }
    void pathologicalShapes()
    {
        QFETCH(QString, source);
        QElapsedTimer t;
        t.start();
        exercise(source);
        // Covers compiling and running together, so a shape that is handled correctly but far too
        // slowly fails as well.
        QVERIFY(t.elapsed() < 3000);
    }
};

VESK_TEST_MAIN(TestScriptFuzz)
#include "tst_scriptfuzz.moc"
