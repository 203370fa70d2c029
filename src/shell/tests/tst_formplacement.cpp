// Where a child window goes in the work area: kept placements brought
// inside, sizes asked for grown to a useful one and bounded by the area,
// windows opened one after the other cascaded while they fit.
#include "shell/FormPlacement.h"
#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;

// Lets Qt Test carry an optional rectangle as a column of the data table.
Q_DECLARE_METATYPE(std::optional<QRect>)

class TestFormPlacement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void place_data()
    {
        QTest::addColumn<std::optional<QRect>>("saved");
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<int>("cascade");
        QTest::addColumn<QRect>("expected");
        // The first area is lower than the default height of 720, the second has room for the
        // whole default size of 1100 x 720.
        const QRect wide(0, 0, 1352, 583), large(0, 0, 1586, 815);
        const std::optional<QRect> none;
        QTest::newRow("tiny hint: the default size") << none << QSize(244, 150) << large << 0 << QRect(0, 0, 1100, 720);
        QTest::newRow("no hint: the default size, within the area")
            << none << QSize() << wide << 0 << QRect(0, 0, 1100, 583);
        QTest::newRow("large ask: bounded by the area") << none << QSize(1800, 900) << wide << 0 << wide;
        QTest::newRow("useful ask kept") << none << QSize(900, 500) << large << 0 << QRect(0, 0, 900, 500);
        // An ask that is too small is replaced by the whole default size, not stretched to a
        // minimum: 700 x 300 becomes 1100 x 720.
        QTest::newRow("narrow ask grown") << none << QSize(700, 300) << large << 0 << QRect(0, 0, 1100, 720);
        // Each step moves the window 28 pixels right and down, so step 2 gives 2 x 28 = 56 on both
        // axes.
        QTest::newRow("second window cascaded") << none << QSize(900, 500) << large << 2 << QRect(56, 56, 900, 500);
        // room for 315/28+1 = 12 steps down: the 13th starts again at the top
        QTest::newRow("cascade starts again") << none << QSize(900, 500) << large << 12 << QRect(0, 0, 900, 500);
        // The area wins over the useful size: the default of 1100 x 720 is cut to 500 x 300.
        QTest::newRow("area smaller than useful")
            << none << QSize(244, 150) << QRect(0, 0, 500, 300) << 0 << QRect(0, 0, 500, 300);
        // A kept placement ignores the cascade: step 3 would add 84 pixels, yet the position stays
        // at 57, 43.
        QTest::newRow("saved inside: as left")
            << std::optional<QRect>(QRect(57, 43, 910, 515)) << QSize(244, 150) << wide << 3 << QRect(57, 43, 910, 515);
        // The size is kept and the position gives way: 1586 - 1200 = 386 and 815 - 700 = 115.
        QTest::newRow("saved past the right and bottom: moved in")
            << std::optional<QRect>(QRect(800, 300, 1200, 700)) << QSize() << large << 0 << QRect(386, 115, 1200, 700);
        // Shrinking has to come before moving: 1500 x 900 is first cut to 1352 x 583, which then
        // fits only at 0, 0.
        QTest::newRow("saved from a larger screen: shrunk and moved in")
            << std::optional<QRect>(QRect(300, 200, 1500, 900)) << QSize() << wide << 0 << wide;
        QTest::newRow("saved above and left of the area")
            << std::optional<QRect>(QRect(-40, -20, 800, 500)) << QSize() << large << 0 << QRect(0, 0, 800, 500);
        // A kept size grows to 640 x 420 only, not to the default used for a new window, and the
        // position stays.
        QTest::newRow("saved too small: grown to useful")
            << std::optional<QRect>(QRect(10, 10, 244, 150)) << QSize() << large << 0 << QRect(10, 10, 640, 420);
        // An empty area sets no limits, so the size asked for comes back at 0, 0.
        QTest::newRow("area not laid out yet: as asked")
            << none << QSize(900, 500) << QRect() << 0 << QRect(0, 0, 900, 500);
    }
    void place()
    {
        QFETCH(std::optional<QRect>, saved);
        QFETCH(QSize, wanted);
        QFETCH(QRect, area);
        QFETCH(int, cascade);
        QFETCH(QRect, expected);
        const QRect r = PlaceInWorkArea(saved, wanted, area, cascade);
        QCOMPARE(r, expected);
        // An empty rectangle contains nothing, so this check makes sense only once the area has a
        // size.
        if (!area.isEmpty())
            QVERIFY(area.contains(r));
    }
};

VESK_TEST_MAIN(TestFormPlacement)
#include "tst_formplacement.moc"
