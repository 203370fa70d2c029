/*
 * Runs IRSExporter and the free function IrsNumber against known input, and checks both the file
 * on disk and the reports handed to the callback. A run follows a fixed path: build the exporter
 * with its settings, set ExportDT, call DefineFilename, then let runExport fill one TWork per
 * index and write the file. Works that do not qualify reach the callback as report classes 401 to
 * 403 instead of the file. The remaining tests call the exporter's parts directly, without writing
 * a file.
 */
#include "TextWritersFixture.h"

#include "catalogue_export/catalogexport_irs.h"
#include "testsupport/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace vesk;
using namespace textwriters;

namespace {
// The values are picked to need conversion or escaping: an IPI with leading zeros, a sender name
// with an accent and double quotes, and a receiver code that ends up in the JSON both as text and
// as a number.
IrsSettings settings()
{
    IrsSettings s;
    s.registeringcompany_IPI = QStringLiteral("00123456789");
    s.registeringcompany_SenderID = QStringLiteral("Éditions \"Zel\"");
    s.registeringcompany_Email = QStringLiteral("iswc@zel.example");
    s.Submitter_3LetterCode = QStringLiteral("ABC");
    s.Receiver_3LetterCode = QStringLiteral("058");
    return s;
}

// 14:05:09 at UTC+1.
QDateTime fixedTime()
{
    // QTimeZone takes its offset in seconds, so 3600 is one hour. With the offset fixed here, the
    // result does not depend on the time zone of the machine running the test.
    return QDateTime(QDate(2023, 2, 28), QTime(14, 5, 9), QTimeZone(3600));
}

// The catalogue and a fourth work like the first, without recordings and
// with a backslash in its title.
void fillWithFourth(TWork& w, int i)
{
    // Index 3 borrows the data of index 0 and then changes what must differ. The new idoeu keeps
    // it a work of its own, and clearing reclist leaves it no ISRC to write.
    fillCatalogue(w, i == 3 ? 0 : i);
    if (i == 3) {
        w.idoeu = 104;
        w.title = QStringLiteral("C:\\chemin\\titre");
        w.reclist.Clear();
    }
}

} // namespace

// One holder of a data row. Both pointers refer to string literals, which live as long as the
// program, so copying a Holder into the test table is enough.
struct Holder {
    const char* role;
    const char* ipi;
};
Q_DECLARE_METATYPE(Holder)

class TestCatalogExportIrs : public QObject {
    Q_OBJECT

private slots:
    // The request for the small catalogue, byte for byte, then read as JSON
    // member by member; the works with an ISWC or without holders are left
    // out and reported.
    void writesTheReferenceFile()
    {
        QTemporaryDir dir;
        RecordingPrompter prompter;
        QStringList reports;
        // The callback keeps a reference to reports, so the list is declared before the exporter
        // and outlives it.
        IRSExporter x([&](AbstractExporter*, const TExportReport& r) { reports << describe(r); },
                      QStringLiteral("ISWC"), settings());
        // ExportDT has to be set before DefineFilename, because the date and time become part of
        // the file name.
        x.ExportDT = fixedTime();
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("Catalogue"))));
        // The name carries the local time, 14-05-09, while the header inside the file carries UTC,
        // 13:05:09. The 058 and ABC come from the receiver and submitter codes in settings().
        const QString name = QStringLiteral("ISWCP_2023-02-28T14-05-09_058_ABC_315_Resolutions.json");
        QCOMPARE(x.filename, dir.filePath(name));
        // filename is the JSON that gets written; FFilename keeps the given base name behind an
        // "IRS - " prefix.
        QCOMPARE(x.FFilename, dir.filePath(QStringLiteral("IRS - Catalogue")));
        runExport(x, 4, fillWithFourth);
        const QByteArray got = readFile(x.filename);
        const QByteArray expected = referenceBytes(name);
        QVERIFY2(got == expected, qPrintable(firstDifference(got, expected)));
        QCOMPARE(reports,
                 (QStringList{QStringLiteral("401|0|102|W|102|Sans ayants droit|Aucun/mauvais acteur(s) dans l'oeuvre"),
                              QStringLiteral("403|0|103|W|103|Troisième|L'œuvre a déjà un code ISWC")}));

        QJsonParseError error;
        // mid(3) drops the three bytes in front of the JSON text, the length of a UTF-8 byte order
        // mark, so that the parser starts at the opening brace.
        const QJsonDocument doc = QJsonDocument::fromJson(got.mid(3), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject root = doc.object();
        // Counting the members makes an extra one fail too, which the lookups by name below would
        // not notice.
        QCOMPARE(root.keys().size(), 3);
        QCOMPARE(root[u"$schema"].toString(), QStringLiteral("./iswc_publisher_schema.json"));
        const QJsonObject header = root[u"fileHeader"].toObject();
        QCOMPARE(header.keys().size(), 5);
        QCOMPARE(header[u"submittingAgency"].toString(), QStringLiteral("058"));
        // The same 058 appears twice in the header: as text with its zero in submittingAgency, and
        // as the number 58 here.
        QCOMPARE(header[u"submittingSourcedb"].toInteger(), 58);
        const QJsonObject publisher = header[u"submittingPublisher"].toObject();
        QCOMPARE(publisher[u"name"].toString(), QStringLiteral("Éditions \"Zel\""));
        QCOMPARE(publisher[u"nameNumber"].toInteger(), 123456789);
        QCOMPARE(publisher[u"email"].toString(), QStringLiteral("iswc@zel.example"));
        // 14:05:09 at UTC+1, written as the UTC time its "Z" announces
        QCOMPARE(header[u"fileCreationDateTime"].toString(), QStringLiteral("2023-02-28T13:05:09.000Z"));
        QCOMPARE(header[u"receivingAgency"].toString(), QStringLiteral("315"));
        const QJsonArray subs = root[u"findSubmissions"].toArray();
        // Four works go in; 102 and 103 are reported, which leaves 101 and 104.
        QCOMPARE(subs.size(), 2);
        const QJsonObject first = subs[0].toObject();
        QCOMPARE(first[u"submissionId"].toInteger(), 1);
        QCOMPARE(first[u"workcode"].toString(), QStringLiteral("101"));
        // The default of true makes a missing member fail, since toBool would otherwise return
        // false for it.
        QCOMPARE(first[u"disambiguation"].toBool(true), false);
        QCOMPARE(first[u"originalTitle"].toString(), QStringLiteral("Le \"Vent\"; du soir"));
        const QJsonArray parties = first[u"interestedParties"].toArray();
        QCOMPARE(parties.size(), 3);
        QCOMPARE(parties[1].toObject()[u"nameNumber"].toInteger(), 234567890);
        QCOMPARE(parties[1].toObject()[u"role"].toString(), QStringLiteral("C"));
        QCOMPARE(first[u"additionalIdentifiers"].toObject()[u"isrcs"].toArray(),
                 (QJsonArray{QStringLiteral("FRZ039900001"), QStringLiteral("UKZ039900002")}));
        const QJsonObject second = subs[1].toObject();
        // Submission ids count the works written, not the works read: the fourth work gets 2.
        QCOMPARE(second[u"submissionId"].toInteger(), 2);
        QCOMPARE(second[u"originalTitle"].toString(), QStringLiteral("C:\\chemin\\titre"));
        // Without recordings the member is absent altogether, not present with an empty list.
        QVERIFY(!second.contains(u"additionalIdentifiers"));
    }

    // Which works are asked about, and what is reported for the others.
    void qualifiesAWork_data()
    {
        QTest::addColumn<QString>("iswc");
        QTest::addColumn<QList<Holder>>("holders");
        QTest::addColumn<QStringList>("reports"); // class|type|object type|object id
        QTest::addColumn<int>("parties");         // -1: no submission
        // Blanks around the code do not hide it, and the work is reported with 403 alone.
        QTest::newRow("has an ISWC") << QStringLiteral(" T0000000011 ") << QList<Holder>{{"C", "123"}}
                                     << QStringList{QStringLiteral("403|0|W|1")} << -1;
        QTest::newRow("no holder") << QString() << QList<Holder>{} << QStringList{QStringLiteral("401|0|W|1")} << -1;
        // Both holders have a numeric IPI, but neither role counts as an interested party, so the
        // result equals that of a work without holders.
        QTest::newRow("only CE and SE") << QString() << QList<Holder>{{"CE", "123"}, {"SE", "456"}}
                                        << QStringList{QStringLiteral("401|0|W|1")} << -1;
        // One bad IPI drops the whole work, although the first creator is fine. Holder ids start
        // at 10, so the second holder is 11; its IPI of blanks counts as missing.
        QTest::newRow("a creator without IPI")
            << QString() << QList<Holder>{{"C", "123"}, {"A", "  "}}
            << QStringList{QStringLiteral("402|2|AD|11"), QStringLiteral("401|0|W|1")} << -1;
        // Each holder at fault gets its own 402, and the work's 401 follows once, after them.
        QTest::newRow("two without IPI") << QString() << QList<Holder>{{"C", ""}, {"E", ""}}
                                         << QStringList{QStringLiteral("402|2|AD|10"), QStringLiteral("402|2|AD|11"),
                                                        QStringLiteral("401|0|W|1")}
                                         << -1;
        QTest::newRow("an IPI that is no number")
            << QString() << QList<Holder>{{"C", "12A45"}}
            << QStringList{QStringLiteral("402|2|AD|10"), QStringLiteral("401|0|W|1")} << -1;
        QTest::newRow("every kept role") << QString() << QList<Holder>{{"CA", "1"}, {"A", "2"}, {"C", "3"}, {"AD", "4"},
                                                                       {"AR", "5"}, {"E", "6"}, {"SE", ""}, {"I", ""}}
                                         << QStringList{} << 6;
        // Equal holders are not merged; both lines are written.
        QTest::newRow("a holder twice") << QString() << QList<Holder>{{"C", "1"}, {"C", "1"}} << QStringList{} << 2;
    }
    void qualifiesAWork()
    {
        QFETCH(QString, iswc);
        QFETCH(QList<Holder>, holders);
        QFETCH(QStringList, reports);
        QFETCH(int, parties);
        QTemporaryDir dir;
        RecordingPrompter prompter;
        QStringList got;
        IRSExporter x(
            [&](AbstractExporter*, const TExportReport& r) {
                got << QString::number(r.ReportClass) + u'|' + QString::number(int(r.ReportType)) + u'|' + r.ObjectType
                           + u'|' + QString::number(r.ObjectId);
            },
            QStringLiteral("ISWC"), settings());
        x.ExportDT = fixedTime();
        QVERIFY(x.DefineFilename(dir.filePath(QStringLiteral("t"))));
        runExport(x, 1, [&](TWork& w, int) {
            w.Clear();
            w.idoeu = 1;
            w.title = QStringLiteral("T");
            w.iswc = iswc;
            int id = 10;
            for (const Holder& h : holders)
                addHolder(w, id++, h.role, u'A', QStringLiteral("X"))->ipicode = QLatin1String(h.ipi);
        });
        QCOMPARE(got, reports);
        // With no work kept, the run leaves no file behind and tells the user so. There is nothing
        // to parse, hence the return.
        if (parties < 0) {
            QCOMPARE(x.NbOeuvres, 0);
            QVERIFY(!QFile::exists(x.filename));
            QCOMPARE(prompter.messages, QStringList{QStringLiteral("Aucune œuvre à exporter")});
            return;
        }
        const QJsonObject root = QJsonDocument::fromJson(readFile(x.filename).mid(3)).object();
        const QJsonArray subs = root[u"findSubmissions"].toArray();
        QCOMPARE(subs.size(), 1);
        QCOMPARE(subs[0].toObject()[u"interestedParties"].toArray().size(), parties);
    }

    // A code made of digits loses its leading zeros and surrounding blanks but keeps one digit
    // when it is all zeros. Anything else gives a null string.
    void writesCodesAsNumbers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::newRow("leading zeros") << QStringLiteral("00123456789") << QStringLiteral("123456789");
        QTest::newRow("agency") << QStringLiteral("058") << QStringLiteral("58");
        QTest::newRow("zeros") << QStringLiteral("000") << QStringLiteral("0");
        QTest::newRow("blanks around") << QStringLiteral(" 42 ") << QStringLiteral("42");
        QTest::newRow("letters") << QStringLiteral("I-123") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void writesCodesAsNumbers()
    {
        QFETCH(QString, code);
        QFETCH(QString, number);
        QCOMPARE(IrsNumber(code), number);
        // QString treats null and empty as equal, so the comparison above cannot tell them apart;
        // nullness is checked separately.
        QCOMPARE(IrsNumber(code).isNull(), number.isNull());
    }

    // A company IPI that is no number cannot head the file: the export
    // fails with a message rather than write a file the recipient rejects.
    void refusesACompanyIpiThatIsNoNumber()
    {
        IrsSettings s = settings();
        s.registeringcompany_IPI = QStringLiteral("ABC");
        // No callback and no file name are needed, as the header step is called directly and
        // throws.
        IRSExporter x({}, QStringLiteral("ISWC"), s);
        QVERIFY_THROWS_EXCEPTION(CatalogueExportError, x.AddFileHeaders());
    }

    void registersItsReportClasses()
    {
        IRSExporter x({}, QStringLiteral("ISWC"), settings());
        QCOMPARE(ReportClassMessage(401), QStringLiteral("Aucun/mauvais acteur(s) dans l'oeuvre"));
        QCOMPARE(ReportClassMessage(402), QStringLiteral("IPI manquant pour un acteur"));
        QCOMPARE(ReportClassMessage(403), QStringLiteral("L'œuvre a déjà un code ISWC"));
    }
};

VESK_TEST_MAIN(TestCatalogExportIrs)
#include "tst_catalogexport_irs.moc"
