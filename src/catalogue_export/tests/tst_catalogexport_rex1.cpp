#include "TextWritersFixture.h"

#include "catalogue_export/catalogexport_rex1.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>
#include <QTimeZone>

using namespace vesk;
using namespace textwriters;

class TestCatalogExportRex1 : public QObject {
    Q_OBJECT

private slots:
    // The small catalogue on a French system, byte for byte: the metadata,
    // a W line and the IP lines of every work, the IPI on 11 digits, the
    // territories of controlled holders, the multi-line fields, the footer.
    void writesTheReferenceFile()
    {
        QTemporaryDir dir;
        RecordingPrompter prompter;
        rex1Exporter x({}, QStringLiteral("REX"));
        x.ProgramVersion = QStringLiteral("11.001.22k");
        x.Now = [] { return QDateTime(QDate(2023, 2, 28), QTime(23, 59, 59), QTimeZone(3600)); };
        x.NumberLocale = QLocale(QLocale::French, QLocale::France);
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("Catalogue"))));
        QCOMPARE(x.FFilename, dir.filePath(QStringLiteral("REX1 - Catalogue.rex")));
        runExport(x, 3, fillCatalogue);
        const QByteArray got = readFile(x.FFilename);
        const QByteArray expected = referenceBytes(QStringLiteral("REX1 - Catalogue.rex"));
        QVERIFY2(got == expected, qPrintable(firstDifference(got, expected)));
        QCOMPARE(x.CountWorks, 3);
        QCOMPARE(x.ExportFormat, QStringLiteral("REX1"));
    }

    // Numbers in the general form of the locale: shortest, at most 15
    // significant digits, its decimal separator, never a thousands one.
    void writesLocaleNumbers_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("french");
        QTest::addColumn<QString>("english");
        QTest::newRow("50") << 50.0 << QStringLiteral("50") << QStringLiteral("50");
        QTest::newRow("12.5") << 12.5 << QStringLiteral("12,5") << QStringLiteral("12.5");
        QTest::newRow("a third") << 100.0 / 3 << QStringLiteral("33,3333333333333")
                                 << QStringLiteral("33.3333333333333");
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << QStringLiteral("0,3") << QStringLiteral("0.3");
        QTest::newRow("thousands") << 1234567.25 << QStringLiteral("1234567,25") << QStringLiteral("1234567.25");
        QTest::newRow("negative") << -2.5 << QStringLiteral("-2,5") << QStringLiteral("-2.5");
        QTest::newRow("zero") << 0.0 << QStringLiteral("0") << QStringLiteral("0");
    }
    void writesLocaleNumbers()
    {
        QFETCH(double, value);
        QFETCH(QString, french);
        QFETCH(QString, english);
        QCOMPARE(RexNumber(value, QLocale(QLocale::French, QLocale::France)), french);
        QCOMPARE(RexNumber(value, QLocale(QLocale::English, QLocale::UnitedStates)), english);
    }

    void namesTheFile()
    {
        rex1Exporter x({}, QStringLiteral("REX"));
        QVERIFY(x.DefineFilename(QStringLiteral("D:\\exp\\Group A")));
        QCOMPARE(x.FFilename, QStringLiteral("D:\\exp\\REX1 - Group A.rex"));
    }

    // A run without works still has both sections and counts none.
    void writesAnEmptyRun()
    {
        QTemporaryDir dir;
        rex1Exporter x({}, QStringLiteral("REX"));
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("vide"))));
        runExport(x, 0, fillCatalogue);
        const QStringList lines = QString::fromUtf8(readFile(x.FFilename)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 10);
        QCOMPARE(lines[7], QStringLiteral("### END OF DATA"));
        QCOMPARE(lines[8], QStringLiteral("### WORK(S): 0"));
    }
};

VESK_TEST_MAIN(TestCatalogExportRex1)
#include "tst_catalogexport_rex1.moc"
