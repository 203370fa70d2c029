#include "TextWritersFixture.h"

#include "catalogue_export/catalogexport_mewo.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;
using namespace textwriters;

class TestCatalogExportMewo : public QObject {
    Q_OBJECT

private slots:
    // The small catalogue, byte for byte: the five lists, the halved shares
    // of a composer-author, the performers' names, a name's first comma
    // made a blank ("Dupont, Jean" gives two blanks), the second kept.
    void writesTheReferenceFile()
    {
        QTemporaryDir dir;
        RecordingPrompter prompter;
        MewoExporter x({}, QStringLiteral("MEWO"));
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("Catalogue"))));
        QCOMPARE(x.FFilename, dir.filePath(QStringLiteral("MEWO - Catalogue.csv")));
        runExport(x, 3, fillCatalogue);
        const QByteArray got = readFile(x.FFilename);
        const QByteArray expected = referenceBytes(QStringLiteral("MEWO - Catalogue.csv"));
        QVERIFY2(got == expected, qPrintable(firstDifference(got, expected)));
        QCOMPARE(x.ExportFormat, QStringLiteral("MEWO"));
    }

    // Owned shares are cut to the cent, a performer's share is rounded.
    void cutsAndRoundsShares_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("rounded");
        QTest::newRow("33.339") << 33.339 << QStringLiteral("33.33") << QStringLiteral("33.34");
        QTest::newRow("0.29 held below") << 0.29 << QStringLiteral("0.29") << QStringLiteral("0.29");
        QTest::newRow("half of 12.5") << 12.5 * 0.5 << QStringLiteral("6.25") << QStringLiteral("6.25");
        QTest::newRow("0.005") << 0.005 << QStringLiteral("0.00") << QStringLiteral("0.01");
        QTest::newRow("a third") << 100.0 / 3 << QStringLiteral("33.33") << QStringLiteral("33.33");
        QTest::newRow("two thirds") << 200.0 / 3 << QStringLiteral("66.66") << QStringLiteral("66.67");
        QTest::newRow("100") << 100.0 << QStringLiteral("100.00") << QStringLiteral("100.00");
        QTest::newRow("0") << 0.0 << QStringLiteral("0.00") << QStringLiteral("0.00");
    }
    void cutsAndRoundsShares()
    {
        QFETCH(double, share);
        QFETCH(QString, cut);
        QFETCH(QString, rounded);
        QCOMPARE(MewoCutShare(share), cut);
        QCOMPARE(MewoRoundedShare(share), rounded);
    }

    // Roles outside the five lists leave every list empty; the track number
    // stays empty whatever the recordings say.
    void listsOnlyItsRoles()
    {
        QTemporaryDir dir;
        MewoExporter x({}, QStringLiteral("MEWO"));
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("t"))));
        runExport(x, 1, [](TWork& w, int) {
            w.Clear();
            w.idoeu = 7;
            w.title = QStringLiteral("T");
            w.TrackNumber = 3;
            for (const char* role : {"AC", "AD", "SE", "ES"})
                addHolder(w, 1, role, u'A', QStringLiteral("X"))->perfowned = 10;
        });
        const QStringList lines = QString::fromUtf8(readFile(x.FFilename)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines[1], QStringLiteral(";;7;;;;;;;;T;T") + QString(48, u';'));
    }
};

VESK_TEST_MAIN(TestCatalogExportMewo)
#include "tst_catalogexport_mewo.moc"
