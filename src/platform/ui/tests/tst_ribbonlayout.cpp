/*
 * Checks that a ribbon layout written to bytes reads back equal, and that bytes it cannot have
 * written give no layout at all. Both tests are table-driven: the data slot fills the rows and the
 * slot of the same name runs once for each row.
 */
#include "platform/ui/RibbonLayout.h"
#include "testsupport/TestMain.h"

#include <QDataStream>
#include <QIODevice>

using vesk::ui::RibbonLayout;

Q_DECLARE_METATYPE(RibbonLayout)

class TestRibbonLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<RibbonLayout>("layout");
        QTest::newRow("built-in") << RibbonLayout{};
        QTest::newRow("minimised on a tab") << RibbonLayout{true, "rtMain", {}};
        QTest::newRow("quick access kept in order")
            << RibbonLayout{false, "Royalties & décomptes", {"aListeAD", "aListWorks", "aRequeteSQL2", "aListeDIS"}};
        // The blank-padded and the empty name must come back untrimmed and undropped, so the list
        // still has three entries.
        QTest::newRow("names with accents and blanks")
            << RibbonLayout{true, "Copyright & dépôt", {"aŒuvres", " a b ", ""}};
    }
    void roundTrip()
    {
        QFETCH(RibbonLayout, layout);
        const auto back = RibbonLayout::fromBytes(layout.toBytes());
        QVERIFY(back.has_value());
        // Fields are compared one by one, so a field added to the layout needs its own line here
        // or its loss goes unnoticed.
        QCOMPARE(back->minimized, layout.minimized);
        QCOMPARE(back->activeTab, layout.activeTab);
        QCOMPARE(back->quickAccess, layout.quickAccess);
    }

    void rejected_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = RibbonLayout{true, "rtMain", {"aListeAD", "aListWorks"}}.toBytes();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("foreign bytes") << QByteArray("<bars><bar name=\"x\"/></bars>");
        QTest::newRow("truncated") << good.left(good.size() - 3);
        QTest::newRow("only the header") << good.left(6);
        QTest::newRow("trailing bytes") << good + QByteArray("\x01", 1);
        QByteArray wrongMagic = good;
        wrongMagic[0] = 'X';
        QTest::newRow("wrong magic") << wrongMagic;
        QByteArray newer = good;
        // QDataStream writes big-endian by default, so bytes 4 and 5 hold the number 1 as 00 01,
        // and changing byte 5 makes it 2.
        newer[5] = char(2); // format number after the 4-byte magic
        QTest::newRow("newer format") << newer;

        QByteArray huge;
        QDataStream out(&huge, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        // The stream ends right after a count of 2147483647, so a reader must refuse it for want
        // of entries.
        out << quint32(0x56524231) << quint16(1) << false << QString("rtMain") << quint32(0x7fffffff);
        QTest::newRow("absurd count") << huge;
    }
    void rejected()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!RibbonLayout::fromBytes(bytes).has_value());
    }
};

VESK_TEST_MAIN(TestRibbonLayout)
#include "tst_ribbonlayout.moc"
