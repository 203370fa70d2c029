/*
 * Tests TBulkImporterModel without its window, by setting its edit fields, loading a preview and
 * importing the rows through callbacks. Most tests write a small file to a temporary folder, call
 * LoadPreview() to fill names and rows, then run importAll(), which collects in a Posted whatever
 * the start, row and stop callbacks receive. Shown() is called first where the type and line limit
 * it fills in are wanted. The static helpers for column letters and field names are checked on
 * their own.
 */
#include "importer/zelBulkImporter.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "testsupport/TestMain.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace vesk;

namespace {

// The QFile closes when it goes out of scope, so the content is on disk before the model opens the
// returned path. The path is valid only while dir lives.
QString write(QTemporaryDir& dir, const char* name, const QByteArray& content)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

// One entry per callback call, so a test can also see that stop came exactly once and with which
// result.
struct Posted {
    QStringList rows;
    QList<int> numbers;
    QString start;
    QList<bool> stops;
};

// Returns the message of Import(). The start callback's file and tab are joined as "name/tab", so
// a CSV file, which has no tab, gives "r.csv/".
QString importAll(TBulkImporterModel& m, Posted& p)
{
    return m.Import(
        nullptr, [&](void*, const QString& f, const QString& t) { p.start = QFileInfo(f).fileName() + u'/' + t; },
        [&](void*, int n, const QString& json) {
            p.numbers << n;
            p.rows << json;
        },
        [&](void*, bool ok) { p.stops << ok; });
}

} // namespace

class TestBulkImporter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnLetters_data();
    void columnLetters();
    void fieldNames();
    void escaping();
    void csvPreviewAndRows();
    void headerLineAndLimits();
    void makeHeadersUnique();
    void workbook();
    void fixedTypeAndFailures();
};

// There is no letter for zero, so this is not plain base 26: after Z (25) comes AA (26), 51 is AZ,
// and 701 = 26 + 26 * 26 - 1 is ZZ, the last name of two letters. A negative column gives "?".
void TestBulkImporter::columnLetters_data()
{
    QTest::addColumn<int>("c");
    QTest::addColumn<QString>("letters");
    QTest::newRow("A") << 0 << "A";
    QTest::newRow("Z") << 25 << "Z";
    QTest::newRow("AA") << 26 << "AA";
    QTest::newRow("AZ") << 51 << "AZ";
    QTest::newRow("BA") << 52 << "BA";
    QTest::newRow("ZZ") << 701 << "ZZ";
    QTest::newRow("negative") << -1 << "?";
}

void TestBulkImporter::columnLetters()
{
    QFETCH(int, c);
    QFETCH(QString, letters);
    QCOMPARE(TBulkImporterModel::ColumnLetters(c), letters);
}

// A name keeps lower-case letters, digits and underscores: accents are removed, œ becomes oe, and
// blanks, apostrophes and other signs drop out. A header made only of such signs gives an empty
// name.
void TestBulkImporter::fieldNames()
{
    QCOMPARE(TBulkImporterModel::FieldName(QStringLiteral("Titre de l'œuvre")), QStringLiteral("titredeloeuvre"));
    QCOMPARE(TBulkImporterModel::FieldName(QStringLiteral("Durée_2")), QStringLiteral("duree_2"));
    QCOMPARE(TBulkImporterModel::FieldName(QStringLiteral("%!")), QString());
}

void TestBulkImporter::escaping()
{
    // A row's texts come back whole from its JSON: quotes, backslashes and
    // every control character escaped.
    TBulkImporterModel m;
    m.Names = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QString controls;
    // Starts at 1, so the null character is not part of the check.
    for (char16_t u = 1; u < 0x20; ++u)
        controls += QChar(u);
    m.Rows.push_back({QStringLiteral("5\"\\3"), QStringLiteral("a\tb\r\nc\b\f"), controls});
    // Rows are numbered from 1, so this is the row just added; names and rows are set by hand here
    // and need no preview.
    const QString json = m.RowJson(1);
    QVERIFY2(json.startsWith(QStringLiteral("{\"a\":\"5\\\"\\\\3\",\"b\":\"a\\tb\\r\\nc\\b\\f\",\"c\":\"\\u0001")),
             qPrintable(json));
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8(), &error).object();
    QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
    QCOMPARE(o.value(QStringLiteral("a")).toString(), QStringLiteral("5\"\\3"));
    QCOMPARE(o.value(QStringLiteral("b")).toString(), QStringLiteral("a\tb\r\nc\b\f"));
    QCOMPARE(o.value(QStringLiteral("c")).toString(), controls);
}

void TestBulkImporter::csvPreviewAndRows()
{
    QTemporaryDir dir;
    TBulkImporterModel m;
    m.EFilename = write(dir, "r.csv", "Titre;Durée;Note\nAime moi;3:12;\nx;;z\n\"a;b\";\"c \"\"d\"\"\";\n");
    // Sets the type from the file's extension and the line limit to 300, as the next two checks
    // show.
    m.Shown();
    QCOMPARE(m.EType, QStringLiteral("CSV"));
    QCOMPARE(m.EMaxLine, QStringLiteral("300"));
    m.LoadPreview();
    QCOMPARE(m.EDelim, QStringLiteral(";"));
    QCOMPARE(m.Names, (QStringList{"titre", "duree", "note"}));
    // Captions show the column's letter, its number from 1 and the header as written. The index
    // passed to CopyDefinition counts from 0, so index 1 gives col="2".
    QCOMPARE(m.Captions[1], QStringLiteral("B.2 Durée"));
    QCOMPARE(m.CopyDefinition(1), QStringLiteral("<field name=\"\" col=\"2\" ghregex=\"duree\" />"));
    Posted p;
    QCOMPARE(importAll(m, p), QStringLiteral("Import done, 3 line(s)"));
    // The last line holds a delimiter inside quotes and doubled quotes: "c ""d""" is read as c "d"
    // and then escaped again for JSON. Empty fields are handed over as empty strings.
    QCOMPARE(p.rows, (QStringList{"{\"titre\":\"Aime moi\",\"duree\":\"3:12\",\"note\":\"\"}",
                                  "{\"titre\":\"x\",\"duree\":\"\",\"note\":\"z\"}",
                                  "{\"titre\":\"a;b\",\"duree\":\"c \\\"d\\\"\",\"note\":\"\"}"}));
    QCOMPARE(p.numbers, (QList<int>{1, 2, 3}));
    QCOMPARE(p.stops, QList<bool>{true});
    QCOMPARE(p.start, QStringLiteral("r.csv/"));

    TBulkImporterModel d;
    // Two semicolons against one comma in the first line: the semicolon is chosen.
    d.EFilename = write(dir, "d.csv", "a;b,c;d\n1;2;3\n");
    d.LoadPreview();
    QCOMPARE(d.EDelim, QStringLiteral(";"));
    TBulkImporterModel t;
    t.EFilename = write(dir, "t.csv", "a\tb\n1\t2\n");
    t.LoadPreview();
    // A delimiter may be given as $ and its character code, the form in which a tab is shown.
    QCOMPARE(t.EDelim, QStringLiteral("$09"));
    QCOMPARE(t.Names, (QStringList{"a", "b"}));
}

void TestBulkImporter::headerLineAndLimits()
{
    QTemporaryDir dir;
    QByteArray big = "titre\n";
    for (int i = 0; i < 999; ++i)
        big += "l" + QByteArray::number(i) + "\n";
    TBulkImporterModel m;
    m.EFilename = write(dir, "b.csv", big);
    m.Shown();
    m.LoadPreview();
    Posted p;
    importAll(m, p);
    // The limit of 300 includes the header line, so 299 of the 999 data lines arrive. A limit of
    // 0, set next, means no limit.
    QCOMPARE(p.rows.size(), 299);
    m.EMaxLine = QStringLiteral("0");
    m.LoadPreview();
    Posted all;
    importAll(m, all);
    QCOMPARE(all.rows.size(), 999);

    TBulkImporterModel h;
    h.EFilename = write(dir, "h.csv", "comment\ntitre;n\nA;1\nB;2\n");
    h.EHeaderH = 2;
    // The code after $ is decimal: 59 is the semicolon.
    h.EDelim = QStringLiteral("$59"); // the first line shows no delimiter to guess from
    h.LoadPreview();
    Posted hp;
    importAll(h, hp);
    QCOMPARE(hp.rows.first(), QStringLiteral("{\"titre\":\"A\",\"n\":\"1\"}"));
    // Numbering starts at the first line after the header, not at the top of the file.
    QCOMPARE(hp.numbers.first(), 1);
    h.EHeaderH = 9;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, h.LoadPreview());
}

void TestBulkImporter::makeHeadersUnique()
{
    QTemporaryDir dir;
    TBulkImporterModel m;
    m.EFilename = write(dir, "u.csv", "Titre;titre!;;Titre\n1;2;3;4\n");
    m.LoadPreview();
    // Loading leaves equal and empty names as they are; only MakeHeadersUnique() changes them. The
    // first "titre" keeps its name, later ones get 1 and 2, and the empty one becomes "col".
    QCOMPARE(m.Names, (QStringList{"titre", "titre", "", "titre"}));
    m.MakeHeadersUnique();
    QCOMPARE(m.Names, (QStringList{"titre", "titre1", "col", "titre2"}));
}

void TestBulkImporter::workbook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("w.xlsx"));
    auto w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xlsx);
    const int s1 = w->addSheet(QStringLiteral("Un"));
    const int s2 = w->addSheet(QStringLiteral("Deux"));
    w->writeText(s1, 0, 0, QStringLiteral("Titre"));
    w->writeText(s1, 1, 0, QStringLiteral("  A  "));
    w->writeText(s2, 0, 0, QStringLiteral("Nom"));
    // A number in the header row must give a usable name, here "3". The second row has no cell in
    // that column, which must come out as an empty string.
    w->writeNumber(s2, 0, 1, 3);
    w->writeText(s2, 1, 0, QStringLiteral("B"));
    w->save(path);
    TBulkImporterModel m;
    m.EFilename = path;
    m.Shown();
    QCOMPARE(m.EType, QStringLiteral("XLS"));
    m.EXlsTab = QStringLiteral("Deux");
    m.LoadPreview();
    QCOMPARE(m.XlsTabs, (QStringList{"Un", "Deux"}));
    QCOMPARE(m.Names, (QStringList{"nom", "3"}));
    Posted p;
    importAll(m, p);
    QCOMPARE(p.rows, QStringList{QStringLiteral("{\"nom\":\"B\",\"3\":\"\"}")});
    QCOMPARE(p.start, QStringLiteral("w.xlsx/Deux"));
    // A tab that is not in the workbook makes the model fall back to the first sheet, as the names
    // below show.
    m.EXlsTab = QStringLiteral("Trois");
    m.LoadPreview();
    QCOMPARE(m.Names, QStringList{QStringLiteral("titre")});
    // Row 2 is the first data row, as the header is row 1 of the sheet; the blanks written around
    // the A are gone.
    QCOMPARE(m.RowJson(2), QStringLiteral("{\"titre\":\"A\"}"));
}

void TestBulkImporter::fixedTypeAndFailures()
{
    QTemporaryDir dir;
    TBulkImporterModel f;
    f.EFilename = write(dir, "f.txt", "abc\n");
    // With the type FIX the preview stays empty, yet an import still ends normally: no rows, and
    // stop receives true.
    f.EType = QStringLiteral("FIX");
    f.LoadPreview();
    QVERIFY(f.Rows.empty());
    Posted p;
    QCOMPARE(importAll(f, p), QStringLiteral("Import done, 0 line(s)"));
    QCOMPARE(p.stops, QList<bool>{true});

    TBulkImporterModel bad;
    bad.EFilename = write(dir, "bad.xlsx", "not a workbook");
    // Set by hand because Shown() is not called here. A broken workbook throws and leaves no rows,
    // whereas the absent file further down gives an empty preview without an exception.
    bad.EType = QStringLiteral("XLS");
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, bad.LoadPreview());
    QVERIFY(bad.Rows.empty());

    TBulkImporterModel missing;
    missing.EFilename = dir.filePath(QStringLiteral("none.csv"));
    missing.LoadPreview();
    QVERIFY(missing.Rows.empty());

    TBulkImporterModel failing;
    failing.EFilename = write(dir, "ok.csv", "a\n1\n2\n");
    failing.LoadPreview();
    Posted fp;
    // An exception from the row callback does not leave Import(): its text becomes the returned
    // message and stop receives false. Row 1 stays posted, so nothing is taken back. The empty
    // start callback shows that it may be left out.
    const QString msg = failing.Import(
        nullptr, {},
        [&](void*, int n, const QString&) {
            if (n == 2)
                throw std::runtime_error("disque plein");
            fp.numbers << n;
        },
        [&](void*, bool ok) { fp.stops << ok; });
    QCOMPARE(msg, QStringLiteral("disque plein"));
    QCOMPARE(fp.numbers, QList<int>{1});
    QCOMPARE(fp.stops, QList<bool>{false});
}

// The moc output is included last because the Q_OBJECT class is defined in this source file and
// not in a header.
VESK_TEST_MAIN(TestBulkImporter)
#include "tst_bulkimporter.moc"
