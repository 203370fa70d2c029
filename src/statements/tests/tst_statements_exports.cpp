// The export files of a statement on the fixture's quarter: the text file
// and the Maestro file byte for byte against files made by hand, the
// workbooks read back cell by cell, the file names, and a statement without
// lines that writes none.
#include "StatementsFixture.h"
#include "statements/EstimateQuery.h"
#include "statements/StatementComputation.h"
#include "statements/StatementData.h"
#include "statements/StatementExports.h"
#include "statements/StatementProduction.h"

#include "platform/core/Ansi.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;
using namespace vesk::statements;

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file; the caller notices
// it by comparing the content.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The macro must expand to a quoted literal, because it is joined to "/" at compile time.
QString reference(const char* name)
{
    return QStringLiteral(VESK_STATEMENTS_TEST_DATA "/") + QLatin1String(name);
}

} // namespace

// Qt Test calls init and cleanup around each test function, so a test may change the fixture's
// rows freely. The order inside a test is fixed: alter the rows, call produce, then read the files
// back from m_dir.
class TestStatementsExports : public QObject {
    Q_OBJECT
    std::unique_ptr<test::FreshDatabase> m_db;
    // Opened from m_db, so it is declared after it and released before it.
    std::unique_ptr<db::Connection> m_conn;
    std::unique_ptr<QTemporaryDir> m_dir;

    // Produces holder 1's statement with the letters given; its data module.
    std::unique_ptr<TDMDecomptes> produce(const QString& letters, bool maestro400 = false)
    {
        CalculationOptions o = CalculationOptions::allTypes(QDate(2024, 1, 1), QDate(2024, 3, 31));
        o.ignorecp = true;
        // Recalculated on each call, so whatever rows a test changed beforehand are reflected in
        // the statement. The data module is created after this.
        RunCalculeDecomptes(*m_conn, o);
        auto dm = std::make_unique<TDMDecomptes>(*m_conn);
        PrintOptions options;
        options.exportDir = m_dir->path();
        options.maestro400 = maestro400;
        StatementRequest r;
        r.idad = 1;
        r.idsoc = 1;
        // Period 2 is the row whose subtitles init fills in. The letters are case-sensitive: V
        // writes the .csv, Y the .roy, x the -maestro.xls, while X and Z give the two .xlsx
        // workbooks.
        ProduceStatement(*dm, r, StatementPeriod::load(*m_conn, 2), letters, options, {}, false);
        return dm;
    }
    // Joins the initials, the holder's name, the caption, the short local subtitle and the
    // currency. It holds for the fixture's holder 1 as init leaves him; a test that changes his
    // name or language has to spell out its own path.
    QString file(const QString& suffix) const
    {
        return m_dir->filePath(QStringLiteral("ZM_Auteur A_Décompte de droits_2024T1_EUR") + suffix);
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = std::make_unique<test::FreshDatabase>();
        m_conn = m_db->connect();
        m_conn->exec(test::StatementsFixtureSql());
        // These updates need the fixture's rows in place. They make the lines differ on purpose:
        // right 1 has quantity 12 and a collected share of 100, right 2 a negative quantity and no
        // share set here, and work 4 a title too long for the 50-character field.
        m_conn->exec(QStringLiteral(
            "UPDATE periodes SET subtitle_lo = '1er trimestre 2024', subtitle_en = 'First quarter 2024', "
            "subtitle_lo_short = '2024T1', subtitle_en_short = '2024Q1' WHERE idperiode = 2;"
            "UPDATE societes SET initiales = 'ZM';"
            "UPDATE oeu SET iswc = 'T-123.456.789-0', codecocv = '123456', contrattiredufilm = 'Le film' WHERE idoeu = "
            "1;"
            "UPDATE oeu SET titrelong = 'Un titre partagé qui dépasse de beaucoup les cinquante caractères' WHERE "
            "idoeu = 4;"
            "INSERT INTO territoires (idterritoire, nom, nom_en, smallcode, longcode, tisn) VALUES (900, 'France', "
            "'France', 'FR', 'FRA', 250);"
            "UPDATE rights SET idterritoire = 900, source = 'SACEM 2024-1', recordref = 'ALB 01', qty = 12, "
            "sharecollected = 100 WHERE idright = 1;"
            "UPDATE rights SET idterritoire = 900, source = 'SACEM 2024-1', qty = -3 WHERE idright = 2;"));
    }
    void cleanup()
    {
        // PostgreSQL does not drop a database while a session is still on it, so the connection is
        // released before the database object.
        m_conn.reset();
        m_db.reset();
        m_dir.reset();
    }

    // The text file and the Maestro file byte for byte; the companion
    // workbook of income codes.
    void textAndMaestroFiles()
    {
        // The local language gets a long caption for DEP but no short one, which is why the local
        // code expected below is DEP itself while the English code is PERF.
        m_conn->exec(QStringLiteral(
            "INSERT INTO translations (language, context, token, translation) VALUES "
            "('en', 'Statement', '_tor_DEP', 'PERF'), ('en', 'Statement', '_tor_long_DEP', 'Performance'),"
            "('lo', 'Statement', '_tor_long_DEP', 'Exécution publique')"));
        produce(QStringLiteral("VY"));
        QCOMPARE(readAll(file(QStringLiteral(".csv"))), readAll(reference("statement.csv")));
        QCOMPARE(readAll(file(QStringLiteral(".roy"))), readAll(reference("statement-musicmaestro.roy")));

        // This workbook has a fixed name in the export folder, not one built from the statement.
        // Rows and columns count from 0: the headings are on row 2 and the first type on row 3.
        auto book = spreadsheet::WorkbookReader::open(m_dir->filePath(QLatin1String(kMaestroTypesFile)));
        const spreadsheet::Sheet& types = book->sheet(0);
        QStringList heads;
        for (int c = 0; c < 5; ++c)
            heads << types.cell(2, c).text();
        QCOMPARE(heads, QStringList({"Type of Right", "English code", "English description", "Local code",
                                     "Local description"}));
        // DEP is type 1: income code 21, its captions, the code where none.
        QStringList dep;
        for (int c = 0; c < 5; ++c)
            dep << types.cell(3, c).text();
        QCOMPARE(dep, QStringList({"21", "PERF", "Performance", "DEP", "Exécution publique"}));
        QCOMPARE(types.cell(4, 0).text(), QStringLiteral("22"));
    }

    // The older layout: records of 751 characters, one per line.
    void maestro400()
    {
        produce(QStringLiteral("Y"), true);
        // Splitting on the line feed leaves an empty piece after the last one, so four records
        // give five pieces.
        const QList<QByteArray> records = readAll(file(QStringLiteral(".roy"))).split('\n');
        QCOMPARE(records.size(), 5);
        QVERIFY(records.last().isEmpty());
        for (int i = 0; i < 4; ++i) {
            // 751 characters plus the carriage return that the split leaves in place.
            QCOMPARE(records.at(i).size(), 752);
            QVERIFY(records.at(i).endsWith('\r'));
            QCOMPARE(records.at(i).mid(10, 1), QByteArray("1"));
        }
        // The shared work's title cut to 50, its number on 7 digits, the
        // due amount 12.00 and its sign after it.
        const QByteArray shared = records.at(3);
        // The layout is positional and counted in bytes, so the expected title goes through
        // toAnsi: in UTF-8 each "é" would take two bytes and shift what follows. The title fills
        // offsets 17 to 66 and the work number starts at 67.
        QCOMPARE(shared.mid(17, 50), toAnsi(u"Un titre partagé qui dépasse de beaucoup les cinqu"));
        QCOMPARE(shared.mid(67, 7), QByteArray("0000004"));
        // Fifteen digits in hundredths, then the sign: 12.00 becomes 1200 padded with zeros,
        // followed by "+".
        QCOMPARE(shared.mid(221, 16), QByteArray("000000000001200+"));
    }

    // The workbooks read back cell by cell.
    void workbooks()
    {
        produce(QStringLiteral("XxZ"));
        {
            auto book = spreadsheet::WorkbookReader::open(file(QStringLiteral(".xlsx")));
            const spreadsheet::Sheet& s = book->sheet(0);
            QCOMPARE(s.cell(0, 0).text(), QStringLiteral("PayeeCode"));
            QCOMPARE(s.cell(0, 28).text(), QStringLiteral("Currency"));
            // Row 0 holds the headings, so a last row of 4 means four lines, as many as the
            // Maestro records.
            QCOMPARE(s.lastRow(), 4);
            QCOMPARE(s.cell(1, 10).text(), QStringLiteral("Premier titre"));
            QCOMPARE(s.cell(1, 23).text(), QStringLiteral("12"));
            // The amount keeps its third decimal here; it is not rounded to cents.
            QCOMPARE(s.cell(3, 27).text(), QStringLiteral("13.332"));
            QVERIFY(!s.cell(3, 24).hasValue()); // no share collected
        }
        {
            auto book = spreadsheet::WorkbookReader::open(file(QStringLiteral("-maestro.xls")));
            const spreadsheet::Sheet& s = book->sheet(0);
            QCOMPARE(s.cell(0, 0).text(), QStringLiteral("Member Reference"));
            QCOMPARE(s.cell(0, 37).text(), QStringLiteral("Owner Role"));
            QCOMPARE(s.cell(1, 2).text(), QStringLiteral("1"));
            QCOMPARE(s.cell(1, 3).text(), QStringLiteral("Premier titre"));
            QCOMPARE(s.cell(1, 5).text(), QStringLiteral("ALB 01"));
            QCOMPARE(s.cell(1, 6).text(), QStringLiteral("12"));
            QCOMPARE(s.cell(1, 7).text(), QStringLiteral("SACEM 2024-1"));
            QCOMPARE(s.cell(1, 8).text(), QStringLiteral("100"));
            QCOMPARE(s.cell(1, 9).text(), QStringLiteral("DEP"));
            QCOMPARE(s.cell(1, 10).text(), QStringLiteral("50"));
            QCOMPARE(s.cell(1, 13).text(), QStringLiteral("France"));
            QCOMPARE(s.cell(1, 19).text(), QStringLiteral("Le film"));
            QCOMPARE(s.cell(4, 4).text(), QStringLiteral("Auteur A, Auteur H, Compositeur F"));
        }
        {
            auto book = spreadsheet::WorkbookReader::open(file(QStringLiteral("_zp.xlsx")));
            const spreadsheet::Sheet& s = book->sheet(0);
            QCOMPARE(s.cell(0, 24).text(), QStringLiteral("CueExport"));
            QStringList first;
            for (int c = 0; c < 25; ++c)
                first << s.cell(1, c).text();
            QCOMPARE(first, QStringList({"Auteur A",  "2024T11",  "1",      "Auteur A",      "1",        "Auteur A",
                                         "20240101",  "20240331", "idoeu1", "Premier titre", "",         "1",
                                         "DEP",       "DEP",      "ALB 01", "SACEM 2024-1",  "",         "12",
                                         "100.0000%", "100",      "0",      "100",           "50.0000%", "50",
                                         "1"}));
            // Column 18 is the percentage that reads 100.0000% on row 1. Without a collected share
            // the cell stays empty rather than showing zero.
            QVERIFY(!s.cell(2, 18).hasValue());
        }
    }

    // An English holder: the English caption in the file names, English
    // country names and Counterpoint's type labels.
    void englishHolder()
    {
        // init gives the territory the same name in both languages, so the English one is changed
        // here to show which of the two is printed.
        m_conn->exec(QStringLiteral(
            "UPDATE ad SET enanglais = true WHERE idad = 1; UPDATE territoires SET nom_en = 'France (en)'"));
        produce(QStringLiteral("xV"));
        const QString base = m_dir->filePath(QStringLiteral("ZM_Auteur A_Royalty statement_2024Q1_EUR"));
        auto book = spreadsheet::WorkbookReader::open(base + QStringLiteral("-maestro.xls"));
        QCOMPARE(book->sheet(0).cell(1, 9).text(), QStringLiteral("PERF"));
        QCOMPARE(book->sheet(0).cell(3, 9).text(), QStringLiteral("MCHPRF"));
        QCOMPARE(book->sheet(0).cell(1, 13).text(), QStringLiteral("France (en)"));
        // The .csv is separated by tabs; 250 is the territory's tisn from init.
        QVERIFY(readAll(base + QStringLiteral(".csv")).contains("\tFrance (en)\t250\t"));
    }

    // A name with "/" and ":" becomes "_" in the file name; a second
    // statement of the same name overwrites the first.
    void fileNames()
    {
        m_conn->exec(QStringLiteral("UPDATE ad SET nom = 'A/B: C' WHERE idad = 1"));
        produce(QStringLiteral("V"));
        const QString name = m_dir->filePath(QStringLiteral("ZM_A_B_ C_Décompte de droits_2024T1_EUR.csv"));
        QVERIFY(QFile::exists(name));
        // Cut to 3 bytes, the file would stay that short if the second run left it alone.
        QFile::resize(name, 3);
        produce(QStringLiteral("V"));
        // A new QFileInfo is built after the run, so the size is not a cached one.
        QVERIFY(QFileInfo(name).size() > 100);
    }

    // Without lines: no export file.
    void withoutLines()
    {
        m_conn->exec(QStringLiteral("DELETE FROM rights"));
        produce(QStringLiteral("VXxYZ"));
        // All five letters are requested, so an empty folder also shows that the workbook of
        // income codes was not written.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList());
    }

    // A folder that does not exist: the failure reaches the caller.
    void missingFolder()
    {
        // Deletes the folder but keeps the QTemporaryDir object, whose path produce still passes
        // on as the export folder.
        m_dir->remove();
        QVERIFY_THROWS_EXCEPTION(Failure, produce(QStringLiteral("V")));
    }
};

// The class has Q_OBJECT inside a .cpp, so its generated .moc must be included after the
// definition.
VESK_TEST_MAIN(TestStatementsExports)
#include "tst_statements_exports.moc"
