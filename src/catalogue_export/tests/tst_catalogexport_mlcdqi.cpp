/*
 * Runs the exporter on small catalogues with a fixed clock and checks the names and the
 * tab-separated contents of the four files it writes. Apart from the naming test, the path is the
 * same: set Now, call DefineFilename, let runExport feed in the works through a fill callback,
 * then read the files back. Now has to be set before DefineFilename, which already builds the time
 * stamp into the names. A slot ending in _data supplies the rows for the slot of the same name,
 * which runs once a row.
 */
#include "TextWritersFixture.h"

#include "catalogue_export/catalogexport_mlcdqi.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>
#include <QTimeZone>

using namespace vesk;
using namespace textwriters;

namespace {
// A fixed UTC offset of one hour keeps the stamp free of the machine's time zone. The single-digit
// month, minute and second check the padding: 2, 5 and 9 become 02, 05 and 09.
QDateTime fixedNow()
{
    return QDateTime(QDate(2023, 2, 28), QTime(14, 5, 9), QTimeZone(3600));
}

const QStringList kParts = {QStringLiteral("WORKS"), QStringLiteral("ALT_TITLES"), QStringLiteral("WRITERS"),
                            QStringLiteral("PUBLISHERS")};
} // namespace

class TestCatalogExportMlcDqi : public QObject {
    Q_OBJECT

private slots:
    // The four files of the small catalogue, byte for byte: each writer once,
    // blank titles left out, the controlled publishers' shares summed.
    void writesTheReferenceFiles()
    {
        QTemporaryDir dir;
        MLCDQIExporter x({}, QStringLiteral("MLC"));
        x.Now = fixedNow;
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("Catalogue"))));
        QCOMPARE(x.FFilename, dir.filePath(QStringLiteral("MLCDQI - Catalogue")));
        runExport(x, 3, fillCatalogue);
        for (const QString& part : kParts) {
            const QString name = QStringLiteral("2023-02-28-14-05-09_") + part + QStringLiteral(".tsv");
            const QByteArray got = readFile(dir.filePath(name));
            const QByteArray expected = referenceBytes(name);
            QVERIFY2(got == expected, qPrintable(name + u' ' + firstDifference(got, expected)));
        }
        // FFilename only carries the proposed name; no file may appear under it, as the output
        // goes to the four part files.
        QVERIFY(!QFile::exists(x.FFilename));
    }

    void namesTheFiles_data()
    {
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("works");
        // Only the folder of the proposed path is used here: the part files are named by stamp and
        // part alone, and a backslash path keeps its separators.
        QTest::newRow("windows folder") << QStringLiteral("D:\\exp\\Group A")
                                        << QStringLiteral("D:\\exp\\2023-02-28-14-05-09_WORKS.tsv");
        QTest::newRow("no folder") << QStringLiteral("Group A") << QStringLiteral("./2023-02-28-14-05-09_WORKS.tsv");
    }
    void namesTheFiles()
    {
        QFETCH(QString, proposed);
        QFETCH(QString, works);
        MLCDQIExporter x({}, QStringLiteral("MLC"));
        x.Now = fixedNow;
        QVERIFY(x.DefineFilename(proposed));
        QCOMPARE(x.Exp[MLCDQIExporter::Works].FFileName, works);
        QCOMPARE(x.Exp[MLCDQIExporter::Publishers].FFileName,
                 QString(works).replace(QStringLiteral("WORKS"), QStringLiteral("PUBLISHERS")));
        QCOMPARE(x.FileNamePrefix, QStringLiteral("2023-02-28-14-05-09_"));
    }

    // The collection share of the works file: the mechanical shares that the
    // controlled "E" and "CE" publishers collect, summed unrounded.
    void sumsCollectedShares_data()
    {
        QTest::addColumn<QStringList>("holders"); // role, controlled, mechcoll
        QTest::addColumn<QString>("expected");
        QTest::newRow("E and CE") << QStringList{QStringLiteral("E|1|25"), QStringLiteral("CE|1|12.5")}
                                  << QStringLiteral("37.5");
        QTest::newRow("uncontrolled left out")
            << QStringList{QStringLiteral("E|1|25"), QStringLiteral("E|0|50")} << QStringLiteral("25");
        QTest::newRow("sub-publisher left out")
            << QStringList{QStringLiteral("SE|1|25"), QStringLiteral("ADM|1|5"), QStringLiteral("E|1|10")}
            << QStringLiteral("10");
        // In doubles 0.1 + 0.2 is 0.30000000000000004, so the sum has to be rounded when it is
        // written.
        QTest::newRow("tenths") << QStringList{QStringLiteral("E|1|0.1"), QStringLiteral("CE|1|0.2")}
                                << QStringLiteral("0.3");
        // Rounding to ten significant digits comes after the sum: 66.666666666 gives 66.66666667,
        // while two shares rounded first, 33.33333333 each, would give 66.66666666.
        QTest::newRow("thirds") << QStringList{QStringLiteral("E|1|33.333333333"), QStringLiteral("CE|1|33.333333333")}
                                << QStringLiteral("66.66666667");
        QTest::newRow("none") << QStringList{} << QStringLiteral("0");
    }
    void sumsCollectedShares()
    {
        QFETCH(QStringList, holders);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        MLCDQIExporter x({}, QStringLiteral("MLC"));
        x.Now = fixedNow;
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("t"))));
        runExport(x, 1, [&](TWork& w, int) {
            w.Clear();
            w.idoeu = 5;
            w.title = QStringLiteral("T");
            int id = 1;
            for (const QString& row : holders) {
                const QStringList p = row.split(u'|');
                // The role type stays E for every row, so SE and ADM rows are left out on account
                // of their role alone.
                TShareHolder* h = addHolder(w, id++, "E", u'E', QStringLiteral("P"));
                h->role = p[0];
                h->iscontrolled = p[1] == u"1";
                h->mechcoll = p[2].toDouble();
            }
        });
        const QStringList lines =
            QString::fromUtf8(readFile(x.Exp[MLCDQIExporter::Works].FFileName)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines[1].split(u'\t').at(3), expected);
    }

    // A writer without a last name adds nothing when first, and a bare ";"
    // after another name; a writer of role type "S" is no writer.
    void joinsWriterNames()
    {
        QTemporaryDir dir;
        MLCDQIExporter x({}, QStringLiteral("MLC"));
        x.Now = fixedNow;
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("t"))));
        runExport(x, 2, [](TWork& w, int i) {
            w.Clear();
            w.idoeu = i + 1;
            if (i == 0) {
                addHolder(w, 1, "C", u'A', QStringLiteral("Sans nom"));
                addHolder(w, 2, "A", u'A', QStringLiteral("B"))->lastname = QStringLiteral("Bernard");
            } else {
                addHolder(w, 2, "A", u'A', QStringLiteral("B"))->lastname = QStringLiteral("Bernard");
                addHolder(w, 1, "C", u'A', QStringLiteral("Sans nom"));
                // This holder has a last name, so only its role type keeps "Voix" out of the
                // joined names and out of the writers file, which would otherwise split into 7
                // pieces.
                addHolder(w, 3, "I", u'S', QStringLiteral("Interprète"))->lastname = QStringLiteral("Voix");
            }
        });
        const QStringList lines =
            QString::fromUtf8(readFile(x.Exp[MLCDQIExporter::Works].FFileName)).split(QStringLiteral("\r\n"));
        QCOMPARE(lines[1].split(u'\t').at(5), QStringLiteral("Bernard"));
        QCOMPARE(lines[2].split(u'\t').at(5), QStringLiteral("Bernard;"));
        const QStringList writers =
            QString::fromUtf8(readFile(x.Exp[MLCDQIExporter::Writers].FFileName)).split(QStringLiteral("\r\n"));
        QCOMPARE(writers.size(), 6); // header, two lines a work, and the end of the last line
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file,
// where its generated code has to be compiled in.
VESK_TEST_MAIN(TestCatalogExportMlcDqi)
#include "tst_catalogexport_mlcdqi.moc"
