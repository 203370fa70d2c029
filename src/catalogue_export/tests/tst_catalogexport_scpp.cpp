/*
 * Checks the sound recording declaration as a whole and then its parts: recording ids, territory
 * codes and durations. The whole-file tests build a ScppExporter on the tables from references(),
 * call DefineFilename and runExport, and compare the XML, the counters and the reports sent to the
 * callback with fixed results. Both share the labels and discs of references(), so a change there
 * can alter the expected bytes, messages and licensor count. The remaining tests call free
 * functions and need no exporter.
 */
#include "TextWritersFixture.h"

#include "catalogue_export/catalogexport_scpp.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QXmlStreamReader>

using namespace vesk;
using namespace textwriters;

namespace {
// Both discs belong to work 101: the first has its label id and totals, the second has neither,
// which gives the report for "Sans Id".
std::shared_ptr<ScppReferenceTables> references()
{
    auto r = std::make_shared<ScppReferenceTables>();
    r->AddLabelCode(QStringLiteral("ALPHA RECORDS"), QStringLiteral("LBL001"));
    r->AddLabelCode(QStringLiteral("Alpha Records"), QStringLiteral("LBL999")); // the same key again
    r->AddLabelCode(QStringLiteral("Zel Records"), QStringLiteral("LBL002"));
    ScppDisc d;
    d.rec_albumref = QStringLiteral("ZEL001");
    d.rec_albumtitle = QStringLiteral("Album & Co");
    d.rec_upc = QStringLiteral("3760000000017");
    d.rec_label = QStringLiteral("Zel Records");
    d.rec_performer = QStringLiteral("Chanteur Un");
    d.totaltime = 3725;
    d.nbtracks = 2;
    d.labelscppid = QStringLiteral("LBL002");
    r->AddDisc(101, d);
    ScppDisc bare;
    bare.rec_albumref = QStringLiteral("ZEL002");
    bare.rec_albumtitle = QStringLiteral("Best of");
    bare.rec_label = QStringLiteral("Sans Id");
    r->AddDisc(101, bare);
    return r;
}

// Elements with their attributes and texts, in document order: how two XML
// files are compared element by element.
QStringList elementsOf(const QByteArray& xml, QString* error)
{
    QStringList out;
    QXmlStreamReader r(xml);
    // atEnd() also becomes true on a parse error, so broken XML ends the loop, and the entries
    // read so far are still returned.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            QString e = QStringLiteral("<") + r.qualifiedName().toString();
            for (const QXmlStreamAttribute& a : r.attributes())
                e += u' ' + a.qualifiedName().toString() + u'=' + a.value().toString();
            out << e;
        } else if (r.isEndElement()) {
            out << QStringLiteral("</") + r.qualifiedName().toString();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            // Text made only of white space is skipped, so indentation does not enter the
            // comparison.
            out << r.text().toString();
        }
    }
    if (r.hasError())
        *error = r.errorString() + QStringLiteral(" at line ") + QString::number(r.lineNumber());
    return out;
}
} // namespace

class TestCatalogExportScpp : public QObject {
    Q_OBJECT

private slots:
    // The declaration of the small catalogue: byte for byte, well-formed,
    // element by element; recordings without a duration and labels without
    // an id reported.
    void writesTheReferenceFile()
    {
        QTemporaryDir dir;
        // It has to exist before the exporter, whose constructor already reports the repeated
        // label key.
        RecordingPrompter prompter;
        QStringList reports;
        ScppExporter x([&](AbstractExporter*, const TExportReport& r) { reports << describe(r); },
                       QStringLiteral("SCPP"), 1234, QStringLiteral("Zel & Fils"), true, references());
        QCOMPARE(prompter.messages, QStringList{QStringLiteral("LabelSCPPid: Alpha Records : clé dupliquée")});
        x.ExportDT = QDateTime(QDate(2023, 2, 28), QTime(14, 5, 9), QTimeZone(3600));
        x.ProgramVersion = QStringLiteral("11.001.22k");
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("Catalogue"))));
        QCOMPARE(x.filename, dir.filePath(QStringLiteral("20230228140509_phonos.xml")));
        QCOMPARE(x.FFilename, dir.filePath(QStringLiteral("SCPP - Catalogue")));
        runExport(x, 3, fillCatalogue);
        QCOMPARE(x.NbPhonogrammes, 2);

        const QByteArray got = readFile(x.filename);
        const QByteArray expected = referenceBytes(QStringLiteral("20230228140509_phonos.xml"));
        QVERIFY2(got == expected, qPrintable(firstDifference(got, expected)));

        QString error;
        // The first three bytes are left out of the parse; the byte comparison above still covers
        // them.
        const QStringList elements = elementsOf(got.mid(3), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QString expectedError;
        QCOMPARE(elements, elementsOf(expected.mid(3), &expectedError));
        // The reader treats xmlns declarations as namespaces and not as attributes, so the root
        // shows xsi:schemaLocation alone.
        QCOMPARE(elements.first(), QStringLiteral("<DoSRM:DeclarationOfSoundRecordingsMessage xsi:schemaLocation=")
                                       + ScppSchema::NamespaceURI + u' ' + ScppSchema::SchemaURL);
        QCOMPARE(elements.count(QStringLiteral("<SoundRecording")), 2);

        // The last field names what is concerned: a label without an id, or the ISRC of a
        // recording without a duration. The reports of work 101 come before those of work 103.
        QCOMPARE(reports, (QStringList{
                              QStringLiteral("301|1|101|W|0||Sans Id"),
                              QStringLiteral("302|1|101|W|0||UKZ039900002"),
                              QStringLiteral("301|1|103|W|0||Inconnu"),
                          }));
        QCOMPARE(ReportClassMessage(301), QStringLiteral("Id SCPP du label inconnu"));
        QCOMPARE(ReportClassMessage(302), QStringLiteral("Information de durée manquante : %s"));
    }

    // Without a licence, or without a label on the work, no licensor.
    void writesALicensorOnlyWhenLicensed()
    {
        // The repeated key in references() raises a message for each exporter built here too; this
        // prompter takes them, and the test does not read them.
        RecordingPrompter prompter;
        for (const bool licensed : {false, true}) {
            QTemporaryDir dir;
            ScppExporter x({}, QStringLiteral("SCPP"), 1, QStringLiteral("Zel"), licensed, references());
            QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("t"))));
            runExport(x, 3, fillCatalogue);
            // the work of the third recording has no label: one licensor at most
            QCOMPARE(x.sl.Lines().count(QStringLiteral("    <Licensor>")), licensed ? 1 : 0);
        }
    }

    void computesTheRecordingId_data()
    {
        QTest::addColumn<int>("company");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("id");
        // The id is 4 digits of company, 8 of code and a key of 2. The expected keys fit weights
        // 13 down to 2 on the twelve digits, the sum taken modulo 101, subtracted from 101 and cut
        // to its last two digits. Here 1*13 + 2*12 + 3*11 + 4*10 + 4*3 + 2*2 = 126, which leaves
        // 25, and 101 - 25 = 76.
        QTest::newRow("1234 and 42") << 1234 << 42 << QStringLiteral("12340000004276");
        QTest::newRow("zeros") << 0 << 0 << QStringLiteral("00000000000001");
        // A number that is too long loses its last digits, not its first: 123456789 becomes
        // 12345678.
        QTest::newRow("code cut to 8 digits") << 1234 << 123456789 << QStringLiteral("12341234567837");
        QTest::newRow("company cut to 4 digits") << 123456 << 1 << QStringLiteral("12340000000190");
        // 4*5 + 9*4 + 9*3 + 9*2 = 101 leaves 0, and 101 cut to two digits is 01.
        QTest::newRow("sum a multiple of 101") << 0 << 4999 << QStringLiteral("00000000499901");
        QTest::newRow("key of 100 is 00") << 0 << 5899 << QStringLiteral("00000000589900");
    }
    void computesTheRecordingId()
    {
        QFETCH(int, company);
        QFETCH(int, code);
        QFETCH(QString, id);
        QCOMPARE(ScppRecordingId(company, code), id);
        QCOMPARE(ScppRecordingKey(id.left(12)), id.right(2));
    }

    void mapsTheTerritory_data()
    {
        QTest::addColumn<QString>("isrc");
        QTest::addColumn<QString>("territory");
        QTest::newRow("UK") << QStringLiteral("UKZ039900002") << QStringLiteral("GB");
        QTest::newRow("QM") << QStringLiteral("QMZ039900002") << QStringLiteral("US");
        QTest::newRow("QZ") << QStringLiteral("QZZ039900002") << QStringLiteral("US");
        QTest::newRow("DG") << QStringLiteral("DGZ039900002") << QStringLiteral("US");
        QTest::newRow("FX") << QStringLiteral("FXZ039900002") << QStringLiteral("FR");
        QTest::newRow("DE as it is") << QStringLiteral("DEZ039900002") << QStringLiteral("DE");
        QTest::newRow("lower case") << QStringLiteral("uk1") << QStringLiteral("GB");
    }
    void mapsTheTerritory()
    {
        QFETCH(QString, isrc);
        QFETCH(QString, territory);
        QCOMPARE(ScppTerritoryCode(isrc.left(2)), territory);
    }

    void writesDurations_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("total");
        QTest::newRow("185 s") << 185 << QStringLiteral("PT3M5S") << QStringLiteral("PT00H03M05S");
        // The first form does not carry minutes into hours, 62 * 60 + 5 = 3725, while the total
        // form splits the same value into 1 h 2 min 5 s with two digits each.
        QTest::newRow("3725 s") << 3725 << QStringLiteral("PT62M5S") << QStringLiteral("PT01H02M05S");
        QTest::newRow("a minute") << 60 << QStringLiteral("PT1M0S") << QStringLiteral("PT00H01M00S");
        QTest::newRow("past a day") << 90061 << QStringLiteral("PT1501M1S") << QStringLiteral("PT01H01M01S");
    }
    void writesDurations()
    {
        QFETCH(int, seconds);
        QFETCH(QString, duration);
        QFETCH(QString, total);
        QCOMPARE(ScppDuration(seconds), duration);
        QCOMPARE(ScppTotalDuration(seconds), total);
    }
};

VESK_TEST_MAIN(TestCatalogExportScpp)
#include "tst_catalogexport_scpp.moc"
