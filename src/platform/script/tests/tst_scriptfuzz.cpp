// Bad scripts are refused or stopped, never crash or hang: mutated valid
// scripts and random token soups through the compiler and the runner.

#include "platform/script/Script.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>

using namespace vesk::script;

namespace {

const char* const Corpus[] = {
    "var i, s: Integer; t: String;\nbegin\n  s := 0;\n  for i := 1 to 20 do begin s := s + i * 2; t := t + IntToStr(i mod 3); end;\n"
    "  if (s > 10) and (Length(t) > 0) then r := Copy(t, 2, 5) else r := 'x';\nend.",
    "function fact(n: Integer): Integer;\nbegin\n  if n <= 1 then Result := 1 else Result := n * fact(n - 1);\nend;\n"
    "begin r := IntToStr(fact(6)); end.",
    "procedure swap(var a, b: String); var t: String; begin t := a; a := b; b := t; end;\n"
    "var x, y: String;\nbegin x := 'a'; y := 'b'; swap(x, y); r := x + y; end.",
    "var v: Variant;\nbegin\n  v := Null;\n  try\n    v := v + 1; r := VarToStr(v) + IntToStr(StrToInt('z'));\n  except\n    on E: Exception do r := E.Message;\n"
    "  end;\nend.",
    "var s: String; c: Char;\nbegin\n  s := 'Hello';\n  for c := 'a' to 'f' do\n    case c of\n      'a'..'c': s := s + c;\n      'd': s := UpperCase(s);\n"
    "    else s := StringReplace(s, 'L', '_', [rfReplaceAll]);\n    end;\n  r := Format('%s-%d', [s, Length(s)]);\nend.",
    "var d: TDateTime; y, m, dd: Integer;\nbegin\n  d := EncodeDate(2024, 2, 29) + EncodeTime(12, 0, 0, 0);\n  DecodeDate(d, y, m, dd);\n"
    "  r := FormatDateTime('yyyy-mm-dd hh:nn', d) + DateToStr(d);\n  repeat dd := dd - 7 until dd < 0;\nend.",
    "function outer(n: Integer): Integer; var acc: Integer;\n  procedure add(k: Integer); begin acc := acc + k; if k > 0 then add(k - 1); end;\n"
    "begin acc := 0; add(n); Result := acc; end;\nbegin while Length(r) < 5 do r := r + IntToStr(outer(3)); end.",
    "const N = 5; S = 'ab';\nvar i: Integer;\nbegin\n  i := 0;\n  while i < N do begin Inc(i); if i = 2 then Continue; if i = 4 then Break; r := r + S; end;\n"
    "  try r := r + 'x'; finally r := r + 'y'; end;\nend.",
};

const char* const Vocabulary[] = {
    "begin", "end", ";", ":=", "if", "then", "else", "while", "do", "for", "to", "downto", "repeat", "until", "case", "of",
    ":", "try", "except", "finally", "raise", "var", "const", "procedure", "function", "(", ")", "[", "]", ",", ".", "..",
    "+", "-", "*", "/", "div", "mod", "and", "or", "not", "xor", "shl", "shr", "=", "<>", "<", ">", "<=", ">=", "in",
    "r", "i", "s", "x", "Result", "Exit", "Break", "Continue", "IntToStr", "Copy", "Length", "Format", "StrToInt", "Null",
    "Integer", "String", "Variant", "Double", "Boolean", "Char", "TDateTime", "1", "0", "3.5", "'a'", "'xyz'", "#13", "True",
    "False", "{c}", "(*c*)", "//c\n", "\n", "on", "E", "Exception", "array", "forward", "$FF", "'", "{", "(*",
};

} // namespace

class TestScriptFuzz : public QObject {
    Q_OBJECT

    Environment m_env;
    int m_compiled = 0;
    int m_ran = 0;

    void exercise(const QString& src)
    {
        const CompileResult c = Program::compile(m_env, src);
        if (!c.ok()) {
            QVERIFY(!c.messages.empty());
            QVERIFY(c.messages.front().row >= 1);
            QVERIFY(!c.messageText().isEmpty());
            return;
        }
        ++m_compiled;
        Machine m(c.program);
        m.limits().maxSteps = 20000;
        m.limits().maxDepth = 60;
        m.limits().maxStringLength = 100000;
        const RunResult r = m.run();
        if (!r.ok)
            QVERIFY(!r.error.message.isEmpty());
        ++m_ran;
    }

public:
    TestScriptFuzz() { m_env.addVariable(QStringLiteral("r"), Type::String); }

private Q_SLOTS:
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
        QRandomGenerator rng(20240229);
        QElapsedTimer t;
        t.start();
        for (int n = 0; n < 4000; ++n) {
            QString s = QString::fromUtf8(Corpus[rng.bounded(int(std::size(Corpus)))]);
            const int edits = n % 2 ? 1 : 1 + rng.bounded(4);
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
                    const QRegularExpressionMatch mm = op.match(s, p);
                    if (mm.hasMatch()) {
                        s.replace(mm.capturedStart(1), mm.capturedLength(1),
                                  QString::fromLatin1(ops[rng.bounded(int(std::size(ops)))]));
                        continue;
                    }
                }
                switch (rng.bounded(5)) {
                case 0: s.remove(p, 1 + rng.bounded(6)); break;
                case 1: s.insert(p, QString::fromLatin1(Vocabulary[rng.bounded(int(std::size(Vocabulary)))]) + u' '); break;
                case 2: s.insert(p, s.mid(rng.bounded(int(s.size())), rng.bounded(30))); break;
                case 3: s[p] = QChar(char16_t(32 + rng.bounded(95))); break;
                default: s.insert(p, QChar(char16_t(rng.bounded(0x3000)))); break;
                }
            }
            exercise(s);
        }
        qInfo("%d mutated scripts compiled, %d ran, in %lld ms", m_compiled, m_ran, t.elapsed());
        QVERIFY(m_compiled > 0);
    }

    void tokenSoup()
    {
        QRandomGenerator rng(77);
        for (int n = 0; n < 2000; ++n) {
            QString s;
            const int len = 1 + rng.bounded(60);
            for (int k = 0; k < len; ++k)
                s += QString::fromLatin1(Vocabulary[rng.bounded(int(std::size(Vocabulary)))]) + u' ';
            exercise(s);
            exercise("begin " + s + " end.");
        }
    }

    void pathologicalShapes_data()
    {
        QTest::addColumn<QString>("source");
        QTest::newRow("deep parentheses") << "begin r := IntToStr(" + QString(5000, u'(') + "1" + QString(5000, u')') + "); end.";
        QTest::newRow("deep blocks") << QString("begin ").repeated(5000) + QString("end ").repeated(5000) + ".";
        QTest::newRow("long sum") << "begin r := IntToStr(1" + QString("+1").repeated(20000) + "); end.";
        QTest::newRow("long concatenation") << "begin r := 'a'" + QString("+r").repeated(20000) + "; end.";
        QTest::newRow("deep if chain") << "begin " + QString("if True then ").repeated(5000) + "r := 'x'; end.";
        QTest::newRow("deep not") << "begin if " + QString("not ").repeated(5000) + "True then r := 'x'; end.";
        QTest::newRow("deep unary minus") << "begin r := IntToStr(" + QString("-").repeated(5000) + "1); end.";
        QTest::newRow("deep nesting of routines") << QString("procedure p; ").repeated(3000) + "begin end.";
        QTest::newRow("many statements") << "begin " + QString("r := r + 'x'; ").repeated(30000) + "end.";
        QTest::newRow("huge literal") << "begin r := '" + QString(200000, u'x') + "'; r := r + r; end.";
        QTest::newRow("nul characters") << QString::fromUtf8("begin r := 'a\0b'; end.", 22);
    }
    void pathologicalShapes()
    {
        QFETCH(QString, source);
        QElapsedTimer t;
        t.start();
        exercise(source);
        QVERIFY(t.elapsed() < 3000);
    }
};

VESK_TEST_MAIN(TestScriptFuzz)
#include "tst_scriptfuzz.moc"
