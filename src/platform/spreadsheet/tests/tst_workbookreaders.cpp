// Readers of .xlsx and .ods workbooks on small workbooks written here from
// literal XML, so that each feature of the formats is present on purpose.

#include "ReaderFixtures.h"
#include "ZipFixture.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace vesk::spreadsheet;

// Lets QTest::addColumn and QFETCH carry a CellType, which they store in a QVariant. The macro has
// to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(vesk::spreadsheet::CellType)

namespace {

// Zero-based, with the column in x and the row in y, while the readers' cell calls take the row
// first. Expects upper-case letters followed by a row number from 1 up.
QPoint ref(const char* a1) // "B3" -> (column 1, row 2)
{
    int col = 0, i = 0;
    // The letters count in base 26 with A as 1, not 0. For \"AB5\", A gives 1 and B gives 1 × 26 +
    // 2 = 28; less one that is column 27, and the row is 5 - 1 = 4.
    while (a1[i] >= 'A' && a1[i] <= 'Z')
        col = col * 26 + (a1[i++] - 'A' + 1);
    return QPoint(col - 1, atoi(a1 + i) - 1);
}

} // namespace

// Two fixture workbooks are written once and read by the tests of sheets, cells and dates; the
// other tests write their own small archive into the same folder or open one of the stored
// LibreOffice files. Each test opens its own reader, so none depends on state left in another's.
class TestWorkbookReaders : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Paths of the shared fixtures, set by initTestCase and not changed afterwards.
    QString m_xlsx, m_ods;

private Q_SLOTS:
    // Qt Test runs this before the other slots, and a failure here skips them, so they can rely on
    // both files.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_xlsx = m_dir.filePath("fixture.xlsx");
        // The members have names of their own, strings.xml and data.xml, so the reader has to
        // follow the relationships to find them. The archives further down have no relationships
        // and use the conventional sheet1.xml.
        writeZip(m_xlsx, {{"[Content_Types].xml", kXlsxContentTypes},
                          {"xl/workbook.xml", kWorkbook},
                          {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                          {"xl/strings.xml", kSharedStrings},
                          {"xl/styles.xml", kStyles},
                          {"xl/worksheets/data.xml", kDataSheet},
                          {"xl/worksheets/empty.xml", kEmptySheet}});
        m_ods = m_dir.filePath("fixture.ods");
        writeZip(m_ods, {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", kOdsContent}});
    }

    void xlsxSheets()
    {
        auto reader = WorkbookReader::open(m_xlsx);
        QCOMPARE(reader->kind(), WorkbookReader::Kind::Xlsx);
        QCOMPARE(reader->sheetNames(), QStringList({"Données", "Vide"}));
        // Sheet names are matched without regard to case: \"vide\" finds \"Vide\". An unknown name
        // gives -1 and no exception, unlike an index out of range.
        QCOMPARE(reader->sheetIndex("vide"), 1);
        QCOMPARE(reader->sheetIndex("Absente"), -1);
        // Zero-based positions of the furthest cell, AB5: row 4, column 27.
        QCOMPARE(reader->sheet(0).lastRow(), 4);
        QCOMPARE(reader->sheet(0).lastColumn(), 27);
        // -1 marks an empty sheet, so a loop from 0 to lastRow does nothing there.
        QCOMPARE(reader->sheet("Vide").lastRow(), -1);
        QCOMPARE(reader->sheet("Vide").lastDataRow(), -1);
        // The workbook has two sheets, which makes 2 the first index out of range.
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, reader->sheet(2));
    }

    // Each row names one cell of the first sheet and states its type, its text and whether it is a
    // formula or a percentage. The formula flag is separate from the type, which describes the
    // result.
    void xlsxCells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<CellType>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("formula");
        QTest::addColumn<bool>("percent");
        QTest::newRow("shared string of runs, phonetic hint left out")
            << "A1" << CellType::Text << "Bonjour le monde" << false << false;
        QTest::newRow("inline string") << "B1" << CellType::Text << "en ligne" << false << false;
        QTest::newRow("inline string of runs") << "C1" << CellType::Text << "ab" << false << false;
        QTest::newRow("string result of a formula") << "D1" << CellType::Text << "Bonjour le monde!" << true << false;
        QTest::newRow("entity in a shared string") << "E1" << CellType::Text << "Élodie & Cie" << false << false;
        QTest::newRow("preserved blanks") << "F1" << CellType::Text << "  espaces  " << false << false;
        // The cell holds a day count, and its number format alone makes it a date. The text is in
        // ISO form whatever the format's own order of day and month.
        QTest::newRow("built-in date format") << "A2" << CellType::Date << "2023-03-15" << false << false;
        QTest::newRow("custom date-time format") << "B2" << CellType::Date << "2023-03-15 12:00:00" << false << false;
        // A percentage stays a number with its stored value: 0.125, not 12.5. What marks it is
        // isPercent.
        QTest::newRow("built-in percent format") << "C2" << CellType::Number << "0.125" << false << true;
        // Letters between quotes are plain text in a format code. Taking them for day and second
        // would turn the 12 into a date.
        QTest::newRow("d and s inside a quoted text, whole number")
            << "D2" << CellType::Integer << "12" << false << false;
        QTest::newRow("colour bracket") << "E2" << CellType::Number << "-1.5" << false << false;
        QTest::newRow("number result of a formula") << "F2" << CellType::Number << "0.333333333333333" << true << false;
        // Empty means that the sheet holds no such cell. The styled blank in C4 is Blank instead:
        // the cell is there but has no value. Both give an empty text.
        QTest::newRow("gap row stays empty") << "A3" << CellType::Empty << "" << false << false;
        QTest::newRow("Boolean") << "A4" << CellType::Boolean << "TRUE" << false << false;
        QTest::newRow("error") << "B4" << CellType::Error << "#DIV/0!" << true << false;
        QTest::newRow("styled blank") << "C4" << CellType::Blank << "" << false << false;
        // Its column is one after the cell before it, C4, so blank cells have to move the position
        // on as well.
        QTest::newRow("cell without reference follows the previous")
            << "D4" << CellType::Integer << "7" << false << false;
        QTest::newRow("row without number follows the previous")
            << "A5" << CellType::Number << "3.25" << false << false;
        QTest::newRow("two-letter column") << "AB5" << CellType::Boolean << "FALSE" << false << false;
        // This position and the next lie outside the used area, and asking for them gives an Empty
        // cell, not an error.
        QTest::newRow("beyond the last column") << "AC5" << CellType::Empty << "" << false << false;
        QTest::newRow("beyond the last row") << "A99" << CellType::Empty << "" << false << false;
    }
    void xlsxCells()
    {
        QFETCH(QString, cell);
        QFETCH(CellType, type);
        QFETCH(QString, text);
        QFETCH(bool, formula);
        QFETCH(bool, percent);
        auto reader = WorkbookReader::open(m_xlsx);
        const QPoint p = ref(cell.toLatin1().constData());
        // The point holds the column in x, so y goes first here. The cell is a reference, and the
        // reader has to stay alive while it is used.
        const Cell& c = reader->cell(0, p.y(), p.x());
        QCOMPARE(c.type, type);
        QCOMPARE(c.text(), text);
        QCOMPARE(c.formula, formula);
        QCOMPARE(c.isPercent(), percent);
    }

    void xlsxDates()
    {
        auto reader = WorkbookReader::open(m_xlsx);
        // Positions are sheet, row, column from zero, so (0, 1, 0) is A2 on the first sheet.
        QCOMPARE(reader->cell(0, 1, 0).date(), QDate(2023, 3, 15));
        // Expected values are in UTC, so the result does not depend on the time zone of the
        // machine.
        QCOMPARE(reader->cell(0, 1, 1).dateTime(), QDateTime(QDate(2023, 3, 15), QTime(12, 0), Qt::UTC));
        // The format code is kept as written, with the backslash that escapes the blank.
        QCOMPARE(reader->cell(0, 1, 1).format, QString("dd/mm/yyyy\\ hh:mm"));
    }

    void xlsxDate1904()
    {
        QByteArray workbook = kWorkbook;
        // Depends on the fixture holding exactly this empty element. If it is written differently,
        // nothing is replaced and the date stays that of the 1900 system. The shift of 1462 is the
        // 1460 days from 1900 to 1904, one because the 1900 system starts at day 1, and one for
        // the 29 February 1900 it counts.
        workbook.replace("<workbookPr/>", "<workbookPr date1904=\"1\"/>");
        const QString file = m_dir.filePath("1904.xlsx");
        writeZip(file, {{"xl/workbook.xml", workbook},
                        {"xl/_rels/workbook.xml.rels", kWorkbookRels},
                        {"xl/strings.xml", kSharedStrings},
                        {"xl/styles.xml", kStyles},
                        {"xl/worksheets/data.xml", kDataSheet},
                        {"xl/worksheets/empty.xml", kEmptySheet}});
        // day 45000 of the 1904 system is 1462 days after day 45000 of the 1900 one
        QCOMPARE(WorkbookReader::open(file)->cell(0, 1, 0).date(), QDate(2023, 3, 15).addDays(1462));
    }

    // Characters XML cannot carry come as _xHHHH_ in every text of the
    // format, and an underscore starting such a sequence as _x005F_.
    void xlsxEscapes_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::newRow("shared string: carriage return and control character")
            << 0 << QStringLiteral("a\rb") + QChar(1) + u'c';
        // _x005F_ gives the underscore, and the x0041_ after it has to be left alone. Decoding the
        // result a second time would turn it into \"A\".
        QTest::newRow("shared string: the escape of the underscore") << 1 << QStringLiteral("_x0041_ et _");
        // The two runs, _x00e9_t and _x00E9_, are decoded and joined, with hexadecimal digits
        // accepted in either case.
        QTest::newRow("shared string: a run, lower-case digits") << 2 << QStringLiteral("été");
        // Two digits, letters that are not hexadecimal, a missing closing underscore and a cut-off
        // start: none is a full escape, so the text stays as written.
        QTest::newRow("shared string: not escapes") << 3 << QStringLiteral("_x12_ _xZZZZ_ _x00411 _x");
        // The escapes D83C and DFB5 are the two halves of one character. Each is decoded by
        // itself, and side by side in the string they form U+1F3B5.
        QTest::newRow("shared string: a character of two units") << 4 << QStringLiteral("🎵");
        QTest::newRow("inline string") << 5 << QStringLiteral("x\ry");
        QTest::newRow("text result of a formula") << 6 << QStringLiteral("\r\n");
        // The NUL has to stay in the string without ending it: three characters are expected, not
        // one.
        QTest::newRow("NUL") << 7 << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    }
    void xlsxEscapes()
    {
        QFETCH(int, column);
        QFETCH(QString, text);
        const QString file = m_dir.filePath("escapes.xlsx");
        // The slot runs once per data row, and the rows differ just in the column they look at, so
        // the first run writes the archive and the others reuse it.
        if (!QFile::exists(file))
            writeZip(
                file,
                {{"xl/workbook.xml",
                  "<workbook><sheets><sheet name=\"Onglet_x0009_1_x005F_x0032_\"/></sheets></workbook>"},
                 {"xl/sharedStrings.xml",
                  "<sst><si><t>a_x000D_b_x0001_c</t></si><si><t>_x005F_x0041_ et _</t></si>"
                  "<si><r><t>_x00e9_t</t></r><r><t>_x00E9_</t></r></si><si><t>_x12_ _xZZZZ_ _x00411 _x</t></si>"
                  "<si><t>_xD83C__xDFB5_</t></si><si><t>a_x0000_b</t></si></sst>"},
                 {"xl/worksheets/sheet1.xml",
                  "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                  "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\"><v>4</v></c>"
                  "<c r=\"F1\" t=\"inlineStr\"><is><t>x_x000D_y</t></is></c>"
                  "<c r=\"G1\" t=\"str\"><f>CHAR(13)&amp;CHAR(10)</f><v>_x000D_\n</v></c>"
                  "<c r=\"H1\" t=\"s\"><v>5</v></c></row></sheetData></worksheet>"}});
        auto reader = WorkbookReader::open(file);
        // Sheet names follow the same rule: _x0009_ becomes a tab, and _x005F_ an underscore whose
        // x0032_ is not read as another escape.
        QCOMPARE(reader->sheetNames(), QStringList({"Onglet\t1_x0032_"}));
        QCOMPARE(reader->cell(0, 0, column).type, CellType::Text);
        QCOMPARE(reader->cell(0, 0, column).string, text);
    }

    void odsCells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<CellType>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << "A1" << CellType::Text << "Titre";
        // A cell may hold several paragraphs, which become lines of one text; the markup of a span
        // goes and its characters stay.
        QTest::newRow("paragraphs joined by line breaks, spans kept") << "B1" << CellType::Text << "ligne 1\nligne 2";
        QTest::newRow("counted spaces and tab") << "C1" << CellType::Text << "a   b\tc";
        // One element repeated three times covers D1 to F1. Its two ends and the cell after it are
        // checked, which would show a count that is off by one.
        QTest::newRow("first repeated cell") << "D1" << CellType::Number << "2.5";
        QTest::newRow("last repeated cell") << "F1" << CellType::Number << "2.5";
        QTest::newRow("after the repeated cells") << "G1" << CellType::Empty << "";
        QTest::newRow("date") << "A2" << CellType::Date << "2024-02-29";
        QTest::newRow("date and time") << "B2" << CellType::Date << "2024-02-29 08:30:00";
        // A time without a day is also of type Date, and its text leaves the day out.
        QTest::newRow("time") << "C2" << CellType::Date << "13:45:00";
        QTest::newRow("percentage") << "D2" << CellType::Number << "0.25";
        QTest::newRow("Boolean") << "E2" << CellType::Boolean << "TRUE";
        QTest::newRow("currency") << "F2" << CellType::Number << "12.5";
        QTest::newRow("first repeated row") << "B3" << CellType::Text << "répété";
        QTest::newRow("second repeated row") << "B4" << CellType::Text << "répété";
        QTest::newRow("merged cell") << "A5" << CellType::Text << "fusion";
        // A merge hides this cell but it still takes up a column. If it were skipped, C5 below
        // would be found one column too far left.
        QTest::newRow("covered cell") << "B5" << CellType::Empty << "";
        QTest::newRow("untyped text, comment left out") << "C5" << CellType::Text << "sans type";
    }
    void odsCells()
    {
        QFETCH(QString, cell);
        QFETCH(CellType, type);
        QFETCH(QString, text);
        auto reader = WorkbookReader::open(m_ods);
        const QPoint p = ref(cell.toLatin1().constData());
        const Cell& c = reader->cell(0, p.y(), p.x());
        QCOMPARE(c.type, type);
        QCOMPARE(c.text(), text);
    }

    // Checks what the cell table above does not cover: the kind, the sheet names, the used area,
    // the percent mark and the formula on the second sheet.
    void odsSheets()
    {
        auto reader = WorkbookReader::open(m_ods);
        QCOMPARE(reader->kind(), WorkbookReader::Kind::Ods);
        QCOMPARE(reader->sheetNames(), QStringList({"Feuille 1", "Calculs"}));
        // the trailing empty rows and columns repeated to the sheet's end count for nothing
        QCOMPARE(reader->sheet(0).lastRow(), 4);
        QCOMPARE(reader->sheet(0).lastColumn(), 5);
        QVERIFY(reader->cell(0, 1, 3).isPercent());
        // .ods stores dates as text and not as day counts, yet they have to come out as the same
        // UTC values as in .xlsx.
        QCOMPARE(reader->cell(0, 1, 1).dateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 30), Qt::UTC));
        QVERIFY(reader->cell(1, 0, 0).formula);
        QCOMPARE(reader->cell(1, 0, 0).number, 2.0);
    }

    // lastRow counts whatever cell is present, while lastDataRow passes over rows whose texts are
    // blank. B2 holds a number and A3 three spaces, so the first is 2 and the second 1, both from
    // zero.
    void lastDataRowSkipsBlankTexts()
    {
        const QString file = m_dir.filePath("blank.xlsx");
        writeZip(file, {{"xl/workbook.xml",
                         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets><sheet "
                         "name=\"S\"/></sheets></workbook>"},
                        {"xl/worksheets/sheet1.xml",
                         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>\n"
                         "                            <row r=\"2\"><c r=\"B2\"><v>1</v></c></row>\n"
                         "                            <row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t "
                         "xml:space=\"preserve\">   </t></is></c></row>\n"
                         "                            </sheetData></worksheet>"}});
        auto reader = WorkbookReader::open(file);
        QCOMPARE(reader->sheet(0).lastRow(), 2);
        QCOMPARE(reader->sheet(0).lastDataRow(), 1);
    }

    void factoryChoosesByContent()
    {
        // the generic catalogue export writes .xlsx content under an .xls name
        const QString misnamed = m_dir.filePath("vraiment-xlsx.xls");
        QFile::remove(misnamed);
        // The copy keeps the .xlsx content and changes the name alone, so a choice made by
        // extension would fail here.
        QVERIFY(QFile::copy(m_xlsx, misnamed));
        QCOMPARE(WorkbookReader::open(misnamed)->kind(), WorkbookReader::Kind::Xlsx);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        // The content is no workbook under any of the names, so the refusal must be a
        // SpreadsheetError whichever reader is tried, and also when there are no bytes at all to
        // recognise.
        QTest::newRow("text under an .xlsx name") << "texte.xlsx" << QByteArray("pas un classeur");
        QTest::newRow("text under an .xls name") << "texte.xls" << QByteArray("pas un classeur");
        QTest::newRow("text under an .ods name") << "texte.ods" << QByteArray("pas un classeur");
        QTest::newRow("unknown kind") << "texte.txt" << QByteArray("a;b");
        QTest::newRow("empty file") << "vide.xlsx" << QByteArray();
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        const QString file = m_dir.filePath(name);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        // The exception has to come from open itself: no sheet or cell is asked for.
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, WorkbookReader::open(file));
    }

    void damagedMembers_data()
    {
        QTest::addColumn<QByteArray>("sheetXml");
        // The archive has no string table, so index 9 points at nothing.
        QTest::newRow("shared string index out of range")
            << QByteArray("<worksheet><sheetData><row><c t=\"s\"><v>9</v></c></row></sheetData></worksheet>");
        // The first cell is complete and could be given, but a sheet that breaks off has to be
        // refused, or an import would silently lose rows.
        QTest::newRow("unclosed element") << QByteArray("<worksheet><sheetData><row><c><v>1</v></c>");
        QTest::newRow("number that is not one")
            << QByteArray("<worksheet><sheetData><row><c><v>abc</v></c></row></sheetData></worksheet>");
    }
    void damagedMembers()
    {
        QFETCH(QByteArray, sheetXml);
        const QString file = m_dir.filePath("damaged.xlsx");
        writeZip(file, {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"},
                        {"xl/worksheets/sheet1.xml", sheetXml}});
        // The damage is in the sheet and still has to show on opening. Callers may therefore count
        // on a reader they were given having parsed its sheets.
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, WorkbookReader::open(file));
    }

    void missingFile()
    {
        // A path with no file behind it fails in the same way as a damaged workbook, so callers
        // have one exception to handle.
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, WorkbookReader::open(m_dir.filePath("absent.xlsx")));
    }

    // Whether a number is a date depends on the date and time letters in its format code, whatever
    // their case, once quoted text, escaped characters and brackets have been set aside.
    void dateFormats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date");
        QTest::newRow("General") << "General" << false;
        QTest::newRow("decimals") << "0.00" << false;
        QTest::newRow("percent") << "0.00%" << false;
        // The E belongs to the exponent and must not be taken for a date letter.
        QTest::newRow("scientific") << "0.00E+00" << false;
        QTest::newRow("day month year") << "dd/mm/yyyy" << true;
        QTest::newRow("upper case") << "DD/MM/YYYY" << true;
        QTest::newRow("time") << "hh:mm" << true;
        // Brackets around an hour mean elapsed time and count as a date format, unlike those
        // around a colour or a locale, which are passed over.
        QTest::newRow("elapsed hours") << "[h]:mm:ss" << true;
        QTest::newRow("colour then date") << "[Blue]d-mmm" << true;
        QTest::newRow("locale bracket") << "[$-40C]0.00" << false;
        // The word in quotes contains d, y and s, so a plain search for letters would get this
        // wrong, as it would for the backslashed d in the next row.
        QTest::newRow("quoted letters") << "0\" days\"" << false;
        QTest::newRow("escaped letter") << "0\\d" << false;
        QTest::newRow("currency section") << "#,##0 \"€\";-#,##0 \"€\"" << false;
        QTest::newRow("text") << "@" << false;
    }
    void dateFormats()
    {
        QFETCH(QString, code);
        QFETCH(bool, date);
        QCOMPARE(isDateFormat(code), date);
    }

    // Workbooks LibreOffice 7.4 wrote from one CSV file (as .xls, .xlsx and
    // .ods, with its import detecting numbers, dates and Booleans and
    // evaluating formulas): each reads to the cells the file holds. Where
    // LibreOffice stored less than the CSV held, the expectation says so.
    void libreOfficeFixtures_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f : {"libreoffice.xls", "libreoffice.xlsx", "libreoffice.ods"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void libreOfficeFixtures()
    {
        QFETCH(QString, file);
        // The three formats did not keep quite the same data, and these flags pick the expectation
        // where they differ.
        const bool xls = file.endsWith(u".xls"), ods = file.endsWith(u".ods");
        auto reader = WorkbookReader::open(QStringLiteral(VESK_SPREADSHEET_DATA "/") + file);
        QCOMPARE(reader->sheetNames(), QStringList({"classeur"}));
        const Sheet& s = reader->sheet(0);
        // Row 0 is the heading and rows 1 to 28 are the cases, with the name of the case in column
        // 0 and its value in column 1.
        QCOMPARE(s.lastRow(), 28);
        QCOMPARE(s.lastColumn(), 1);
        QCOMPARE(s.cell(0, 0).string, QString("cas"));
        QCOMPARE(s.cell(28, 0).string, QString("formule erreur"));

        struct Text {
            int row;
            QString value;
        };
        // Row numbers are explicit because row 7 is missing from the table: it is checked
        // separately as an empty cell. 32767 is the longest text a cell may hold in .xls and
        // .xlsx, while .ods keeps the 40000 characters whole.
        const Text texts[] = {
            {1, QStringLiteral("Élodie Müller-Çağlar, ñ ø å œ ß")},
            {2, QStringLiteral("東京の音楽出版社 한국어")},
            {3, QStringLiteral("🎵🎶 👩‍🎤 🇫🇷")},
            {4, QStringLiteral("ligne 1\nligne 2")},
            {5, QStringLiteral("a\tb")},
            {6, QStringLiteral("\"guillemets\" 'apostrophes' « français »")},
            {8, QString(8000, u'é')},
            {9, QString(9000, u'東')},
            {10, QString(32767, u'x')},
            {11, QString(ods ? 40000 : 32767, u'é')}, // LibreOffice cuts the others
        };
        for (const Text& t : texts) {
            const Cell& c = s.cell(t.row, 1);
            QCOMPARE(c.type, CellType::Text);
            // Compared with QVERIFY2 so that a failure prints the length and not tens of thousands
            // of characters.
            QVERIFY2(c.string == t.value,
                     qPrintable(QStringLiteral("row %1: %2 units").arg(t.row).arg(c.string.size())));
            QCOMPARE(c.kind(), CellType::Text);
        }
        QCOMPARE(s.cell(7, 1).type, CellType::Empty); // an empty CSV field gives no cell

        // .xls keeps the double; LibreOffice writes 15 digits to the others
        QCOMPARE(s.cell(12, 1).type, CellType::Number);
        // In binary 0.1 + 0.2 is 0.30000000000000004, which differs from 0.3, so the comparison
        // shows whether the full double came through.
        QCOMPARE(s.cell(12, 1).number, xls ? 0.1 + 0.2 : 0.3);
        QCOMPARE(s.cell(13, 1).number, xls ? 1.0 / 3 : 0.333333333333333);
        // Whole numbers are typed Integer and others Number, which is why 42 and -1234.5 differ
        // here.
        QCOMPARE(s.cell(14, 1).type, CellType::Integer);
        QCOMPARE(s.cell(14, 1).integer(), 42);
        QCOMPARE(s.cell(15, 1).type, CellType::Number);
        QCOMPARE(s.cell(15, 1).number, -1234.5);
        QCOMPARE(s.cell(16, 1).type, CellType::Integer);
        // 2^40 does not fit in 32 bits, so integer() has to give a 64-bit value.
        QCOMPARE(s.cell(16, 1).integer(), Q_INT64_C(1099511627776));

        // The first two dates lie on either side of 29 February 1900, a day that the 1900 date
        // system counts although it did not exist. The last one checks that half a second survives
        // the conversion from a fraction of a day.
        const QDateTime dates[] = {QDateTime(QDate(1900, 1, 1), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(1900, 3, 1), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 500), Qt::UTC)};
        // The dates fill rows 17 to 20, in the order of the array.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(s.cell(17 + i, 1).type, CellType::Date);
            QCOMPARE(s.cell(17 + i, 1).dateTime(), dates[i]);
        }
        QCOMPARE(s.cell(21, 1).type, CellType::Boolean);
        QCOMPARE(s.cell(21, 1).boolean(), true);
        QCOMPARE(s.cell(22, 1).type, CellType::Boolean);
        QCOMPARE(s.cell(22, 1).boolean(), false);
        QCOMPARE(s.cell(23, 1).number, 0.125);
        QVERIFY(s.cell(23, 1).isPercent());

        // kind() says Formula for these cells, while type describes the stored result, so the same
        // cell answers Formula to one and Integer, Text or Error to the other.
        for (int row = 24; row <= 28; ++row)
            QCOMPARE(s.cell(row, 1).kind(), CellType::Formula);
        QCOMPARE(s.cell(24, 1).type, CellType::Integer);
        QCOMPARE(s.cell(24, 1).number, 42.0);
        if (xls) { // LibreOffice stores no text result in .xls, a zero instead
            QCOMPARE(s.cell(25, 1).type, CellType::Integer);
            QCOMPARE(s.cell(26, 1).type, CellType::Integer);
        } else {
            QCOMPARE(s.cell(25, 1).type, CellType::Text);
            QCOMPARE(s.cell(25, 1).string, QString("ab"));
            // A formula with an empty text as its result is still of type Text, not Empty as the
            // field in row 7.
            QCOMPARE(s.cell(26, 1).type, CellType::Text);
            QCOMPARE(s.cell(26, 1).string, QString());
        }
        QCOMPARE(s.cell(27, 1).type, CellType::Integer); // a comparison gives 1
        QCOMPARE(s.cell(27, 1).number, 1.0);
        QCOMPARE(s.cell(28, 1).type, CellType::Error);
        QCOMPARE(s.cell(28, 1).string, QString("#DIV/0!"));
    }

    // The same dates in workbooks of the 1904 date system, as LibreOffice
    // wrote them: .xls and .xlsx count days from 1904, .ods writes dates.
    void libreOffice1904_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f : {"libreoffice-1904.xls", "libreoffice-1904.xlsx", "libreoffice-1904.ods"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void libreOffice1904()
    {
        QFETCH(QString, file);
        auto reader = WorkbookReader::open(QStringLiteral(VESK_SPREADSHEET_DATA "/") + file);
        const Sheet& s = reader->sheet(0);
        QCOMPARE(s.lastRow(), 5);
        // 1 January 1904 is day 0 of that system, so a zero has to be read as a date and not as a
        // missing value.
        const QDateTime dates[] = {QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(1904, 1, 2), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 500), Qt::UTC)};
        // Row 0 holds the headings, so the dates are in rows 1 to 4.
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(s.cell(1 + i, 1).type, CellType::Date);
            QCOMPARE(s.cell(1 + i, 1).dateTime(), dates[i]);
        }
        QCOMPARE(s.cell(5, 1).type, CellType::Number); // a number is no date: not moved
        QCOMPARE(s.cell(5, 1).number, 42.5);
    }

    // A sheet of 500,000 cells, half of them inline strings: read whole,
    // checked at its corners (the time is printed by bench_xlsx_read).
    void largeSheet()
    {
        constexpr int rows = 50000, cols = 10;
        QByteArray xml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        // Reserves 40 × 500,000 = 20,000,000 bytes in one go, so that the appends below do not
        // keep moving a growing array.
        xml.reserve(40 * rows * cols);
        for (int r = 0; r < rows; ++r) {
            xml += "<row r=\"" + QByteArray::number(r + 1) + "\">";
            for (int c = 0; c < cols; ++c) {
                // Odd columns hold texts made of their position and even ones numbers counting the
                // cells row by row, so a cell that ends up in the wrong place has the wrong
                // content.
                if (c % 2)
                    xml += "<c t=\"inlineStr\"><is><t>r" + QByteArray::number(r) + "c" + QByteArray::number(c)
                           + "</t></is></c>";
                else
                    xml += "<c><v>" + QByteArray::number(r * cols + c) + "</v></c>";
            }
            xml += "</row>";
        }
        xml += "</sheetData></worksheet>";
        const QString file = m_dir.filePath("large.xlsx");
        writeZip(file, {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"Grande\"/></sheets></workbook>"},
                        {"xl/worksheets/sheet1.xml", xml}});
        QElapsedTimer timer;
        timer.start();
        auto reader = WorkbookReader::open(file);
        // The time is printed and not checked, so a slow machine does not fail the test.
        qInfo("500000 cells read in %lld ms", timer.elapsed());
        const Sheet& s = reader->sheet(0);
        QCOMPARE(s.lastRow(), rows - 1);
        QCOMPARE(s.lastColumn(), cols - 1);
        QCOMPARE(s.cell(0, 0).number, 0.0);
        // Column 9 is odd, so the last cell is a text. Its neighbour in column 8 is the number
        // 49999 × 10 + 8 = 499998, which is rows * cols - 2.
        QCOMPARE(s.cell(rows - 1, cols - 1).string, QString("r49999c9"));
        QCOMPARE(s.cell(rows - 1, cols - 2).number, double(rows * cols - 2));
    }
};

VESK_TEST_MAIN(TestWorkbookReaders)
#include "tst_workbookreaders.moc"
