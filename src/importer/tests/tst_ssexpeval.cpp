/*
 * Tests the expression evaluator and its list of named values. Tables of expressions feed one
 * check for results and one for error texts; further tests cover named values, callbacks and
 * change notices. Many rows record rules that differ from usual mathematics, so a change to the
 * parser that looks harmless can break them.
 */
#include "importer/SsExpEval.h"
#include "testsupport/TestMain.h"

#include <cmath>

using namespace vesk;

class TestSsExpEval : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs a slot with the one of the same name plus _data, and runs it once for each row
    // added there.
    void values_data();
    void values();
    void errors_data();
    void errors();
    void namedValuesAndCase();
    void events();
    void namedValueList();
};

void TestSsExpEval::values_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<double>("value");
    QTest::newRow("trailing blank") << "1 + 2 " << 3.0;
    // The operators * and ^ share one level and run left to right: (2*3)^2 is 36, where usual
    // precedence would give 18.
    QTest::newRow("equal precedence") << "2*3^2" << 36.0;
    // Read as (2^3)^2, which is 64; grouping from the right would give 512.
    QTest::newRow("power left to right") << "2 ^ 3 ^ 2" << 64.0;
    // The leading sign applies after the power: -(2^2) is -4, not 4.
    QTest::newRow("sign at start") << "-2 ^ 2" << -4.0;
    QTest::newRow("sign in brackets") << "(-3) * 2" << -6.0;
    QTest::newRow("decimals") << "12.50" << 12.5;
    // Digits may be missing after the point but not before it; errors_data holds the opposite
    // case, ".5".
    QTest::newRow("point alone") << "5." << 5.0;
    QTest::newRow("minus chain") << "10 - 2 - 3" << 5.0;
    QTest::newRow("division") << "7/2" << 3.5;
    const double pi = 3.14159265358979323846;
    struct F {
        const char* e;
        double v;
    };
    // Round takes halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Trunc cuts towards
    // zero and Frac keeps the sign: -2.5 gives -0.5. A full circle has 400 grads, hence 200 for pi
    // and 50 for pi / 4. Inverse functions supply arguments such as pi / 4 that have no exact
    // decimal form.
    const F fs[] = {
        {"sqrt(16)", 4},
        {"SQRT(16)", 4},
        {"Max(2, 3)", 3},
        {"Min(2,3)", 2},
        {"Power(2, 0.5)", std::sqrt(2.0)},
        {"Round(2.5)", 2},
        {"Round(3.5)", 4},
        {"Trunc(0-2.7)", -2},
        {"Frac(0-2.5)", -0.5},
        {"Ceil(1.2)", 2},
        {"Floor(1.8)", 1},
        {"Abs(0-4)", 4},
        {"Sqr(3)", 9},
        {"Exp(0)", 1},
        {"Ln(1)", 0},
        {"Log10(1000)", 3},
        {"Log2(8)", 3},
        {"Sin(0)", 0},
        {"Cos(0)", 1},
        {"Tan(0)", 0},
        {"SinD(90)", 1},
        {"CosD(0)", 1},
        {"TanD(0)", 0},
        {"ArcSin(1)", pi / 2},
        {"ArcCos(1)", 0},
        {"ArcTan(1)", pi / 4},
        {"ArcSinD(1)", 90},
        {"ArcCosD(0)", 90},
        {"ArcTanD(1)", 45},
        {"SinH(0)", 0},
        {"CosH(0)", 1},
        {"TanH(0)", 0},
        {"ArcSinH(0)", 0},
        {"ArcCosH(1)", 0},
        {"ArcTanH(0)", 0},
        {"Secant(0)", 1},
        {"Cosecant(ArcSin(1))", 1},
        {"Cotan(ArcTan(1))", 1},
        {"DegToRad(180)", pi},
        {"RadToDeg(ArcTan(1))", 45},
        {"GradToRad(200)", pi},
        {"RadToGrad(ArcTan(1))", 50},
    };
    for (const F& f : fs)
        QTest::newRow(f.e) << QString::fromLatin1(f.e) << f.v;
}

void TestSsExpEval::values()
{
    QFETCH(QString, expr);
    QFETCH(double, value);
    TssExpressionEvaluator ev;
    ev.SetExpression(expr);
    // The tolerance absorbs rounding in the trigonometric rows. A NaN result fails too, since its
    // comparison is false.
    QVERIFY(std::fabs(ev.Value() - value) < 1e-12);
}

void TestSsExpEval::errors_data()
{
    QTest::addColumn<QString>("expr");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << "Value expected";
    // A blank is refused at the start, although values_data accepts one at the end.
    QTest::newRow("leading blank") << " 1 + 2"
                                   << "Value expected";
    // A sign is accepted at the start of an expression or bracket, not after an operator; "(-3) *
    // 2" in values_data is the form that works.
    QTest::newRow("sign after operator") << "2 * -3"
                                         << "Value expected";
    QTest::newRow("negative exponent") << "2 ^ -1"
                                       << "Value expected";
    QTest::newRow("leading point") << ".5"
                                   << "Value expected";
    // "12." is already a complete number, so ".5" is left over, and leftover text is what this
    // message reports.
    QTest::newRow("two points") << "12..5"
                                << "incomplete expression";
    QTest::newRow("bracket") << "(1 + 2"
                             << "')' expected";
    QTest::newRow("comma") << "Max(2)"
                           << "',' expected";
    QTest::newRow("no bracket") << "sqrt 4"
                                << "'(' expected";
    QTest::newRow("unknown") << "a + 1"
                             << "Undefined identifier \"a\"";
    // An identifier in an expression ends at the underscore, so the message names just "my".
    QTest::newRow("underscore") << "my_value"
                                << "Undefined identifier \"my\"";
    QTest::newRow("division by zero") << "1 / 0"
                                      << "Division by zero";
    // Arguments outside a function's domain must raise an error instead of returning NaN or
    // infinity.
    QTest::newRow("square root of negative") << "Sqrt(0-1)"
                                             << "Invalid floating point operation";
    QTest::newRow("logarithm of zero") << "Ln(0)"
                                       << "Invalid floating point operation";
    QTest::newRow("arc sine domain") << "ArcSin(2)"
                                     << "Invalid floating point operation";
}

void TestSsExpEval::errors()
{
    QFETCH(QString, expr);
    QFETCH(QString, message);
    TssExpressionEvaluator ev;
    ev.SetExpression(expr);
    // Stays empty when nothing is thrown, so an expression that wrongly succeeds fails the
    // comparison below.
    QString got;
    try {
        ev.Value();
    } catch (const EssExpressionError& e) {
        got = e.message();
    }
    QCOMPARE(got, message);
}

void TestSsExpEval::namedValuesAndCase()
{
    TssExpressionEvaluator ev;
    ev.NamedValues().Add(QStringLiteral("A"), 2);
    ev.SetExpression(QStringLiteral("a + 1"));
    // Case is ignored by default: "a" finds "A", and 2 + 1 is 3.
    QCOMPARE(ev.Value(), 3.0);
    ev.SetCaseSensitive(true);
    QVERIFY_THROWS_EXCEPTION(EssExpressionError, ev.Value());
    // The evaluator passes its case setting on to the list it holds.
    QCOMPARE(ev.NamedValues().CaseSensitive, true);
    // A named value hides the function of the same name.
    TssExpressionEvaluator sin;
    // The named value wins the lookup, so 5 is read for "Sin" and "(0)" remains as leftover text.
    sin.NamedValues().Add(QStringLiteral("Sin"), 5);
    sin.SetExpression(QStringLiteral("Sin(0)"));
    QString got;
    try {
        sin.Value();
    } catch (const EssExpressionError& e) {
        got = e.message();
    }
    QCOMPARE(got, QStringLiteral("incomplete expression"));
    QVERIFY(TssExpressionEvaluator::IsBuiltIn(QStringLiteral("arctanh")));
    QVERIFY(!TssExpressionEvaluator::IsBuiltIn(QStringLiteral("foo")));
    int changes = 0;
    // The expression is already "a + 1", so setting it again gives no notice; just the second call
    // counts.
    ev.OnChange = [&] { ++changes; };
    ev.SetExpression(QStringLiteral("a + 1"));
    ev.SetExpression(QStringLiteral("a + 2"));
    QCOMPARE(changes, 1);
}

void TestSsExpEval::events()
{
    TssExpressionEvaluator ev;
    int asked = 0;
    // The handler must clear undefined to say that it knows the name; otherwise the name stays
    // unknown.
    ev.OnGetValue = [&](TssExpressionEvaluator*, const QString& id, double& v, bool& undefined) {
        if (id == u"x") {
            ++asked;
            v = 3;
            undefined = false;
        }
    };
    ev.SetExpression(QStringLiteral("x * x + x"));
    QCOMPARE(ev.Value(), 12.0);
    // x occurs three times in 3 * 3 + 3, yet is asked for once: an answer is kept during one
    // evaluation. The next call to Value asks again, so a handler can supply changing values.
    QCOMPARE(asked, 1);
    ev.Value();
    QCOMPARE(asked, 2);
    // The argument arrives in v and the result replaces it: x + 1 is 4, doubled to 8.
    ev.OnUserFunction = [](TssExpressionEvaluator*, const QString& id, double& v, bool& undefined) {
        if (id == u"twice") {
            v *= 2;
            undefined = false;
        }
    };
    ev.SetExpression(QStringLiteral("twice(x + 1)"));
    QCOMPARE(ev.Value(), 8.0);
    auto message = [&](const char* e) {
        ev.SetExpression(QString::fromLatin1(e));
        try {
            ev.Value();
        } catch (const EssExpressionError& err) {
            return err.message();
        }
        return QString();
    };
    // With a function handler set, an unknown name is taken for a function call and needs a
    // bracket. Without one, errors_data expects "Undefined identifier" for the same kind of name.
    QCOMPARE(message("foo"), QStringLiteral("'(' expected"));
    QCOMPARE(message("foo(2)"), QStringLiteral("Undefined identifier \"foo\""));
    // An exception from a handler must reach the caller as an EssExpressionError with its text
    // kept, the one type that the message helper catches.
    ev.OnGetValue = [](TssExpressionEvaluator*, const QString&, double&, bool&) {
        throw std::runtime_error("handler failed");
    };
    QCOMPARE(message("y"), QStringLiteral("handler failed"));
}

void TestSsExpEval::namedValueList()
{
    TssNamedValues l;
    int changes = 0;
    l.OnChange = [&] { ++changes; };
    // A name with a blank is refused before anything changes, so neither of these two attempts
    // counts as a change.
    QVERIFY_THROWS_EXCEPTION(EssBadName, l.Add(QStringLiteral("my value"), 1));
    try {
        l.Add(QStringLiteral("my value"), 1);
    } catch (const EssBadName& e) {
        QCOMPARE(e.message(), QStringLiteral("my value is not a valid value name"));
    }
    l.Add(QStringLiteral("my_value"), 1);
    l.Add(QStringLiteral("b"), 2);
    l.Add(QStringLiteral("MY_VALUE"), 3); // replaces and moves to the end
    // The order is now "b", "MY_VALUE": the replaced entry is gone and the new spelling is kept.
    QCOMPARE(l.Count(), 2);
    QCOMPARE(l.GetValues(1).Name, QStringLiteral("MY_VALUE"));
    QCOMPARE(l.GetValueByName(QStringLiteral("my_value")), 3.0);
    try {
        l.GetValueByName(QStringLiteral("zz"));
    } catch (const EssNoSuchName& e) {
        QCOMPARE(e.message(), QStringLiteral("No value with name \"zz\""));
    }
    try {
        l.GetValues(5);
    } catch (const EssNoSuchIndex& e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid index 5"));
    }
    // One notice for each of the three accepted calls to Add; replacing an entry gives one, not
    // two.
    QCOMPARE(changes, 3);
    // Notices are held back until EndUpdate, which sends a single one for both the deletion and
    // the clearing.
    l.BeginUpdate();
    l.Delete(QStringLiteral("b"));
    l.Clear();
    QCOMPARE(changes, 3);
    l.EndUpdate();
    QCOMPARE(changes, 4);
    TssNamedValues copy;
    copy.CaseSensitive = true;
    TssExpressionEvaluator ev;
    // Here the setting travels the other way: the evaluator takes its case rule from the list it
    // is given.
    ev.SetNamedValues(copy);
    QVERIFY(ev.CaseSensitive());
}

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
VESK_TEST_MAIN(TestSsExpEval)
#include "tst_ssexpeval.moc"
