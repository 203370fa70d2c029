// The rights-holders list's documents on a real database: the balances
// report and the weighted profitability as PDF text (names, figures and
// totals in order, over several pages), their texts in English, and the
// directory workbook read back cell by cell and through LibreOffice.
#include "lists/ListeAD_Reports.h"

#include "platform/i18n/Translations.h"
#include "platform/report/Render.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

namespace {

// Makes the holders list's documents from known rows and compares them with exact expected text.
// The two reports are rendered to PDF and read back as lines through pdfPages, while the directory
// is written as a workbook and read back by the program's own reader and by LibreOffice. init
// gives each test a new database fixture and French texts, and cleanup undoes both; the
// translations are shared by the whole process, so a language left behind would change the next
// test's lines. Within a test the rows have to be inserted before the document is made.
QStringList pdfPages(const report::PreparedReport& p, QTemporaryDir& dir, const QString& name)
{
    // The name keeps apart several PDFs made in one test's folder, which removes itself and its
    // files when the test ends.
    const QString file = dir.filePath(name);
    report::writePdf(p, file);
    return test::PdfPages(file);
}

} // namespace

// Qt Test calls init and cleanup by name around each of the other slots, so a test can count on an
// empty translation table and its own rows.
class TestListeADReports : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void balances();
    void balancesOverPages();
    void balancesInEnglish();
    void weightedProfitability();
    void directory();
    void directoryInLibreOffice();

private:
    // Held by pointer so that init can build the fixture anew and cleanup can release it between
    // two tests of the same object.
    std::unique_ptr<test::DataModuleFixture> f;
    int idad(const QString& nom)
    {
        return f->scalar(QStringLiteral("SELECT idad FROM ad WHERE nom='%1'").arg(nom)).toInt();
    }
};

void TestListeADReports::init()
{
    f = std::make_unique<test::DataModuleFixture>();
    // Texts set by an earlier test would otherwise stay, as the object outlives each test.
    i18n::Translations::instance().clear();
    i18n::Translations::instance().setLanguage(QStringLiteral("fr"));
}

void TestListeADReports::cleanup()
{
    // Set back here as well, because a failed check leaves a test at once and skips the line that
    // would restore the language.
    i18n::Translations::instance().setLanguage(QStringLiteral("fr"));
    f.reset();
}

// A holder with two companies has two rows, each with its own credits; a
// holder whose only balance has no closing date is listed; only the latest
// balance of each holder and company counts.
void TestListeADReports::balances()
{
    // The rows cover the cases one by one. Dupont has two balances with Alpha, of which 1234.5 is
    // the later, and one with Beta. The undated balance is the third holder's only one. Martin's
    // credit is with Beta, where he has no balance.
    f->exec(QStringLiteral("INSERT INTO societes(idsociete, nom) VALUES (1, 'Alpha Editions'), (2, 'Beta Musique');"
                           "INSERT INTO ad(idad, nom) VALUES (10, 'Dupont'), (11, 'Martin'), (12, 'Sans date');"
                           "INSERT INTO soldes(idad, idsociete, date_closingperiod, newbalance) VALUES"
                           " (10, 1, '2023-06-30', 11.11), (10, 1, '2023-12-31', 1234.5),"
                           " (10, 2, '2023-12-31', -20.25), (11, 1, '2023-12-31', 300), (12, 2, NULL, 77.7);"
                           "INSERT INTO creditsex(idad, idsociete, datecredit, montant, libelle) VALUES"
                           " (10, 1, '2023-03-01', 100, 'Avance disque'), (10, 1, '2023-01-15', 50.5, 'Prime'),"
                           " (10, 2, '2023-05-05', 12, 'Credit Beta'), (11, 2, '2023-05-05', 999, 'Autre societe');"));
    TListeADReports reps(f->dm->PgConnection1);
    QTemporaryDir dir;
    const QStringList pages = pdfPages(reps.EtatSoldes(), dir, QStringLiteral("soldes.pdf"));
    // Nine body lines fit on one page, so the title, rows and footer can be compared from a single
    // text.
    QCOMPARE(pages.size(), 1);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QStringList lines = pages[0].split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 2), QStringList({"Etat des comptes", "N° Nom Soc Solde Date"}));
    // Companies by name, holders by name within; credits by date under their row.
    QCOMPARE(lines.mid(2, 9), QStringList({
                                  "10 Dupont Alpha Editions 1234,50 31/12/2023",
                                  "Soc Date Montant Libellé - Crédits Exceptionnels",
                                  "1 15/01/2023 50,50 Prime",
                                  "1 01/03/2023 100,00 Avance disque",
                                  "11 Martin Alpha Editions 300,00 31/12/2023",
                                  "10 Dupont Beta Musique -20,25 31/12/2023",
                                  "Soc Date Montant Libellé - Crédits Exceptionnels",
                                  "2 05/05/2023 12,00 Credit Beta",
                                  "12 Sans date Beta Musique 77,70",
                              }));
    // The footer carries the time of printing, which cannot be known beforehand; its start and its
    // end are compared and the time between them is left out.
    QVERIFY2(lines.last().startsWith(QStringLiteral("Etat des comptes - Imprimé le %1 à ").arg(today)),
             qPrintable(lines.last()));
    QVERIFY(lines.last().endsWith(QLatin1String("Page 1")));
    // The June balance gave way to the December one of the same holder and company.
    QVERIFY(!pages[0].contains(QLatin1String("11,11")));
    // A credit is printed under a row of its own holder and company; Martin has no row for Beta,
    // so this one appears nowhere.
    QVERIFY(!pages[0].contains(QLatin1String("Autre societe")));
}

// Hundreds of holders: the page header on every page, each holder's row kept
// on the page of its credits, every page numbered.
void TestListeADReports::balancesOverPages()
{
    // Numbers padded to three digits make the order by name the order by key: Ayant 002 comes
    // before Ayant 010. Each seventh holder from 1 on (1, 8, up to 295) gets three credits, dated
    // 2 to 4 January with amounts 1 to 3.
    f->exec(QStringLiteral(
        "INSERT INTO societes(idsociete, nom) VALUES (1, 'Alpha Editions');"
        "INSERT INTO ad(idad, nom) SELECT i, 'Ayant ' || lpad(i::text, 3, '0') FROM generate_series(1, 300) i;"
        "INSERT INTO soldes(idad, idsociete, date_closingperiod, newbalance)"
        " SELECT i, 1, '2024-03-31', i * 10.5 FROM generate_series(1, 300) i;"
        "INSERT INTO creditsex(idad, idsociete, datecredit, montant, libelle)"
        " SELECT i, 1, '2024-01-01'::date + k, k, 'Credit ' || i || '.' || k"
        " FROM generate_series(1, 300, 7) i, generate_series(1, 3) k;"));
    TListeADReports reps(f->dm->PgConnection1);
    QTemporaryDir dir;
    const report::PreparedReport prepared = reps.EtatSoldes();
    const QStringList pages = pdfPages(prepared, dir, QStringLiteral("soldes.pdf"));
    // Enough pages are needed for the checks on breaks to mean something; with a single page they
    // would pass without testing any.
    QVERIFY2(pages.size() >= 6, qPrintable(QString::number(pages.size())));
    // The key expected next. It runs on across the pages, so a holder lost, repeated or out of
    // order at a page break shows up.
    int next = 1;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = pages[p].split(QLatin1Char('\n'));
        // The title stands on the first page alone, so the column heads are the second line there
        // and the first line on later pages.
        QCOMPARE(lines.value(p == 0 ? 1 : 0), QStringLiteral("N° Nom Soc Solde Date"));
        QVERIFY2(lines.last().endsWith(QStringLiteral("Page %1").arg(p + 1)), qPrintable(lines.last()));
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList words = lines[i].split(QLatin1Char(' '));
            // A holder's line reads like "8 Ayant 008 ...". Credit lines have a date as second
            // word and the heads have other words, so both are passed over.
            if (words.size() < 3 || words[1] != QLatin1String("Ayant"))
                continue;
            QCOMPARE(words[0].toInt(), next);
            // The same step as in the inserted rows: for holder 8, (8 - 1) % 7 is 0, so credits
            // are expected.
            if ((next - 1) % 7 == 0) {
                // Its three credits follow on the same page.
                QCOMPARE(lines.value(i + 1), QStringLiteral("Soc Date Montant Libellé - Crédits Exceptionnels"));
                // Line i + 1 is the heading, i + 2 to i + 4 are the credits; for holder 8 the last
                // is "Credit 8.3" on 4 January. Past the end of the page value gives an empty
                // text, so a block split over two pages fails here.
                QCOMPARE(lines.value(i + 4), QStringLiteral("1 04/01/2024 3,00 Credit %1.3").arg(next));
            }
            ++next;
        }
    }
    // 300 holders counted from 1 leave 301, so none is missing after the last one seen.
    QCOMPARE(next, 301);
}

void TestListeADReports::balancesInEnglish()
{
    f->exec(QStringLiteral(
        "INSERT INTO societes(idsociete, nom) VALUES (1, 'Alpha');"
        "INSERT INTO ad(idad, nom) VALUES (10, 'Dupont');"
        "INSERT INTO soldes(idad, idsociete, date_closingperiod, newbalance) VALUES (10, 1, '2023-12-31', 5);"));
    auto& t = i18n::Translations::instance();
    // The texts are stored under the language and the name of the report's element. The heads not
    // given here keep their own text, which is why N°, Soc and Date still appear in the English
    // line.
    t.setText(QStringLiteral("en"), QStringLiteral("TFListeAD.mTitre.Memo.UTF8W"), QStringLiteral("Account balances"));
    t.setText(QStringLiteral("en"), QStringLiteral("TFListeAD.mHdrNom.Memo.UTF8W"), QStringLiteral("Name"));
    t.setText(QStringLiteral("en"), QStringLiteral("TFListeAD.mHdrSolde.Memo.UTF8W"), QStringLiteral("Balance"));
    // The placeholder is part of the translated text, so the translation decides where the date
    // goes.
    t.setText(QStringLiteral("en"), QStringLiteral("TFListeAD.mPied.Memo.UTF8W"),
              QStringLiteral("Balances - printed on [<Date>]"));
    TListeADReports reps(f->dm->PgConnection1);
    QTemporaryDir dir;
    // The language changes after the reports object was made and still takes effect: the texts are
    // chosen when a report is prepared.
    t.setLanguage(QStringLiteral("en"));
    QStringList lines = pdfPages(reps.EtatSoldes(), dir, QStringLiteral("en.pdf")).value(0).split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 2), QStringList({"Account balances", "N° Name Soc Balance Date"}));
    QVERIFY2(lines.last().startsWith(QLatin1String("Balances - printed on ")), qPrintable(lines.last()));
    // The same object prints French again, so a translation used once does not stay in the report.
    t.setLanguage(QStringLiteral("fr"));
    lines = pdfPages(reps.EtatSoldes(), dir, QStringLiteral("fr.pdf")).value(0).split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 2), QStringList({"Etat des comptes", "N° Nom Soc Solde Date"}));
}

// Each work of the holder: its part of the writers' SACEM quota and that
// part of the royalties, per kind; a work without royalty lines has empty
// amounts that the totals ignore; a work whose writers hold no phonographic
// quota has no phonographic part.
void TestListeADReports::weightedProfitability()
{
    // Rights of types 1, 2 and 3 feed the DEP, DRM and PHONO columns; the 1000 of type 4 on Bleu
    // enters none of them, nor the total. The fourth work is Martin's alone and has to stay out of
    // Dupont's report, 5000 included.
    f->exec(QStringLiteral("INSERT INTO ad(idad, nom) VALUES (10, 'Dupont'), (11, 'Martin'), (12, 'Editeur');"
                           "INSERT INTO oeu(idoeu, titrelong, cocv) VALUES (1, 'Bleu', 'C001'), (2, 'Automne', "
                           "'C002'), (3, 'Ciel', 'C003'),"
                           " (4, 'Hors holder', 'C004');"
                           // Bleu: Dupont author 25, Martin composer 25, publisher 50 (not a writer)
                           "INSERT INTO copyrightad(idoeu, idad, role, qpdepsacem, qpdrmsacem, qpphonosacem) VALUES"
                           " (1, 10, 'A', 25, 20, 10), (1, 11, 'C', 25, 20, 30), (1, 12, 'E', 50, 60, 60),"
                           // Automne: Dupont alone, no royalty lines
                           " (2, 10, 'AC', 100, 100, 100),"
                           // Ciel: Dupont and Martin, no phonographic quota for writers
                           " (3, 10, 'CA', 50, 50, 0), (3, 11, 'AR', 50, 50, 0), (3, 12, 'E', 0, 0, 100),"
                           " (4, 11, 'A', 100, 100, 100);"
                           "INSERT INTO rights(idoeu, idtypeofright, amountpaid) VALUES"
                           " (1, 1, 600), (1, 1, 200), (1, 2, 100), (1, 3, 40), (1, 4, 1000),"
                           " (3, 1, 10.5), (3, 3, 30), (4, 1, 5000);"));
    db::Query holder(f->dm->PgConnection1, QStringLiteral("SELECT idad, nom FROM ad ORDER BY idad"));
    holder.open();
    // The report is given both the key and the query, so the query is moved to that holder's row
    // first.
    QVERIFY(holder.locate({QStringLiteral("idad")}, {10}));
    TListeADReports reps(f->dm->PgConnection1);
    QTemporaryDir dir;
    const QStringList pages = pdfPages(reps.RentabilitePonderee(10, &holder), dir, QStringLiteral("rent.pdf"));
    QCOMPARE(pages.size(), 1);
    const QStringList lines = pages[0].split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QStringLiteral("Rentabilité des oeuvres pour : Dupont"));
    QCOMPARE(lines.value(1), QStringLiteral("Code oeuvre Titre DEP DRM PHONO TOTAL"));
    // Automne, Bleu, Ciel by title. Bleu: DEP 25/50 of 800, DRM 20/40 of
    // 100, PHONO 10/40 of 40; Ciel: DEP half of 10,50, no DRM lines, no
    // writers' phonographic quota.
    QCOMPARE(lines.mid(2, 3), QStringList({
                                  "C002 Automne 100,00 % 100,00 % 100,00 %",
                                  "C001 Bleu 50,00 % 400,00 50,00 % 50,00 25,00 % 10,00 460,00",
                                  "C003 Ciel 50,00 % 5,25 50,00 % 5,25",
                              }));
    // DEP is 400,00 + 5,25, while DRM and PHONO come from Bleu alone; the last figure is 460,00 +
    // 5,25. Automne's empty amounts must not empty the sums.
    QCOMPARE(lines.value(5), QStringLiteral("TOTAL 405,25 € 50,00 € 10,00 € 465,25 €"));
    QVERIFY2(lines.last().startsWith(QStringLiteral("Imprimé le "))
                 && lines.last().endsWith(QLatin1String("Page 1 sur 1")),
             qPrintable(lines.last()));
    // The report closes its own query when it is done, so none stays open on the shared
    // connection.
    QVERIFY(!reps.qrent.isActive());
}

void TestListeADReports::directory()
{
    // NULL and an empty text both count as no address. The third holder has a telephone and an
    // email but no address line and is left out; for the fourth, adr4 alone is enough to be
    // listed.
    f->exec(QStringLiteral(
        "INSERT INTO ad(nom, adr1, adr2, adr3, adr4, tel1, fax1, email, codecle) VALUES"
        " ('Dupont', '1 rue de la Paix', NULL, '75002 Paris', '', '01 02 03 04 05', NULL, 'dupont@example.org', 'DUP'),"
        " ('Martin', NULL, 'Bâtiment B', NULL, NULL, NULL, NULL, NULL, NULL),"
        " ('Sans adresse', NULL, '', NULL, '', '09 99', NULL, 'x@example.org', 'SA'),"
        " ('Guillemets \"et\" ; virgule, oui', '', '', '', 'Ligne 4', '', '', '', 'G1');"));
    QTemporaryDir dir;
    // The day is passed in, so the file name does not depend on when the test runs.
    const QDate day(2024, 2, 29);
    const QString file = ExporterAnnuaire(f->dm->PgConnection1, dir.path(), day);
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Annuaire ayants droit au 29-02-2024.xls"));
    QCOMPARE(QFileInfo(file).absolutePath(), QDir(dir.path()).absolutePath());

    auto reader = spreadsheet::WorkbookReader::open(file);
    // The reader tells the format from what it opens; the expected kind matches the .xls ending.
    QCOMPARE(reader->kind(), spreadsheet::WorkbookReader::Kind::Xls);
    const spreadsheet::Sheet& sheet = reader->sheet(0);
    const QStringList header{"Nom", "Adr1", "Adr2", "Adr3", "Adr4", "Tel1", "Fax1", "email", "codecle"};
    for (int c = 0; c < header.size(); ++c)
        QCOMPARE(sheet.cell(0, c).text(), header[c]);
    // Row 0 holds the heads, so a last row of 3 means three holders.
    QCOMPARE(sheet.lastDataRow(), 3);
    // Keyed by name, so the order in which the holders were written does not matter.
    QMap<QString, QStringList> rows;
    for (int r = 1; r <= sheet.lastDataRow(); ++r) {
        QStringList cells;
        for (int c = 0; c < header.size(); ++c) {
            const spreadsheet::Cell& cell = sheet.cell(r, c);
            // No cell may be a number or a date: telephone numbers and codes would lose their
            // leading zeros.
            QVERIFY(cell.type == spreadsheet::CellType::Text || cell.type == spreadsheet::CellType::Empty);
            cells << cell.text();
        }
        rows.insert(cells[0], cells);
    }
    QCOMPARE(rows.value("Dupont"), QStringList({"Dupont", "1 rue de la Paix", "", "75002 Paris", "", "01 02 03 04 05",
                                                "", "dupont@example.org", "DUP"}));
    QCOMPARE(rows.value("Martin"), QStringList({"Martin", "", "Bâtiment B", "", "", "", "", "", ""}));
    // Quotes, semicolon and comma come back unchanged inside one cell.
    QVERIFY(rows.contains("Guillemets \"et\" ; virgule, oui"));
    QVERIFY(!rows.contains("Sans adresse"));

    // Made again the same day it replaces the file; the next day it writes another.
    f->exec(QStringLiteral("UPDATE ad SET adr1='2 rue Neuve' WHERE nom='Martin'"));
    // The same day gives the same path. The row count below stays 3, which shows that the rows
    // were written afresh and not added to the old ones.
    QCOMPARE(ExporterAnnuaire(f->dm->PgConnection1, dir.path(), day), file);
    QCOMPARE(spreadsheet::WorkbookReader::open(file)->sheet(0).lastDataRow(), 3);
    bool found = false;
    const auto againReader = spreadsheet::WorkbookReader::open(file); // the sheet lives in its reader
    const spreadsheet::Sheet& again = againReader->sheet(0);
    for (int r = 1; r <= 3; ++r)
        found = found || again.cell(r, 1).text() == QLatin1String("2 rue Neuve");
    QVERIFY(found);
    ExporterAnnuaire(f->dm->PgConnection1, dir.path(), day.addDays(1));
    // The day after 29 February 2024 is 1 March, so the second name differs and both files remain.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("*.xls")}, QDir::Files).size(), 2);

    // A folder that cannot be written: the failure reaches the caller.
    QVERIFY_THROWS_EXCEPTION(spreadsheet::SpreadsheetError,
                             ExporterAnnuaire(f->dm->PgConnection1, dir.filePath(QStringLiteral("absent")), day));
}

// LibreOffice opens the workbook: its CSV has the same cells.
void TestListeADReports::directoryInLibreOffice()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Without LibreOffice the test fails rather than being skipped, so its absence is noticed.
    QVERIFY2(!soffice.isEmpty(), "LibreOffice (soffice) is not installed");
    // The second holder puts quotes, a comma and accents into one name, and a code that would turn
    // into 7 if it were stored as a number.
    f->exec(QStringLiteral(
        "INSERT INTO ad(nom, adr1, adr2, adr3, adr4, tel1, fax1, email, codecle) VALUES"
        " ('Dupont', '1 rue de la Paix', NULL, '75002 Paris', '', '01 02 03 04 05', NULL, 'dupont@example.org', 'DUP'),"
        " ('Élodie \"Lulu\", Zoé', NULL, 'Bâtiment B', NULL, NULL, NULL, NULL, NULL, '007');"));
    QTemporaryDir dir;
    const QString file = ExporterAnnuaire(f->dm->PgConnection1, dir.path(), QDate(2024, 1, 2));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Home and profile both lie in the temporary folder, so the conversion neither depends on the
    // user's settings nor changes them, and does not meet an instance already open on the user's
    // profile.
    env.insert(QStringLiteral("HOME"), dir.path());
    p.setProcessEnvironment(env);
    p.start(soffice, {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                      QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                      QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                      QStringLiteral("--outdir"), dir.path(), file});
    // The first start has to build a new profile, so the wait is long. It also returns false when
    // the program could not be started.
    QVERIFY(p.waitForFinished(120000));
    QFile csv(dir.filePath(QStringLiteral("Annuaire ayants droit au 02-01-2024.csv")));
    // On failure the converter's own error output is shown, as a missing file says nothing about
    // the cause.
    QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(QString::fromUtf8(p.readAllStandardError())));
    QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.trimmed();
    // The heads stay first and the rest is sorted, since the row order is not what is tested. The
    // comparison goes by character code, which puts É after D.
    std::sort(lines.begin() + 1, lines.end());
    // LibreOffice quotes the cells that hold text: every value is one ("007"
    // too); the empty ones are blank.
    QCOMPARE(lines,
             QStringList({
                 "\"Nom\",\"Adr1\",\"Adr2\",\"Adr3\",\"Adr4\",\"Tel1\",\"Fax1\",\"email\",\"codecle\"",
                 "\"Dupont\",\"1 rue de la Paix\",,\"75002 Paris\",,\"01 02 03 04 05\",,\"dupont@example.org\",\"DUP\"",
                 "\"Élodie \"\"Lulu\"\", Zoé\",,\"Bâtiment B\",,,,,,\"007\"",
             }));
}

VESK_GUI_TEST_MAIN(TestListeADReports)
#include "tst_listead_reports.moc"
