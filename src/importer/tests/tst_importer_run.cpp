/*
 * Runs whole imports through TImporter::DoImport on small files and checks what a caller can see
 * of them: the records handed over, the log lines, the progress events and the status fields left
 * on the importer. Input files come from the test data directory or are written to a temporary
 * directory by the test itself. Levels and their fields are declared first, then the filter XML
 * that refers to them is loaded, then file names are added, then DoImport runs and calls back. The
 * Run helper wraps that sequence for a single level; tests that need other levels or callbacks
 * drive a TImporter directly. Statement holds the reference records that the stored and generated
 * files are compared with.
 */
#include "importer/zelImporter.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

namespace {

// VESK_IMPORTER_DATA must expand to a string literal, because it is joined to the "/" at compile
// time. The result therefore contains a slash, which sameRecordsFromEveryFile uses to tell stored
// files from those it has to generate.
QString data(const char* name)
{
    return QStringLiteral(VESK_IMPORTER_DATA "/") + QLatin1String(name);
}

// What a royalty caller keeps of each record.
struct Record {
    QString title;
    // Compared with plain ==, so expected amounts should be exact in binary, as 12.5, 0.75, 1.0
    // and -3.25 are. A value such as 0.1 would depend on how each reader parses or computes it.
    double amount = 0;
    int qty = 0;
    QDate date;
    // The level's Serial at the moment the record is handed over; the first record of a run has 1.
    int serial = 0;
    bool operator==(const Record& o) const
    {
        return title == o.title && amount == o.amount && qty == o.qty && date == o.date && serial == o.serial;
    }
};

// Workbooks are generated from this list, but the csv, text, ods and fixed width files are stored,
// so a change here needs the same change in those files. The rows cover accented text, a negative
// amount, a title holding the csv delimiter and a title that a csv file can quote over two lines.
const QList<Record> Statement = {
    {QStringLiteral("L'été indien"), 12.5, 3, QDate(2024, 1, 31), 1},
    {QStringLiteral("Café noir"), 0.75, 10, QDate(2024, 2, 5), 2},
    {QStringLiteral("Deux lignes"), 1.0, 1, QDate(2024, 3, 1), 3},
    {QStringLiteral("Œuvre; avec délimiteur"), -3.25, 2, QDate(2024, 3, 15), 4},
};

// A caller with one level of royalty lines.
struct Run {
    TImporter imp;
    TImpLevel* droits;
    QList<Record> records;
    QStringList log;
    QList<impProgressEventType> events;
    // Optional hook for a test, called after the event has been added to events. It gets the
    // importer itself, so it can read its position or ask it to stop in the middle of a run.
    std::function<void(TImporter*, impProgressEventType)> onProgress;
    // The filter refers to the level and the fields by these names, so they are declared before
    // filter() is called. A filter may leave some of them out: byHeaders does not use "note", and
    // columnsFoundFromOthers does.
    Run()
    {
        droits = imp.AddLevel(nullptr, QStringLiteral("droits"));
        imp.AddFieldDef(droits, QStringLiteral("titre"), iftString, QStringLiteral("titre"), 0);
        imp.AddFieldDef(droits, QStringLiteral("montant"), iftFloat, QStringLiteral("montant"), 0);
        imp.AddFieldDef(droits, QStringLiteral("qte"), iftInteger, QStringLiteral("qte"), 0);
        imp.AddFieldDef(droits, QStringLiteral("jour"), iftDate, QStringLiteral("jour"), 0);
        imp.AddFieldDef(droits, QStringLiteral("note"), iftString, nullptr, 0);
    }
    void filter(const QString& xml) { imp.LoadFilterFromText(xml.toUtf8(), QStringLiteral("test")); }
    // Adds the files in the given order and runs the import synchronously, so records, log and
    // events are complete when it returns. If DoImport throws, the return value is lost, but what
    // the callbacks gathered so far stays in this object and can still be checked.
    impProcessResultStatus run(const QStringList& files, bool checkOnly = false, int maxLines = 0)
    {
        for (const QString& f : files)
            imp.AddFileName(f);
        return imp.DoImport(
            checkOnly, maxLines,
            [this](TImporter*, const QString& m, bool debug, int) {
                // Detail lines are left out so that tests can compare the log with exact texts;
                // noFile expects a log of a single line.
                if (!debug)
                    log << m;
            },
            [this](TImporter* s, impProgressEventType e) {
                events << e;
                if (onProgress)
                    onProgress(s, e);
            },
            [this](TImporter*, TImpZone* z) {
                // FindField gives null for a field the filter does not place. The empty QVariant
                // then turns into an empty string, 0 or a null date, so a filter with fewer
                // fields, like the one in fatalCheck, works with the same callback.
                auto value = [z](const char* name) {
                    const TImpZoneField* f = z->FindField(QLatin1String(name));
                    return f ? f->Value : QVariant();
                };
                Record r;
                r.title = value("titre").toString();
                r.amount = value("montant").toDouble();
                r.qty = value("qte").toInt();
                // Goes through QDateTime and keeps the day alone, so a time part cannot make two
                // equal dates differ. An empty value ends as a null QDate.
                r.date = value("jour").toDateTime().date();
                // Has to be read here and not after the run, because the counter belongs to the
                // level and moves on with later records.
                r.serial = z->fLevel->Serial;
                records << r;
            },
            {}, {});
    }
};

// The same royalty filter for workbooks and delimited text: columns found
// by their headers.
QString byHeaders(const QString& header)
{
    // The header argument is the complete filter element with type, delimiter and engine, placed
    // before the zones. "^Quantit" stops before the accent, so it finds both "Quantité" and
    // "Quantite", and "/i/" makes the date header match in either case. The acceptif on the title
    // asks for at least one character, which keeps lines without a title from becoming records.
    return QStringLiteral("<filtre>") + header
           + QStringLiteral("<zones><zone name=\"Lignes\" level=\"droits\" col=\"1\">"
                            "<field name=\"titre\" col=\"auto\" ghregex=\"^Titre$\" acceptif=\".\"/>"
                            "<field name=\"montant\" col=\"auto\" ghregex=\"^Montant$\"/>"
                            "<field name=\"qte\" col=\"auto\" ghregex=\"^Quantit\"/>"
                            "<field name=\"jour\" col=\"auto\" ghregex=\"/i/^date$\"/>"
                            "<newrec><condition type=\"always\"/></newrec></zone></zones></filtre>");
}

// Lays the statement out with an extra "Interprète" column that has a header and no values.
// Amounts therefore sit in column 2 and not right after the title, and a reader that counted
// filled cells instead of using the headers would take the wrong ones.
void writeStatement(const QString& path, spreadsheet::WorkbookWriter::Kind kind)
{
    auto w = spreadsheet::WorkbookWriter::create(kind);
    const int s = w->addSheet(QStringLiteral("Relevé"));
    const QStringList head{"Titre", "Interprète", "Montant", "Quantité", "Date"};
    for (int c = 0; c < head.size(); ++c)
        w->writeText(s, 0, c, head[c]);
    // Row 0 holds the headers, so record r goes to row r + 1 and the four records fill rows 1 to
    // 4. Rows 5 and 6 stay empty before the total line in row 7, so reading also has to get past a
    // gap.
    for (int r = 0; r < Statement.size(); ++r) {
        w->writeText(s, r + 1, 0, Statement[r].title);
        w->writeNumber(s, r + 1, 2, Statement[r].amount);
        w->writeNumber(s, r + 1, 3, Statement[r].qty);
        w->writeDate(s, r + 1, 4, Statement[r].date, spreadsheet::CellFormat{false, QStringLiteral("dd/mm/yyyy")});
    }
    w->writeNumber(s, 7, 2, 99); // a total line without title: refused by the title's check
    w->save(path);
}

} // namespace

// Qt Test calls a slot once for each row that the slot of the same name ending in _data supplies.
// Each test builds its own importer and files, so the tests share no changing state and can run
// alone or in another order.
class TestImporterRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameRecordsFromEveryFile_data();
    void sameRecordsFromEveryFile();
    void noFile();
    void headersNotFound();
    void readableHeaders_data();
    void readableHeaders();
    void nothingImportedSheetStillOk();
    void userAbort();
    void fatalCheck();
    void unreadableWorkbook();
    void binaryFileNamedCsv();
    void maxLinesAndCheckOnly();
    void serialsRunAcrossFiles();
    void fileBeingRead();
    void detailLinesOnlyWhenWanted();
    void parentAndChildLevels();
    void stickyDefaultsAndNullMarker();
    void columnsFoundFromOthers();
    void sheetSwitchSubZonesAndTables();
    void fileEndingInsideQuotes_data();
    void fileEndingInsideQuotes();
};

// Pairs a filter with a file. A full path from data() is a stored file, while a bare name such as
// "statement.xlsx" asks the test to write that workbook first.
void TestImporterRun::sameRecordsFromEveryFile_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("file");
    // The title "Deux lignes" is quoted over two lines in this file. This engine is used with
    // reconcile="1" to join the parts again, while the stream row below needs no such setting.
    QTest::newRow("ansi csv") << byHeaders(
        "<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" reconcile=\"1\"/>")
                              << data("statement_ansi.csv");
    // The same file is read again in the next row with the tab delimiter stated, so a failure of
    // this row alone points to the delimiter detection.
    QTest::newRow("utf16 csv, delimiter found")
        << byHeaders("<filter type=\"csv\" delim=\"auto\"/>") << data("statement_utf16.txt");
    QTest::newRow("utf16 csv, stream") << byHeaders("<filter type=\"csv\" delim=\"tab\" engine=\"stream.unicode\"/>")
                                       << data("statement_utf16.txt");
    // the stream never splits the quoted title on two lines
    QTest::newRow("ansi csv, stream") << byHeaders("<filter type=\"csv\" delim=\";\" engine=\"stream.ansi\"/>")
                                      << data("statement_ansi.csv");
    QTest::newRow("ods") << byHeaders("<filter type=\"xls\"/>") << data("statement.ods");
    QTest::newRow("xlsx") << byHeaders("<filter type=\"xls\"/>") << "statement.xlsx";
    // The filter says csv but the file is a workbook. The expected records are the same, so the
    // filter type must not force a workbook to be read as text.
    QTest::newRow("xlsx under the csv filter")
        << byHeaders("<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" reconcile=\"1\"/>") << "statement.xlsx";
    QTest::newRow("xls") << byHeaders("<filter type=\"xls\" engine=\"auto\"/>") << "statement.xls";
    // Columns are character positions here: "1-24" is a range and "41,8" a start with a length, so
    // the amount covers 41 to 48 and ends just before the quantity at 49. With no headers to
    // search, the pattern on columns 53-62 picks the statement lines: "31/01" in the date matches,
    // a line without a date does not.
    QTest::newRow("fixed width") << QStringLiteral(
        "<f><filter type=\"fix\"/><zones><zone name=\"Lignes\" level=\"droits\" col=\"1\" isactivecol=\"53-62\" "
        "isactiveregex=\"\\d\\d[-/]\\d\\d\">"
        "<field name=\"titre\" col=\"1-24\"/><field name=\"montant\" col=\"41,8\"/><field name=\"qte\" col=\"49-52\"/>"
        "<field name=\"jour\" col=\"53-62\"/><newrec><condition type=\"always\"/></newrec></zone></zones></f>")
                                 << data("statement_fixed.txt");
}

void TestImporterRun::sameRecordsFromEveryFile()
{
    QFETCH(QString, filter);
    QFETCH(QString, file);
    QTemporaryDir dir;
    if (!file.contains(u'/')) {
        const QString path = dir.filePath(file);
        // "statement.xlsx" does not end in "xls", so testing for the shorter ending is enough to
        // tell the two kinds apart.
        writeStatement(path, file.endsWith(u"xls") ? spreadsheet::WorkbookWriter::Kind::Xls
                                                   : spreadsheet::WorkbookWriter::Kind::Xlsx);
        file = path;
    }
    Run r;
    r.filter(filter);
    QCOMPARE(r.run({file}), prsOk);
    // Compares order and serials as well as values. The total line in generated workbooks would
    // show up as a fifth record if the title's check let it through.
    QCOMPARE(r.records, Statement);
    QCOMPARE(r.imp.status_action, QStringLiteral("Import terminé"));
    // Expected for the fixed width row too, although its filter looks for no header: a zone whose
    // columns are given counts as valid.
    QVERIFY(r.log.contains(QStringLiteral("Headers found, valid zones : Lignes")));
    // A run opens and closes with a status update, whatever events come between. The file events
    // below must come exactly once, as there is one file.
    QCOMPARE(r.events.first(), petStatusupdate);
    QCOMPARE(r.events.last(), petStatusupdate);
    QVERIFY(r.events.contains(petHeadersFound));
    QCOMPARE(r.events.count(petNewfile), 1);
    QCOMPARE(r.events.count(petEndFile), 1);
    // The global field holds the name without its directory and can still be read after the run.
    QCOMPARE(r.imp.GlobalFields.findByName(QStringLiteral("filename"))->GetValue().toString(),
             QFileInfo(file).fileName());
}

// An empty file list is reported through the return value, not by an exception. The two events are
// the opening and the closing status update, with no file event between them.
void TestImporterRun::noFile()
{
    Run r;
    r.filter(byHeaders("<filter type=\"csv\" delim=\";\"/>"));
    QCOMPARE(r.run({}), prsFatalError);
    QCOMPARE(r.log, QStringList{QStringLiteral("Aucun fichier à traiter")});
    QCOMPARE(r.events, (QList<impProgressEventType>{petStatusupdate, petStatusupdate}));
}

void TestImporterRun::headersNotFound()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("h.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // More lines than the search for headers reads. With 30 lines in the file, the 20 counted
    // below show that the search gave up by its own limit and not because the file ended.
    for (int i = 0; i < 30; ++i)
        f.write("x;y;z\n");
    // Closed before the run so that buffered bytes are on disk when the importer opens the file by
    // its name.
    f.close();
    Run r;
    r.filter(byHeaders("<filter type=\"csv\" delim=\";\"/>"));
    int newLines = 0;
    r.onProgress = [&](TImporter*, impProgressEventType e) { newLines += e == petNewline; };
    QCOMPARE(r.run({path}), prsHeadersNotFound);
    QCOMPARE(newLines, 20);
    QVERIFY(r.records.isEmpty());
    QVERIFY(r.log.contains(QStringLiteral("En-têtes non trouvés")));
    // The level is reported as well as the zone: "Lignes" was its one zone, and it became invalid
    // when its headers were missing.
    QVERIFY(r.log.contains(QStringLiteral("Niveau sans zone : droits")));
    QVERIFY2(r.log.contains(QStringLiteral("  Zone \"Lignes\" invalide: titre{ERR},montant{ERR},qte{ERR},jour{ERR}")),
             qPrintable(r.log.join(u'\n')));
    QCOMPARE(r.imp.status_lastresult, prsHeadersNotFound);
    QCOMPARE(r.imp.status_action, QStringLiteral("En-têtes non trouvés"));
    // what the person reads: the headers the filter looks for
    const QString expected = QStringLiteral("« Titre », « Montant », « Quantit », « date »");
    // The texts are made from the ghregex patterns in the order of the fields, without anchors and
    // flags, so "/i/^date$" gives "date". "Quantit" stays cut because the pattern itself is cut
    // there.
    QCOMPARE(r.imp.ExpectedHeadersNotFound(), (QStringList{"Titre", "Montant", "Quantit", "date"}));
    QVERIFY(r.log.contains(QStringLiteral("En-têtes attendus par le filtre et absents du fichier : ") + expected));
    // The last error carries both the short message and the list of headers, while status_action
    // above has the short message alone.
    QCOMPARE(r.imp.status_lasterror,
             QStringLiteral("En-têtes non trouvés. En-têtes attendus par le filtre et absents du fichier : ")
                 + expected);
}

// Pairs a header pattern with the text a person should read in its place. Anchors and the "/i/"
// flag disappear, and the other constructs are replaced by something that looks like a real
// header.
void TestImporterRun::readableHeaders_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "Titre"
                           << "Titre";
    QTest::newRow("flags and anchors") << "/i/^ISWC$"
                                       << "ISWC";
    // A single "." becomes "?", because any character may stand there. The ".*" in a row below
    // becomes "…" instead.
    QTest::newRow("any character") << "/i/^N° r.partition$"
                                   << "N° r?partition";
    // The optional "(de )?" is kept and the first alternative of "(é|e)" is taken, which gives
    // "Date de début".
    QTest::newRow("choices and optional part") << "/i/^Date (de )?d(é|e)but$"
                                               << "Date de début";
    QTest::newRow("choice of longer texts") << "/i/^Code (œ|oe)uvre$"
                                            << "Code œuvre";
    // "\s+" shrinks to one space and the escaped parentheses lose their backslashes.
    QTest::newRow("escapes and runs") << "^Montant\\s+\\(EUR\\).*$"
                                      << "Montant (EUR)…";
    // A class is shown by its first character, so "[ée]" gives "é" and "[0-9]" gives "0". The
    // count {4} does not repeat it, hence "Année 0" and not "Année 0000".
    QTest::newRow("class and count") << "^Ann[ée]e [0-9]{4}$"
                                     << "Année 0";
    QTest::newRow("choice at the top") << "^Titre|Title$"
                                       << "Titre";
}

void TestImporterRun::readableHeaders()
{
    QFETCH(QString, pattern);
    QFETCH(QString, shown);
    QCOMPARE(ReadableHeader(pattern), shown);
}

void TestImporterRun::nothingImportedSheetStillOk()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("n.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The headers are found, but the one data line has an empty title, which the title's acceptif
    // refuses.
    f.write("Titre;Montant;Quantite;Date\n;;;\n");
    f.close();
    Run r;
    r.filter(byHeaders("<filter type=\"csv\" delim=\";\"/>"));
    // The two results differ on purpose: DoImport returns prsOk since nothing failed, and the fact
    // that no record came out is found in status_lastresult and status_lasterror.
    QCOMPARE(r.run({path}), prsOk);
    QCOMPARE(r.imp.status_lastresult, prsNothingImported);
    QCOMPARE(r.imp.status_lasterror, QStringLiteral("Rien n'a été importé"));
}

void TestImporterRun::userAbort()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("u.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Titre;Montant;Quantite;Date\n");
    for (int i = 0; i < 100; ++i)
        f.write(QByteArray::number(i) + ";1;1;2024-01-01\n");
    f.close();
    Run r;
    r.filter(byHeaders("<filter type=\"csv\" delim=\";\"/>"));
    r.onProgress = [](TImporter* s, impProgressEventType e) {
        // currligne counts from 0 while the message counts from 1, so stopping at 40 is reported
        // as "ligne 41". The flag is set from inside the callback, and the importer notices it
        // before it fills that line.
        if (e == petNewline && s->currligne == 40)
            s->UserAbort = true;
    };
    QCOMPARE(r.run({path}), prsUserAbort);
    QCOMPARE(r.imp.status_action, QStringLiteral("Interruption utilisateur ligne 41"));
    QCOMPARE(r.imp.status_lastresult, prsUserAbort);
    // Line 40 closes the record of line 39 but is not filled once the user stopped.
    QCOMPARE(r.records.size(), 39);
}

void TestImporterRun::fatalCheck()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Titre;Montant;Quantite;Date\nA;1;1;2024-01-01\nSTOP;2;2;2024-01-02\nC;3;3;2024-01-03\n");
    f.close();
    Run r;
    // Columns are fixed here, so no header is searched and the first line is treated as data.
    // Unlike acceptif, which drops one line, a match of fatalif ends the run; "%s" in the message
    // is replaced by the value, here "STOP".
    r.filter(QStringLiteral("<f><filter type=\"csv\" delim=\";\"/><zones><zone name=\"Z\" level=\"droits\" col=\"1\">"
                            "<field name=\"titre\" col=\"1\" fatalif=\"^STOP\" onfailmessage=\"Arrêt sur %s\"/>"
                            "<field name=\"montant\" col=\"2\"/>"
                            "<newrec><condition type=\"always\"/></newrec></zone></zones></f>"));
    QCOMPARE(r.run({path}), prsFatalError);
    QVERIFY(r.log.contains(QStringLiteral("Ligne 3: Échec sur le champ titre : Arrêt sur STOP")));
    QCOMPARE(r.imp.status_action, QStringLiteral("Erreur fatale"));
    // Line 0 (no headers) and line 1 are records; line 2 stopped the file.
    QCOMPARE(r.records.size(), 2);
    QCOMPARE(r.records[1].title, QStringLiteral("A"));
}

// A workbook that cannot be opened makes DoImport throw, so the status has to be read from the
// importer and not from a return value. The good workbook comes first in the list to show that its
// records survive the failure of the next one.
void TestImporterRun::unreadableWorkbook()
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.xlsx"));
    writeStatement(good, spreadsheet::WorkbookWriter::Kind::Xlsx);
    const QString bad = dir.filePath(QStringLiteral("bad.xlsx"));
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QFile g(good);
    QVERIFY(g.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive with its directory at the end, so the first half alone cannot
    // be opened as a workbook.
    f.write(g.read(g.size() / 2)); // a truncated workbook
    f.close();
    Run r;
    r.filter(byHeaders("<filter type=\"xls\"/>"));
    QString error;
    try {
        r.run({good, bad});
    } catch (const EImporterException& e) {
        error = e.message();
    }
    QVERIFY(!error.isEmpty());
    QCOMPARE(r.records.size(), 4); // the first workbook was handed over
    QCOMPARE(r.imp.status_lastresult, prsFileLoadError);
    QCOMPARE(r.events.last(), petStatusupdate); // the closing step ran
}

void TestImporterRun::binaryFileNamedCsv()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("image.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray bytes;
    // 7919 is odd, so the products run through all 256 byte values before repeating. The 5000
    // bytes therefore contain zeros, quotes and line ends, and they are the same in each run,
    // which makes a failure repeatable.
    for (int i = 0; i < 5000; ++i)
        bytes += char((i * 7919) % 256);
    f.write(bytes);
    f.close();
    Run r;
    r.filter(byHeaders("<filter type=\"csv\" delim=\"auto\"/>"));
    // Bytes without meaning have to end like an ordinary file with missing headers: no exception,
    // no records and a readable log line.
    QCOMPARE(r.run({path}), prsHeadersNotFound);
    QVERIFY(r.records.isEmpty());
    QVERIFY(r.log.contains(QStringLiteral("En-têtes non trouvés")));
}

void TestImporterRun::maxLinesAndCheckOnly()
{
    Run r;
    r.filter(byHeaders("<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" reconcile=\"1\"/>"));
    // A limit of 3 gives 2 records, so maxLines is not a number of records.
    QCOMPARE(r.run({data("statement_ansi.csv")}, false, 3), prsOk);
    QCOMPARE(r.records.size(), 2);
    Run c;
    c.filter(byHeaders("<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" reconcile=\"1\"/>"));
    // A check goes through both files, as the two sheet events show, but hands over no record.
    QCOMPARE(c.run({data("statement_ansi.csv"), data("statement_ansi.csv")}, true), prsOk);
    QVERIFY(c.records.isEmpty());
    QCOMPARE(c.events.count(petNewtab), 2);
}

// Serial is not reset between files: four records from each reading end at 8. Naming the same file
// twice also imports it twice.
void TestImporterRun::serialsRunAcrossFiles()
{
    Run r;
    r.filter(byHeaders("<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" reconcile=\"1\"/>"));
    QCOMPARE(r.run({data("statement_ansi.csv"), data("statement_ansi.csv")}), prsOk);
    QCOMPARE(r.records.size(), 8);
    QCOMPARE(r.records.last().serial, 8);
}

void TestImporterRun::fileBeingRead()
{
    // A workbook, a text file and the workbook again: what a caller sees of
    // the file at each event and at each record.
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("statement.xlsx"));
    writeStatement(book, spreadsheet::WorkbookWriter::Kind::Xlsx);
    const QString text = data("statement_ansi.csv");
    Run r;
    r.filter(byHeaders("<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" reconcile=\"1\"/>"));
    QStringList seen;
    // Notes the event, the file number, the file name and the first sheet's name. There is no
    // workbook while a text file is read, which is shown as "-"; the null test must stay, since
    // the same callback serves both kinds of file.
    auto state = [&](TImporter* s, const char* what) {
        const spreadsheet::WorkbookReader* w = s->currentWorkbook();
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(QLatin1String(what))
                    .arg(s->currFilenumber())
                    .arg(QFileInfo(s->currentFileName()).fileName())
                    .arg(w ? w->sheet(0).name() : QStringLiteral("-"));
    };
    // The state is noted when a sheet starts and when the file ends, so the expected list also
    // requires the workbook to be still available at petEndFile.
    r.onProgress = [&](TImporter* s, impProgressEventType e) {
        if (e == petNewtab)
            state(s, "sheet");
        else if (e == petEndFile)
            state(s, "end");
    };
    QCOMPARE(r.run({book, text, book}), prsOk);
    QCOMPARE(seen, QStringList({"sheet 0 statement.xlsx Relevé", "end 0 statement.xlsx Relevé",
                                "sheet 1 statement_ansi.csv -", "end 1 statement_ansi.csv -",
                                "sheet 2 statement.xlsx Relevé", "end 2 statement.xlsx Relevé"}));
    QCOMPARE(r.records.size(), 12);
    // after the run: past the last file
    QCOMPARE(r.imp.currFilenumber(), 3);
    QVERIFY(r.imp.currentFileName().isEmpty());
}

void TestImporterRun::detailLinesOnlyWhenWanted()
{
    // The same run with and without detail lines: the ordinary lines are the
    // same, and without detail none reaches the log.
    QList<QStringList> ordinary;
    QList<int> details;
    for (const bool detail : {true, false}) {
        Run r;
        r.filter(byHeaders("<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" reconcile=\"1\"/>"));
        // Set before DoImport is called. Run::run is not used in this test because its log
        // callback drops the detail lines that have to be counted.
        r.imp.LogDetail = detail;
        r.imp.AddFileName(data("statement_ansi.csv"));
        QStringList lines;
        int debug = 0;
        QCOMPARE(r.imp.DoImport(
                     false, 0,
                     [&](TImporter*, const QString& m, bool isDebug, int) {
                         if (isDebug)
                             ++debug;
                         else
                             lines << m;
                     },
                     {}, [&](TImporter*, TImpZone*) { r.records << Record(); }, {}, {}),
                 prsOk);
        QCOMPARE(r.records.size(), Statement.size());
        ordinary << lines;
        details << debug;
    }
    // Index 0 is the run with detail, following the order of the loop. More detail lines than
    // records are expected, so a single line per record would not be enough.
    QVERIFY(details[0] > Statement.size());
    QCOMPARE(details[1], 0);
    QCOMPARE(ordinary[1], ordinary[0]);
}

void TestImporterRun::parentAndChildLevels()
{
    // A statement header line starts a record of the level "releve"; the
    // lines under it belong to the level "ligne" whose parent it is.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("R;SACEM\nL;A;1\nL;B;2\nR;SDRM\nL;C;3\n");
    f.close();
    TImporter imp;
    TImpLevel* releve = imp.AddLevel(nullptr, QStringLiteral("releve"));
    // The parent is given as the first argument; a null there, as for "releve", makes a top level.
    TImpLevel* ligne = imp.AddLevel(releve, QStringLiteral("ligne"));
    imp.AddFieldDef(releve, QStringLiteral("societe"), iftString, QStringLiteral("societe"), 0);
    imp.AddFieldDef(ligne, QStringLiteral("titre"), iftString, QStringLiteral("titre"), 0);
    imp.AddFieldDef(ligne, QStringLiteral("qte"), iftInteger, QStringLiteral("qte"), 0);
    imp.LoadFilterFromText(
        QByteArrayLiteral("<f><filter type=\"csv\" delim=\";\"/><zones>"
                          "<zone name=\"R\" level=\"releve\" col=\"1\" isactivecol=\"1\" isactiveregex=\"^R$\"><field "
                          "name=\"societe\" col=\"2\"/>"
                          "<newrec><condition type=\"always\"/></newrec></zone>"
                          "<zone name=\"L\" level=\"ligne\" col=\"1\" isactivecol=\"1\" isactiveregex=\"^L$\"><field "
                          "name=\"titre\" col=\"2\"/><field name=\"qte\" col=\"3\"/>"
                          "<newrec><condition type=\"always\"/></newrec></zone></zones></f>"),
        QStringLiteral("p"));
    imp.AddFileName(path);
    QStringList posted;
    QCOMPARE(imp.DoImport(false, 0, {}, {},
                          [&](TImporter*, TImpZone* z) {
                              // Gives zone, first field in the filter's order and the level's
                              // serial, so the first "L" line becomes "L:A:1".
                              posted << z->fname + u':' + TImporter::ValueToText(z->fFields[0]->Value) + u':'
                                            + QString::number(z->fLevel->Serial);
                          },
                          {}, {}),
             prsOk);
    // A parent is handed over after its children, when the next parent line or the end of the file
    // closes it: "SACEM" comes after A and B. The child serial keeps counting under a new parent,
    // so C has 3 and not 1.
    QCOMPARE(posted, (QStringList{"L:A:1", "L:B:2", "R:SACEM:1", "L:C:3", "R:SDRM:2"}));
}

// Puts three ways of filling a cell without a usable value into one small file: a sticky title, a
// default quantity and the *NULL* marker. It also covers the length limit of a text field.
void TestImporterRun::stickyDefaultsAndNullMarker()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("s.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Un;5;abcdefghijklmno\n;;*NULL*\nTrois;x;z\n");
    f.close();
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    imp.AddFieldDef(l, QStringLiteral("titre"), iftString, QStringLiteral("t"), 0);
    imp.AddFieldDef(l, QStringLiteral("qte"), iftInteger, QStringLiteral("q"), 0);
    // The last argument is the longest text kept, so "abcdefghijklmno" is cut to "abcdefghij". The
    // 0 given for the other fields sets no limit.
    imp.AddFieldDef(l, QStringLiteral("note"), iftString, QStringLiteral("n"), 10);
    imp.LoadFilterFromText(
        QByteArrayLiteral("<f><filter type=\"csv\" delim=\";\"/><zones><zone name=\"Z\" level=\"l\" col=\"1\">"
                          "<field name=\"titre\" col=\"1\" sticky=\"1\"/><field name=\"qte\" col=\"2\" "
                          "defaultvalue=\"7\"/><field name=\"note\" col=\"3\"/>"
                          "<newrec><condition type=\"always\"/></newrec></zone></zones></f>"),
        QStringLiteral("s"));
    imp.AddFileName(path);
    QStringList posted;
    imp.DoImport(false, 0, {}, {},
                 [&](TImporter*, TImpZone* z) {
                     QStringList v;
                     for (TImpZoneField* f : z->fFields)
                         v << (f->Value.isValid() ? TImporter::ValueToText(f->Value) : QStringLiteral("<null>"));
                     posted << v.join(u'|');
                 },
                 {}, {});
    QCOMPARE(posted, (QStringList{"Un|5|abcdefghij", "Un|7|", "Trois|7|z"}));
}

void TestImporterRun::columnsFoundFromOthers()
{
    // The zone is found by its header; fields sit relative to it, to another
    // field, or in the first matching column of a combination.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x;y;ZONE;a;Qte;b;Montant;c\n1;2;T1;x;5;y;1,5;z\n");
    f.close();
    Run r;
    // Columns count from 1, so ZONE is 3. The title at "+0" is column 3 and the note at "-1" is
    // column 2. For qte the candidates "3|5~6" are tested against "^Qte$", which fits column 5,
    // and "qte+2" then puts the amount in column 7. The amount depends on qte having been placed
    // first.
    r.filter(QStringLiteral(
        "<f><filter type=\"csv\" delim=\";\"/><zones><zone name=\"Z\" level=\"droits\" col=\"auto\" ghregex=\"^ZONE$\">"
        "<field name=\"titre\" col=\"+0\"/><field name=\"note\" col=\"-1\"/>"
        "<field name=\"qte\" col=\"3|5~6\" ghregex=\"^Qte$\"/><field name=\"montant\" col=\"qte+2\"/>"
        "<newrec><condition type=\"always\"/></newrec></zone></zones></f>"));
    QCOMPARE(r.run({path}), prsOk);
    QCOMPARE(r.records.size(), 1);
    QCOMPARE(r.records[0].title, QStringLiteral("T1"));
    QCOMPARE(r.records[0].qty, 5);
    // The cell holds "1,5", so the decimal comma has to be understood.
    QCOMPARE(r.records[0].amount, 1.5);
    // The note is not part of Record, so its place is read from the zone, where fStart also counts
    // from 1.
    QCOMPARE(r.imp.Zones[0]->FindField(QStringLiteral("note"))->fStart, 2);
}

void TestImporterRun::sheetSwitchSubZonesAndTables()
{
    // A rate table filled from the lines marked R and looked up by the
    // lines; the line "=== " starts a new sub-sheet whose header is searched
    // again, and the table is emptied with the new sub-sheet.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Titre;Pays\nR;FR;France\nR;BE;Belgique\nA;FR\nB;BE\n=== suite\nTitre;Pays\nC;XX\n");
    f.close();
    TImporter imp;
    TImpLevel* l = imp.AddLevel(nullptr, QStringLiteral("l"));
    imp.AddFieldDef(l, QStringLiteral("titre"), iftString, QStringLiteral("t"), 0);
    imp.AddFieldDef(l, QStringLiteral("pays"), iftString, QStringLiteral("p"), 0);
    // Zones of level "none" hand over no records: "Rates" fills a table and "Switch" watches for
    // the separator line. With no declared level behind them, the table's fields state their own
    // type. The leading "!" in the last zone's pattern turns it round, so that zone takes the
    // lines that do not start with R, Titre or ===. A new test line whose title starts with R
    // would therefore be left out.
    imp.LoadFilterFromText(
        QByteArrayLiteral(
            "<f><filter type=\"csv\" delim=\";\"/><zones>"
            "<zone name=\"Rates\" level=\"none\" type=\"table\" col=\"1\" isactivecol=\"1\" isactiveregex=\"^R$\">"
            "<field name=\"code\" type=\"str\" col=\"2\" fillbeforeheadersfound=\"1\"/><field name=\"nom\" "
            "type=\"str\" col=\"3\" fillbeforeheadersfound=\"1\"/>"
            "<newrec><condition type=\"always\"/></newrec></zone>"
            "<zone name=\"Switch\" level=\"none\" type=\"sheetswitch\" col=\"1\"><field name=\"Rates.code\" col=\"1\" "
            "optional=\"1\"/>"
            "<newrec><condition type=\"regex\" field=\"rates.code\" regex=\"^===\"/></newrec></zone>"
            "<zone name=\"L\" level=\"l\" col=\"1\" isactivecol=\"1\" isactiveregex=\"!^(R|Titre|===)\">"
            "<field name=\"titre\" col=\"auto\" ghregex=\"^Titre$\"/>"
            "<field name=\"pays\" col=\"auto\" ghregex=\"^Pays$\"><helper type=\"tablelookup\" table=\"Rates\" "
            "key=\"code\" value=\"nom\" when=\"beforepost\"/></field>"
            "<newrec><condition type=\"always\"/></newrec></zone></zones></f>"),
        QStringLiteral("t"));
    imp.AddFileName(path);
    QStringList posted, log;
    QCOMPARE(imp.DoImport(
                 false, 0,
                 [&](TImporter*, const QString& m, bool dbg, int) {
                     if (!dbg)
                         log << m;
                 },
                 {},
                 [&](TImporter*, TImpZone* z) {
                     posted << TImporter::ValueToText(z->fFields[0]->Value) + u'/'
                                   + TImporter::ValueToText(z->fFields[1]->Value);
                 },
                 {}, {}),
             prsOk);
    QVERIFY2(log.contains(QStringLiteral("--- SheetSwitch 5 -------------------------")), qPrintable(log.join(u'\n')));
    // The lookup runs before the record is handed over and replaces the code by the name, FR by
    // France. A code without an entry is logged and stays as it is, so C keeps "XX".
    QCOMPARE(posted, (QStringList{"A/France", "B/Belgique", "C/XX"}));
    QVERIFY(
        log.contains(QStringLiteral("7: Zone L : correspondance non trouvée dans \"Rates\" pour la valeur \"XX\"")));
}

// A file cut inside a quoted field: the records before it are handed over,
// the cut one is not, the log names the file and the line where it began,
// and the run reports the file unreadable (a filter check does not).
void TestImporterRun::fileEndingInsideQuotes_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("checkOnly");
    // Two modes with three engines give six rows, so each way of reading the text has to report
    // the cut in the same manner.
    for (bool check : {false, true}) {
        const char* mode = check ? "check" : "import";
        QTest::addRow("whole file, %s", mode)
            << "<filter type=\"csv\" delim=\";\" engine=\"fileread\" reconcile=\"1\"/>" << check;
        QTest::addRow("stream, %s", mode) << "<filter type=\"csv\" delim=\";\" engine=\"stream\"/>" << check;
        QTest::addRow("memory map, %s", mode) << "<filter type=\"csv\" delim=\";\" engine=\"memorymap\"/>" << check;
    }
}

void TestImporterRun::fileEndingInsideQuotes()
{
    QFETCH(QString, header);
    QFETCH(bool, checkOnly);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("coupé.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Titre;Montant;Quantite;Date\r\n"
            "\"Deux\r\nlignes\";1,5;1;2024-01-01\r\n"
            "B;2;2;2024-01-02\r\n"
            "\"Coup\xC3\xA9 ici;3;3;2024-01-03\r\n"
            "suite;4;4;2024-01-04\r\n");
    f.close();
    Run r;
    r.filter(byHeaders(header));
    const impProcessResultStatus status = r.run({path}, checkOnly);
    const QString message =
        QStringLiteral("Fichier coupé.csv : il se termine dans un champ entre guillemets ouvert ligne 5 ; "
                       "cet enregistrement incomplet n'est pas importé");
    QVERIFY2(r.log.contains(message), qPrintable(r.log.join(u'\n')));
    // The log line is required in both modes, which is why it is tested before this branch. A
    // check then ends with prsOk and no records.
    if (checkOnly) {
        QCOMPARE(status, prsOk);
        QVERIFY(r.records.isEmpty());
        return;
    }
    // The status is returned here and nothing is thrown, unlike the truncated workbook in
    // unreadableWorkbook.
    QCOMPARE(status, prsFileLoadError);
    QCOMPARE(r.imp.status_action, QStringLiteral("Erreur de lecture du fichier : ") + message);
    QCOMPARE(r.records.size(), 2);
    // The line break inside the quotes becomes a single space, with the carriage return gone too.
    QCOMPARE(r.records[0].title, QStringLiteral("Deux lignes"));
    QCOMPARE(r.records[1].title, QStringLiteral("B"));
}

// The moc file is included after this line because the Q_OBJECT class is defined in a source file
// and not in a header.
VESK_TEST_MAIN(TestImporterRun)
#include "tst_importer_run.moc"
