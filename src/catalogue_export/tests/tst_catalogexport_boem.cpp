/*
 * Checks the CSV that BoemExporter writes, the name it gives the file and its question before
 * replacing one. Each test calls DefineFilename first, because that settles FFilename, the path
 * the exporter writes to and the test reads back. Full runs go through runExport, with either the
 * shared catalogue or a work of one holder. Where an answer from the user is needed, a
 * RecordingPrompter gives it and keeps the question.
 */
#include "TextWritersFixture.h"

#include "catalogue_export/catalogexport_boem.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;
using namespace textwriters;

class TestCatalogExportBoem : public QObject {
    Q_OBJECT

private slots:
    // The small catalogue, byte for byte: creators before publishers, the
    // representative's IPI, quoting of ";", quotes and line breaks, the
    // year of registration, decimals.
    void writesTheReferenceFile()
    {
        QTemporaryDir dir;
        RecordingPrompter prompter;
        // Declared before the exporter, whose callback writes into it, so it outlives the
        // exporter.
        QStringList reports;
        BoemExporter x([&](AbstractExporter*, const TExportReport& r) { reports << describe(r); },
                       QStringLiteral("BOEM"));
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("Catalogue"))));
        QCOMPARE(x.FFilename, dir.filePath(QStringLiteral("BOEM - Catalogue.csv")));
        runExport(x, 3, fillCatalogue);
        const QByteArray got = readFile(x.FFilename);
        const QByteArray expected = referenceBytes(QStringLiteral("BOEM - Catalogue.csv"));
        // Compares raw bytes, so the byte-order mark and the line ends count as well;
        // firstDifference only makes the failure readable.
        QVERIFY2(got == expected, qPrintable(firstDifference(got, expected)));
        QVERIFY(reports.isEmpty());
        QCOMPARE(x.ExportFormat, QStringLiteral("BOEM"));
        QCOMPARE(x.ExportType(), QStringLiteral("BOEM"));
    }

    // Qt Test runs namesTheFile once for each row here. The rows expect a folder to be split off
    // at a backslash too, an extension already there to keep its case without a second one, and a
    // blank name to become the bare format name.
    void namesTheFile_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows folder") << QStringLiteral("D:\\exp\\Group A")
                                        << QStringLiteral("D:\\exp\\BOEM - Group A.csv");
        QTest::newRow("has .csv") << QStringLiteral("/tmp/x/Liste.CSV") << QStringLiteral("/tmp/x/BOEM - Liste.CSV");
        QTest::newRow("blank") << QString() << QStringLiteral("BOEM.csv");
    }
    void namesTheFile()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, expected);
        // No report callback is needed, as nothing is exported; only the name is worked out.
        BoemExporter x({}, QStringLiteral("BOEM"));
        QVERIFY(x.DefineFilename(proposed));
        QCOMPARE(x.FFilename, expected);
        QCOMPARE(x.Exp.FFileName, expected);
    }

    // An existing file is replaced only when the user says so; the question
    // names the file as it is, "%1" in it included.
    void asksBeforeReplacingAFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("BOEM - 100%1.csv"));
        // An empty file is enough, since the question depends on the file being there and not on
        // its content.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        {
            // The prompter is not passed to the exporter. Its own block ends it before the second
            // one is made, so the two answers cannot mix.
            RecordingPrompter no;
            no.answers << Answer::Cancel;
            BoemExporter x({}, QStringLiteral("BOEM"));
            // The proposed name has neither prefix nor extension; the exporter must turn "100%1"
            // into the path created above before it looks for the file.
            QVERIFY(!x.DefineFilename(dir.filePath(QStringLiteral("100%1"))));
            QCOMPARE(no.messages,
                     QStringList{QStringLiteral("Le fichier ") + path + QStringLiteral(" existe déjà, l'écraser ?")});
        }
        RecordingPrompter yes;
        yes.answers << Answer::Yes;
        BoemExporter x({}, QStringLiteral("BOEM"));
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("100%1"))));
    }

    // The shares as the decimal column writes them, and the collecting flag.
    void writesSharesAndCollection_data()
    {
        QTest::addColumn<double>("share");
        QTest::addColumn<bool>("controlled");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected"); // coll;part
        // The flag is 1 for a controlled holder and 3 for one that is not, but stays empty for a
        // performer even when controlled. Shares have a decimal point, no trailing zeros and at
        // most eight decimals in these rows: 100 / 3 gives 33.33333333.
        QTest::newRow("12.5") << 12.5 << true << QStringLiteral("C") << QStringLiteral("1;12.5");
        QTest::newRow("100") << 100.0 << false << QStringLiteral("A") << QStringLiteral("3;100");
        QTest::newRow("a third") << 100.0 / 3 << true << QStringLiteral("C") << QStringLiteral("1;33.33333333");
        QTest::newRow("performer") << 0.0 << true << QStringLiteral("I") << QStringLiteral(";0");
    }
    void writesSharesAndCollection()
    {
        QFETCH(double, share);
        QFETCH(bool, controlled);
        QFETCH(QString, role);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        BoemExporter x({}, QStringLiteral("BOEM"));
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("t"))));
        runExport(x, 1, [&](TWork& w, int) {
            w.Clear();
            w.idoeu = 1;
            w.title = QStringLiteral("T");
            TShareHolder* h = addHolder(w, 1, "C", u'A', QStringLiteral("X"));
            // Replaces the "C" given to addHolder but leaves the role type at 'A', so in the
            // performer row only the role differs.
            h->role = role;
            h->mechowned = share;
            h->iscontrolled = controlled;
        });
        const QStringList lines = QString::fromUtf8(readFile(x.FFilename)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4); // header, work, holder, and the end of the last line
        // Takes the seventh and eighth fields. A plain split at ";" works because the title "T"
        // and the name "X" need no quoting.
        QCOMPARE(lines[2].split(u';').mid(6, 2).join(u';'), expected);
    }
};

VESK_TEST_MAIN(TestCatalogExportBoem)
#include "tst_catalogexport_boem.moc"
