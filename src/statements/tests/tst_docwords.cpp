// Numbers in French words (France and Belgian/Swiss styles), and the small
// computations of document fields: English number format, the rounding
// functions, the expression evaluator, French lists.
#include "statements/GenDocs.h"
#include "statements/NombreEnLettres.h"

#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

// Each test function reads its rows from the function of the same name ending in _data, except the
// two range checks, which stand alone.
class TestDocWords : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void entier_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("france");
        QTest::addColumn<QString>("words");
        // fr and be add one row each and differ only in the flag given to EntierEnLettres: true
        // for the France style, false for the Belgian/Swiss one.
        auto fr = [](const char* name, int n, const char* w) {
            QTest::newRow(name) << n << true << QString::fromUtf8(w);
        };
        auto be = [](const char* name, int n, const char* w) {
            QTest::newRow(name) << n << false << QString::fromUtf8(w);
        };
        // zero keeps its leading space
        fr("0", 0, " zéro");
        be("0 be", 0, " zéro");
        // units and teens
        fr("1", 1, "un");
        fr("10", 10, "dix");
        fr("11", 11, "onze");
        fr("16", 16, "seize");
        fr("17", 17, "dix sept");
        // 17 to 19 are put together from dix and the unit, with a space and no hyphen.
        fr("19", 19, "dix neuf");
        // tens, France style
        fr("21", 21, "vingt et un");
        // The word et comes only before un and onze: 21 and 71 have it, 22 and 77 do not.
        fr("22", 22, "vingt deux");
        fr("31", 31, "trente et un");
        fr("61", 61, "soixante et un");
        fr("70", 70, "soixante dix");
        // 60 + 11, and 77 below is 60 + 17: the seventies count on from sixty.
        fr("71", 71, "soixante et onze");
        fr("77", 77, "soixante dix sept");
        fr("80", 80, "quatre-vingts");
        // From 81 on, vingt loses its s and no et is put in, not even before un or onze.
        fr("81", 81, "quatre-vingt un");
        fr("90", 90, "quatre-vingt dix");
        fr("91", 91, "quatre-vingt onze");
        fr("99", 99, "quatre-vingt dix neuf");
        // hundreds
        fr("100", 100, "cent");
        fr("101", 101, "cent un");
        fr("180", 180, "cent quatre-vingts");
        fr("200", 200, "deux cents");
        // cents keeps its s only at the end of the number: deux cents, but deux cent un and deux
        // cent quatre-vingts.
        fr("201", 201, "deux cent un");
        fr("280", 280, "deux cent quatre-vingts");
        // thousands, millions, milliards
        fr("1000", 1000, "mille");
        // mille stands without un before it, unlike un million and un milliard.
        fr("1001", 1001, "mille un");
        fr("2000", 2000, "deux mille");
        fr("21000", 21000, "vingt et un mille");
        // The s of quatre-vingts and of cents goes before mille. Before millions it goes too,
        // while millions itself takes one from two on.
        fr("80000", 80000, "quatre-vingt mille");
        fr("200000", 200000, "deux cent mille");
        fr("1000000", 1000000, "un million");
        fr("1001000", 1001000, "un million mille");
        fr("2000000", 2000000, "deux millions");
        fr("80000000", 80000000, "quatre-vingt millions");
        fr("1000000000", 1000000000, "un milliard");
        fr("max", 2147483647,
           "deux milliards cent quarante sept millions quatre cent quatre-vingt trois mille six cent quarante sept");
        fr("-5", -5, "moins cinq");
        // Written as a subtraction because 2147483648 does not fit an int. For the same reason
        // this value cannot simply be negated and spelled as a positive int. It ends in huit where
        // the largest ends in sept.
        fr("min", -2147483647 - 1,
           "moins deux milliards cent quarante sept millions quatre cent quatre-vingt trois mille six cent quarante "
           "huit");
        // Belgian/Swiss style
        be("70 be", 70, "septante");
        // Seventy and ninety have words of their own here, so 71 is 70 + 1 and takes et un, where
        // France counts 60 + 11.
        be("71 be", 71, "septante et un");
        be("80 be", 80, "octante");
        be("91 be", 91, "nonante et un");
        be("99 be", 99, "nonante neuf");
        be("21 be", 21, "vingt et un");
        be("1080 be", 1080, "mille octante");
        be("17 be", 17, "dix sept");
    }
    void entier()
    {
        QFETCH(int, n);
        QFETCH(bool, france);
        QFETCH(QString, words);
        QCOMPARE(EntierEnLettres(n, france), words);
    }

    void montant_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("cents");
        QTest::addColumn<QString>("words");
        // No cents, so the separator is left out as well.
        QTest::newRow("12") << 12.0 << ""
                            << "virgule"
                            << ""
                            << "douze";
        // The decimals are read as hundredths: .5 is 50, cinquante, not cinq.
        QTest::newRow("12.5") << 12.5 << ""
                              << "virgule"
                              << ""
                              << "douze virgule cinquante";
        // Below ten hundredths a zéro comes first, which keeps 12.05 apart from 12.5.
        QTest::newRow("12.05") << 12.05 << ""
                               << "virgule"
                               << "" << QString::fromUtf8("douze virgule zéro cinq");
        // The zéro of an amount does not have the leading space that EntierEnLettres gives it.
        QTest::newRow("0.5") << 0.5 << ""
                             << "virgule"
                             << "" << QString::fromUtf8("zéro virgule cinquante");
        QTest::newRow("0 euros") << 0.0 << "euros"
                                 << "et"
                                 << "centimes" << QString::fromUtf8("zéro euros");
        // The whole part is spelled as a number by itself, so quatre-vingts keeps its s before
        // euros; the 81 cents lose it before un.
        QTest::newRow("euros et centimes") << 1280.81 << "euros"
                                           << "et"
                                           << "centimes"
                                           << "mille deux cent quatre-vingts euros et quatre-vingt un centimes";
        QTest::newRow("cents below ten") << 3.09 << "euros"
                                         << "et"
                                         << "centimes" << QString::fromUtf8("trois euros et zéro neuf centimes");
        // empty unit and separator leave two inner spaces
        QTest::newRow("empty names") << 7.25 << ""
                                     << ""
                                     << ""
                                     << "sept  vingt cinq";
        // In hundredths this is 2147483647, the largest int.
        QTest::newRow("largest") << 21474836.47 << ""
                                 << "virgule"
                                 << ""
                                 << "vingt et un millions quatre cent soixante quatorze mille huit cent trente six "
                                    "virgule quarante sept";
    }
    void montant()
    {
        QFETCH(double, x);
        QFETCH(QString, unit);
        QFETCH(QString, separator);
        QFETCH(QString, cents);
        QFETCH(QString, words);
        QCOMPARE(MontantEnLettres(x, true, unit, separator, cents), words);
    }

    void montantOutOfRange()
    {
        // One hundredth beyond an int on either side: 2147483648 above and -2147483649 below. Both
        // must throw rather than wrap round.
        QVERIFY_THROWS_EXCEPTION(std::range_error, MontantEnLettres(21474836.48, true, {}, {}, {}));
        QVERIFY_THROWS_EXCEPTION(std::range_error, MontantEnLettres(-21474836.49, true, {}, {}, {}));
    }

    void formatNumberEN_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << 1234567.891 << 2 << "1 234 567.89";
        QTest::newRow("small") << 5.0 << 2 << "5.00";
        // The decimal point stays even without digits after it, and the tie 1234.5 goes to the
        // even 1234.
        QTest::newRow("no digits") << 1234.5 << 0 << "1 234.";
        // 0.125 is exact in binary, so this is a true tie and it goes to the even digit, 0.12.
        QTest::newRow("tie to even") << 0.125 << 2 << "0.12";
        QTest::newRow("negative") << -1234.5 << 1 << "-1 234.5";
        QTest::newRow("three digits") << 999.0 << 0 << "999.";
    }
    void formatNumberEN()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, text);
        QCOMPARE(TGenDocs::FormatNumberEN(value, digits), text);
    }
    void formatNumberENRange() { QVERIFY_THROWS_EXCEPTION(std::range_error, TGenDocs::FormatNumberEN(1, 21)); }

    void rounding_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<double>("value");
        QTest::newRow("1,5 and *2") << "1.5*2" << 3.0;
        // 1 + 6 - 2: products and quotients are worked out before sums.
        QTest::newRow("precedence") << "1+2*3-4/2" << 5.0;
        QTest::newRow("parentheses") << "(1+2)*(3-1)" << 6.0;
        QTest::newRow("unary minus") << "-2*-3" << 6.0;
        // Goes by the last digit of the hundredths: 12.34 ends in 4 and moves to 12.35. An ending
        // in 2 goes down to 0, 6 down to 5, 8 up to the next ten, and 5 stays.
        QTest::newRow("arrondistriche ends in 4") << "arrondistriche(12.344)" << 12.35;
        QTest::newRow("arrondistriche ends in 2") << "arrondistriche(0.125)" << 0.10;
        QTest::newRow("arrondistriche ends in 8") << "arrondistriche(1.08)" << 1.10;
        QTest::newRow("arrondistriche ends in 6") << "arrondistriche(1.06)" << 1.05;
        QTest::newRow("arrondistriche ends in 5") << "arrondistriche(1.05)" << 1.05;
        // Cut towards zero: the nearest hundredth would be -1.24.
        QTest::newRow("arrondis negative") << "arrondis(-1.239)" << -1.23;
        // 10/3 is cut to 3.33 before it is multiplied, which gives 9.99 and not 10.
        QTest::newRow("arrondis of an expression") << "arrondis(10/3)*3" << 9.99;
    }
    void rounding()
    {
        QFETCH(QString, expression);
        QFETCH(double, value);
        // A small tolerance, as most decimal results such as 12.35 have no exact double.
        QVERIFY(qAbs(EvalExpression(expression) - value) < 1e-9);
    }

    void evalErrors_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::newRow("dangling operator") << "1+";
        QTest::newRow("unclosed") << "(1+2";
        QTest::newRow("unknown function") << "racine(4)";
        QTest::newRow("letters") << "abc";
        // A Failure, where plain double arithmetic would give an infinity.
        QTest::newRow("division by zero") << "1/0";
        // A complete expression followed by anything else is refused; the 2 is not ignored.
        QTest::newRow("trailing") << "1 2";
    }
    void evalErrors()
    {
        QFETCH(QString, expression);
        QVERIFY_THROWS_EXCEPTION(Failure, EvalExpression(expression));
    }

    void virgulesEt_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("text");
        QTest::newRow("three") << "a|b|c"
                               << "a, b et c";
        QTest::newRow("two") << "a|b"
                             << "a et b";
        // The empty item before the first bar is dropped, so no comma or et comes from it.
        QTest::newRow("leading bar") << "|a|b"
                                     << "a et b";
        QTest::newRow("one") << "a"
                             << "a";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only a bar") << "|"
                                    << "";
        // In the C++ source the backslash is doubled: the list is a\|b|c, two items, and the
        // escaped bar comes out as a plain character of the first.
        QTest::newRow("escaped bar") << "a\\|b|c"
                                     << "a|b et c";
        QTest::newRow("four") << "Nuit|Jour|Aube|Midi"
                              << "Nuit, Jour, Aube et Midi";
    }
    void virgulesEt()
    {
        QFETCH(QString, list);
        QFETCH(QString, text);
        QCOMPARE(VirgulesEt(list), text);
    }
};

VESK_TEST_MAIN(TestDocWords)
#include "tst_docwords.moc"
