// Readers of .xlsx and .ods workbooks on small workbooks written here from
// literal XML, so that each feature of the formats is present on purpose.

#include "ReaderFixtures.h"
#include "ZipFixture.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestMain.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

using namespace vesk::spreadsheet;

Q_DECLARE_METATYPE(vesk::spreadsheet::CellType)

namespace {

QPoint ref(const char* a1)  // "B3" -> (column 1, row 2)
{
    int col = 0, i = 0;
    while (a1[i] >= 'A' && a1[i] <= 'Z')
        col = col * 26 + (a1[i++] - 'A' + 1);
    return QPoint(col - 1, atoi(a1 + i) - 1);
}

} // namespace

class TestWorkbookReaders : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_xlsx, m_ods;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_xlsx = m_dir.filePath("fixture.xlsx");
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
        QCOMPARE(reader->sheetIndex("vide"), 1);
        QCOMPARE(reader->sheetIndex("Absente"), -1);
        QCOMPARE(reader->sheet(0).lastRow(), 4);
        QCOMPARE(reader->sheet(0).lastColumn(), 27);
        QCOMPARE(reader->sheet("Vide").lastRow(), -1);
        QCOMPARE(reader->sheet("Vide").lastDataRow(), -1);
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, reader->sheet(2));
    }

    void xlsxCells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<CellType>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("formula");
        QTest::addColumn<bool>("percent");
        QTest::newRow("shared string of runs, phonetic hint left out") << "A1" << CellType::Text << "Bonjour le monde" << false << false;
        QTest::newRow("inline string") << "B1" << CellType::Text << "en ligne" << false << false;
        QTest::newRow("inline string of runs") << "C1" << CellType::Text << "ab" << false << false;
        QTest::newRow("string result of a formula") << "D1" << CellType::Text << "Bonjour le monde!" << true << false;
        QTest::newRow("entity in a shared string") << "E1" << CellType::Text << "Élodie & Cie" << false << false;
        QTest::newRow("preserved blanks") << "F1" << CellType::Text << "  espaces  " << false << false;
        QTest::newRow("built-in date format") << "A2" << CellType::Date << "2023-03-15" << false << false;
        QTest::newRow("custom date-time format") << "B2" << CellType::Date << "2023-03-15 12:00:00" << false << false;
        QTest::newRow("built-in percent format") << "C2" << CellType::Number << "0.125" << false << true;
        QTest::newRow("d and s inside a quoted text, whole number") << "D2" << CellType::Integer << "12" << false << false;
        QTest::newRow("colour bracket") << "E2" << CellType::Number << "-1.5" << false << false;
        QTest::newRow("number result of a formula") << "F2" << CellType::Number << "0.333333333333333" << true << false;
        QTest::newRow("gap row stays empty") << "A3" << CellType::Empty << "" << false << false;
        QTest::newRow("Boolean") << "A4" << CellType::Boolean << "TRUE" << false << false;
        QTest::newRow("error") << "B4" << CellType::Error << "#DIV/0!" << true << false;
        QTest::newRow("styled blank") << "C4" << CellType::Blank << "" << false << false;
        QTest::newRow("cell without reference follows the previous") << "D4" << CellType::Integer << "7" << false << false;
        QTest::newRow("row without number follows the previous") << "A5" << CellType::Number << "3.25" << false << false;
        QTest::newRow("two-letter column") << "AB5" << CellType::Boolean << "FALSE" << false << false;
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
        const Cell& c = reader->cell(0, p.y(), p.x());
        QCOMPARE(c.type, type);
        QCOMPARE(c.text(), text);
        QCOMPARE(c.formula, formula);
        QCOMPARE(c.isPercent(), percent);
    }

    void xlsxDates()
    {
        auto reader = WorkbookReader::open(m_xlsx);
        QCOMPARE(reader->cell(0, 1, 0).date(), QDate(2023, 3, 15));
        QCOMPARE(reader->cell(0, 1, 1).dateTime(), QDateTime(QDate(2023, 3, 15), QTime(12, 0), Qt::UTC));
        QCOMPARE(reader->cell(0, 1, 1).format, QString("dd/mm/yyyy\\ hh:mm"));
    }

    void xlsxDate1904()
    {
        QByteArray workbook = kWorkbook;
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

    void odsCells_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<CellType>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << "A1" << CellType::Text << "Titre";
        QTest::newRow("paragraphs joined by line breaks, spans kept") << "B1" << CellType::Text << "ligne 1\nligne 2";
        QTest::newRow("counted spaces and tab") << "C1" << CellType::Text << "a   b\tc";
        QTest::newRow("first repeated cell") << "D1" << CellType::Number << "2.5";
        QTest::newRow("last repeated cell") << "F1" << CellType::Number << "2.5";
        QTest::newRow("after the repeated cells") << "G1" << CellType::Empty << "";
        QTest::newRow("date") << "A2" << CellType::Date << "2024-02-29";
        QTest::newRow("date and time") << "B2" << CellType::Date << "2024-02-29 08:30:00";
        QTest::newRow("time") << "C2" << CellType::Date << "13:45:00";
        QTest::newRow("percentage") << "D2" << CellType::Number << "0.25";
        QTest::newRow("Boolean") << "E2" << CellType::Boolean << "TRUE";
        QTest::newRow("currency") << "F2" << CellType::Number << "12.5";
        QTest::newRow("first repeated row") << "B3" << CellType::Text << "répété";
        QTest::newRow("second repeated row") << "B4" << CellType::Text << "répété";
        QTest::newRow("merged cell") << "A5" << CellType::Text << "fusion";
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

    void odsSheets()
    {
        auto reader = WorkbookReader::open(m_ods);
        QCOMPARE(reader->kind(), WorkbookReader::Kind::Ods);
        QCOMPARE(reader->sheetNames(), QStringList({"Feuille 1", "Calculs"}));
        // the trailing empty rows and columns repeated to the sheet's end count for nothing
        QCOMPARE(reader->sheet(0).lastRow(), 4);
        QCOMPARE(reader->sheet(0).lastColumn(), 5);
        QVERIFY(reader->cell(0, 1, 3).isPercent());
        QCOMPARE(reader->cell(0, 1, 1).dateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 30), Qt::UTC));
        QVERIFY(reader->cell(1, 0, 0).formula);
        QCOMPARE(reader->cell(1, 0, 0).number, 2.0);
    }

    void lastDataRowSkipsBlankTexts()
    {
        const QString file = m_dir.filePath("blank.xlsx");
        writeZip(file, {{"xl/workbook.xml", "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheets><sheet name=\"S\"/></sheets></workbook>"},
                        {"xl/worksheets/sheet1.xml",
                         "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>\n"
"                            <row r=\"2\"><c r=\"B2\"><v>1</v></c></row>\n"
"                            <row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">   </t></is></c></row>\n"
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
        QVERIFY(QFile::copy(m_xlsx, misnamed));
        QCOMPARE(WorkbookReader::open(misnamed)->kind(), WorkbookReader::Kind::Xlsx);
    }

    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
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
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, WorkbookReader::open(file));
    }

    void damagedMembers_data()
    {
        QTest::addColumn<QByteArray>("sheetXml");
        QTest::newRow("shared string index out of range")
            << QByteArray("<worksheet><sheetData><row><c t=\"s\"><v>9</v></c></row></sheetData></worksheet>");
        QTest::newRow("unclosed element") << QByteArray("<worksheet><sheetData><row><c><v>1</v></c>");
        QTest::newRow("number that is not one") << QByteArray("<worksheet><sheetData><row><c><v>abc</v></c></row></sheetData></worksheet>");
    }
    void damagedMembers()
    {
        QFETCH(QByteArray, sheetXml);
        const QString file = m_dir.filePath("damaged.xlsx");
        writeZip(file, {{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"},
                        {"xl/worksheets/sheet1.xml", sheetXml}});
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, WorkbookReader::open(file));
    }

    void missingFile()
    {
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, WorkbookReader::open(m_dir.filePath("absent.xlsx")));
    }

    void dateFormats_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date");
        QTest::newRow("General") << "General" << false;
        QTest::newRow("decimals") << "0.00" << false;
        QTest::newRow("percent") << "0.00%" << false;
        QTest::newRow("scientific") << "0.00E+00" << false;
        QTest::newRow("day month year") << "dd/mm/yyyy" << true;
        QTest::newRow("upper case") << "DD/MM/YYYY" << true;
        QTest::newRow("time") << "hh:mm" << true;
        QTest::newRow("elapsed hours") << "[h]:mm:ss" << true;
        QTest::newRow("colour then date") << "[Blue]d-mmm" << true;
        QTest::newRow("locale bracket") << "[$-40C]0.00" << false;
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

    // A sheet of 500,000 cells, half of them inline strings: read whole,
    // checked at its corners (the time is printed by bench_xlsx_read).
    void largeSheet()
    {
        constexpr int rows = 50000, cols = 10;
        QByteArray xml = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        xml.reserve(40 * rows * cols);
        for (int r = 0; r < rows; ++r) {
            xml += "<row r=\"" + QByteArray::number(r + 1) + "\">";
            for (int c = 0; c < cols; ++c) {
                if (c % 2)
                    xml += "<c t=\"inlineStr\"><is><t>r" + QByteArray::number(r) + "c" + QByteArray::number(c) + "</t></is></c>";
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
        qInfo("500000 cells read in %lld ms", timer.elapsed());
        const Sheet& s = reader->sheet(0);
        QCOMPARE(s.lastRow(), rows - 1);
        QCOMPARE(s.lastColumn(), cols - 1);
        QCOMPARE(s.cell(0, 0).number, 0.0);
        QCOMPARE(s.cell(rows - 1, cols - 1).string, QString("r49999c9"));
        QCOMPARE(s.cell(rows - 1, cols - 2).number, double(rows * cols - 2));
    }
};

VESK_TEST_MAIN(TestWorkbookReaders)
#include "tst_workbookreaders.moc"
