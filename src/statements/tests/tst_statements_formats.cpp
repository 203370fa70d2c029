// The statement's formats without a database: numbers, amounts with their
// currency and sign, the cent truncation, quarters, the source template,
// the captions with percentages, the Counterpoint type labels, and the
// Maestro records against records laid out by hand, field by field.
#include "statements/StatementData.h"
#include "statements/StatementExports.h"
#include "statements/StatementReport.h"

#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;
using namespace vesk::statements;

namespace {

// The last argument lets leftJustified cut as well as fill, so the result is exactly width
// characters long. A longer text cannot push the fields after it out of position.
QString pad(const QString& s, int width)
{
    return s.leftJustified(width, QLatin1Char(' '), true);
}

// Base line for both Maestro layouts, returned by value so that a test can alter one field of its
// own copy. Several values are chosen to overflow or to tell fields apart: the title is longer
// than its 50 characters, the work number has more digits than its fields, and the amount is
// negative while the amount due is positive, so each sign can be traced to its own field.
MaestroLine sampleLine()
{
    MaestroLine l;
    l.titrefull = QStringLiteral("Une chanson dont le titre est bien trop long pour la fiche!!"); // 60
    // Eight digits, one more than the widest work field. The records keep the last digits: 2345678
    // where seven fit, 345678 where six fit.
    l.idoeu = 12345678;
    l.codetypedroits = QStringLiteral("DEP");
    l.nomsauteurs = QStringLiteral("Dupont, Martin");
    l.refalbum = QStringLiteral("ALB-001");
    l.terr3lettercode = QStringLiteral("FRA");
    l.filmtitle = QStringLiteral("Le film");
    l.provenance = QStringLiteral("SACEM 2024");
    l.nompays = QStringLiteral("France");
    l.quantite = 3;
    l.typedroits = 1;
    l.qprecue = 50;
    l.montant = -12.34;
    l.du = 6.17;
    l.qp = 50;
    l.datemin = QDate(2024, 1, 1);
    l.datemax = QDate(2024, 3, 31);
    return l;
}

// The first 50 characters of the sample title. The cut falls just after "pour", so the trailing
// space belongs to the field and must stay.
const QString kTitle50 = QStringLiteral("Une chanson dont le titre est bien trop long pour ");

} // namespace

// Qt Test runs each slot once per row of the _data slot of the same name. Slots without one, such
// as captions and maestroRecords, run once.
class TestStatementsFormats : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives one value and its three expected forms: two decimals, four decimals, and the
    // signed amount with its currency. A new row must fill all five columns in the order declared
    // here.
    void numbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("ffloat");
        QTest::addColumn<QString>("ffloat4");
        QTest::addColumn<QString>("fcurrpm");
        QTest::newRow("zero") << 0.0 << false << "0,00"
                              << "0,0000"
                              << "0,00 €";
        QTest::newRow("thousands") << 1234567.891 << false << "1 234 567,89"
                                   << "1 234 567,8910"
                                   << "+ 1 234 567,89 €";
        QTest::newRow("negative") << -1234.5 << false << "-1 234,50"
                                  << "-1 234,5000"
                                  << "- 1 234,50 €";
        QTest::newRow("english") << 1234.5 << true << "1,234.50"
                                 << "1,234.5000"
                                 << "+ 1,234.50 €";
        // At two decimals the value rounds to zero and the minus disappears, while four decimals
        // still show -0,0010. The signed amount takes its sign from the unrounded value, hence "-
        // 0,00 €".
        QTest::newRow("tiny negative") << -0.001 << false << "0,00"
                                       << "-0,0010"
                                       << "- 0,00 €";
        // Rounding to two decimals carries 999.995 up to 1000, so the thousands separator has to
        // be placed after rounding. Grouping the digits of 999 first would miss it.
        QTest::newRow("hundreds") << 999.995 << false << "1 000,00"
                                  << "999,9950"
                                  << "+ 1 000,00 €";
    }
    void numbers()
    {
        QFETCH(double, value);
        QFETCH(bool, english);
        StatementFormat f;
        // A default StatementFormat already has the French separators the other rows expect, so
        // only the English row changes them.
        if (english) {
            f.thousands = QLatin1Char(',');
            f.decimal = QLatin1Char('.');
        }
        QFETCH(QString, ffloat);
        QCOMPARE(FormatStatementNumber(value, 2, f), ffloat);
        QFETCH(QString, ffloat4);
        QCOMPARE(FormatStatementNumber(value, 4, f), ffloat4);
        // FCURRPM: its sign apart, then the amount with its currency.
        const QString sign = value > 0 ? QStringLiteral("+ ") : value < 0 ? QStringLiteral("- ") : QString();
        // The absolute value keeps the minus from appearing twice, since the sign is put in front
        // separately. Zero gets no sign at all. The euro is appended here by hand, so this slot
        // does not depend on the format's currency fields.
        const QString amount = FormatStatementNumber(std::fabs(value), 2, f) + QStringLiteral(" €");
        QFETCH(QString, fcurrpm);
        QCOMPARE(sign + amount, fcurrpm);
    }

    void currencySigns_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<bool>("before");
        // The euro is the one sign here that follows the amount.
        QTest::newRow("euro") << "EUR"
                              << "€" << false;
        // The code is in lower case on purpose: the lookup must ignore case.
        QTest::newRow("pound") << "gbp"
                               << "£" << true;
        QTest::newRow("dollar") << "USD"
                                << "$" << true;
        // A code without a symbol of its own serves as its own sign and goes before the amount.
        QTest::newRow("other") << "CHF"
                               << "CHF" << true;
    }
    void currencySigns()
    {
        QFETCH(QString, code);
        StatementFormat f;
        // Sets two fields of the format together, the sign and its side, so both are checked
        // below.
        SetCurrencySign(f, code);
        QFETCH(QString, sign);
        QCOMPARE(f.currency, sign);
        QFETCH(bool, before);
        QCOMPARE(f.currencyBefore, before);
    }

    void truncation_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("down") << 80.739 << 80.73;
        // 0.29 * 100 is 28.999999999999996 in binary floating point. Dropping the decimals of that
        // product directly would lose a cent and give 0.28.
        QTest::newRow("exact") << 0.29 << 0.29;
        // Rounding down would give -12.35; the cut goes towards zero, so a negative amount shrinks
        // in size just as a positive one does.
        QTest::newRow("negative towards zero") << -12.349 << -12.34;
        QTest::newRow("zero") << 0.0 << 0.0;
    }
    void truncation()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        // For doubles QCOMPARE accepts a tiny relative difference, so the last bits of the
        // division do not matter, while a missing cent still fails.
        QCOMPARE(TruncateToCent(value), expected);
    }

    void quarters_data()
    {
        // The dates are QVariant so that a row can pass a null value, as a database field would,
        // and not only a date.
        QTest::addColumn<QVariant>("origin");
        QTest::addColumn<QVariant>("paid");
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("expected");
        // March 31 and April 1 stand on either side of a quarter's edge: (3 - 1) / 3 + 1 is 1 and
        // (4 - 1) / 3 + 1 is 2 in whole numbers. The letter is T in French and Q in English.
        QTest::newRow("march") << QVariant(QDate(2022, 3, 31)) << QVariant() << false << "1T2022";
        QTest::newRow("april") << QVariant(QDate(2022, 4, 1)) << QVariant() << true << "2Q2022";
        QTest::newRow("september") << QVariant(QDate(2022, 9, 30)) << QVariant() << false << "3T2022";
        QTest::newRow("december") << QVariant(QDate(2022, 12, 1)) << QVariant() << false << "4T2022";
        QTest::newRow("no origin: payment date") << QVariant() << QVariant(QDate(2023, 7, 1)) << false << "3T2023";
        // 1899-12-30 is day zero of Delphi's TDateTime. It is a valid, non-null date, yet it must
        // count as no origin, so the payment date of February 2023 decides the quarter.
        QTest::newRow("day zero: payment date")
            << QVariant(QDate(1899, 12, 30)) << QVariant(QDate(2023, 2, 1)) << true << "1Q2023";
        QTest::newRow("no date") << QVariant() << QVariant() << false << "";
    }
    void quarters()
    {
        QFETCH(QVariant, origin);
        QFETCH(QVariant, paid);
        QFETCH(bool, english);
        QFETCH(QString, expected);
        QCOMPARE(QuarterLabel(origin, paid, english), expected);
    }

    // Without a template the source stands alone. In the others, %p% gives the source, %tp% the
    // payer and %dpi% a date in brackets, which is the initial date or else the payment date.
    void sources_data()
    {
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no template") << ""
                                     << "01/02/2024"
                                     << "SACEM 2024";
        QTest::newRow("source, payer, initial date") << "%p% %tp% %dpi%"
                                                     << "01/02/2024"
                                                     << "SACEM 2024 Sony [01/02/2024]";
        QTest::newRow("payment date when no initial date") << "%p% %tp% %dpi%"
                                                           << ""
                                                           << "SACEM 2024 Sony [15/03/2024]";
        // %DPIM% has no fallback: with no initial date it leaves nothing, not even empty brackets.
        // The two markers also touch, so the closing percent sign of the first must not be taken
        // for the opening of the second.
        QTest::newRow("initial date only when there is one") << "%P%%DPIM%"
                                                             << ""
                                                             << "SACEM 2024";
        QTest::newRow("initial date, any case") << "%TP% %Dpim%"
                                                << "01/02/2024"
                                                << "Sony [01/02/2024]";
    }
    void sources()
    {
        QFETCH(QString, templ);
        QFETCH(QString, initial);
        QFETCH(QString, expected);
        // The dates are passed as text already formatted, and the result shows them as received.
        QCOMPARE(SourceText(templ, QStringLiteral("SACEM 2024"), QStringLiteral("Sony"), initial,
                            QStringLiteral("15/03/2024")),
                 expected);
    }

    void captions()
    {
        // The caption is a printf pattern: values fill the %2.2f places in order and each doubled
        // percent sign becomes a single one. The last argument is the decimal character, so 6.8
        // becomes 6,80.
        QCOMPARE(
            FillPercentCaption(QStringLiteral("CSG (%2.2f%% from %2.2f%% of gross)"), {6.8, 98.25}, QLatin1Char(',')),
            QStringLiteral("CSG (6,80% from 98,25% of gross)"));
        QCOMPARE(FillPercentCaption(QStringLiteral("Training (%2.2f%%)"), {0.35}, QLatin1Char('.')),
                 QStringLiteral("Training (0.35%)"));
        // Built-in texts in both languages; a type's caption defaults to its code.
        QCOMPARE(StatementDefaultText(QStringLiteral("lo"), QStringLiteral("Royalty statement")),
                 QStringLiteral("Décompte de droits"));
        // The English text is itself the key, so in English it comes back unchanged.
        QCOMPARE(StatementDefaultText(QStringLiteral("en"), QStringLiteral("Royalty statement")),
                 QStringLiteral("Royalty statement"));
        // Both prefixes, "_tor_long_" and "_tor_", must go entirely. Removing just the shorter one
        // here would leave "long_DEP".
        QCOMPARE(StatementDefaultText(QStringLiteral("en"), QStringLiteral("_tor_long_DEP")), QStringLiteral("DEP"));
        QCOMPARE(StatementDefaultText(QStringLiteral("lo"), QStringLiteral("_tor_ETDRM")), QStringLiteral("ETDRM"));
        // The marker is found whatever its case: "%threshold" matches "%Threshold" in the text.
        QCOMPARE(TDMDecomptes::REPLACE(QStringLiteral("Below %Threshold, nothing"), QStringLiteral("%threshold"),
                                       QStringLiteral("50,00 €")),
                 QStringLiteral("Below 50,00 €, nothing"));
    }

    void exportLabels_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("english");
        // The code is also the row's name, so a failure shows which label is wrong. ETR has a
        // label of its own and is not "ET" before another code, so the prefix cannot simply be
        // stripped. The last two codes have no translation and come back as they are.
        for (const auto& [c, e] : std::initializer_list<std::pair<const char*, const char*>>{{"DEP", "PERF"},
                                                                                             {"ETDEP", "PERF"},
                                                                                             {"DRM", "MCHPRF"},
                                                                                             {"ETDRM", "MCHPRF"},
                                                                                             {"PHO", "MECH"},
                                                                                             {"PHONO", "MECH"},
                                                                                             {"ETPHO", "MECH"},
                                                                                             {"ETPHONO", "MECH"},
                                                                                             {"DIV", "OTHER"},
                                                                                             {"ETDIV", "OTHER"},
                                                                                             {"ETR", "FORGN"},
                                                                                             {"PAP", "SHEET"},
                                                                                             {"ETPAP", "SHEET"},
                                                                                             {"ALB", "FOLIO"},
                                                                                             {"ETALB", "FOLIO"},
                                                                                             {"LIC", "LICEN"},
                                                                                             {"ETLIC", "LICEN"},
                                                                                             {"MAS", "MAS"},
                                                                                             {"???", "???"}})
            QTest::newRow(c) << QString::fromLatin1(c) << QString::fromLatin1(e);
    }
    void exportLabels()
    {
        QFETCH(QString, code);
        QFETCH(QString, english);
        QCOMPARE(TranslateExportLabel(code, true), english);
        // Without English the code passes through untouched, even when a translation exists.
        QCOMPARE(TranslateExportLabel(code, false), code);
    }

    void percentText()
    {
        QCOMPARE(PercentText(50), QStringLiteral("50.0000%"));
        // Four decimals, rounded: cutting the fifth would give 33.3333.
        QCOMPARE(PercentText(33.33335), QStringLiteral("33.3334%"));
    }

    // The whole records, laid out field by field from the two layouts.
    void maestroRecords()
    {
        // Numbers are zero-filled without a decimal point: 12.34 becomes 1234 in fifteen digits
        // and a share of 50 becomes 005000. In this layout a sign follows its number. The income
        // code is the type plus 20, so type 1 gives 21.
        const QString as400 =
            QStringLiteral("0000") + QStringLiteral("000000") + QStringLiteral("1") + QStringLiteral("000000")
            + kTitle50 + QStringLiteral("2345678") + pad(QStringLiteral("DEP"), 40)
            + pad(QStringLiteral("Dupont, Martin"), 40) + QStringLiteral("DEP ") + QStringLiteral("21")
            + QString(15, QLatin1Char(' ')) + QStringLiteral("00000000") + QStringLiteral("0000")
            + QStringLiteral("005000") + QStringLiteral("0000") + QStringLiteral("000000000001234")
            + QStringLiteral("-") + QStringLiteral("0000003") + QStringLiteral("+") + QStringLiteral("000000000000617")
            + QStringLiteral("+") + QStringLiteral("050000") + QStringLiteral("000000") + QStringLiteral("005000")
            + QStringLiteral("  ") + QStringLiteral("00") + pad(QStringLiteral("SACEM 2024"), 240)
            + QString(24, QLatin1Char(' ')) + pad(QStringLiteral("France"), 20) + QString(101, QLatin1Char(' '))
            + pad(QStringLiteral("Dupont, Martin"), 100) + QStringLiteral("0000000");
        // Checks the record laid out by hand before it is compared, so a miscounted field is not
        // mistaken for an error of MaestroRecord.
        QCOMPARE(as400.size(), 751);
        QCOMPARE(MaestroRecord(sampleLine(), true), as400);

        // Here a sign comes before its number, amounts have ten digits, and the two dates are
        // month and year: 0124 to 0324. The work number appears twice, first with six digits and
        // later with seven.
        const QString mm =
            QStringLiteral("0000") + QStringLiteral("000000") + QStringLiteral("3") + QStringLiteral("0000") + kTitle50
            + QStringLiteral("345678") + pad(QStringLiteral("DEP"), 35) + pad(QStringLiteral("Dupont, Martin"), 40)
            + QStringLiteral("DEP") + QStringLiteral("21") + pad(QStringLiteral("ALB-001"), 15) + QStringLiteral("0124")
            + QStringLiteral("0324") + QStringLiteral("FRA ") + QStringLiteral("Vesk") + QStringLiteral("010000")
            + QStringLiteral("05000") + QStringLiteral("-") + QStringLiteral("0000001234") + QStringLiteral("-")
            + QStringLiteral("0000000003") + QStringLiteral("+") + QStringLiteral("0000000617")
            + QStringLiteral("00000") + QStringLiteral("50000") + QStringLiteral("EUR")
            + pad(QStringLiteral("Le film"), 60) + QStringLiteral("2345678")
            + QStringLiteral("0000000000000000000000000000") + QStringLiteral("DEP ") + QStringLiteral("0000")
            + QStringLiteral("0000000");
        QCOMPARE(mm.size(), 349);
        QCOMPARE(MaestroRecord(sampleLine(), false), mm);
    }

    // Single fields at their positions (from 1) in both layouts.
    void maestroFields_data()
    {
        // The change column names a branch of maestroFields, which alters one field of the sample
        // line. Positions count from 1, as in a layout description.
        QTest::addColumn<bool>("as400");
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("expected");
        // 80 + 20 is 100, which no longer fits in two digits, so the field is filled with "++".
        // The row for type 79 gives 99, the last code that fits.
        QTest::newRow("400: income code of 80 and more") << true << "type80" << 159 << "++";
        QTest::newRow("MM: income code of 80 and more") << false << "type80" << 150 << "++";
        QTest::newRow("400: income code of 79") << true << "type79" << 159 << "99";
        QTest::newRow("400: no share received") << true << "noqprecue" << 188 << "000000";
        QTest::newRow("400: no share received, second field") << true << "noqprecue" << 250 << "000000";
        QTest::newRow("MM: no share received") << false << "noqprecue" << 189 << "00000";
        // The minus stays inside the seven zero-filled characters, and the sign character that
        // follows is a minus as well.
        QTest::newRow("400: negative quantity") << true << "negqty" << 214 << "00000-5-";
        // The first character is the sign of the amount, -12.34 in the sample. The quantity's own
        // minus shows only within its ten characters.
        QTest::newRow("MM: negative quantity keeps the amount's sign") << false << "negqty" << 205 << "-00000000-5";
        // 0.125 is 12.5 cents and goes to the even 12; in the next row 0.135 is 13.5 cents and
        // goes to the even 14. Rounding halves up would give 13 in the first case.
        QTest::newRow("400: half to even, down") << true << "half" << 222 << "000000000000012+";
        QTest::newRow("400: half to even, up") << true << "half2" << 222 << "000000000000014+";
        QTest::newRow("MM: negative due") << false << "negdue" << 216 << "-0000000617";
        QTest::newRow("MM: short title padded") << false << "short" << 16 << pad(QStringLiteral("Court"), 50);
        QTest::newRow("400: no work") << true << "nowork" << 68 << "0000000";
    }
    void maestroFields()
    {
        QFETCH(bool, as400);
        QFETCH(QString, change);
        QFETCH(QString, expected);
        // A change name matching no branch leaves the sample as it is, so a new row in the data
        // needs its own branch below.
        MaestroLine l = sampleLine();
        if (change == u"type80")
            l.typedroits = 80;
        else if (change == u"type79")
            l.typedroits = 79;
        else if (change == u"noqprecue")
            l.qprecue = 0;
        else if (change == u"negqty")
            l.quantite = -5;
        else if (change == u"half")
            l.du = 0.125;
        else if (change == u"half2")
            l.du = 0.135;
        else if (change == u"negdue")
            l.du = -6.17;
        else if (change == u"short")
            l.titrefull = QStringLiteral("Court");
        else if (change == u"nowork")
            l.idoeu = 0;
        const QString record = MaestroRecord(l, as400);
        // The length must hold for each change, since one field too long or too short would shift
        // all those after it.
        QCOMPARE(record.size(), as400 ? 751 : 349);
        QFETCH(int, position);
        // mid() counts from 0, hence the minus one. The expected text also sets how many
        // characters are compared.
        QCOMPARE(record.mid(position - 1, expected.size()), expected);
    }
};

VESK_TEST_MAIN(TestStatementsFormats)
#include "tst_statements_formats.moc"
