// Rules of the quote and invoice sheet: properties as JSON, amounts, the
// two prorata spreads.
#include "statements/FicheBMdoc_Rules.h"

#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;
using Prices = QList<std::optional<double>>;
using Durations = QList<std::optional<int>>;
// Lets addColumn and QFETCH carry these lists in a QVariant. An empty optional stands for a line
// without a price or without a duration.
Q_DECLARE_METATYPE(Prices)
Q_DECLARE_METATYPE(Durations)

class TestFicheBMdocRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void propertiesJson()
    {
        // No property gives an empty JSON array, not an empty text, so the stored value remains
        // valid JSON.
        QCOMPARE(PropertiesToJson({}), QStringLiteral("[]"));
        const QList<BMdocProperty> props{{0, "Support", "Film \"Été\"", "supports"}, {1, "Durée", "3\\4", ""}};
        const QString json = PropertiesToJson(props);
        // The whole text is compared, so member order and spacing count as well. A quote becomes
        // \", a backslash is doubled, and the sort order is written as a string, which reading
        // turns back into an int.
        QCOMPARE(json, QStringLiteral("[{\"description\": \"Support\", \"value\": \"Film \\\"Été\\\"\", \"listname\": "
                                      "\"supports\", \"sortorder\": \"0\"},{\"description\": \"Durée\", \"value\": "
                                      "\"3\\\\4\", \"listname\": \"\", \"sortorder\": \"1\"}]"));
        const QList<BMdocProperty> back = PropertiesFromJson(json);
        QCOMPARE(back.size(), 2);
        QCOMPARE(back.at(0).value, QStringLiteral("Film \"Été\""));
        QCOMPARE(back.at(0).listname, QStringLiteral("supports"));
        QCOMPARE(back.at(1).value, QStringLiteral("3\\4"));
        QCOMPARE(back.at(1).sortorder, 1);
    }

    void propertiesFromOtherTexts_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<int>("count");
        // Anything that is not a JSON array gives an empty list and no failure: an empty text,
        // plain words or a single object.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("not JSON") << "Support: film" << 0;
        QTest::newRow("an object") << "{\"description\": \"x\"}" << 0;
        // The sort order is accepted as a number too, although it is written as a string. The
        // missing members do no harm, and the 5 is dropped because it is not an object, which
        // leaves one property.
        QTest::newRow("numbers and missing members") << "[{\"description\": \"x\", \"sortorder\": 3}, 5]" << 1;
    }
    void propertiesFromOtherTexts()
    {
        QFETCH(QString, json);
        QFETCH(int, count);
        const QList<BMdocProperty> p = PropertiesFromJson(json);
        QCOMPARE(p.size(), count);
        // first() must not be called on an empty list, and the other rows expect exactly that.
        if (count)
            QCOMPARE(p.first().sortorder, 3);
    }

    void amounts()
    {
        // A null price counts as nothing: 10 + 0.1 + 0.2 = 10.3.
        QCOMPARE(SumOfPrices({10.0, QVariant(), 0.1, 0.2}), 10.3);
        QCOMPARE(SumOfPrices({}), 0.0);
        const VatAmounts a = VatAndTotal(1067.34, 20);
        // The VAT is not rounded to cents: 213.468, for a total of 1280.808.
        QCOMPARE(a.vat, 1067.34 * 20 / 100);
        QCOMPARE(a.total, 1067.34 + a.vat);
        QCOMPARE(VatAndTotal(100, 0).vat, 0.0);
        // A negative rate is treated like no VAT, so the total equals the amount before tax and
        // does not fall to 95.
        QCOMPARE(VatAndTotal(100, -5).total, 100.0);
    }

    void prorataTemporis_data()
    {
        QTest::addColumn<double>("total");
        QTest::addColumn<Durations>("durations");
        QTest::addColumn<Prices>("prices");
        QTest::newRow("thirds") << 10.0 << Durations{1, 1, 1} << Prices{3.33, 3.33, 3.34};
        // Shares are cut to cents, not rounded: 100 × 60 / 360 = 16.666 gives 16.66, and 33.333
        // gives 33.33. The last line takes 100 - 49.99 = 50.01 instead of its exact 50.
        QTest::newRow("by duration") << 100.0 << Durations{60, 120, 180} << Prices{16.66, 33.33, 50.01};
        QTest::newRow("one line") << 99.99 << Durations{200} << Prices{99.99};
        // lines without duration keep their price; the last line with one
        // takes the rest, so nothing of the total is lost
        QTest::newRow("without duration") << 10.0 << Durations{1, std::nullopt, 2} << Prices{3.33, std::nullopt, 6.67};
        // The rest goes to the second line, the last one with a duration, and not to the last line
        // of the list.
        QTest::newRow("last without duration")
            << 10.0 << Durations{1, 2, std::nullopt} << Prices{3.33, 6.67, std::nullopt};
        // There is nothing to divide by, so no line gets a price, not even the last one with the
        // rest.
        QTest::newRow("durations add up to 0") << 10.0 << Durations{0, 0} << Prices{std::nullopt, std::nullopt};
        QTest::newRow("no line") << 10.0 << Durations{} << Prices{};
    }
    void prorataTemporis()
    {
        QFETCH(double, total);
        QFETCH(Durations, durations);
        QFETCH(Prices, prices);
        // QCOMPARE checks the elements of a list with ==, without the tolerance it gives to two
        // plain doubles, so the rest must come out as exactly the double written in the table.
        QCOMPARE(ProrataTemporis(total, durations), prices);
    }

    void prorataTitulis()
    {
        QCOMPARE(ProrataTitulis(10, 3), (QList<double>{3.33, 3.33, 3.34}));
        // Half a cent is cut to 0, and the last line receives the whole cent.
        QCOMPARE(ProrataTitulis(0.01, 2), (QList<double>{0.0, 0.01}));
        QCOMPARE(ProrataTitulis(50, 1), (QList<double>{50}));
        // A count of 0 gives an empty list and no division by zero.
        QCOMPARE(ProrataTitulis(50, 0), (QList<double>{}));
    }
};

VESK_TEST_MAIN(TestFicheBMdocRules)
#include "tst_fichebmdoc_rules.moc"
