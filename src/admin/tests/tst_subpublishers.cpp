// The sub-publisher text of a third party against the ticks of the holders
// offered: the forms the text takes, and nothing lost on an edit, however
// long the text and whoever left the list of candidates.
#include "admin/frameConfigThirdPartyRules.h"

#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

class TestSubPublishers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<bool>>("ticked");
        QTest::addColumn<QList<int>>("kept");
        using B = QList<bool>;
        using K = QList<int>;
        // the holders offered: 12, 45, 7
        QTest::newRow("braces") << "{12,45}" << B{true, true, false} << K{};
        QTest::newRow("no braces") << "12,45" << B{true, true, false} << K{};
        QTest::newRow("blanks") << " { 7 , 12 } " << B{true, false, true} << K{};
        QTest::newRow("empty") << "" << B{false, false, false} << K{};
        QTest::newRow("empty braces") << "{}" << B{false, false, false} << K{};
        QTest::newRow("a holder no longer offered") << "{99,45}" << B{false, true, false} << K{99};
        QTest::newRow("not keys, twice the same") << "{x,12,,12,1.5}" << B{true, false, false} << K{};
    }
    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(QList<bool>, ticked);
        QFETCH(QList<int>, kept);
        const SubPublisherTicks r = subPublishersFromText(text, {12, 45, 7});
        QCOMPARE(r.ticked, ticked);
        QCOMPARE(r.kept, kept);
    }

    void toText_data()
    {
        QTest::addColumn<QList<bool>>("ticked");
        QTest::addColumn<QList<int>>("kept");
        QTest::addColumn<QString>("text");
        QTest::newRow("in the list's order") << QList<bool>{true, false, true} << QList<int>{} << "{12,7}";
        QTest::newRow("none ticked") << QList<bool>{false, false, false} << QList<int>{} << "{}";
        QTest::newRow("kept after") << QList<bool>{false, true, false} << QList<int>{99, 3} << "{45,99,3}";
    }
    void toText()
    {
        QFETCH(QList<bool>, ticked);
        QFETCH(QList<int>, kept);
        QFETCH(QString, text);
        QCOMPARE(subPublishersText({12, 45, 7}, ticked, kept), text);
    }

    // 150 holders ticked and one that left the candidates: unticking one
    // holder changes that holder only.
    void longTextSurvivesAnEdit()
    {
        QList<int> offered;
        QStringList stored;
        for (int k = 1; k <= 150; ++k) {
            offered << k * 10;
            stored << QString::number(k * 10);
        }
        stored.insert(75, QStringLiteral("5")); // holder 5 is offered no more
        const QString text = QLatin1Char('{') + stored.join(QLatin1Char(',')) + QLatin1Char('}');
        SubPublisherTicks r = subPublishersFromText(text, offered);
        QCOMPARE(r.ticked.count(true), 150); // the 101st item onwards ticked too
        QVERIFY(r.ticked[149]);
        QCOMPARE(r.kept, QList<int>{5});
        r.ticked[0] = false;
        const QString edited = subPublishersText(offered, r.ticked, r.kept);
        QStringList expected = stored.mid(1);
        expected.removeOne(QStringLiteral("5"));
        expected << QStringLiteral("5");
        QCOMPARE(edited, QLatin1Char('{') + expected.join(QLatin1Char(',')) + QLatin1Char('}'));
        // read again, it ticks the same
        const SubPublisherTicks again = subPublishersFromText(edited, offered);
        QCOMPARE(again.ticked, r.ticked);
        QCOMPARE(again.kept, r.kept);
    }
};

VESK_TEST_MAIN(TestSubPublishers)
#include "tst_subpublishers.moc"
