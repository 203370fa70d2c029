// The small SACEM reports on one catalogue (ReportsFixture.h): the rows of
// each selection worked out by hand, its edges (an empty selection, a
// threshold met exactly, a zero DRM, a holder code nobody carries), and
// the reports read back from PDF.
#include "reports/SmallReportsRules.h"
#include "shell/Utils_SACEM.h"

#include "ReportsFixture.h"

#include "platform/report/Render.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

namespace {

// The rows of a data set, one text per row, the fields joined with "|"
// (numbers as the server sends them, a missing value empty).
QStringList rowsOf(db::DataSet& d, const QStringList& fields)
{
    // The fields keep the order asked for, and a missing value and an empty text both come out as
    // nothing between two bars. A row without a heading name therefore reads
    // "2222222222|602|0999||7". The callers compare the whole list, so the order of the rows and
    // their count are checked along with the values.
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList cells;
        for (const QString& f : fields) {
            const QVariant v = d.valueAt(r, f);
            cells << (v.isNull() ? QString() : v.toString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Prints the report through the same preparation and PDF writer as a real print and reads the text
// back. The result is one flat list of lines: a page break leaves no mark, so an index such as
// lines.value(5) counts from the top of the first page.
QStringList pdfLines(SmallReport& r, const QTemporaryDir& dir)
{
    // Every call writes to this same name, so a test that prints twice must take the lines of the
    // first report before it prints the second.
    const QString file = dir.filePath(QStringLiteral("r.pdf"));
    report::writePdf(r.prepare(), file);
    return test::PdfPages(file).join(QLatin1Char('\n')).split(QLatin1Char('\n'));
}

} // namespace

// QtTest calls init() and cleanup() around each test function and around each row of its data, so
// a test may delete or change tables without putting anything back. Only the temporary folder is
// shared by the whole run.
class TestSmallReports : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    QTemporaryDir m_dir;

    // Usable only between init() and cleanup(), because the connection belongs to the database
    // those two make and drop. The _data() functions don't touch it.
    db::Connection& c() { return *m_db->c; }

private Q_SLOTS:
    void init()
    {
        // Replaces the database before the fixture is loaded, so the amounts worked out below
        // start from the same rows in each test.
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_db->c->exec(test::ReportsFixtureSql());
    }
    void cleanup() { m_db.reset(); }

    void drmPurs_data()
    {
        QTest::addColumn<double>("drmmini");
        QTest::addColumn<QStringList>("rows"); // cocv|repartorigine|rubrique|rubnom|montantdrm
        // a DEP sum of 0.01 is not pure, the international exchanges never
        // count, DEP lines that cancel out are pure, the threshold is met
        // exactly by 3 + 2
        QTest::newRow("threshold 5") << 5.0 << QStringList{"2222222222|602|0999||7", "1111111111|600|0101|Radio|5"};
        // Together with the row above, this brackets the bound from both sides: 4.99 is below 5
        // and left out there, and equal to the threshold and taken here. The expected order also
        // runs from distribution 603 down to 600, not by amount.
        QTest::newRow("threshold 4.99 takes the 4.99 group")
            << 4.99
            << QStringList{"1111111111|603|0101|Radio|4.99", "2222222222|602|0999||7", "1111111111|600|0101|Radio|5"};
        // The largest group is 7, so a threshold of 100 must give an empty list and not an error.
        QTest::newRow("threshold above every group") << 100.0 << QStringList{};
    }
    void drmPurs()
    {
        QFETCH(double, drmmini);
        QFETCH(QStringList, rows);
        SmallReport r = DrmPursReport(c(), drmmini);
        QCOMPARE(rowsOf(r.rows(), {"cocv", "repartorigine", "rubrique", "rubnom", "montantdrm"}), rows);
    }

    // Checks what the row test can't see: the title, the amounts with a decimal comma and the
    // place of each column. An empty cell leaves no gap in the text read back, so the first work
    // has no heading name between 0999 and 602, while the second shows Radio.
    void drmPursReport()
    {
        SmallReport r = DrmPursReport(c(), 5);
        const QStringList lines = pdfLines(r, m_dir);
        QCOMPARE(lines.value(0), QStringLiteral("RAPPORT DES DRM PURS"));
        QCOMPARE(lines.value(1), QStringLiteral("Seuil : 5,00 €"));
        QCOMPARE(lines.value(2), QStringLiteral("Cocv Titre Rubrique Repart Montant DRM"));
        QCOMPARE(lines.value(3), QStringLiteral("2222222222 BRAVO 0999 602 7,00 €"));
        QCOMPARE(lines.value(4), QStringLiteral("1111111111 ALPHA 0101 Radio 600 5,00 €"));
        // The footer carries the moment of printing, which differs at each run. Only its fixed
        // beginning and its page count are compared.
        QVERIFY(lines.value(5).startsWith(QStringLiteral("Imprimé le ")));
        QVERIFY(lines.value(5).endsWith(QStringLiteral("Page 1 sur 1")));
    }

    // A pair is listed when its ratio lies further from the coefficient than the tolerance. With 2
    // ± 0.5, 30/10 = 3 is off by 1 and listed, 5/10 = 0.5 is off by 1.5 and listed, 20/10 = 2 is
    // exact and left out.
    void coeffDepDrm_data()
    {
        QTest::addColumn<double>("drmmini");
        QTest::addColumn<double>("coeff");
        QTest::addColumn<double>("err");
        QTest::addColumn<QStringList>("rows"); // cocv|titre|repartorigine|montantdep|montantdrm
        // pairs (DEP/DRM): Alpha 600 30/10, Alpha 601 25/10, Bravo 600
        // 20/10, Bravo 601 5/10, Bravo 602 10/0; Alpha's DEP of heading 0102
        // has no DRM of its use
        QTest::newRow("2 ± 0.5, a ratio of 2.5 on the bound is kept out")
            << 1.0 << 2.0 << 0.5 << QStringList{"1111111111|Alpha|600|30|10", "2222222222|Bravo|601|5|10"};
        // 10/0 has no ratio to compare, so the minimum alone decides: a DRM of 0 fails a minimum
        // of 1 but meets a minimum of 0.
        QTest::newRow("no minimum: the zero DRM is listed")
            << 0.0 << 2.0 << 0.5
            << QStringList{"1111111111|Alpha|600|30|10", "2222222222|Bravo|601|5|10", "2222222222|Bravo|602|10|0"};
        QTest::newRow("a negative minimum lists the zero DRM too")
            << -1.0 << 2.0 << 0.5
            << QStringList{"1111111111|Alpha|600|30|10", "2222222222|Bravo|601|5|10", "2222222222|Bravo|602|10|0"};
        // A tolerance of 5 around 2 accepts ratios from -3 to 7, which covers 3, 2.5, 2 and 0.5.
        // The pair without DRM is stopped by the minimum of 1.
        QTest::newRow("a wide tolerance keeps every ratio") << 1.0 << 2.0 << 5.0 << QStringList{};
        QTest::newRow("minimum above the DRM amounts") << 11.0 << 2.0 << 0.5 << QStringList{};
    }
    void coeffDepDrm()
    {
        QFETCH(double, drmmini);
        QFETCH(double, coeff);
        QFETCH(double, err);
        QFETCH(QStringList, rows);
        // The three values are all doubles and are matched by position: minimum, coefficient,
        // tolerance. Swapping two of them would still compile and only show as wrong rows.
        SmallReport r = CoeffDepDrmReport(c(), {drmmini, coeff, err});
        QCOMPARE(rowsOf(r.rows(), {"cocv", "titre", "repartorigine", "montantdep", "montantdrm"}), rows);
    }

    void coeffReportAndThresholds()
    {
        // Leaves a single settings row, so the thresholds read next can come from nowhere else.
        // The minimum of 0 is what lets the pair 10/0 into the printed report.
        c().exec(QStringLiteral(
            "DELETE FROM config; INSERT INTO config(drmmini, coeffdepdrm, erreurdepdrm) VALUES (0, 2, 0.5)"));
        const DepDrmThresholds t = ReadDepDrmThresholds(c());
        QCOMPARE(t.coeffdepdrm, 2.0);
        SmallReport r = CoeffDepDrmReport(c(), t);
        const QStringList lines = pdfLines(r, m_dir);
        QCOMPARE(lines.value(0), QStringLiteral("RAPPORT DES ERREURS SUR COEFICIENT DEP/DRM"));
        // Confirms the two thresholds not compared directly above, since the minimum and the
        // tolerance are printed here as they were read from the settings.
        QCOMPARE(lines.value(1), QStringLiteral("Coeficient : 2,00, Drm Minimum : 0,00 €, Marge d'erreur : 0,50"));
        QCOMPARE(lines.value(3), QStringLiteral("1111111111 Alpha Radio 600 40 % 50 % 10,00 € 30,00 €"));
        QCOMPARE(lines.value(5), QStringLiteral("2222222222 Bravo Radio 602 100 % 100 % 0,00 € 10,00 €"));
    }

    void worksNeverPaid()
    {
        // Delta has lines of other payers only, Echo none
        SmallReport r = OeSansSacemReport(c());
        QCOMPARE(rowsOf(r.rows(), {"titrelong", "cocv"}), (QStringList{"Delta|4444444444", "Echo|5555555555"}));
        const QStringList lines = pdfLines(r, m_dir);
        // The same report object is read as rows and then printed. The comparison covers the first
        // five lines, and the count in the last of them must agree with the two rows found above.
        QCOMPARE(lines.mid(0, 5),
                 (QStringList{"OEUVRES N'AYANT GENERE AUCUN DROIT SACEM", "TITRE COCV", "Delta 4444444444",
                              "Echo 5555555555", "Nombre d'oeuvres sans droits SACEM: 2"}));
    }

    void importedDistributions()
    {
        // The two counts are numbers of lines, not amounts. Distribution 600 counts 2 phono lines
        // and 4 DEP lines, and 605 must stay in the list although both of its counts are zero.
        SmallReport r = ListeRepartImportReport(c());
        // 605 has one DRM line only: both counts are zero
        QCOMPARE(rowsOf(r.rows(), {"numrepart", "nomrepart", "nbphono", "nbdep"}),
                 (QStringList{"600|Q4/2007|2|4", "601|Q1/2008|0|2", "602|Q2/2008|0|1", "605|Q1/2009|0|0",
                              "700|Q4/2032|0|1"}));
        const QStringList lines = pdfLines(r, m_dir);
        QCOMPARE(lines.value(0), QStringLiteral("LISTE DES REPARTITIONS IMPORTEES"));
        QCOMPARE(lines.value(5), QStringLiteral("605 0 0 Q1/2009"));
        // The total counts the distributions listed, five here, and not the lines of rights, which
        // add up to ten.
        QCOMPARE(lines.value(7), QStringLiteral("Total lignes: 5"));
        QVERIFY(lines.value(8).startsWith(QStringLiteral("Imprimée le ")));
    }

    void emptySelections()
    {
        // Works and holders stay in place; only the rights and the distributions go. Each report
        // must still print its title and headers, and those with totals must show zero instead of
        // dropping the total line.
        c().exec(QStringLiteral("DELETE FROM rights; DELETE FROM repartdg"));
        SmallReport a = ListeRepartImportReport(c());
        QCOMPARE(pdfLines(a, m_dir).mid(0, 3),
                 (QStringList{"LISTE DES REPARTITIONS IMPORTEES",
                              "N° répartition Nb lignes droits phono Nb lignes droits généraux Date répartition",
                              "Total lignes: 0"}));
        SmallReport b = AttributionsProportionnellesReport(c(), 0, 999);
        QCOMPARE(pdfLines(b, m_dir).mid(0, 4),
                 (QStringList{"DETAIL DES ATTRIBUTIONS PROPORTIONNELLES", "Répartitions 0 à 999",
                              "Editeur DEP DRM PHONO TOTAL", "TOTAUX 0,00 € 0,00 € 0,00 € 0,00 €"}));
        // A threshold of 0 is the most open one used here, yet without rights it has nothing to
        // sum. The column headers must be printed all the same.
        SmallReport d = DrmPursReport(c(), 0);
        QCOMPARE(pdfLines(d, m_dir).value(2), QStringLiteral("Cocv Titre Rubrique Repart Montant DRM"));
    }

    // The ranges include both bounds: 700 to 700 finds the amount of 1, and 0 to 999 gives 11 + 1
    // = 12 of DEP for Dupont. A kind of rights without lines stays missing in the row and isn't
    // turned into 0.
    void attributions_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("rows"); // nom|adapayer|dep|drm|phono|total
        // the payee 000000333 is nobody's code: empty name, after the named
        QTest::newRow("0 to 999, Charlie only")
            << 0 << 999 << QStringList{"Dupont Jean|000000111|12|4||16", "|000000333|||2|2"};
        QTest::newRow("600 to 601") << 600 << 601 << QStringList{"Dupont Jean|000000111|11|4||15", "|000000333|||2|2"};
        QTest::newRow("700 alone") << 700 << 700 << QStringList{"Dupont Jean|000000111|1|||1"};
        // Bounds given in the wrong order are taken as they are and not swapped, so nothing lies
        // between them.
        QTest::newRow("bounds inverted") << 601 << 600 << QStringList{};
    }
    void attributions()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, rows);
        SmallReport r = AttributionsProportionnellesReport(c(), from, to);
        QCOMPARE(rowsOf(r.rows(), {"nom", "adapayer", "dep", "drm", "phono", "total"}), rows);
    }
    void attributionsReport()
    {
        SmallReport r = AttributionsProportionnellesReport(c(), 600, 601);
        // The missing amounts of the rows are printed as 0,00 €, and a payee without a name starts
        // its line with the code. The last line adds up each column: 11 + 0, 4 + 0, 0 + 2 and 15 +
        // 2 = 17.
        QCOMPARE(pdfLines(r, m_dir).mid(0, 6),
                 (QStringList{"DETAIL DES ATTRIBUTIONS PROPORTIONNELLES", "Répartitions 600 à 601",
                              "Editeur DEP DRM PHONO TOTAL", "Dupont Jean 000000111 11,00 € 4,00 € 0,00 € 15,00 €",
                              "000000333 0,00 € 0,00 € 2,00 € 2,00 €", "TOTAUX 11,00 € 4,00 € 2,00 € 17,00 €"}));
    }

    void cumul_data()
    {
        QTest::addColumn<int>("account");
        QTest::addColumn<QStringList>("rows"); // numrepart|compte|nom|dep|drm|phono|total
        // 600 holds a direct-rights line of 40 that counts nowhere
        QTest::newRow("payee") << int(CumulAccount::Payee)
                               << QStringList{"600|000000111|Dupont Jean|48|10|3|61",
                                              "600|000000222|Martin Paul|20|10||30", "600|000000333||||2|2",
                                              "601|000000111|Dupont Jean|25|14||39",
                                              "601|000000222|Martin Paul|5|10||15"};
        QTest::newRow("origin") << int(CumulAccount::Origin) << QStringList{"600|000000111|Dupont Jean|20|10||30",
                                                                            "600|000000222|Martin Paul|37|10|3|50",
                                                                            "600|000000444||11||2|13",
                                                                            "601|000000111|Dupont Jean|5|10||15",
                                                                            "601|000000222|Martin Paul|25|10||35",
                                                                            "601|000000444|||4||4"};
    }
    void cumul()
    {
        QFETCH(int, account);
        QFETCH(QStringList, rows);
        // The data column holds the enum as an int, and the cast turns it back into the account by
        // which the lines are grouped.
        SmallReport r = CumulRepartReport(c(), 600, 601, CumulAccount(account));
        QCOMPARE(rowsOf(r.rows(), {"numrepart", "compte", "nom", "dep", "drm", "phono", "total"}), rows);
    }
    void cumulReport()
    {
        SmallReport r = CumulRepartReport(c(), 600, 601, CumulAccount::Origin);
        const QStringList lines = pdfLines(r, m_dir);
        QCOMPARE(lines.value(0), QStringLiteral("CUMUL DES REPARTITIONS 600 à 601 par AD d'origine"));
        QCOMPARE(
            lines.mid(1, 6),
            (QStringList{"Répart. Compte Nom DEP DRM Phono Total", "600 000000111 Dupont Jean 20,00 10,00 0,00 30,00",
                         "000000222 Martin Paul 37,00 10,00 3,00 50,00", "000000444 11,00 0,00 2,00 13,00",
                         "Total répart. 600 68,00 20,00 5,00 93,00", "Répart. Compte Nom DEP DRM Phono Total"}));
        QCOMPARE(lines.value(10), QStringLiteral("Total répart. 601 30,00 24,00 0,00 54,00"));
        // The sum of the two distribution totals: 68 + 30 = 98 DEP, 20 + 24 = 44 DRM, 5 + 0 phono,
        // and 93 + 54 = 147.
        QCOMPARE(lines.value(11), QStringLiteral("Total général 98,00 44,00 5,00 147,00"));
        QVERIFY(lines.value(12).startsWith(QStringLiteral("CUMUL DES REPARTITIONS 600 à 601 - Imprimé le ")));
    }

    void advanceRepayments()
    {
        // lines whose holder of origin is 000000000 (or unknown) are left out
        SmallReport r = RembAvanceReport(c(), 600, 601);
        QCOMPARE(rowsOf(r.rows(0), {"code", "nom", "phono"}), QStringList{"000000999|Editions Loin|3"});
        // This report has two data sets, phono first and general rights second, each with its own
        // fields. A holder may stand in both, as 000000999 does, and isn't merged into one line.
        QCOMPARE(rowsOf(r.rows(1), {"code", "nom", "dep", "drm", "total"}),
                 (QStringList{"000000888|Autre Origine||4|4", "000000999|Editions Loin|7||7"}));
        // The whole text is compared, which works because this report prints no date. Each part
        // closes with its own total, the second with 7 + 4 = 11.
        QCOMPARE(pdfLines(r, m_dir),
                 (QStringList{"Liste des remboursements d'avances", "Remboursements droits phono",
                              "Ayant droit d'origine Phono", "000000999 Editions Loin 3,00 €", "Total: 3,00 €",
                              "Remboursements droits généraux", "Ayant droit d'origine DEP DRM Total",
                              "000000888 Autre Origine 0,00 € 4,00 € 4,00 €",
                              "000000999 Editions Loin 7,00 € 0,00 € 7,00 €", "Total: 7,00 € 4,00 € 11,00 €"}));
    }

    void incomePerWork_data()
    {
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("id");
        QTest::addColumn<QStringList>("rows"); // titrelong|noms|numrepart|dep|drm|phono|directs|qte
        // The line without a distribution number carries direct rights earned outside any
        // distribution. Amounts that don't exist are 0 in this report, not missing as in the
        // attributions.
        const QStringList alpha{"Alpha|Dupont,Martin|600|37|10|3|40|100", "Alpha|Dupont,Martin|601|25|10|0|0|0",
                                "Alpha|Dupont,Martin||0|0|0|12|0"};
        const QStringList bravo{"Bravo|Martin|600|20|10|0|0|0", "Bravo|Martin|601|5|10|0|0|0",
                                "Bravo|Martin|602|10|0|0|0|0", "Bravo|Martin|605|0|6|0|0|0"};
        const QStringList charlie{"Charlie|Dupont|600|11|0|2|0|5", "Charlie|Dupont|601|0|4|0|0|0",
                                  "Charlie|Dupont|700|1|0|0|0|0"};
        const QStringList delta{"Delta|Dupont||0|0|0|100|0"};
        // Echo has no share chain: never listed
        QTest::newRow("all works") << int(PeriodWorks::All) << 0 << (alpha + bravo + charlie + delta);
        // The id is read according to the selection: 1 is a company here and a group in the next
        // row. That is why the two rows find different works with the same number.
        QTest::newRow("company Alpha Editions") << int(PeriodWorks::Company) << 1 << (alpha + charlie);
        QTest::newRow("group A") << int(PeriodWorks::Group) << 1 << (alpha + bravo);
        QTest::newRow("group without works") << int(PeriodWorks::Group) << 99 << QStringList{};
    }
    void incomePerWork()
    {
        QFETCH(int, selection);
        QFETCH(int, id);
        QFETCH(QStringList, rows);
        SmallReport r = RecetteOeuPeriodeReport(c(), PeriodWorks(selection), id, QString());
        QCOMPARE(rowsOf(r.rows(), {"titrelong", "noms", "numrepart", "dep", "drm", "phono", "directs", "qte"}), rows);
    }
    void incomePerWorkReport()
    {
        // The name holds a literal %1, which must reach the cover page unchanged. It would be lost
        // if the name took part in a later text substitution.
        SmallReport r = RecetteOeuPeriodeReport(c(), PeriodWorks::Group, 2, QStringLiteral("Groupe d'or %1"));
        const QString file = m_dir.filePath(QStringLiteral("recettes.pdf"));
        report::writePdf(r.prepare(), file);
        const QStringList pages = test::PdfPages(file);
        // A cover, a note and one page for the single work of this group. The pages are kept apart
        // here, as the place of each text matters, and the count is checked first because the
        // lines below index into them.
        QCOMPARE(pages.size(), 3);
        QCOMPARE(pages[0].split('\n').mid(0, 2), (QStringList{"RECETTES PAR OEUVRE ET PAR PERIODE", "Groupe d'or %1"}));
        QVERIFY(pages[1].startsWith(QStringLiteral("NOTA\nLes quantités indiquées")));
        // The total of a line adds the four amounts and leaves out the quantity: 37 + 10 + 3 + 40
        // = 90. The line "Hors SACEM" is the one without a distribution number.
        QCOMPARE(
            pages[2].split('\n').mid(0, 7),
            (QStringList{"Alpha", "1111111111 [Dupont,Martin]", "Période DEP DRM Phono Quantité Droits directs Total",
                         "Q4/2007 (600) 37,00 € 10,00 € 3,00 € 100 40,00 € 90,00 €",
                         "Q1/2008 (601) 25,00 € 10,00 € 0,00 € 0 0,00 € 35,00 €",
                         "Hors SACEM 0,00 € 0,00 € 0,00 € 0 12,00 € 12,00 €",
                         "Total 62,00 € 20,00 € 3,00 € 100 52,00 € 137,00 €"}));
    }

    // From 501 on, each distribution is one quarter, starting at Q1/1983. 600 is 99 quarters
    // later, which is 24 years and 3 quarters, hence Q4/2007. The other rows stand on both sides
    // of the two limits, 149/150 and 500/501.
    void periodLabels_data()
    {
        QTest::addColumn<int>("repart");
        QTest::addColumn<QString>("label");
        QTest::newRow("149") << 149 << "Ant.";
        QTest::newRow("150") << 150 << "Pre 1983";
        QTest::newRow("500") << 500 << "Pre 1983";
        QTest::newRow("501") << 501 << "Q1/1983";
        QTest::newRow("600") << 600 << "Q4/2007";
    }
    void periodLabels()
    {
        QFETCH(int, repart);
        QFETCH(QString, label);
        // The rule exists twice, here in C++ and below as a function of the database. A change to
        // one must be made in the other, or screens and reports would name the same distribution
        // differently.
        QCOMPARE(Repart2Periode(repart), label);
        // the server's label of the list of distributions agrees
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT nomrepart(%1)").arg(repart)), label);
    }
};

VESK_PAINT_TEST_MAIN(TestSmallReports)
#include "tst_smallreports.moc"
