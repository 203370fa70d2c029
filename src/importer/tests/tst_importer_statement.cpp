// A generated royalty statement read by every text engine: the records
// handed over (their count, the sum of each amount column, the dates and the
// texts) are those worked out while it was written.
#include "StatementFixture.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;
using namespace vesk::test;

// Each data row writes a fresh statement to disk, imports it with one engine, and compares the
// figures gathered by the reader with those the writer returned. The rows differ only in encoding,
// engine and extra filter attributes, so one set of checks serves them all.
class TestImporterStatement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void recordsAsWritten_data();
    void recordsAsWritten();
};

void TestImporterStatement::recordsAsWritten_data()
{
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("extra");
    // The flag and the engine's suffix must agree: false writes Ansi, which needs ".cp1252", while
    // a bare engine name reads UTF-8.
    QTest::newRow("cp1252, stream") << false << "stream.cp1252"
                                    << "";
    // The whole-file reader joins line breaks inside quotes only when it reconciles; the other
    // engines do so unasked.
    QTest::newRow("cp1252, whole file reconciled") << false << "fileread.cp1252"
                                                   << "reconcile=\"1\"";
    QTest::newRow("utf8, stream") << true << "stream"
                                  << "";
    QTest::newRow("utf8, whole file reconciled") << true << "fileread"
                                                 << "reconcile=\"1\"";
    QTest::newRow("utf8, memory map") << true << "memorymap"
                                      << "";
}

void TestImporterStatement::recordsAsWritten()
{
    QFETCH(bool, utf8);
    QFETCH(QString, engine);
    QFETCH(QString, extra);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("releve.csv"));
    // Long enough for every reader's buffer to cut multi-byte characters.
    const StatementWritten w = WriteStatement(path, 6000, utf8 ? StatementEncoding::Utf8 : StatementEncoding::Ansi, 5);
    // Without quoted breaks and malformed values in the file, the comparisons below would pass
    // without exercising those cases.
    QVERIFY(w.quotedBreaks > 10);
    QVERIFY(w.malformed > 0);
    TImporter imp;
    StatementReader reader(imp);
    QStringList log;
    const impProcessResultStatus status =
        reader.run(path, engine, extra, [&](TImporter*, const QString& m, bool, int) { log << m; });
    QCOMPARE(status, prsOk);
    const StatementFigures& got = reader.figures;
    const StatementFigures& want = w.expected;
    QCOMPARE(got.records, want.records);
    for (int i = 0; i < StatementFigures::Amounts; ++i)
        QCOMPARE(got.sums[std::size_t(i)], want.sums[std::size_t(i)]);
    QCOMPARE(got.quantity, want.quantity);
    QCOMPARE(got.dayNumbers, want.dayNumbers);
    // Compared with zero because matching day numbers alone would not reveal a stray time of day.
    QCOMPARE(got.datesOffMidnight, 0);
    QCOMPARE(got.textHash, want.textHash);
    // The match is on a whole log entry, not a part of one.
    QVERIFY(log.contains(QStringLiteral("Import terminé")));
}

VESK_TEST_MAIN(TestImporterStatement)
#include "tst_importer_statement.moc"
