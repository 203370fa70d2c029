// The tabular exporter: delimited text compared byte for byte with the
// reference files in data/, workbooks read back with the program's reader.

#include "shell/zelExporter.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using vesk::ExporterTextTooLong;
using vesk::TabularExportError;
using vesk::TZelExporter;
using namespace vesk::spreadsheet;

using Script = std::function<void(TZelExporter&)>;
// Lets a function be the type of a test data column, so each row can carry its own sequence of
// exporter calls.
Q_DECLARE_METATYPE(Script)

namespace {

// A file that cannot be opened reads as empty, so callers must tell a missing file from an empty
// one themselves.
QByteArray readAll(const QString& fileName)
{
    QFile f(fileName);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Run with both delimiters, so the values contain a semicolon and a tab: each is a special
// character in one run and ordinary text in the other. The others try quotes, line breaks, a lone
// carriage return, outer blanks and an empty text.
void twoTextColumns(TZelExporter& e)
{
    e.AddString("title", "Titre");
    e.AddString("notes", "Notes \"libres\"");
    e.WriteHeader();
    const QList<QPair<QString, QString>> rows{
        {"a;b", "simple"},
        {"dit \"bonjour\"", "avec\ttabulation"},
        {"ligne 1\nligne 2", "retour\rchariot"},
        {"  blancs  ", ""},
        {"\"", "\r\n"},
    };
    for (const auto& [title, notes] : rows) {
        e.SetValue("title", title);
        e.SetValue("notes", notes);
        e.NewLine();
    }
    // Raw lines bypass the columns; they too contain each delimiter, and the last is empty.
    e.WriteRaw("brut;texte");
    e.WriteRaw("brut\ttexte");
    e.WriteRaw("");
}

// Characters that Windows-1252 can all represent, unlike the ideographs, the note and the omega
// below. The note also takes two UTF-16 units in a QString.
const QString kAccents = QStringLiteral("Élodie œuvre – 5 € ‰ ÿ");
const QString kOutside = QStringLiteral("東京 🎵 Ω");

} // namespace

// The rows of a test share one temporary folder, so each output file needs a name of its own or
// has to be removed first.
class TestZelExporter : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void delimitedText_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("golden");

        // The second column names the reference file, and also the output file in the temporary
        // folder.
        QTest::newRow("quoting with the default TAB") << Script(twoTextColumns) << "quoting_tab.txt";
        QTest::newRow("quoting with a semicolon") << Script([](TZelExporter& e) {
            // Set before the header, so that the whole file uses the same delimiter.
            e.FDelimiter = u';';
            twoTextColumns(e);
        }) << "quoting_semicolon.txt";

        QTest::newRow("decimals and integers") << Script([](TZelExporter& e) {
            e.AddFloat("f", "Flottant");
            e.AddInteger("i", "Entier");
            e.WriteHeader();
            // The tiny fractions lie on either side of half a hundred-millionth: 0.000000006 above
            // it, 0.0000000049 below. The negative ones try the sign when little or nothing is
            // left after rounding. The integers reach both ends of the 64-bit range; the lowest is
            // written as a subtraction because its digits alone do not fit a signed literal. Text
            // and floating values in the integer column must convert as well.
            const QList<QPair<QVariant, QVariant>> rows{
                {2.0, 42},
                {1.5, -7},
                {1.0 / 3, 0},
                {-0.5, Q_INT64_C(9223372036854775807)},
                {123456789.123456789, Q_INT64_C(-9223372036854775807) - 1},
                {0.1 + 0.2, qlonglong(3000000000)},
                {0.000000006, QString("12")},
                {0.0000000049, 2.0},
                {-0.000000001, -1},
                {1e15, 1},
                {QString("2.25"), 1},
                {-2.000000004, 1},
            };
            for (const auto& [f, i] : rows) {
                e.SetValue("f", f);
                e.SetValue("i", i);
                e.NewLine();
            }
        }) << "decimals.txt";

        QTest::newRow("dates and Booleans") << Script([](TZelExporter& e) {
            e.AddDate("d", "Date");
            e.AddBoolean("b", "Payé");
            e.WriteHeader();
            // The same column accepts a date, a date with time, an ISO text and a plain number;
            // the last row passes invalid variants for both columns.
            const QList<QPair<QVariant, QVariant>> rows{
                {QDate(2024, 2, 29), true},
                {QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)), false},
                {QString("2024-01-05"), QString("TRUE")},
                {45000.75, 0},
                {QVariant(), QVariant()},
            };
            for (const auto& [d, b] : rows) {
                e.SetValue("d", d);
                e.SetValue("b", b);
                e.NewLine();
            }
        }) << "dates.txt";

        // Tokens match whatever their case, so "Code" and "code" name the same thing and the first
        // column wins: "CODE" fills "Code", and "Code bis" stays empty.
        QTest::newRow("partial rows, tokens and pending row") << Script([](TZelExporter& e) {
            e.AddString("a", "A");
            e.AddString("Code", "Code");
            e.AddString("code", "Code bis");
            e.AddInteger("n", "N");
            e.SetValue("a", "avant l'en-tête"); // cleared by the header
            e.WriteHeader();
            e.NewLine();                // nothing set: no row
            e.SetValue("CODE", "seul"); // the first column of that token
            e.NewLine();
            // The row before was already written and its values cleared, so this call adds
            // nothing.
            e.NewLine();
            e.SetValue("A", "dernier");
            e.SetValue("n", 5); // no NewLine: SaveFile writes it
        }) << "partial.txt";

        // No WriteHeader() here: the rows are written without a title line.
        QTest::newRow("UTF-8 with a byte-order mark") << Script([](TZelExporter& e) {
            e.AddString("t", "Texte");
            e.SetValue("t", kAccents);
            e.NewLine();
            e.SetValue("t", kOutside);
            e.NewLine();
        }) << "utf8.txt";

        QTest::newRow("ANSI: Windows-1252, ? for the rest") << Script([](TZelExporter& e) {
            // Chosen before the first row, since the encoding applies to the file as a whole.
            e.FCsvUTF8 = false;
            e.AddString("t", "Texte");
            e.SetValue("t", kAccents);
            e.NewLine();
            e.SetValue("t", kOutside);
            e.NewLine();
        }) << "ansi.txt";
    }
    void delimitedText()
    {
        QFETCH(Script, script);
        QFETCH(QString, golden);
        TZelExporter e;
        e.FFileName = m_dir.filePath(golden);
        script(e);
        // Also writes a row still pending, which the partial rows case relies on.
        e.SaveFile();
        const QByteArray actual = readAll(e.FFileName);
        const QByteArray expected = readAll(QStringLiteral(VESK_EXPORTER_GOLDEN "/") + golden);
        // Without this check, a missing reference and an output that was never written would both
        // read as empty and compare equal.
        QVERIFY2(!expected.isEmpty(), qPrintable("missing reference file " + golden));
        if (actual != expected) {
            // Keeps the folder after a mismatch so that the written file can be examined. It has
            // to precede QFAIL, which returns from the test. The hexadecimal dump shows byte-order
            // marks and line ends that text would hide.
            m_dir.setAutoRemove(false);
            QFAIL(qPrintable(QStringLiteral("%1 differs from the reference; written as %2\n%3\n%4")
                                 .arg(golden, e.FFileName, QString::fromLatin1(expected.toHex(' ')),
                                      QString::fromLatin1(actual.toHex(' ')))));
        }
    }

    void failures_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<QString>("message");
        QTest::newRow("header without columns")
            << Script([](TZelExporter& e) { e.WriteHeader(); }) << "zelCSV.WriteHeader: No fields defined";
        QTest::newRow("line without columns")
            << Script([](TZelExporter& e) { e.WriteLine(); }) << "zelCSV.WriteLine: No fields defined";
        QTest::newRow("new line without columns")
            << Script([](TZelExporter& e) { e.NewLine(); }) << "zelCSV.NewLine: No fields defined";
        QTest::newRow("clear fields without columns")
            << Script([](TZelExporter& e) { e.ClearFields(); }) << "zelCSV.NewLine: No fields defined";
        QTest::newRow("value without columns")
            << Script([](TZelExporter& e) { e.SetValue("a", 1); }) << "zelCSV: No fields defined";
        // ClearFields() removes the columns themselves, not just their values, so the next
        // SetValue() fails as if none had been added.
        QTest::newRow("value after clearing the columns") << Script([](TZelExporter& e) {
            e.AddString("a", "A");
            e.SetValue("a", "x");
            e.ClearFields();
            QCOMPARE(e.Fields().size(), size_t(0));
            e.SetValue("a", "y");
        }) << "zelCSV: No fields defined";
        // The message gives the token in lower case, "absent" for "Absent".
        QTest::newRow("unknown token") << Script([](TZelExporter& e) {
            e.AddString("a", "A");
            e.SetValue("Absent", 1);
        }) << "zelCSV.SetValue: unknown field absent";
        // AddField() takes the type as a character, so an unknown one gets past the compiler and
        // must be refused at run time.
        QTest::newRow("unknown column type") << Script([](TZelExporter& e) {
            e.AddField(u'X', "x", "X");
            e.SetValue("x", 1);
            e.NewLine();
        }) << "csvField.Write: unknown type X";
        QTest::newRow("no file name") << Script([](TZelExporter& e) {
            // Undoes the name that failures() sets before running the script.
            e.FFileName.clear();
            e.AddString("a", "A");
            e.SaveFile();
        }) << "zelCSV.SaveFile: No file name set";
    }
    void failures()
    {
        QFETCH(Script, script);
        QFETCH(QString, message);
        TZelExporter e;
        e.FFileName = m_dir.filePath("failure.txt");
        // Clears what an earlier row may have left, so the last check speaks only of this row.
        QFile::remove(e.FFileName);
        try {
            script(e);
            // QFAIL records the failure and returns; it throws nothing that the handler below
            // could catch.
            QFAIL("no failure");
        } catch (const TabularExportError& error) {
            QCOMPARE(error.message(), message);
        }
        // A failed export must leave no file behind, not even an empty one.
        QVERIFY(!QFile::exists(e.FFileName));
    }

    void unconvertibleValues_data()
    {
        QTest::addColumn<char>("type");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text in a floating column") << 'F' << QVariant("douze");
        // The decimal comma makes this neither an integer nor a number in the form the exporter
        // reads.
        QTest::newRow("text in an integer column") << 'I' << QVariant("12,5");
        // Wrong twice over: not in ISO order, and February has no 31st.
        QTest::newRow("text in a date column") << 'D' << QVariant("31/02/2024");
        QTest::newRow("text in a Boolean column") << 'B' << QVariant("peut-être");
    }
    void unconvertibleValues()
    {
        QFETCH(char, type);
        QFETCH(QVariant, value);
        // The conversion rules must be the same for text and workbook output.
        for (bool excel : {false, true}) {
            TZelExporter e;
            e.FWantExcel = excel;
            e.FFileName = m_dir.filePath(excel ? "conversion.xlsx" : "conversion.txt");
            e.AddField(QChar::fromLatin1(type), "v", "V");
            // Stands outside the expected exception on purpose: setting the value must succeed,
            // and the error comes only when the row is written.
            e.SetValue("v", value);
            QVERIFY_THROWS_EXCEPTION(TabularExportError, e.NewLine());
        }
    }

    // A text longer than a cell holds stops the export with its own error
    // and leaves no half line: the exporter goes on with the next line.
    void workbookTextTooLong_data()
    {
        // One character more than the 32767 that fit. The scripts below capture it by value,
        // because they run after this function has returned.
        const QString tooLong(32768, u'é');
        QTest::addColumn<Script>("script");
        // The zero-based row where the next good line must land. The messages count from 1, so the
        // failure at "Ligne 2" leaves row 1 free.
        QTest::addColumn<int>("nextRow");
        QTest::addColumn<QString>("message");
        QTest::newRow("value")
            << Script([tooLong](TZelExporter& e) {
                   e.WriteHeader();
                   // A good value ahead of the bad one: it must not reach the workbook as half a
                   // line.
                   e.SetValue("n", 7);
                   e.SetValue("t", tooLong);
                   e.NewLine();
               })
            << 1
            << "Ligne 2, colonne 2 (Texte) : texte de 32768 caractères, une cellule de classeur en tient 32767 au plus";
        // Raw text belongs to no column, so the message gives a position but no title.
        QTest::newRow("raw line") << Script([tooLong](TZelExporter& e) {
            e.WriteRaw(tooLong);
        }) << 0 << "Ligne 1, colonne 1 : texte de 32768 caractères, une cellule de classeur en tient 32767 au plus";
        // The title is itself the text that is too long, so the message quotes its first 40
        // characters and an ellipsis.
        QTest::newRow("header") << Script([tooLong](TZelExporter& e) {
            e.AddString("u", tooLong);
            e.WriteHeader();
        }) << 0
                                << QStringLiteral("Ligne 1, colonne 3 (%1…) : texte de 32768 caractères, une cellule "
                                                  "de classeur en tient 32767 au plus")
                                       .arg(QString(40, u'é'));
    }
    void workbookTextTooLong()
    {
        QFETCH(Script, script);
        QFETCH(int, nextRow);
        QFETCH(QString, message);
        TZelExporter e;
        e.FWantExcel = true;
        e.FFileName = m_dir.filePath("long.xlsx");
        e.AddInteger("n", "Nombre");
        e.AddString("t", "Texte");
        try {
            script(e);
            QFAIL("no failure");
        } catch (const ExporterTextTooLong& error) {
            QCOMPARE(error.message(), message);
        }
        // Drops whatever the failed script had set; a leftover 7 would otherwise go into the next
        // row.
        e.ClearValues();
        e.SetValue("t", QString(32767, u'é')); // the longest text a cell holds
        e.NewLine();
        e.SaveFile();
        auto reader = WorkbookReader::open(e.FFileName);
        const Sheet& s = reader->sheet(0);
        // If the refused line had taken up a row, the last one would be one further down.
        QCOMPARE(s.lastRow(), nextRow);
        // The integer was not set again, so its cell has to be empty.
        QCOMPARE(s.cell(nextRow, 0).type, CellType::Empty);
        QCOMPARE(s.cell(nextRow, 1).string, QString(32767, u'é'));
    }

    void unwritableFile()
    {
        TZelExporter e;
        // The folders do not exist and the exporter is not expected to create them. Adding columns
        // and writing the header still succeed; the error appears on saving.
        e.FFileName = m_dir.filePath("absent/dossier/x.txt");
        e.AddString("a", "A");
        e.WriteHeader();
        QVERIFY_THROWS_EXCEPTION(TabularExportError, e.SaveFile());
    }

    void workbook()
    {
        TZelExporter e;
        e.FWantExcel = true;
        e.FFileName = m_dir.filePath("export.xlsx");
        e.AddString("s", "Texte");
        e.AddFloat("f", "Flottant");
        e.AddInteger("i", "Entier");
        e.AddDate("d", "Date");
        e.AddBoolean("b", "Booléen");
        // Raw text takes a row of its own, so the header moves to row 1 and the first values to
        // row 2.
        e.WriteRaw("Titre de l'export");
        e.WriteHeader();
        e.SetValue("s", "Élodie");
        e.SetValue("f", 1.0 / 3);
        e.SetValue("i", Q_INT64_C(1099511627776)); // 2^40: more than 32 bits
        e.SetValue("d", QDateTime(QDate(2024, 2, 29), QTime(8, 30)));
        e.SetValue("b", true);
        e.NewLine();
        e.NewLine();          // nothing set: no row
        e.SetValue("f", 2.5); // the others stay unset; saved without NewLine
        e.SaveFile();

        auto reader = WorkbookReader::open(e.FFileName);
        const Sheet& s = reader->sheet(0);
        // Rows count from 0: raw title, header, full row and partial row. The NewLine() with
        // nothing set added none.
        QCOMPARE(s.lastRow(), 3);
        QCOMPARE(s.cell(0, 0).string, QString("Titre de l'export"));
        // A raw line fills only the first cell.
        QCOMPARE(s.cell(0, 1).type, CellType::Empty);
        QCOMPARE(s.cell(1, 4).string, QString("Booléen"));
        QCOMPARE(s.cell(2, 0).string, QString("Élodie"));
        QCOMPARE(s.cell(2, 1).number, 1.0 / 3);
        // The reader gives numbers as double, which holds this power of two exactly.
        QCOMPARE(s.cell(2, 2).number, 1099511627776.0);
        QCOMPARE(s.cell(2, 3).type, CellType::Date);
        // A cell stores no time zone. The 8:30 written as local time comes back as 8:30 labelled
        // UTC, with no shift.
        QCOMPARE(s.cell(2, 3).dateTime(), QDateTime(QDate(2024, 2, 29), QTime(8, 30), Qt::UTC));
        QCOMPARE(s.cell(2, 4).type, CellType::Boolean);
        QCOMPARE(s.cell(2, 4).boolean(), true);
        // the partial row: an empty text for the unset text, no cell for the
        // unset numbers and date, false for the Boolean
        QCOMPARE(s.cell(3, 0).type, CellType::Text);
        // The cell exists and holds an empty text, unlike the Empty cells of the unset integer and
        // date.
        QCOMPARE(s.cell(3, 0).string, QString());
        QCOMPARE(s.cell(3, 1).number, 2.5);
        QCOMPARE(s.cell(3, 2).type, CellType::Empty);
        QCOMPARE(s.cell(3, 3).type, CellType::Empty);
        QCOMPARE(s.cell(3, 4).type, CellType::Boolean);
        QCOMPARE(s.cell(3, 4).boolean(), false);
    }
};

VESK_TEST_MAIN(TestZelExporter)
#include "tst_zelexporter.moc"
