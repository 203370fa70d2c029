/*
 * Tests the zone list of the profiler in two cases: an empty list, which must write no report, and
 * a list of two zones, checked line by line and then in the written file.
 */
#include "importer/zelProfiler.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

class TestProfiler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noZoneNoFile();
    void report();
};

void TestProfiler::noZoneNoFile()
{
    TProfZonesList l;
    QTemporaryDir dir;
    QVERIFY(!l.WriteReport(dir.path()));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("profile.txt"))));
}

// Times are fractions of a day, so 3.0 / 86400 is three seconds. The shares follow from the total:
// 3 of 4 seconds gives 75,00 %. Names are found in any case and reported in lower case.
void TestProfiler::report()
{
    TProfZonesList l;
    auto read = std::make_unique<TProfZone>(QStringLiteral("Read"));
    read->fNumCalls = 2;
    read->fTotalTime = 3.0 / 86400;
    // The list takes ownership here, so read is null afterwards.
    l.Add(std::move(read));
    auto post = std::make_unique<TProfZone>(QStringLiteral("post"));
    post->fNumCalls = 1;
    post->fTotalTime = 1.0 / 86400;
    l.Add(std::move(post));
    QVERIFY(l.findByName(QStringLiteral("READ")));
    // The tests run under the French locale: a decimal comma.
    QCOMPARE(l.ReportLines(), (QStringList{"read : 2 - 00:00:03.000 (75,00 %)", "post : 1 - 00:00:01.000 (25,00 %)",
                                           "Total : 00:00:04.000"}));
    QTemporaryDir dir;
    QVERIFY(l.WriteReport(dir.path()));
    QFile f(dir.filePath(QStringLiteral("profile.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().endsWith("Total : 00:00:04.000\n"));
}

VESK_TEST_MAIN(TestProfiler)
#include "tst_profiler.moc"
