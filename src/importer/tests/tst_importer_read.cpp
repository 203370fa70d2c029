/*
 * Checks how the importer turns files into lines, cells and typed values, for text read by three
 * engines and for workbooks. Most tests load a small filter into a Reader, open a file and read at
 * a row and start, rows counting from 0 and starts from 1. The same four records are expected from
 * each kind of file, which ties the fixtures, the workbook writer and the Expected table together.
 * Opening comes before reading, and the stream engine in addition needs rows asked for in rising
 * order. Smaller tests call single steps such as delimiter detection or line joining through the
 * probe.
 */
#include "ImporterProbe.h"
#include "importer/zelImporter.h"
#include "importer/zelImporter_Text.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

// Lets a Cell travel in a QVariant, which the table columns of workbookCellTypes need. The macro
// specialises a Qt template and so has to stand outside the namespaces.
Q_DECLARE_METATYPE(vesk::spreadsheet::Cell)

namespace {

// The folder macro has to be a string literal, because it is glued to the slash when the file is
// compiled. A variable in its place would not build.
QString data(const char* name)
{
    return QStringLiteral(VESK_IMPORTER_DATA "/") + QLatin1String(name);
}

// Midnight in UTC, the form the importer's date readers return. A local time would compare as a
// different moment.
QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// The four data lines every fixture holds: title, amount, quantity, date.
struct Line {
    QString title;
    double amount;
    int qty;
    QDateTime date;
};
// Entry i is expected on row i + 1, since row 0 holds the headings. The texts are chosen to be
// awkward: accents and a ligature test the encoding, the third title is broken over two lines in
// the ANSI fixture, and the fourth contains the usual delimiter.
const Line Expected[] = {
    {QStringLiteral("L'été indien"), 12.5, 3, day(2024, 1, 31)},
    {QStringLiteral("Café noir"), 0.75, 10, day(2024, 2, 5)},
    {QStringLiteral("Deux lignes"), 1.0, 1, day(2024, 3, 1)},
    {QStringLiteral("Œuvre; avec délimiteur"), -3.25, 2, day(2024, 3, 15)},
};

// Writes the four records as a workbook with headings in row 0 and records in rows 1 to 4. Rows
// and columns count from 0 here, while the importer's starts count from 1, so the amount written
// to column 2 is read at start 3.
void writeWorkbook(const QString& path, spreadsheet::WorkbookWriter::Kind kind)
{
    auto w = spreadsheet::WorkbookWriter::create(kind);
    const int s = w->addSheet(QStringLiteral("Relevé"));
    const QStringList head{"Titre", "Interprète", "Montant", "Quantité", "Date"};
    for (int c = 0; c < head.size(); ++c)
        w->writeText(s, 0, c, head[c]);
    // The performer column is not part of Expected. It shifts the amount to the third column and
    // gives a text with quotes inside it.
    const QStringList performers{"Joe", "Zoé \"La Voix\"", "Duo", "Ève"};
    for (int r = 0; r < 4; ++r) {
        w->writeText(s, r + 1, 0, Expected[r].title);
        w->writeText(s, r + 1, 1, performers[r]);
        w->writeNumber(s, r + 1, 2, Expected[r].amount);
        w->writeNumber(s, r + 1, 3, Expected[r].qty);
        // The format makes the number a date for the reader. Without it, the cell would hold a
        // plain day count.
        w->writeDate(s, r + 1, 4, Expected[r].date.date(),
                     spreadsheet::CellFormat{false, QStringLiteral("dd/mm/yyyy")});
    }
    // Row 5 stays empty and row 6 holds one percent cell, which percentCellsAndEngines reads as
    // 12.
    w->writeNumber(s, 6, 2, 0.12, spreadsheet::CellFormat{false, QStringLiteral("0%")});
    w->save(path);
}

// Couples an importer with a filter given as XML, and adds the small steps needed to read a cell
// without running a whole import.
struct Reader {
    test::ImporterProbe imp;
    // The header is wrapped in a root element because it may hold several elements side by side,
    // as in the transformers test.
    explicit Reader(const QString& header)
    {
        imp.LoadFilterFromText((QStringLiteral("<f>") + header + QStringLiteral("</f>")).toUtf8(), QStringLiteral("t"));
    }
    void open(const QString& path)
    {
        imp.OpenFile(path);
        // The cell readers work on the run's current sheet, so it is set to the first one here.
        // Text files have no workbook and skip this.
        if (imp.run().workbook)
            imp.run().sheet = &imp.run().workbook->sheet(0);
    }
    // Reads one text at a row. The start is a column number for CSV and workbooks and a character
    // position for fixed-width files, where length matters too. The result begins invalid, so a
    // read that sets nothing can be told from one that finds an empty text.
    QVariant text(int row, int start, int length = 0, bool keepCrLf = false)
    {
        imp.currligne = row;
        QVariant v;
        imp.GetStringAtPos(v, start, length, 0, keepCrLf);
        return v;
    }
};

} // namespace

class TestImporterRead : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detectDelimiter_data();
    void detectDelimiter();
    void joinQuotedLineBreaks_data();
    void joinQuotedLineBreaks();
    void joinShortLines_data();
    void joinShortLines();
    void unquote_data();
    void unquote();
    void transformers();
    void countCsvFields_data();
    void countCsvFields();
    void columnNumberAndDots();
    void sameValuesFromEveryKindOfFile_data();
    void sameValuesFromEveryKindOfFile();
    void quotedLineBreaks_data();
    void quotedLineBreaks();
    void delimiterDetectedOnOpening();
    void percentCellsAndEngines();
    void workbookCellTypes_data();
    void workbookCellTypes();
    void fieldValueDefaultsAndForcedValues();
    void patternReadings_data();
    void patternReadings();
    void matchAtPos_data();
    void matchAtPos();
    void badFiles_data();
    void badFiles();
    void streamReaderGoesForwardOnly();
};

// Rows give a line, the candidate characters and the expected delimiter as a character code, 0
// meaning that none was found. An empty candidate text selects the importer's own list.
void TestImporterRead::detectDelimiter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("candidates");
    QTest::addColumn<int>("expected");
    QTest::newRow("two semicolons one comma") << "a;b;c,d"
                                              << "" << int(';');
    // One comma and one semicolon make a tie, which the comma wins here.
    QTest::newRow("tie goes to the earlier") << "a,b;c"
                                             << "" << int(',');
    QTest::newRow("none") << "abc"
                          << "" << 0;
    // The word tab in the list stands for the tab character. It occurs twice in the line against
    // one bar and wins.
    QTest::newRow("tab word") << "a\tb\tc|d"
                              << "tab|" << int('\t');
    // A character can also be given by its hexadecimal code, here 09 for the tab, again with two
    // occurrences against one.
    QTest::newRow("dollar 09") << "a|b\tc\td"
                               << "|$09" << int('\t');
    // The semicolon occurs more often but is not in the list, so the single bar wins.
    QTest::newRow("own list") << "a;b;c|d"
                              << "|" << int('|');
}

// Characters are compared as integers so that a failure prints a readable number even for the tab
// or for 0.
void TestImporterRead::detectDelimiter()
{
    QFETCH(QString, line);
    QFETCH(QString, candidates);
    QFETCH(int, expected);
    QCOMPARE(int(test::ImporterProbe::DetectDelimiter(line, candidates).unicode()), expected);
    // A list of 51 candidates is refused with an exception and not cut short.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, test::ImporterProbe::DetectDelimiter(line, QString(51, u';')));
}

// Every reader that reads CSV cuts the same lines: quoted breaks joined
// into one marker a run, other breaks ending lines; a file that ends inside
// quotes has no last line and tells where that record began.
void TestImporterRead::joinQuotedLineBreaks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("lines");
    // Holds the number, counted from 1, of the file line where the unclosed record starts, and 0
    // when the quotes are closed.
    QTest::addColumn<int>("unterminatedAt");
    struct Case {
        const char* name;
        QByteArray text;
        QStringList lines;
        int unterminatedAt;
    };
    const Case cases[] = {
        {"break in quotes",
         "a;\"b\r\nc\";d\r\ne;f",
         {"a;\"b\x01"
          "c\";d",
          "e;f"},
         0},
        {"doubled quote stays inside", "\"x\"\"y\r\nz\"\nw", {"\"x\"\"y\x01z\"", "w"}, 0},
        {"two pairs, one marker",
         "\"a\r\n\r\nb\"",
         {"\"a\x01"
          "b\""},
         0},
        {"LF then CR, one marker",
         "\"a\n\rb\"",
         {"\"a\x01"
          "b\""},
         0},
        {"lone CR and LF end lines, LF CR two", "a\rb\nc\r\n\r\nd\n\re", {"a", "b", "c", "", "d", "", "e"}, 0},
        {"last break ends the last line", "a\r\n", {"a"}, 0},
        {"empty file", "", {}, 0},
        {"a quote inside a field opens a section too",
         "ab\"c;d\r\ne\"f\r\ng",
         {"ab\"c;d\x01"
          "e\"f",
          "g"},
         0},
        {"closed at the very end",
         "a;\"b\r\nc\"",
         {"a;\"b\x01"
          "c\""},
         0},
        {"ends inside quotes", "a;b\r\nc;\"d\r\ne\r\n", {"a;b"}, 2},
        {"ends inside quotes on the first line", "\"x", {}, 1},
        {"ends inside quotes after joined records",
         "\"1\r\n2\"\n\"3\n4\n5\"\nok\n\"6\n",
         {"\"1\x01"
          "2\"",
          "\"3\x01"
          "4\x01"
          "5\"",
          "ok"},
         7},
    };
    // Crosses the cases with the three engines, so a new case is tested on each without further
    // work.
    for (const char* engine : {"stream", "memorymap", "fileread"})
        for (const Case& c : cases)
            QTest::addRow("%s, %s", engine, c.name)
                << QString::fromLatin1(engine) << c.text << c.lines << c.unterminatedAt;
}

// Writes the text to a file, opens it with the row's engine and compares the cut lines and the
// place of an unclosed quote.
void TestImporterRead::joinQuotedLineBreaks()
{
    QFETCH(QString, engine);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, lines);
    QFETCH(int, unterminatedAt);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("q.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
    // Closed before the importer opens it, so that the buffered bytes are on disk.
    f.close();
    // The list engine joins quoted breaks only when the filter asks for it, hence the extra
    // attribute. The other two engines get an empty string in its place and are expected to join
    // without being asked.
    Reader r(QStringLiteral("<filter type=\"csv\" delim=\";\" engine=\"%1\" %2/>")
                 .arg(engine, engine == u"fileread" ? QStringLiteral("reconcile=\"1\"") : QString()));
    r.open(path);
    const TImpRunState& run = r.imp.run();
    // Each engine keeps its line count in its own place in the run state, so the count has to be
    // fetched according to the engine.
    const int count = engine == u"stream"      ? run.zsrLineCount
                      : engine == u"memorymap" ? run.mmt->Count()
                                               : run.sl->Count();
    QStringList got;
    // Rising order is required here: the stream engine cannot go back to an earlier row.
    for (int row = 0; row < count; ++row)
        got << r.imp.TextLine(row);
    QCOMPARE(got, lines);
    QCOMPARE(run.unterminatedAt, qint64(unterminatedAt));
}

// Short fixed-width lines continued by the next ones, up to the longest.
void TestImporterRead::joinShortLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("joined");
    // The longest line has 10 characters. abcd is shorter, so the next line is added after a
    // blank: 4 + 1 + 6 = 11, which reaches 10 and ends the join. The later empty line does not
    // begin a join, so xyz stays on its own.
    QTest::newRow("two short lines make one") << QStringList{"0123456789", "abcd", "efghij", "9876543210", "", "xyz"}
                                              << QStringList{"0123456789", "abcd efghij", "9876543210", "", "xyz"};
    // ab cd has only 5 of 10 characters when the input ends and is still given out, not lost.
    QTest::newRow("a short last line") << QStringList{"0123456789", "ab", "cd"} << QStringList{"0123456789", "ab cd"};
    // Two empty lines in the middle leave no more than the one blank between ab and cd.
    QTest::newRow("empty lines after a join are dropped")
        << QStringList{"0123456789", "ab", "", "", "cd"} << QStringList{"0123456789", "ab cd"};
    // ab cd ef has 8 characters and goes on, ab cd ef gh has 11 and stops. The full line that
    // follows is left untouched.
    QTest::newRow("joined until the longest is reached")
        << QStringList{"0123456789", "ab", "cd", "ef", "gh", "0123456789"}
        << QStringList{"0123456789", "ab cd ef gh", "0123456789"};
    QTest::newRow("ending in a blank") << QStringList{"0123", "ab", ""} << QStringList{"0123", "ab "};
    QTest::newRow("none") << QStringList{} << QStringList{};
}

// Checks the joiner alone first, then the same lines through a file, so that a difference between
// the two points at the reader and not at the rule.
void TestImporterRead::joinShortLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, joined);
    // The joiner needs the greatest length before the first line, so the lines have to be gone
    // through once beforehand.
    qsizetype longest = 0;
    for (const QString& l : lines)
        longest = std::max(longest, l.size());
    // add returns true when it has put a finished line into out, and otherwise holds the text
    // back. finish must be called at the end, or a line still being joined would be missing.
    TImpShortLineJoiner j(longest);
    QStringList got;
    QString out;
    for (const QString& l : lines)
        if (j.add(l, out))
            got << out;
    if (j.finish(out))
        got << out;
    QCOMPARE(got, joined);
    // the whole-file reader of a fixed-width filter that reconciles lines
    // (in a file a last empty line is the break ending the one before)
    if (!lines.isEmpty() && lines.last().isEmpty())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    f.close();
    // For a fixed-width filter the reconcile attribute means joining short lines, not quoted
    // breaks as in a CSV filter.
    Reader r(QStringLiteral("<filter type=\"fix\" engine=\"fileread\" reconcile=\"1\"/>"));
    r.open(path);
    got.clear();
    for (int row = 0; row < r.imp.run().sl->Count(); ++row)
        got << r.imp.TextLine(row);
    QCOMPARE(got, joined);
}

// Rows for removing the quotes round a value. They give the result with the option on; with it
// off, the text is returned as it came.
void TestImporterRead::unquote_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("three letters") << "\"abc\""
                                   << "abc";
    QTest::newRow("two quotes") << "\"\""
                                << "";
    // One quote alone is both first and last character, but there is no pair to remove, so it
    // stays.
    QTest::newRow("one quote") << "\""
                               << "\"";
    // The outer pair goes and the doubled quote inside stays doubled: this step does not undo the
    // doubling.
    QTest::newRow("doubled inside") << "\"a\"\"b\""
                                    << "a\"\"b";
    QTest::newRow("not quoted") << "abc"
                                << "abc";
}

void TestImporterRead::unquote()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    test::ImporterProbe imp;
    // The option is off in a new importer, so this first check has to come before Unquote is set.
    QCOMPARE(imp.UnquoteValue(in), in);
    imp.Unquote = true;
    QCOMPARE(imp.UnquoteValue(in), out);
}

// Follows the line transformers through the two phases of a file. HEADER rules work until the
// global headers are found, BODY and B rules after that, and HB rules in both. The line comes back
// as the result, while a request to skip it is left in the run's TransformerAction.
void TestImporterRead::transformers()
{
    // The rules run in the order written. With replace, the matched parts of the line change; with
    // replaceall, a match swaps the whole line for the new text.
    Reader r(QStringLiteral("<filter type=\"csv\" delim=\";\"/>"
                            "<transformer section=\"HEADER\" find=\"^#\" action=\"skipline\"/>"
                            "<transformer section=\"BODY\" find=\"(\\d+),(\\d+)\" replace=\"$1.$2\"/>"
                            "<transformer section=\"B\" find=\"/i/^total\" replaceall=\"TOTAL\"/>"
                            "<transformer section=\"HB\" find=\"^$\" replaceall=\"vide;\"/>"
                            "<transformer section=\"HB\" find=\"vide\" replace=\"plein\"/>"));
    test::ImporterProbe& imp = r.imp;
    // The text is returned unchanged, so the returned line alone does not tell a caller that it
    // should be skipped. The action has to be looked at as well.
    QCOMPARE(imp.ApplyTransformers(QStringLiteral("# comment")), QStringLiteral("# comment"));
    QCOMPARE(imp.run().TransformerAction, itaSkipLine);
    QCOMPARE(imp.ApplyTransformers(QStringLiteral("1,5;2,5")), QStringLiteral("1,5;2,5"));
    // The action is reset by the next line. If itaSkipLine remained, lines after a comment would
    // be skipped too.
    QCOMPARE(imp.run().TransformerAction, itaNone);
    // the second of two transformers sees the first one's line
    QCOMPARE(imp.ApplyTransformers(QString()), QStringLiteral("plein;"));
    // From here on the file counts as being in its body, so the comment line no longer triggers
    // the HEADER rule.
    imp.run().AllGlobalHeadersFound = true;
    QCOMPARE(imp.ApplyTransformers(QStringLiteral("# comment")), QStringLiteral("# comment"));
    QCOMPARE(imp.run().TransformerAction, itaNone);
    // The rule applies to each match in the line: both 1,5 and 2,5 get a point, and the semicolon
    // between them is untouched.
    QCOMPARE(imp.ApplyTransformers(QStringLiteral("1,5;2,5")), QStringLiteral("1.5;2.5"));
    // The pattern begins with /i/, so Total matches total, and the ;3 disappears because the whole
    // line is replaced.
    QCOMPARE(imp.ApplyTransformers(QStringLiteral("Total;3")), QStringLiteral("TOTAL"));
}

// Rows for the number of fields on a CSV line, which is one more than the number of delimiters
// outside quotes. An empty line therefore counts as one field.
void TestImporterRead::countCsvFields_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << "" << 1;
    QTest::newRow("plain") << "a;b;c" << 3;
    QTest::newRow("quoted delimiter") << "a;\"b;c\";d" << 3;
    QTest::newRow("doubled quote") << "a;\"b\"\"x;c\";d" << 3;
    // The doubled quote right before the delimiter does not keep the section open, so the
    // delimiter still counts and there are three fields.
    QTest::newRow("doubled quote before delimiter") << "a;\"b\"\";c" << 3;
    QTest::newRow("trailing delimiter") << "a;b;" << 3;
    // kept: the count opens a quoted section anywhere, where the field
    // splitter opens one only at a field's start ("ab\"c", "d\"", "e")
    QTest::newRow("quote inside a field opens a section") << "ab\"c;d\";e" << 2;
}

void TestImporterRead::countCsvFields()
{
    QFETCH(QString, line);
    QFETCH(int, count);
    test::ImporterProbe imp;
    // Set by hand because no filter is loaded here, and the count needs a delimiter.
    imp.csvDelim = u';';
    QCOMPARE(imp.CountCSVFields(line), count);
}

// Column letters are read in base 26 with A as 1, in either case: ab is 1 * 26 + 2 = 28 and ZZ is
// 26 * 26 + 26 = 702. Three letters give 0, and digits are taken as the column number itself.
void TestImporterRead::columnNumberAndDots()
{
    QCOMPARE(test::ImporterProbe::ColumnNumber(QStringLiteral("ab")), 28);
    QCOMPARE(test::ImporterProbe::ColumnNumber(QStringLiteral("ZZ")), 702);
    QCOMPARE(test::ImporterProbe::ColumnNumber(QStringLiteral("abc")), 0);
    QCOMPARE(test::ImporterProbe::ColumnNumber(QStringLiteral("7")), 7);
    QString a, b;
    // The cut is made at the first dot, so later dots stay in the second part: titre and old.x.
    test::ImporterProbe::SplitAtFirstDot(QStringLiteral("titre.old.x"), a, b);
    QCOMPARE(a, QStringLiteral("titre"));
    QCOMPARE(b, QStringLiteral("old.x"));
    test::ImporterProbe::SplitAtFirstDot(QStringLiteral(".x"), a, b);
    QVERIFY(a.isEmpty());
    QCOMPARE(b, QStringLiteral("x"));
    // b still holds x from the call before. It must come back empty, which shows that the method
    // clears the second part when there is no dot.
    test::ImporterProbe::SplitAtFirstDot(QStringLiteral("x"), a, b);
    QCOMPARE(a, QStringLiteral("x"));
    QVERIFY(b.isEmpty());
}

// Rows pair a filter header with a file and say where the four values are found in it. A file name
// beginning with written is not a fixture; the test makes that workbook itself.
void TestImporterRead::sameValuesFromEveryKindOfFile_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<int>>("columns"); // start of title, amount, qty, date
    QTest::addColumn<QList<int>>("lengths");
    QTest::addColumn<int>("firstRow");
    // Column 2 is left out, as it holds the performer. Lengths are 0 where a delimiter or a cell
    // gives the end of the value.
    const QList<int> csvCols{1, 3, 4, 5}, none{0, 0, 0, 0};
    QTest::newRow("ansi csv") << "<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" reconcile=\"1\"/>"
                              << data("statement_ansi.csv") << csvCols << none << 1;
    QTest::newRow("ansi csv cp1252") << "<filter type=\"csv\" delim=\";\" engine=\"fileread.cp1252\" reconcile=\"1\"/>"
                                     << data("statement_ansi.csv") << csvCols << none << 1;
    QTest::newRow("utf16 bom") << "<filter type=\"csv\" delim=\"auto\" engine=\"fileread.unicode\"/>"
                               << data("statement_utf16.txt") << csvCols << none << 1;
    // The filter names no encoding for the stream engine, and the byte order mark in the file is
    // what makes the text readable.
    QTest::newRow("utf16 bom, utf8 said") << "<filter type=\"csv\" delim=\"tab\" engine=\"stream\"/>"
                                          << data("statement_utf16.txt") << csvCols << none << 1;
    // Positions count characters from 1, and the fields follow on from one another: 41 + 8 = 49
    // and 49 + 4 = 53. Counting bytes would go wrong on the accented titles.
    QTest::newRow("fixed memory map") << "<filter type=\"fix\"/>" << data("statement_fixed.txt")
                                      << QList<int>{1, 41, 49, 53} << QList<int>{24, 8, 4, 10} << 1;
    QTest::newRow("fixed list") << "<filter type=\"fix\" engine=\"fileread\"/>" << data("statement_fixed.txt")
                                << QList<int>{1, 41, 49, 53} << QList<int>{24, 8, 4, 10} << 1;
    QTest::newRow("ods") << "<filter type=\"xls\"/>" << data("statement.ods") << csvCols << none << 1;
    // The filter says CSV but the file is a workbook. The file decides, so the same column numbers
    // are read as cells.
    QTest::newRow("ods, csv filter") << "<filter type=\"csv\" delim=\";\"/>" << data("statement.ods") << csvCols << none
                                     << 1;
    QTest::newRow("xlsx") << "<filter type=\"xls\"/>"
                          << "written.xlsx" << csvCols << none << 1;
    // The extension is in capitals on purpose: a file must be known as a workbook whatever the
    // case of its name.
    QTest::newRow("xlsx, csv filter") << "<filter type=\"csv\" delim=\";\" xlsengine=\"xlsrw\"/>"
                                      << "written.XLSX" << csvCols << none << 1;
    QTest::newRow("xls") << "<filter type=\"xls\" engine=\"xlsrw\"/>"
                         << "written.xls" << csvCols << none << 1;
    QTest::newRow("xls auto") << "<filter type=\"xls\" engine=\"auto\"/>"
                              << "written.xls" << csvCols << none << 1;
}

// Reads the four records with the typed readers and compares them with Expected, so that a change
// in one engine that alters a value is caught against the others.
void TestImporterRead::sameValuesFromEveryKindOfFile()
{
    QFETCH(QString, header);
    QFETCH(QString, file);
    QFETCH(QList<int>, columns);
    QFETCH(QList<int>, lengths);
    QFETCH(int, firstRow);
    QTemporaryDir dir;
    if (file.startsWith(u"written")) {
        const QString path = dir.filePath(file);
        // The comparison is case-sensitive and looks at the very end of the name, so written.xlsx
        // and written.XLSX both take the second branch.
        writeWorkbook(path, file.endsWith(u"xls") ? spreadsheet::WorkbookWriter::Kind::Xls
                                                  : spreadsheet::WorkbookWriter::Kind::Xlsx);
        file = path;
    }
    Reader r(header);
    r.open(file);
    test::ImporterProbe& imp = r.imp;
    // A text file counts as a single sheet as well, so the highest index is 0 in each row.
    QCOMPARE(imp.run().MaxSheetIndex, 0);
    if (file.endsWith(u"xls"))
        QCOMPARE(imp.Engine, header.contains(u"auto") ? eeCx : eeXlsRW);
    // The filter type alone does not settle how a file is read, since a workbook overrides it.
    const bool fixed = imp.FileType == ftFix && !imp.IsWorkbook();
    QVERIFY(r.text(0, 1, 6).toString().startsWith(fixed ? u"RELEVE" : u"Titre"));
    for (int i = 0; i < 4; ++i) {
        const Line& e = Expected[i];
        // Set before the four reads and rising from one record to the next, as the stream engine
        // requires.
        imp.currligne = firstRow + i;
        QVariant title, amount, qty, date;
        imp.GetStringAtPos(title, columns[0], lengths[0], 0, false);
        imp.ReadFloatAt(amount, columns[1], lengths[1]);
        imp.ReadIntegerAt(qty, columns[2], lengths[2]);
        imp.ReadDateAt(date, columns[3], lengths[3]);
        // Trimmed because a fixed-width title is padded with blanks to its 24 characters.
        QCOMPARE(title.toString().trimmed(), e.title);
        QCOMPARE(amount.toDouble(), e.amount);
        QCOMPARE(qty.toInt(), e.qty);
        if (imp.IsWorkbook() && imp.Engine == eeXlsRW)
            QCOMPARE(date.toDouble(), spreadsheet::dateToSerial(e.date.date())); // a day count to that reader
        else
            QCOMPARE(date.toDateTime(), e.date);
    }
    // A row beyond the last and a negative row read nothing.
    QVERIFY(!r.text(-1, 1).isValid());
    // Past the end, the two kinds differ: a workbook leaves the value invalid, whereas a text file
    // gives an empty but valid string. The stream engine is left out, as going on to row 99 is not
    // what it is tested for here.
    if (imp.IsWorkbook())
        QVERIFY(!r.text(99, 1).isValid());
    else if (imp.Engine != eeStreamReader) // forward only
        QCOMPARE(r.text(99, 1), QVariant(QString()));
}

// Rows combine joining quoted breaks with keeping them in the value. The break lies in the third
// record, which is row 3.
void TestImporterRead::quotedLineBreaks_data()
{
    QTest::addColumn<bool>("reconcile");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nextLineFirst");
    QTest::newRow("joined, space") << true << false << "Deux lignes"
                                   << "Œuvre; avec délimiteur";
    QTest::newRow("joined, kept") << true << true << "Deux\r\nlignes"
                                  << "Œuvre; avec délimiteur";
    // Without joining, the record falls into two rows. Row 3 ends after Deux, and row 4 begins
    // with the rest of the title and its closing quote, which stays because that piece has no
    // opening one.
    QTest::newRow("not joined") << false << false << "Deux"
                                << "lignes\"";
}

// Rows are read here as 3, 4 and then 2, which the list engine allows because it holds the whole
// file.
void TestImporterRead::quotedLineBreaks()
{
    QFETCH(bool, reconcile);
    QFETCH(bool, keep);
    QFETCH(QString, title);
    QFETCH(QString, nextLineFirst);
    Reader r(QStringLiteral("<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" unquote=\"1\" %1/>")
                 .arg(reconcile ? QStringLiteral("reconcile=\"1\"") : QString()));
    r.open(data("statement_ansi.csv"));
    // Keep decides what becomes of the marker that joining left: a blank when false, CR LF when
    // true.
    QCOMPARE(r.text(3, 1, 0, keep).toString(), title);
    QCOMPARE(r.text(4, 1).toString(), nextLineFirst);
    QCOMPARE(r.text(2, 2).toString(), QStringLiteral("Zoé \"La Voix\""));
    // The heading and four records make 5 lines. Unjoined, the broken record counts twice and
    // makes 6.
    QCOMPARE(r.imp.run().sl->Count(), reconcile ? 5 : 6);
}

// With delim set to auto, opening the file picks the delimiter and reports it in one debug
// message.
void TestImporterRead::delimiterDetectedOnOpening()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The first line contains none of the candidates, so detection has to go on to the second,
    // where the bar occurs twice.
    f.write("titre\nx|y|z\n");
    f.close();
    for (const char* engine : {"fileread", "memorymap", "stream"}) {
        // The characters after auto: are the candidates: semicolon and bar.
        Reader r(QStringLiteral("<filter type=\"csv\" delim=\"auto:;|\" engine=\"%1\"/>").arg(QLatin1String(engine)));
        QStringList log;
        r.imp.OnLog = [&](TImporter*, const QString& m, bool dbg, int) {
            // Ordinary messages are left out, since the delimiter choice is reported as a debug
            // message.
            if (dbg)
                log << m;
        };
        r.open(path);
        QCOMPARE(r.imp.csvDelim, QChar(u'|'));
        QCOMPARE(log, QStringList{QStringLiteral("Delim=auto => Delim sélectionné = |")});
        // Detection has to read ahead, yet row 0 is still available afterwards, even with the
        // stream engine.
        QCOMPARE(r.text(0, 1).toString(), QStringLiteral("titre"));
        QCOMPARE(r.text(1, 2).toString(), QStringLiteral("y"));
    }
    // The one candidate does not occur in the file. Opening still succeeds, and the delimiter
    // stays 0.
    Reader none(QStringLiteral("<filter type=\"csv\" delim=\"auto:#\"/>"));
    none.open(path);
    QCOMPARE(none.imp.csvDelim, QChar(0));
}

// Reads the same workbook with both engines, where they agree on percent cells and differ on
// Booleans.
void TestImporterRead::percentCellsAndEngines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.xlsx"));
    writeWorkbook(path, spreadsheet::WorkbookWriter::Kind::Xlsx);
    for (const char* engine : {"xlsrw", "cx"}) {
        Reader r(QStringLiteral("<filter type=\"xls\" engine=\"%1\"/>").arg(QLatin1String(engine)));
        r.open(path);
        // Row 6 holds 0.12 in the format 0%. The float reader gives the number as shown on screen,
        // 0.12 * 100 = 12.
        r.imp.currligne = 6;
        QVariant v;
        r.imp.ReadFloatAt(v, 3, 0);
        QCOMPARE(v.toDouble(), 12.0);
        // A text cell read as a number, a boolean read from a number cell.
        r.imp.currligne = 1;
        // The value is filled beforehand so that a reader which leaves it alone can be told from
        // one which sets it. For the number 12.5, xlsrw sets false and cx leaves kept.
        v = QStringLiteral("kept");
        r.imp.ReadBooleanAt(v, 3, 0);
        if (QLatin1String(engine) == u"xlsrw")
            QCOMPARE(v, QVariant(false));
        else
            QCOMPARE(v, QVariant(QStringLiteral("kept")));
        // The amount 12.5 loses its fraction. It is compared as a double because the two engines
        // return different number types.
        r.imp.ReadIntegerAt(v, 3, 0);
        QCOMPARE(v.toDouble(), 12.0);
        // The cell holds a title. A text that is no number sets the value to Null, so nothing of
        // the 12 read before remains.
        r.imp.ReadFloatAt(v, 1, 0);
        QVERIFY(!v.isValid());
        QCOMPARE(r.imp.LastColumn(), 5);
    }
}

// What each typed reader makes of each kind of workbook cell, for the two
// engines; "kept" is the default value a reader leaves where its rule
// names no value.
void TestImporterRead::workbookCellTypes_data()
{
    using spreadsheet::Cell;
    using spreadsheet::CellType;
    // One cell and one engine a row, then what the text reader and the four typed readers should
    // give. The expected values are QVariants because their type is part of the test.
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<int>("engine");
    QTest::addColumn<QVariant>("text");
    QTest::addColumn<QVariant>("asFloat");
    QTest::addColumn<QVariant>("asInteger");
    QTest::addColumn<QVariant>("asDate");
    QTest::addColumn<QVariant>("asBoolean");
    // The two outcomes look alike to a careless caller: null means that the reader wrote Null,
    // kept that it wrote nothing and the earlier value stands.
    const QVariant kept = QStringLiteral("kept"), null;
    auto cell = [](CellType type, double number, const QString& string = {}, const QString& format = {},
                   bool formula = false) {
        Cell c;
        c.type = type;
        c.number = number;
        c.string = string;
        c.format = format;
        c.formula = formula;
        return c;
    };
    // In French local time, 02:30 on 31 March 2024 does not exist, as the clocks go forward that
    // night. In UTC it does, so a reader that passes through local time would be found out here.
    const double serial = spreadsheet::dateTimeToSerial(QDateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC));
    const QDateTime dateTime(QDate(2024, 3, 31), QTime(2, 30), Qt::UTC);
    struct Row {
        const char* name;
        Cell cell;
        QVariant text, cx[4], rw[4]; // float, integer, date, Boolean
    };
    // Take the percent row, 0.125 shown as 0.0%. The float reader multiplies by 100 and gives
    // 12.5, while the text and date readers keep 0.125 and the integer reader cuts it to 0. Note
    // the types: cx returns a qint64 from a plain number and xlsrw a double. For formula cells, cx
    // hands the cell's own value to both the float and the integer reader, so 3.5 stays 3.5 there.
    const Row rows[] = {
        {"text number", Cell::ofText("12,5"), "12,5", {12.5, null, null, false}, {12.5, 12.5, null, false}},
        {"text yes", Cell::ofText("oui"), "oui", {null, null, null, true}, {null, null, null, true}},
        {"text date",
         Cell::ofText("31/03/2024"),
         "31/03/2024",
         {null, null, QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::UTC), false},
         {null, null, QDateTime(QDate(2024, 3, 31), QTime(0, 0), Qt::UTC), false}},
        {"number", cell(CellType::Number, 2.75), "2.75", {2.75, qint64(2), 2.75, kept}, {2.75, 2.0, 2.75, false}},
        // a whole amount keeps its value in the float and date readers
        {"integer", cell(CellType::Integer, 12), "12", {12.0, qint64(12), 12.0, kept}, {12.0, 12.0, 12.0, false}},
        {"percent",
         cell(CellType::Number, 0.125, {}, "0.0%"),
         "0.125",
         {12.5, qint64(0), 0.125, kept},
         {12.5, 0.0, 0.125, false}},
        {"whole percent",
         cell(CellType::Integer, 1, {}, "0%"),
         "1",
         {100.0, qint64(1), 1.0, kept},
         {100.0, 1.0, 1.0, false}},
        {"boolean", cell(CellType::Boolean, 1), "TRUE", {kept, kept, kept, true}, {null, null, null, true}},
        {"date",
         cell(CellType::Date, serial, {}, "dd/mm/yyyy hh:mm"),
         "2024-03-31 02:30:00",
         {kept, kept, dateTime, kept},
         {serial, std::trunc(serial), serial, false}},
        {"error", cell(CellType::Error, 0, "#N/A"), "#N/A", {kept, kept, kept, kept}, {null, null, null, false}},
        {"blank", cell(CellType::Blank, 0, {}, "0.00"), QString(), {kept, kept, kept, kept}, {null, null, null, false}},
        {"no cell", Cell{}, null, {null, null, null, false}, {null, null, null, false}},
        {"formula number",
         cell(CellType::Number, 3.5, {}, {}, true),
         "3.5",
         {3.5, 3.5, kept, kept},
         {3.5, 3.0, 3.5, false}},
        {"formula percent",
         cell(CellType::Integer, 1, {}, "0%", true),
         "1",
         {100.0, 1.0, kept, kept},
         {100.0, 1.0, 1.0, false}},
        {"formula text",
         cell(CellType::Text, 0, "abc", {}, true),
         "abc",
         {"abc", "abc", kept, kept},
         {null, null, null, false}},
        {"formula boolean",
         cell(CellType::Boolean, 1, {}, {}, true),
         "TRUE",
         {true, true, kept, kept},
         {null, null, null, true}},
        {"formula error",
         cell(CellType::Error, 0, "#DIV/0!", {}, true),
         "#DIV/0!",
         {0, kept, kept, kept},
         {null, null, null, false}},
    };
    // Each cell gives two table rows, one an engine, with the same text expected from both.
    for (const Row& r : rows) {
        QTest::addRow("%s, cx", r.name) << r.cell << int(eeCx) << r.text << r.cx[0] << r.cx[1] << r.cx[2] << r.cx[3];
        QTest::addRow("%s, xlsrw", r.name)
            << r.cell << int(eeXlsRW) << r.text << r.rw[0] << r.rw[1] << r.rw[2] << r.rw[3];
    }
}

// Builds a sheet in memory and points the importer at it, so the cell types do not depend on a
// file or on its reader.
void TestImporterRead::workbookCellTypes()
{
    QFETCH(spreadsheet::Cell, cell);
    QFETCH(int, engine);
    QFETCH(QVariant, text);
    QFETCH(QVariant, asFloat);
    QFETCH(QVariant, asInteger);
    QFETCH(QVariant, asDate);
    QFETCH(QVariant, asBoolean);
    // the cell in column B, beside a value that makes the columns count
    spreadsheet::Sheet sheet(QStringLiteral("S"));
    // For the row without a cell nothing is stored, so the position is really absent and not
    // merely blank.
    if (!cell.isEmpty())
        sheet.set(0, 1, cell);
    sheet.set(0, 2, spreadsheet::Cell::ofText(QStringLiteral("x")));
    // Called after the last cell is set and before the first read.
    sheet.finish();
    test::ImporterProbe imp;
    imp.LoadFilterFromText(QByteArrayLiteral("<f><filter type=\"xls\"/></f>"), QStringLiteral("t"));
    QStringList log;
    imp.OnLog = [&](TImporter*, const QString& m, bool, int) { log << m; };
    // No file is opened, so the engine, the real file type, the sheet and the row are set by hand.
    imp.Engine = impEngine(engine);
    imp.run().RealFileType = ftExcel;
    imp.run().sheet = &sheet;
    imp.currligne = 0;
    // The types are compared as well, because QVariant treats an integer 2 and a double 2.0 as
    // equal, which would hide the difference between the engines.
    auto same = [](const QVariant& got, const QVariant& want) {
        return got.metaType() == want.metaType() && got == want;
    };
    QVariant v;
    imp.GetStringAtPos(v, 2, 0, 0, false);
    QVERIFY2(same(v, text), qPrintable(v.toString()));
    // Pointers to members let one loop run the four readers, which share the same parameters.
    struct TypedReader {
        const char* name;
        void (test::ImporterProbe::*read)(QVariant&, int, int);
        QVariant want;
    };
    const TypedReader readers[] = {
        {"float", &test::ImporterProbe::ReadFloatAt, asFloat},
        {"integer", &test::ImporterProbe::ReadIntegerAt, asInteger},
        {"date", &test::ImporterProbe::ReadDateAt, asDate},
        {"Boolean", &test::ImporterProbe::ReadBooleanAt, asBoolean},
    };
    for (const TypedReader& r : readers) {
        // Filled again before each reader; otherwise the result of one could pass for the
        // untouched value of the next.
        v = QStringLiteral("kept");
        (imp.*r.read)(v, 2, 0);
        QVERIFY2(
            same(v, r.want),
            qPrintable(
                QStringLiteral("%1: %2 (%3)").arg(QLatin1String(r.name), v.toString(), QLatin1String(v.typeName()))));
    }
    // The cx engine reports an error found in a formula. The cell is in column B, start 2, so the
    // message shows the zero-based 1.
    if (engine == eeCx && cell.formula && cell.type == spreadsheet::CellType::Error)
        QVERIFY(log.contains(QStringLiteral("cdtFormula currligne=0 Start-1=1 : #DIV/0!")));
}

// Reads one field under changing settings to show which of them wins. The same field object is
// used throughout, so the order of the steps matters.
void TestImporterRead::fieldValueDefaultsAndForcedValues()
{
    Reader r(QStringLiteral("<filter type=\"fix\" engine=\"fileread\"/>"));
    r.open(data("statement_fixed.txt"));
    TImpLevel* l = r.imp.AddLevel(nullptr, QStringLiteral("l"));
    TImpFieldDef* d = r.imp.AddFieldDef(l, QStringLiteral("qte"), iftInteger, nullptr, 0);
    TImpZoneField f;
    f.fFieldDef = d;
    // Start 49 and length 4 cover the quantity, the same place as in the fixed-width rows above.
    // Row 2 is the second record, with quantity 10.
    f.fStart = 49;
    f.fLength = 4;
    r.imp.currligne = 2;
    QVariant v;
    r.imp.ReadFieldValue(v, &f);
    QCOMPARE(v, QVariant(10));
    // ReadAsString outranks the integer type of the definition, and the value comes back as text.
    f.ReadAsString = true;
    r.imp.ReadFieldValue(v, &f);
    QCOMPARE(v, QVariant(QStringLiteral("10")));
    // A forced value wins over the file and over ReadAsString, which is still set: the result is
    // the integer 7 and not a text.
    f.forcedvalue = 7;
    r.imp.ReadFieldValue(v, &f);
    QCOMPARE(v, QVariant(7));
    f.forcedvalue = QVariant();
    f.ReadAsString = false;
    // The default of 5 does not step in when the text at the position is no number. The result is
    // Null.
    f.defaultvalue = 5;
    r.imp.currligne = 0; // "RELEVE..." has no number there
    r.imp.ReadFieldValue(v, &f);
    QVERIFY(!v.isValid());
    // A definition of type iftNull cannot be read as a field and throws, although the position is
    // the same as before.
    TImpFieldDef* n = r.imp.AddFieldDef(l, QStringLiteral("nul"), iftNull, nullptr, 0);
    f.fFieldDef = n;
    QVERIFY_THROWS_EXCEPTION(EImporterException, r.imp.ReadFieldValue(v, &f));
}

// The two readings of the pattern prefixes, kept as filters rely on them:
// a line pattern (transformers, activity and sub-zone tests) and a field's
// check pattern read "!" and "/i/" apart.
void TestImporterRead::patternReadings_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("line");
    QTest::addColumn<bool>("check");
    QTest::newRow("plain") << "^ab"
                           << "abc" << true << true;
    QTest::newRow("negated") << "!^ab"
                             << "abc" << false << false;
    QTest::newRow("any case") << "/i/^AB"
                              << "abc" << true << true;
    // On abc, the check pattern ignores case, finds ^AB and negates that, so it is false. The line
    // pattern negates a search for the literal text /i/^AB, which is not there, so it is true.
    QTest::newRow("bang then i: a check combines, a line pattern keeps /i/ as text") << "!/i/^AB"
                                                                                     << "abc" << true << false;
    // After /i/ the exclamation mark is an ordinary character, so the text has to contain it: !AB
    // matches !ab in any case.
    QTest::newRow("i then bang: a plain bang in both") << "/i/!ab"
                                                       << "!AB" << true << true;
    QTest::newRow("lone bang: never for a line, the character for a check") << "!"
                                                                            << "a!b" << false << true;
    QTest::newRow("dot takes a line break") << "a.b"
                                            << "a\nb" << true << true;
    // The prefix /i/ changes more than case: the dot no longer takes a line break, so A and B on
    // two lines do not match.
    QTest::newRow("not with any case") << "/i/a.b"
                                       << "A\nB" << false << false;
    QTest::newRow("empty pattern") << ""
                                   << "x" << true << true;
}

// Runs both readings on the same pattern and text, so a change that brings them closer together
// shows up in the rows where they differ.
void TestImporterRead::patternReadings()
{
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, line);
    QFETCH(bool, check);
    test::ImporterProbe imp;
    QCOMPARE(imp.PatternMatches(pattern, text), line);
    QString shown;
    QCOMPARE(imp.CheckMatches(pattern, text, shown), check);
}

// Rows test a pattern against the first column of the ANSI fixture, whose joined lines are rows 0
// to 4.
void TestImporterRead::matchAtPos_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("match");
    QTest::newRow("not empty") << "!^$" << 1 << true;
    // Row 5 lies past the last line and reads as an empty text. Not empty is therefore false
    // there, while the empty pattern further down matches.
    QTest::newRow("empty cell") << "!^$" << 5 << false;
    QTest::newRow("ignore case") << "/i/^TITRE$" << 0 << true;
    QTest::newRow("case counts") << "^TITRE$" << 0 << false;
    // The mark after /i/ is part of the text looked for, and the heading Titre does not contain
    // it. Read as a negation, the pattern would fail as well, so patternReadings is what tells the
    // two apart.
    QTest::newRow("i then bang is literal") << "/i/!titre" << 0 << false;
    QTest::newRow("empty pattern") << "" << 5 << true;
    QTest::newRow("lone bang") << "!" << 1 << false;
}

// The file is opened anew for each row, and the row is set just before the test, since the
// position given is only a column.
void TestImporterRead::matchAtPos()
{
    QFETCH(QString, pattern);
    QFETCH(int, row);
    QFETCH(bool, match);
    Reader r(QStringLiteral("<filter type=\"csv\" delim=\";\" engine=\"fileread.ansi\" reconcile=\"1\"/>"));
    r.open(data("statement_ansi.csv"));
    r.imp.currligne = row;
    QCOMPARE(r.imp.MatchAtPos(nullptr, pattern, 1, 0, 0), match);
}

// Rows for files that cannot be read. The error column holds the beginning of the message, and an
// empty one accepts whatever text comes, as long as there is some.
void TestImporterRead::badFiles_data()
{
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // The size is given because the content holds zero bytes, at the first of which a QByteArray
    // made from a plain literal would stop.
    QTest::newRow("truncated xlsx") << "<filter type=\"xls\"/>"
                                    << "t.xlsx" << QByteArray("PK\x03\x04\x14\x00\x00\x00", 8) << "";
    // With engine auto, the message says that no engine was suitable and goes on with the reason
    // given by cx. The test stops there, so the wording of the reason may change.
    QTest::newRow("truncated xlsx, auto")
        << "<filter type=\"xls\" engine=\"auto\"/>"
        << "t.xlsx" << QByteArray("PK\x03\x04", 4) << "XLS readfile : no filter suitable : cx=";
    QTest::newRow("text as xls") << "<filter type=\"csv\" delim=\";\"/>"
                                 << "t.xls" << QByteArray("a;b\n") << "";
    // An empty name means that no file is written, and the test then opens a path that does not
    // exist.
    QTest::newRow("missing csv") << "<filter type=\"csv\" delim=\";\"/>"
                                 << "" << QByteArray() << "Impossible d'ouvrir";
}

// Whatever goes wrong while opening has to arrive as an EImporterException. Another exception type
// would pass the catch below and fail the test.
void TestImporterRead::badFiles()
{
    QFETCH(QString, header);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString path = dir.filePath(name.isEmpty() ? QStringLiteral("absent.csv") : name);
    if (!name.isEmpty()) {
        // The file object ends with this block, which closes it and puts the content on disk
        // before the importer opens it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    Reader r(header);
    QString got;
    try {
        r.open(path);
    } catch (const EImporterException& e) {
        got = e.message();
    }
    // The check for an empty message is needed on its own, because every text starts with an empty
    // expected beginning.
    QVERIFY2(!got.isEmpty() && got.startsWith(error), qPrintable(got));
    // For a file that exists, the failure is also left in the status fields, so it can be read
    // after the exception is gone.
    if (!name.isEmpty()) {
        QCOMPARE(r.imp.status_lastresult, prsFileLoadError);
        QVERIFY(!r.imp.status_lasterror.isEmpty());
    }
}

// The stream engine holds one current line. The test reads forward, asks for an earlier line, and
// then goes on.
void TestImporterRead::streamReaderGoesForwardOnly()
{
    // Created before the reader so that it is in place to record the warning, and is still there
    // when the reader is destroyed.
    test::RecordingPrompter prompter;
    Reader r(QStringLiteral("<filter type=\"fix\" engine=\"stream\"/>"));
    r.open(data("statement_fixed.txt"));
    QCOMPARE(r.text(0, 1, 6).toString(), QStringLiteral("RELEVE"));
    QCOMPARE(r.text(1, 1, 5).toString(), QStringLiteral("L'été"));
    // A second read on row 1 is no step backwards: it is served from the line already held.
    // Position 25 follows the title's 24 characters.
    QCOMPARE(r.text(1, 25, 3).toString(), QStringLiteral("Joe"));
    QCOMPARE(r.imp.StreamGetLine(0), r.imp.run().zsr_lastline); // asked backwards: the cached line
    QCOMPARE(prompter.messages,
             QStringList{QStringLiteral("StreamGetLine problem: zsr_lastlinenumber=1, ALineNumber=0")});
    // The backward request left the position alone, so the next line is still the second record.
    QCOMPARE(r.imp.StreamGetLine(2).left(4), QStringLiteral("Café"));
}

VESK_TEST_MAIN(TestImporterRead)
#include "tst_importer_read.moc"
