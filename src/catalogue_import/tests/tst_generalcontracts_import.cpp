// The import of the society's general contracts under the shipped filter,
// into a real database: codes and IPI numbers compared padded, holders
// created once, the same file twice adding nothing, a failure leaving
// nothing of the run.
#include "catalogue_import/GeneralContractImport.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

using namespace vesk;
using namespace vesk::test;

namespace {

// Writes small semicolon-separated files, runs GeneralContractImport on them against a real
// database and compares the return value, the log and the stored rows. Import() returns the number
// of contracts added, or -1 when the run fails. Each test that imports opens its own
// ConnectedDatabase and seeds just the rows its case depends on. ContractFile supplies the input
// under the header the filter knows, except where an unknown header is the point.
const QString Filter = QStringLiteral(VESK_FILTERS_SOURCE "/sacem.veskcgfilter");
// The lines passed to write() must give their six values in this order.
const QString Header =
    QStringLiteral("Code contrat;IPI cédant;Nom cédant;IPI cessionnaire;Nom cessionnaire;Date début");

// The temporary directory is removed with this object, so it has to stay alive until the import
// has read the file.
struct ContractFile {
    QTemporaryDir dir;
    // Puts the header before the lines, ends the file with a newline and encodes it as UTF-8. The
    // file name is fixed, so a second call replaces the first content. The path is returned even
    // if the file could not be opened.
    QString write(const QStringList& lines)
    {
        const QString path = dir.filePath(QStringLiteral("cgp1.csv"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write((QStringList{Header} + lines).join(u'\n').toUtf8() + '\n');
        return path;
    }
};

} // namespace

class TestGeneralContractsImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void comparisonCodes_data();
    void comparisonCodes();
    void importTwice();
    void failureLeavesNothing();
    void readingProblems();
};

// Short codes are filled with zeros on the left and long ones keep their first characters: at
// width 7, 123 becomes 0000123 and 123456789 becomes 1234567. An empty code becomes all zeros
// rather than staying empty. Contract codes use width 7 here and IPI numbers width 11.
void TestGeneralContractsImport::comparisonCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short code padded") << "123" << 7 << "0000123";
    QTest::newRow("exact") << "1234567" << 7 << "1234567";
    QTest::newRow("long code cut") << "123456789" << 7 << "1234567";
    QTest::newRow("empty") << "" << 7 << "0000000";
    QTest::newRow("nine-digit ipi") << "123456790" << 11 << "00123456790";
}

void TestGeneralContractsImport::comparisonCodes()
{
    QFETCH(QString, code);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(ComparisonCode(code, width), expected);
}

// Of the five lines two are added. 451 pads to the stored 0000451; 345678999 is cut to 3456789,
// the end of the stored 123456789; the second 452 meets the one just added. That leaves the first
// 452, whose only stored match belongs to society 35, and 77.
void TestGeneralContractsImport::importTwice()
{
    ConnectedDatabase db;
    db::Connection& c = *db.c;
    c.exec("INSERT INTO sprd (idsprd, name) VALUES (58, 'SACEM'), (35, 'GEMA')");
    // A stored contract 0000451 and one of another society; a holder whose
    // IPI is stored with its leading zeros and punctuation.
    const QString martin = db.scalar("INSERT INTO ad (nom) VALUES ('MARTIN Lou') RETURNING idad");
    // Without its dots this is 00123456790, the same as the file's 123456790 once padded to 11, so
    // MARTIN is found and not created.
    c.exec(
        QStringLiteral("INSERT INTO codesad (idad, codetype, code) VALUES (%1, 'IPI', '00.123.456.790')").arg(martin));
    c.exec("INSERT INTO extcg (code, idsprd) VALUES ('0000451', 58), ('452', 35), ('123456789', 58)");
    ContractFile file;
    const QString path = file.write({
        "451;123456790;MARTIN LOU;273547547;ÉDITIONS DU LARGE;20190314",         // known, padded
        "452;123456790;MARTIN LOU;273547547;ÉDITIONS DU LARGE;20190314",         // known only in another society
        "345678999;123456790;MARTIN LOU;273547547;ÉDITIONS DU LARGE;14/03/2019", // first 7 = last 7 stored
        "77;273547547;ÉDITIONS DU LARGE;456789103;NORDLICHT;",                   // the new assignor found again
        "452;123456790;MARTIN LOU;273547547;ÉDITIONS DU LARGE;",                 // twice in the file
    });
    GeneralContractImport imp;
    QCOMPARE(imp.Import(c, Filter, path), 2);
    // The importer's lines, then the import's.
    QCOMPARE(imp.log.first(), QStringLiteral("2: Headers found, valid zones : Contrats"));
    // The first three log lines are skipped. Each unknown IPI is reported once: 273547547 is
    // created for the first 452 and then found again as the assignor of 77.
    QCOMPARE(imp.log.mid(3),
             (QStringList{"IPI du cessionnaire (273547547) non trouvé, création de l'acteur ÉDITIONS DU LARGE",
                          "IPI du cessionnaire (456789103) non trouvé, création de l'acteur NORDLICHT",
                          "Import terminé. 2 contrat(s) ajouté(s)"}));
    // The inner joins drop the two contracts seeded for society 58, which have no linked holders.
    // The received name MARTIN LOU is kept beside the holder's own MARTIN Lou. Contract 77 has no
    // date, and concat_ws leaves the null out. Codes sort as text, so 452 comes before 77.
    QCOMPARE(
        db.scalar("SELECT string_agg(concat_ws('|',e.code,e.codeced,e.nomced,ced.nom,cess.nom,e.datedebut,"
                  "e.cwr_agreementtype,e.isactive),';' ORDER BY e.code) FROM extcg e "
                  "JOIN ad ced ON ced.idad=e.idadcedant JOIN ad cess ON cess.idad=e.idadcessionnaire WHERE idsprd=58"),
        QStringLiteral("452|123456790|MARTIN LOU|MARTIN Lou|ÉDITIONS DU LARGE|2019-03-14|PG|t;"
                       "77|273547547|ÉDITIONS DU LARGE|ÉDITIONS DU LARGE|NORDLICHT|PG|t"));
    // MARTIN Lou plus the two holders created by the run.
    QCOMPARE(db.scalar("SELECT count(*) FROM ad"), QStringLiteral("3"));
    // New IPI numbers are stored as received, without padding, and the existing punctuated one is
    // left unchanged.
    QCOMPARE(db.scalar("SELECT string_agg(code, ',' ORDER BY code) FROM codesad WHERE codetype='IPI'"),
             QStringLiteral("00.123.456.790,273547547,456789103"));

    // The same file again: nothing added.
    const QString before = db.scalar("SELECT count(*) || '/' || (SELECT count(*) FROM ad) || '/' || "
                                     "(SELECT count(*) FROM codesad) FROM extcg");
    // A new importer starts with its own log, so the checks below see only the second run.
    GeneralContractImport again;
    QCOMPARE(again.Import(c, Filter, path), 0);
    QCOMPARE(again.log.last(), QStringLiteral("Import terminé. 0 contrat(s) ajouté(s)"));
    QCOMPARE(again.log.filter(QStringLiteral("non trouvé")), QStringList());
    // The counts are contracts, holders and codes, 5/3/3 after the first run: three seeded
    // contracts and two imported, one seeded holder and two created, each with one code.
    QCOMPARE(db.scalar("SELECT count(*) || '/' || (SELECT count(*) FROM ad) || '/' || (SELECT count(*) FROM codesad) "
                       "FROM extcg"),
             before);
}

void TestGeneralContractsImport::failureLeavesNothing()
{
    // The server refuses the contract of the last line: the holders, codes
    // and contracts made before go with it.
    ConnectedDatabase db;
    db::Connection& c = *db.c;
    c.exec("INSERT INTO sprd (idsprd, name) VALUES (58, 'SACEM')");
    // The constraint lets 9 through and refuses 10, so the failure comes after a contract has
    // already been written. It compares the code as stored, which works because the import does
    // not pad what it stores.
    c.exec("ALTER TABLE extcg ADD CONSTRAINT extcg_test_refused CHECK (code <> '10')");
    ContractFile file;
    const QString path = file.write({"9;111111111;A;222222222;B;20200101", "10;111111111;A;333333333;C;20200101"});
    GeneralContractImport imp;
    QCOMPARE(imp.Import(c, Filter, path), -1);
    QVERIFY2(imp.log.last().startsWith(QStringLiteral("Erreur fatale : ")), qPrintable(imp.log.join(u'\n')));
    // The transaction must be over, not merely failed, or the connection could not run the count
    // below.
    QVERIFY(!c.inTransaction());
    // The tables started empty, so zeros show that contract 9 and its holders A and B were rolled
    // back as well.
    QCOMPARE(db.scalar("SELECT count(*) || '/' || (SELECT count(*) FROM ad) || '/' || (SELECT count(*) FROM codesad) "
                       "FROM extcg"),
             QStringLiteral("0/0/0"));
}

// Two kinds of failure are told apart: a data file whose headers do not match gives -1 and a log
// line, while an unreadable filter throws EImporterException to the caller.
void TestGeneralContractsImport::readingProblems()
{
    ConnectedDatabase db;
    ContractFile file;
    // Headers that the filter does not know.
    QFile f(file.dir.filePath("other.csv"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Titre;Auteur\nUn;Deux\n");
    // Closing flushes the text to disk before the importer opens the file by name.
    f.close();
    GeneralContractImport imp;
    QCOMPARE(imp.Import(*db.c, Filter, f.fileName()), -1);
    QCOMPARE(imp.log.last(), QStringLiteral("En-têtes non trouvés"));
    QCOMPARE(db.scalar("SELECT count(*) FROM extcg"), QStringLiteral("0"));
    // A filter that cannot be read raises.
    QVERIFY_THROWS_EXCEPTION(EImporterException,
                             imp.Import(*db.c, file.dir.filePath("missing.veskcgfilter"), f.fileName()));
}

// As the test class lives in a source file, its moc output is included below; otherwise the slots
// and meta-object would be missing at link time.
VESK_TEST_MAIN(TestGeneralContractsImport)
#include "tst_generalcontracts_import.moc"
