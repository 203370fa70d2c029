// The .xls reader on workbooks made record by record: every kind of cell
// record (compressed numbers, texts in the shared table split over
// continuation records, cell texts, cached formula results), both kinds of
// container, and damaged files, which must be refused with a message.

#include "BiffFixture.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vesk::spreadsheet;
using namespace biff;

// Feeds the .xls reader with bytes built in memory by the biff helpers, written to a temporary
// file and opened through WorkbookReader. One rich workbook serves the cell table, the sheet
// checks and the damaged files, so a change to it touches all of them. cells_data gives the
// expected content of each position and cells looks it up in two kinds of container. damaged_data
// spoils one thing at a time and damaged compares the message of the refusal. CellType has to be a
// metatype to serve as a test column.
Q_DECLARE_METATYPE(vesk::spreadsheet::CellType)

class TestXlsReader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the path so that the call can sit directly inside open(). The file is closed when
    // the function ends, hence complete before it is read. Opening for writing empties an earlier
    // file of the same name, which lets the rows of a test reuse one name.
    QString save(const QString& name, const QByteArray& bytes)
    {
        const QString file = m_dir.filePath(name);
        QFile f(file);
        // A short write stops the whole program, because a file cut by accident would look like
        // one of the damaged cases.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file));
        return file;
    }

    // The message of the refusal; empty when the file was read.
    QString refusal(const QString& file)
    {
        // Only SpreadsheetError counts as a refusal; another exception passes through and fails
        // the test.
        try {
            WorkbookReader::open(file);
        } catch (const SpreadsheetError& e) {
            return e.message();
        }
        return {};
    }

private Q_SLOTS:
    // Lists what the reader must find in the rich workbook, position by position. The type of a
    // formula cell is that of its stored result, and the separate flag tells that it is a formula.
    void cells_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<CellType>("type");
        QTest::addColumn<bool>("formula");
        QTest::addColumn<QString>("text");
        struct Row {
            const char* name;
            int row, column;
            CellType type;
            bool formula;
            QString text;
        };
        // Some expectations are easy to misread. Hundredths give a Number where the plain integer
        // gives an Integer. A percent keeps its raw value, 0.25, as text. Blank is a stored cell
        // without content, while Empty means no cell at all. Rows and columns stored out of order
        // are accepted, and of two records for one cell the last counts.
        const Row rows[] = {
            {"shared string", 0, 0, CellType::Text, false, QStringLiteral("court")},
            {"shared string cut, its end wide", 0, 1, CellType::Text, false, QStringLiteral("abcdéfg東hi")},
            {"shared string with runs and phonetic data", 0, 2, CellType::Text, false, QStringLiteral("xyz")},
            {"shared string starting a continuation", 0, 3, CellType::Text, false, QStringLiteral("suite")},
            {"cell text, one byte a character", 1, 0, CellType::Text, false, QStringLiteral("étiquette")},
            {"cell text, wide", 1, 1, CellType::Text, false, QStringLiteral("東京")},
            {"cell text with runs", 1, 2, CellType::Text, false, QStringLiteral("riche")},
            {"compressed integer", 2, 0, CellType::Integer, false, QStringLiteral("42")},
            {"compressed integer in hundredths", 2, 1, CellType::Number, false, QStringLiteral("42.5")},
            {"compressed double", 2, 2, CellType::Number, false, QStringLiteral("0.5")},
            {"compressed double in hundredths", 2, 3, CellType::Number, false, QStringLiteral("12.34")},
            {"compressed negative integer", 2, 4, CellType::Integer, false, QStringLiteral("-7")},
            {"several compressed: General", 3, 0, CellType::Integer, false, QStringLiteral("1")},
            {"several compressed: built-in date format", 3, 1, CellType::Date, false, QStringLiteral("2024-02-29")},
            {"several compressed: percent in hundredths", 3, 2, CellType::Number, false, QStringLiteral("0.25")},
            {"number under a custom date format", 4, 0, CellType::Date, false, QStringLiteral("2024-02-29 12:00:00")},
            {"number", 4, 1, CellType::Number, false, QStringLiteral("-0.1")},
            {"Boolean", 5, 0, CellType::Boolean, false, QStringLiteral("TRUE")},
            {"error #N/A", 5, 1, CellType::Error, false, QStringLiteral("#N/A")},
            {"error #DIV/0!", 5, 2, CellType::Error, false, QStringLiteral("#DIV/0!")},
            {"blank", 6, 0, CellType::Blank, false, QString()},
            {"several blanks", 6, 3, CellType::Blank, false, QString()},
            {"formula: number", 7, 0, CellType::Number, true, QStringLiteral("3.5")},
            {"formula: text in the next record", 7, 1, CellType::Text, true, QStringLiteral("résultat")},
            {"formula: text after a shared formula, continued", 7, 2, CellType::Text, true, QStringLiteral("long東京")},
            {"formula: Boolean", 7, 3, CellType::Boolean, true, QStringLiteral("TRUE")},
            {"formula: error", 7, 4, CellType::Error, true, QStringLiteral("#REF!")},
            {"formula: empty text", 7, 5, CellType::Text, true, QString()},
            {"formula: its text missing", 7, 6, CellType::Blank, true, QString()},
            {"cell of an embedded chart left out", 8, 0, CellType::Empty, false, QString()},
            {"row stored after a later one", 9, 0, CellType::Integer, false, QStringLiteral("2")},
            {"column stored after a later one", 10, 1, CellType::Integer, false, QStringLiteral("3")},
            {"cell stored twice: the last", 10, 5, CellType::Integer, false, QStringLiteral("4")},
        };
        // Both containers carry the same workbook stream, so each expectation runs twice and the
        // container's name goes into the row's name.
        for (const char* container : {"regular", "mini stream"})
            for (const Row& r : rows)
                QTest::addRow("%s: %s", container, r.name)
                    << QString::fromLatin1(container) << r.row << r.column << r.type << r.formula << r.text;
    }
    void cells()
    {
        QFETCH(QString, container);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(CellType, type);
        QFETCH(bool, formula);
        QFETCH(QString, text);
        const bool mini = container == u"mini stream";
        // Streams of 4096 bytes or more do not belong in the mini stream, so a rich workbook grown
        // past that size would make the mini rows meaningless. The check tells whoever adds
        // records to it.
        QVERIFY(richStream().size() < 4096 || !mini);
        // The biff:: prefix is needed because the local string named container hides the function
        // of that name.
        const QString file = save(mini ? "mini.xls" : "regular.xls",
                                  mini ? biff::miniContainer(richStream()) : biff::container(richStream()));
        auto reader = WorkbookReader::open(file);
        const Cell& c = reader->cell(0, row, column);
        QCOMPARE(c.type, type);
        QCOMPARE(c.formula, formula);
        // Comparing text() lets one column of expectations serve all the cell types.
        QCOMPARE(c.text(), text);
    }

    void sheets()
    {
        auto reader = WorkbookReader::open(save("sheets.xls", container(richStream())));
        // The chart sheet keeps its place in the list, so "Deuxième" is sheet 2 and not sheet 1.
        QCOMPARE(reader->sheetNames(), QStringList({"Données", "Graphique", "Deuxième"}));
        QCOMPARE(reader->sheet(1).lastRow(), -1); // a chart sheet holds no cells
        const Sheet& s = reader->sheet(0);
        QCOMPARE(s.lastRow(), 10);
        QCOMPARE(s.lastColumn(), 5); // the blank and the formula without its text do not count
        QVERIFY(s.cell(3, 2).isPercent());
        QCOMPARE(s.cell(4, 0).format, QString("yyyy-mm-dd hh:mm"));
        QCOMPARE(reader->cell(2, 0, 0).number, 1.0);
    }

    void dates1904()
    {
        // This record with the value 1 switches the workbook to the calendar that starts in 1904.
        QByteArray globals = record(0x0022, Bytes().u16(1)) + formats({14});
        // Two cells tell the cases apart: a 0 under a date format, and a 5 under the General
        // format.
        const QByteArray sheet = record(0x027E, Bytes().raw(cell(0, 0, kDate)).u32(rkInteger(0, false)))
                                 + record(0x0203, Bytes().raw(cell(0, 1, kGeneral)).f64(5));
        auto reader =
            WorkbookReader::open(save("1904.xls", container(workbook(globals, {{QStringLiteral("S"), sheet}}))));
        // Day 0 is 1 January 1904 in this calendar, the same day as 1462 in the usual one. A
        // reader that ignored the setting would be about four years off.
        QCOMPARE(reader->cell(0, 0, 0).date(), QDate(1904, 1, 1));
        QCOMPARE(reader->cell(0, 0, 1).number, 5.0); // not a date: not moved
    }

    // Damaged files: each is refused with a message naming the file, never
    // read outside its bytes.
    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray good = container(richStream());
        // Sector n starts at byte (n + 1) * 512, because the header takes the first 512 bytes.
        // With 8 stream sectors the file has 11 * 512 = 5632 bytes, the directory starts at 4608
        // and the allocation table at 5120. This holds only while the fixture writes one directory
        // sector and one allocation sector, in that order, at the end.
        const int streamSectors = int((good.size() / 512) - 3); // header, directory and allocation sectors
        const int dirOffset = (streamSectors + 1) * 512;
        const int fatOffset = dirOffset + 512;
        // Works on a copy and replaces as many bytes as it puts in, so the offsets computed above
        // stay valid and each case differs from the good file in one place.
        auto patched = [&](int at, const QByteArray& with) {
            QByteArray b = good;
            b.replace(at, with.size(), with);
            return b;
        };
        auto u32 = [](quint32 v) { return Bytes().u32(v).data; };
        // Puts spoiled records into an intact container, so the refusal has to come from reading
        // the records.
        auto stream = [](const QByteArray& s) { return container(s); };
        const QByteArray globals = richGlobals();
        const QByteArray sheet = richSheet();

        // The header alone is 512 bytes, so 300 cuts inside it; the next case, 2000, leaves the
        // header whole and cuts the sectors after it.
        QTest::newRow("cut in the header") << good.left(300) << "conteneur endommagé";
        QTest::newRow("cut in the stream") << good.left(2000) << "conteneur endommagé";
        // The field normally holds 0xFFFE; here its two bytes are swapped.
        QTest::newRow("byte order") << patched(28, Bytes().u16(0xFEFF)) << "conteneur endommagé";
        // The field is a power of two: 9 stands for the usual 512 bytes, and 20 would mean sectors
        // of a megabyte.
        QTest::newRow("sector size") << patched(30, Bytes().u16(20)) << "conteneur endommagé";
        QTest::newRow("allocation sectors past the file") << patched(44, u32(100000)) << "conteneur endommagé";
        QTest::newRow("allocation sector outside the file") << patched(76, u32(0x7FFFFFF0)) << "conteneur endommagé";
        // The header can list only 109 allocation sectors, so a count of 110 sends the reader to
        // the extension chain. The extra bytes make the file large enough for that count, so the
        // refusal comes from the chain's start at sector 5000 and not from the count.
        QByteArray longer = good + QByteArray(200 * 512, '\0'); // room for 110 allocation sectors
        longer.replace(44, 4, u32(110)).replace(68, 4, u32(5000));
        QTest::newRow("extension chain outside the file") << longer << "table d'allocation étendue";
        // Entry n of the table takes 4 bytes at 4 * n and names the sector after n. Entry 1 now
        // points back to sector 0, so following the chain would never end.
        QTest::newRow("stream chain in a loop") << patched(fatOffset + 4, u32(0)) << "conteneur endommagé";
        QTest::newRow("stream chain outside the table") << patched(fatOffset, u32(0x00FFFFFF)) << "conteneur endommagé";
        // The directory is the sector just after the stream's, so its number is streamSectors. Its
        // entry now names itself.
        QTest::newRow("directory chain in a loop")
            << patched(fatOffset + 4 * streamSectors, u32(quint32(streamSectors))) << "conteneur endommagé";
        // Directory entries are 128 bytes long and the first is the root, so the workbook's entry
        // starts at 128. Its size field is 120 bytes further.
        QTest::newRow("stream longer than the file")
            << patched(dirOffset + 128 + 120, u32(0x7FFFFFFF)) << "conteneur endommagé";
        // The changed name has the same length as the real one, so the entry stays well formed and
        // only the lookup fails.
        QTest::newRow("no workbook stream")
            << patched(dirOffset + 128, Bytes().chars(QStringLiteral("Workbooq"), true)) << "pas de classeur";
        // The four zeros wipe the rest of the longer name. The length at offset 64 counts bytes
        // with the closing zero: (4 + 1) * 2 = 10.
        QTest::newRow("Excel 5 stream") << patched(
                                               dirOffset + 128,
                                               Bytes().chars(QStringLiteral("Book"), true).u16(0).u16(0).u16(0).u16(0))
                                               .replace(dirOffset + 128 + 64, 2, Bytes().u16(10).data)
                                        << "Excel 5.0/95";
        // Only the first four of the signature's eight bytes are right, so a check that stopped
        // there would take this for a container.
        QTest::newRow("not a compound document")
            << QByteArray("\xD0\xCF\x11\xE0 pas vraiment") << "pas un classeur Excel 97-2003";
        QTest::newRow("first record not the start") << stream(richSheet()) << "début du classeur absent";
        // The start record announces version 0x0500, where the format read here has 0x0600.
        QTest::newRow("Excel 5 records") << stream(bof(0x0005, 0x0500) + eof()) << "version 0x0500";
        // This record marks an encrypted workbook. No sheet is needed, since the refusal comes
        // while the globals are read.
        QTest::newRow("password") << stream(workbook(record(0x002F, QByteArray(6, '\0')) + globals, {}))
                                  << "mot de passe";
        QTest::newRow("end of the globals missing")
            << stream(bof(0x0005) + globals) << "fin des données du classeur absente";
        // The tail of the sheet is cut off and a record header put in its place, announcing 65000
        // bytes that the stream does not have.
        QByteArray cutRecord = workbook(globals, {{QStringLiteral("S"), sheet}});
        cutRecord.chop(40);
        cutRecord += Bytes().u16(0x0203).u16(65000).data;
        QTest::newRow("record longer than the stream") << stream(cutRecord) << "tronqué";
        // A number cell needs 14 bytes: two each for row, column and format, and eight for the
        // value. Here only the row and the column are present.
        QTest::newRow("record shorter than its cell")
            << stream(workbook(globals, {{QStringLiteral("S"), record(0x0203, Bytes().u16(0).u16(0))}}))
            << "0x0203 de 4 octets";
        // Such a record holds 6 bytes around its cells plus 6 for each cell, so 12 or 18 would be
        // possible lengths and 13 is not.
        QTest::newRow("several compressed numbers, odd length")
            << stream(workbook(globals, {{QStringLiteral("S"), record(0x00BD, QByteArray(13, '\0'))}}))
            << "0x00bd de 13 octets";
        // The rich workbook's shared strings are numbered 0 to 3, so 4 is the first index without
        // a string.
        QTest::newRow("shared string missing")
            << stream(workbook(globals, {{QStringLiteral("S"), record(0x00FD, Bytes().raw(cell(0, 0, 15)).u32(4))}}))
            << "chaîne partagée 4 inexistante";
        // The cell announces 60000 characters and brings one.
        QTest::newRow("text longer than its records") << stream(workbook(
            globals, {{QStringLiteral("S"), record(0x0204, Bytes().raw(cell(0, 0, 15)).u16(60000).u8(1).u16(65))}}))
                                                      << "texte tronqué";
        // The flag 0x04 announces phonetic data, whose length is then given as 2147483647 bytes.
        // The reader has to check that length before skipping ahead.
        QTest::newRow("phonetic data longer than the table")
            << stream(workbook(record(0x00FC, Bytes().u32(1).u32(1).u16(1).u8(0x04).u32(0x7FFFFFFF).u8(65)), {}))
            << "texte tronqué";
        // Two wide characters need four bytes, but only three follow, so the second is cut in
        // half.
        QTest::newRow("character cut by the record")
            << stream(workbook(record(0x00FC, Bytes().u32(1).u32(1).u16(2).u8(1).u16(65).u8(66)), {}))
            << "caractère coupé";
        // The bytes 85 00 begin the record that declares a sheet, and the sheet's position follows
        // the record's 4-byte header. The search takes the first match, so that byte pair must not
        // occur earlier in the stream.
        QByteArray beyond = workbook(globals, {{QStringLiteral("S"), sheet}});
        qToLittleEndian(quint32(beyond.size() + 100), beyond.data() + beyond.indexOf(QByteArray("\x85\x00", 2)) + 4);
        QTest::newRow("sheet past the stream") << stream(beyond) << "début de la feuille « S » absent";
        // Position 0 is the start of the globals, which the reader has already been through; going
        // back there could repeat without end.
        QByteArray inside = workbook(globals, {{QStringLiteral("S"), sheet}});
        qToLittleEndian(quint32(0), inside.data() + inside.indexOf(QByteArray("\x85\x00", 2)) + 4);
        QTest::newRow("sheet inside the globals") << stream(inside) << "position déjà lue";
        // The second sheet's position is overwritten with the first's. Searching from first + 1
        // finds the second declaration instead of the same one again.
        QByteArray twice = workbook(globals, {{QStringLiteral("A"), sheet}, {QStringLiteral("B"), sheet}});
        const qsizetype first = twice.indexOf(QByteArray("\x85\x00", 2));
        std::memcpy(twice.data() + twice.indexOf(QByteArray("\x85\x00", 2), first + 1) + 4,
                    twice.constData() + first + 4, 4);
        QTest::newRow("two sheets at one place") << stream(twice) << "position déjà lue";
        // 20000 fits the record's 16-bit column field, so only a check against the sheet's own
        // limit can refuse it.
        QTest::newRow("cell past the sheet's columns") << stream(
            workbook(globals, {{QStringLiteral("S"), record(0x0203, Bytes().raw(cell(0, 20000, 15)).f64(1))}}))
                                                       << "hors des limites";
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString file = save("damaged.xls", bytes);
        // If the file was read after all, the message is empty and the first check below fails.
        const QString message = refusal(file);
        QVERIFY2(message.contains(reason), qPrintable(message));
        QVERIFY2(message.contains(file), qPrintable(message));
    }
};

VESK_TEST_MAIN(TestXlsReader)
#include "tst_xlsreader.moc"
