// An .xlsx template filled cell by cell and read back with the program's
// own reader: written texts where they were asked, every other cell, style
// and sheet as the template had them; a formula written over leaves no
// calculation chain behind; failures leave the destination alone.

#include "ZipFixture.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "platform/spreadsheet/WorkbookWriter.h"
#include "platform/spreadsheet/XlsxTemplate.h"
#include "platform/spreadsheet/ZipArchive.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk::spreadsheet;

// Fills an .xlsx template through cell names, saves the result to another path and inspects it
// with the program's reader and, where the XML itself matters, through the zip. The template is
// either written by makeTemplate or, when a formula and a calculation chain are needed, assembled
// by hand from its parts. Texts given to setText() reach a file only at save(), and the template
// file stays as it was, so a second XlsxTemplate can start from it again. Refusals arrive as
// SpreadsheetError, and the object can still be used after one.
class TestXlsxTemplate : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // A template made with the program's writer: a label, a styled number,
    // a text to keep, a second sheet.
    QString makeTemplate()
    {
        auto w = WorkbookWriter::create(WorkbookWriter::Kind::Xlsx);
        // setText() takes no sheet, and the texts it writes are read back from sheet 0, so the
        // form has to be added first.
        const int form = w->addSheet(QStringLiteral("Bulletin"));
        const int other = w->addSheet(QStringLiteral("Notes"));
        w->writeText(form, 0, 0, QStringLiteral("DÉCLARATION"), {true, {}});
        // The number format gives this cell a style, which filledCellByCell expects to find again
        // after a text has replaced the number.
        w->writeNumber(form, 7, 2, 12.5, {false, QStringLiteral("0.00")}); // C8
        w->writeText(form, 15, 0, QStringLiteral("Auteurs"));              // A16
        // The rows used are 1, 8, 16 and 32. The gaps let a test insert rows between existing ones
        // as well as after the last.
        w->writeText(form, 31, 4, QStringLiteral("Monde"));                // E32
        // A value on the sheet that is not filled, to show that it passes through unchanged.
        w->writeNumber(other, 2, 1, 42);
        const QString file = path(QStringLiteral("modele.xlsx"));
        w->save(file);
        return file;
    }

private Q_SLOTS:
    // Rows and columns are expected counted from 0, while names count rows from 1: C8 is row 7,
    // column 2. For refused names the row is not compared.
    void cellNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column"); // -1: not a cell
        QTest::newRow("A1") << "A1" << 0 << 0;
        QTest::newRow("C8") << "C8" << 7 << 2;
        QTest::newRow("Z9") << "Z9" << 8 << 25;
        // Letters count from 1 in base 26: AA is 1 * 26 + 1 = 27, hence column 26, right after Z
        // at 25.
        QTest::newRow("AA10") << "AA10" << 9 << 26;
        QTest::newRow("lower case") << "r7" << 6 << 17;
        // XFD is 24 * 676 + 6 * 26 + 4 = 16384, hence column 16383, the last one. The next two
        // rows step one column and one row past this corner.
        QTest::newRow("last cell") << "XFD1048576" << 1048575 << 16383;
        QTest::newRow("column beyond") << "XFE1" << 0 << -1;
        QTest::newRow("row beyond") << "A1048577" << 0 << -1;
        QTest::newRow("row 0") << "A0" << 0 << -1;
        QTest::newRow("digits first") << "1A" << 0 << -1;
        QTest::newRow("no row") << "AB" << 0 << -1;
        QTest::newRow("empty") << "" << 0 << -1;
        // A general number parser would accept the minus sign, so the digits have to be checked on
        // their own.
        QTest::newRow("sign") << "A-1" << 0 << -1;
    }
    void cellNames()
    {
        QFETCH(QString, name);
        QFETCH(int, row);
        QFETCH(int, column);
        int r = -1, c = -1;
        QCOMPARE(XlsxTemplate::parseCellName(name, r, c), column >= 0);
        // After a refusal nothing is promised about r and c, so they are neither compared nor
        // turned back into a name.
        if (column < 0)
            return;
        QCOMPARE(r, row);
        QCOMPARE(c, column);
        // The way back gives capitals, so "r7" is expected to return as "R7".
        QCOMPARE(XlsxTemplate::cellName(r, c), name.toUpper());
    }

    void filledCellByCell()
    {
        // Covers the places a text can go: over a cell, before and after one in its row, in a new
        // row between others, and after the last row. Then it checks both the new texts and what
        // had to stay.
        XlsxTemplate t(makeTemplate());
        t.setText(QStringLiteral("C8"), QStringLiteral("Au clair de la lune")); // over a styled number
        t.setText(QStringLiteral("B8"), QStringLiteral("avant"));               // before it in its row
        t.setText(QStringLiteral("D8"), QStringLiteral("après"));
        // These characters have a meaning in XML and must be escaped on writing to come back as
        // typed.
        t.setText(QStringLiteral("A10"), QStringLiteral("A & B < C > D \"q\" 'a'")); // a new row between
        // The musical sign lies outside the 16-bit range and takes two QChar units, so writing it
        // unit by unit would break it. The line break has to survive as well.
        t.setText(QStringLiteral("M40"), QStringLiteral("ligne 1\nligne 2 — ✓ 𝄞"));  // after every row
        t.setText(QStringLiteral("A1"), QStringLiteral("premier"));
        t.setText(QStringLiteral("A1"), QStringLiteral("DÉCLARATION D'ŒUVRE")); // the last text wins
        // XML 1.0 does not allow the character 1, so it is dropped and the words join. The literal
        // is split because the c of "contrôle" is a hexadecimal digit and would otherwise be read
        // as part of the escape.
        t.setText(QStringLiteral("F12"), QStringLiteral("sans\x01"
                                                        "contrôle"));
        const QString out = path(QStringLiteral("rempli.xlsx"));
        t.save(out);

        auto book = WorkbookReader::open(out);
        QCOMPARE(book->sheetNames(), (QStringList{"Bulletin", "Notes"}));
        auto text = [&](int row, int col) { return book->cell(0, row, col).string; };
        QCOMPARE(text(7, 2), QStringLiteral("Au clair de la lune"));
        // The cell held a number before, so its type must change along with its content.
        QCOMPARE(book->cell(0, 7, 2).type, CellType::Text);
        QCOMPARE(book->cell(0, 7, 2).format, QStringLiteral("0.00")); // the cell's style stayed
        QCOMPARE(text(7, 1), QStringLiteral("avant"));
        QCOMPARE(text(7, 3), QStringLiteral("après"));
        QCOMPARE(text(9, 0), QStringLiteral("A & B < C > D \"q\" 'a'"));
        QCOMPARE(text(39, 12), QStringLiteral("ligne 1\nligne 2 — ✓ 𝄞"));
        QCOMPARE(text(0, 0), QStringLiteral("DÉCLARATION D'ŒUVRE"));
        QCOMPARE(text(11, 5), QStringLiteral("sanscontrôle"));
        // What was not written is as the template had it.
        QCOMPARE(text(15, 0), QStringLiteral("Auteurs"));
        QCOMPARE(text(31, 4), QStringLiteral("Monde"));
        QCOMPARE(book->cell(1, 2, 1).number, 42.0);
        // M40 is the lowest cell written: row 40 by name, 39 by index.
        QCOMPARE(book->sheet(0).lastRow(), 39);
        // Rows stay in order in the sheet's XML (readers rely on it).
        const QByteArray xml = ZipArchive(out).read(QStringLiteral("xl/worksheets/sheet1.xml"));
        // The quoted number alone matches a row and not a cell, whose reference starts with
        // letters. Row 10 did not exist in the template and must land between 8 and 16.
        QVERIFY(xml.indexOf("r=\"8\"") < xml.indexOf("r=\"10\"") && xml.indexOf("r=\"10\"") < xml.indexOf("r=\"16\""));
        // B8 was written after C8 but must come before it in the row.
        QVERIFY(xml.indexOf("r=\"B8\"") < xml.indexOf("r=\"C8\"") && xml.indexOf("r=\"C8\"") < xml.indexOf("r=\"D8\""));
    }

    // Uses a package put together by hand, because the case needs a calculation chain and XML
    // forms the template from makeTemplate is not meant to supply. The first half overwrites the
    // formula, the second leaves it alone.
    void formulaWrittenOver()
    {
        // The chain is named in three places: its own part, an entry in this list and a
        // relationship of the workbook. All three must go together, or the package would refer to
        // a part it no longer has.
        const QByteArray types =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
            "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
            "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
            "<Override PartName=\"/xl/workbook.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
            "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
            "<Override PartName=\"/xl/calcChain.xml\" "
            "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>"
            "</Types>";
        const QByteArray workbook = "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                                    "<sheets><sheet name=\"F\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" "
                                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                                "<Relationship Id=\"rId2\" "
                                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                                "calcChain\" Target=\"calcChain.xml\"/>"
                                "</Relationships>";
        // A prefixed namespace, a row without spans, a self-closing row and cell.
        const QByteArray sheet =
            "<?xml version=\"1.0\"?><x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
            "<x:sheetData><x:row r=\"1\" spans=\"1:2\"><x:c r=\"A1\"><x:v>2</x:v></x:c><x:c "
            "r=\"B1\"><x:f>A1*2</x:f><x:v>4</x:v></x:c></x:row>"
            "<x:row r=\"3\"/><x:row r=\"4\"><x:c r=\"A4\" s=\"0\"/></x:row></x:sheetData></x:worksheet>";
        // The chain lists B1, the only cell with a formula.
        const QByteArray chain = "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c "
                                 "r=\"B1\" i=\"1\"/></calcChain>";
        const QString file = path(QStringLiteral("formule.xlsx"));
        writeZip(file, {{"[Content_Types].xml", types},
                        {"xl/workbook.xml", workbook},
                        {"xl/_rels/workbook.xml.rels", rels},
                        {"xl/worksheets/sheet1.xml", sheet},
                        {"xl/calcChain.xml", chain}});
        XlsxTemplate t(file);
        // B1 held A1*2 with the stored result 4. Replacing it leaves the chain without a formula
        // to list.
        t.setText(QStringLiteral("B1"), QStringLiteral("texte"));
        // Row 3 is a self-closing element, so it has to be opened to take a cell. The same goes
        // for the cell A4 in the next call.
        t.setText(QStringLiteral("A3"), QStringLiteral("dans la ligne vide"));
        t.setText(QStringLiteral("A4"), QStringLiteral("sur la cellule vide"));
        const QString out = path(QStringLiteral("formule-rempli.xlsx"));
        t.save(out);
        const ZipArchive zip(out);
        QVERIFY(!zip.contains(QStringLiteral("xl/calcChain.xml")));
        QVERIFY(!zip.read(QStringLiteral("[Content_Types].xml")).contains("calcChain"));
        QVERIFY(!zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"));
        const QByteArray written = zip.read(QStringLiteral("xl/worksheets/sheet1.xml"));
        // The spans of row 1 covered columns 1 to 2 only. The attribute is optional and must be
        // gone from the written sheet.
        QVERIFY(!written.contains("spans"));
        // The cell keeps the sheet's namespace prefix and its style attribute. Its text is stored
        // in the cell itself, so no shared string table is needed, and this package has none.
        QVERIFY(written.contains("<x:c r=\"A4\" s=\"0\" t=\"inlineStr\">"));
        auto book = WorkbookReader::open(out);
        // A1 shares its row with the overwritten formula and must keep its value.
        QCOMPARE(book->cell(0, 0, 0).number, 2.0);
        QCOMPARE(book->cell(0, 0, 1).string, QStringLiteral("texte"));
        QCOMPARE(book->cell(0, 2, 0).string, QStringLiteral("dans la ligne vide"));
        QCOMPARE(book->cell(0, 3, 0).string, QStringLiteral("sur la cellule vide"));

        // Nothing over the formula: the chain stays.
        XlsxTemplate keep(file);
        // C1 is a new cell in the formula's own row, so rewriting the row is not by itself a
        // reason to drop the chain.
        keep.setText(QStringLiteral("C1"), QStringLiteral("à côté"));
        keep.save(out); // over the earlier file
        QVERIFY(ZipArchive(out).contains(QStringLiteral("xl/calcChain.xml")));
        // The formula cell still has its stored result, 2 * 2 = 4.
        QCOMPARE(WorkbookReader::open(out)->cell(0, 0, 1).number, 4.0);
    }

    void failures()
    {
        // The constructor itself opens the template, so a missing or unreadable file is refused
        // before any text is set.
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, XlsxTemplate(path(QStringLiteral("absent.xlsx"))));
        QFile junk(path(QStringLiteral("junk.xlsx")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("pas un classeur");
        // Closing writes out the buffered bytes, so the constructor below sees the full text.
        junk.close();
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, XlsxTemplate(junk.fileName()));

        XlsxTemplate t(makeTemplate());
        // A name with its digits first is refused at once, not at save(). The same object then
        // takes a valid cell.
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, t.setText(QStringLiteral("8C"), QStringLiteral("x")));
        t.setText(QStringLiteral("C8"), QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, t.save(path(QStringLiteral("pas/de/dossier.xlsx"))));
        // A destination that cannot be replaced keeps what it held.
        const QString dest = path(QStringLiteral("occupe"));
        // The destination is a folder with another folder inside it, which a file cannot replace.
        QVERIFY(QDir().mkpath(dest + QStringLiteral("/dedans")));
        // The same object is saved again after a failed save, so this refusal comes from the
        // destination and not from the earlier error.
        QVERIFY_THROWS_EXCEPTION(SpreadsheetError, t.save(dest));
        QVERIFY(QFileInfo(dest).isDir());
        QCOMPARE(QDir(m_dir.path())
                     .entryList({QStringLiteral("*.xlsx")}, QDir::Files)
                     .filter(QStringLiteral("XXXXXX"))
                     .size(),
                 0);
    }
};

VESK_TEST_MAIN(TestXlsxTemplate)
#include "tst_xlsxtemplate.moc"
