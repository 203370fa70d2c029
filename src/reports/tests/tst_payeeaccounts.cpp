// Rights collected per payee account on the catalogue of ReportsFixture.h:
// the rows of every choice of rights, of corrections and periods, worked
// out by hand; the texts and file names made of the choices; the report
// from PDF and the workbook read back cell by cell.
#include "reports/DroitsCollectesParCompteRules.h"

#include "ReportsFixture.h"

#include "platform/report/Render.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;
using O = PayeeAccountOptions;

// Needed for addColumn and QFETCH to carry the options through QVariant; it must stay at global
// scope.
Q_DECLARE_METATYPE(PayeeAccountOptions)

namespace {

// Sets the works, the rights and the range, and leaves realPeriod and corrections at the defaults
// of the type. The tables below rely on these being the real period and no filter on corrections,
// as the expected texts show.
O options(int rights, int from = 600, int to = 700)
{
    O o;
    o.works = O::Works::All;
    o.rights = rights;
    o.from = from;
    o.to = to;
    return o;
}

// Gives "code|nom|total" in the query's order. Two fixed decimals keep binary rounding of the sums
// out of the comparison, and an account without a holder gives an empty name, as in
// "000000555||25.00".
QStringList rowsOf(db::DataSet& d)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.valueAt(r, "code").toString() + '|' + d.valueAt(r, "nom").toString() + '|'
                   + QString::number(d.valueAt(r, "total").toDouble(), 'f', 2);
    return out;
}

} // namespace

class TestPayeeAccounts : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_db->c->exec(test::ReportsFixtureSql());
    }
    void cleanupTestCase() { m_db.reset(); }

    // The rows check each other. For 000000111, DEP 9.00 + DRM 12.99 + PHONO 15.00 = 36.99, the
    // figure under all rights; for 000000222, 4.01 + 157.00 + 3.00 = 164.01. A change to the
    // fixture has to keep these sums in step.
    void selection_data()
    {
        QTest::addColumn<PayeeAccountOptions>("o");
        QTest::addColumn<QStringList>("rows"); // code|nom|total
        // 000000222 is carried by two holders: one row each; 000000555 by none
        const QStringList all{"000000111|Dupont Jean|36.99", "000000222|Martin Paul|164.01", "000000222|Zed|164.01",
                              "000000555||25.00"};
        QTest::newRow("all rights") << options(O::AllSacem) << all;
        QTest::newRow("DEP reads the general lines' DEP only")
            << options(O::Dep)
            << QStringList{"000000111|Dupont Jean|9.00", "000000222|Martin Paul|4.01", "000000222|Zed|4.01",
                           "000000555||20.00"};
        QTest::newRow("DRM") << options(O::Drm)
                             << QStringList{"000000111|Dupont Jean|12.99", "000000222|Martin Paul|157.00",
                                            "000000222|Zed|157.00", "000000555||5.00"};
        // 000000555 has no phonographic line and so no row at all: an account without matching
        // lines is left out, not shown at 0.00.
        QTest::newRow("PHONO reads the phonographic lines only")
            << options(O::Phono)
            << QStringList{"000000111|Dupont Jean|15.00", "000000222|Martin Paul|3.00", "000000222|Zed|3.00"};
        QTest::newRow("online music: 0544 and 544")
            << options(O::OnlineMusic) << QStringList{"000000111|Dupont Jean|16.00"};
        QTest::newRow("ringtones") << options(O::Ringtones)
                                   << QStringList{"000000222|Martin Paul|4.00", "000000222|Zed|4.00"};
        QTest::newRow("private copy: 0891 and 891")
            << options(O::PrivateCopy)
            << QStringList{"000000111|Dupont Jean|2.00", "000000222|Martin Paul|3.00", "000000222|Zed|3.00"};
        // A heading is chosen by both spellings of its code, without and with the leading zero,
        // because the two tables write it differently. With only one of them set, the lines of one
        // table could be missed.
        O heading = options(O::Heading);
        heading.headingCode = "101";
        heading.headingScode = "0101";
        heading.headingName = "Radio";
        // the phonographic 101 is the same heading as the general 0101
        QTest::newRow("heading 0101 on both tables")
            << heading
            << QStringList{"000000111|Dupont Jean|18.99", "000000222|Martin Paul|50.01", "000000222|Zed|50.01",
                           "000000555||25.00"};
        // The two corrections filters split the unfiltered total: 11.00 here and 25.99 under
        // AllBut make the 36.99 of 000000111. The other accounts have no corrections, so they
        // vanish here and keep their full totals there.
        O only = options(O::AllSacem);
        only.corrections = O::Corrections::Only;
        QTest::newRow("corrections only") << only << QStringList{"000000111|Dupont Jean|11.00"};
        O allBut = options(O::AllSacem);
        allBut.corrections = O::Corrections::AllBut;
        QTest::newRow("all but corrections")
            << allBut
            << QStringList{"000000111|Dupont Jean|25.99", "000000222|Martin Paul|164.01", "000000222|Zed|164.01",
                           "000000555||25.00"};
        O company = options(O::AllSacem);
        company.works = O::Works::Company;
        company.id = 1;
        QTest::newRow("works of a company") << company << QStringList{"000000111|Dupont Jean|36.99"};
        // Group 1 gives the same rows as the whole catalogue, so this row shows that joining the
        // works through their group neither loses nor doubles a line.
        O group = options(O::AllSacem);
        group.works = O::Works::Group;
        group.id = 1;
        QTest::newRow("works of a group") << group << all;
        O real = options(O::AllSacem, 610, 610);
        QTest::newRow("real period 610") << real
                                         << QStringList{"000000111|Dupont Jean|8.00", "000000222|Martin Paul|3.00",
                                                        "000000222|Zed|3.00", "000000555||25.00"};
        // Same range as the row above, only the meaning of the period changes. 000000111 goes from
        // 8.00 to 18.00 and 000000222 disappears, because a line may fall in 610 by one reading
        // and outside it by the other.
        O accounting = options(O::AllSacem, 610, 610);
        accounting.realPeriod = false;
        QTest::newRow("accounting period 610")
            << accounting << QStringList{"000000111|Dupont Jean|18.00", "000000555||25.00"};
        QTest::newRow("no line in range") << options(O::AllSacem, 900, 950) << QStringList{};
    }
    void selection()
    {
        QFETCH(PayeeAccountOptions, o);
        QFETCH(QStringList, rows);
        auto q = PayeeAccountQuery(*m_db->c, o);
        // Whole lists are compared, so the order counts too: by code, then by name for the holders
        // of a shared account.
        QCOMPARE(rowsOf(*q), rows);
    }

    // Each row gives the options, the name typed by the user, then the four texts expected from
    // them. No database is involved. The folder "/out/" appears only where nothing was typed; a
    // typed path is used as it is, apart from the extension.
    void texts_data()
    {
        QTest::addColumn<PayeeAccountOptions>("o");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("typedroits");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("heading");
        QTest::newRow("all works, no name typed")
            << options(O::AllSacem, 0, 999) << ""
            << "/out/DGPC- 0-999 - Tous droits Sacem.xls"
            << "Tous droits Sacem - Provenance : Toutes les oeuvres - Répart. (réelle) 0 à 999"
            << "0-999"
            << "Toutes rubs";
        // The slash and the colon each become "_" in the file name, while the title keeps the name
        // as entered. A range of one distribution reads "600" as period text but stays "600-600"
        // in the file name and "600 à 600" in the title.
        O company = options(O::Dep, 600, 600);
        company.works = O::Works::Company;
        company.worksName = "AC/DC: Éditions";
        company.realPeriod = false;
        company.corrections = O::Corrections::AllBut;
        QTest::newRow("a company whose name no file name takes")
            << company << ""
            << "/out/DGPC-Soc[AC_DC_ Éditions] 600-600 - DEP  Sacem.xls"
            << "DEP  Sacem - Provenance : Société AC/DC: Éditions - Répart. (comptable) 600 à 600 (pas les "
               "rectificatifs) "
            << "600"
            << "Tous DEP";
        O group = options(O::Heading, 600, 610);
        group.works = O::Works::Group;
        // The %1 must come through untouched. If the name were inserted by one arg() call and
        // another followed, the second would take this %1 for its own marker and fill it.
        group.worksName = "Groupe d'or %1";
        group.headingCode = "544";
        group.headingName = "Musique en ligne";
        group.corrections = O::Corrections::Only;
        QTest::newRow("a group and a heading")
            << group << ""
            << "/out/DGPC-Grp[Groupe d'or %1] 600-610 - Rubrique SACEM n°544.xls"
            << "Rubrique SACEM n°544 - Provenance : Groupe Groupe d'or %1 - Répart. (réelle) 600 à 610 (seulement "
               "rectificatifs) "
            << "600-610"
            << "544 Musique en ligne";
        // The extension is recognised whatever its case, so no second ".xls" is added to it.
        QTest::newRow("a typed name ending in .XLS is kept")
            << options(O::Phono) << "/tmp/Droits.XLS"
            << "/tmp/Droits.XLS"
            << "PHONO Sacem - Provenance : Toutes les oeuvres - Répart. (réelle) 600 à 700"
            << "600-700"
            << "Tous Phonos";
        QTest::newRow("a typed name without extension gets .xls")
            << options(O::PrivateCopy) << "/tmp/Droits"
            << "/tmp/Droits.xls"
            << "Copie privée - Provenance : Toutes les oeuvres - Répart. (réelle) 600 à 700"
            << "600-700"
            << "891, 892, 897";
    }
    void texts()
    {
        QFETCH(PayeeAccountOptions, o);
        QFETCH(QString, typed);
        QFETCH(QString, file);
        QFETCH(QString, typedroits);
        QFETCH(QString, period);
        QFETCH(QString, heading);
        QCOMPARE(PayeeAccountFileName(o, typed, "/out/"), file);
        QCOMPARE(PayeeAccountTypeDroits(o), typedroits);
        QCOMPARE(PayeeAccountPeriodText(o), period);
        QCOMPARE(PayeeAccountHeadingText(o), heading);
    }

    void report()
    {
        // No online music was paid in distribution 600: building the report must still succeed,
        // with an empty row set.
        SmallReport r = PayeeAccountReport(*m_db->c, options(O::OnlineMusic, 600, 600));
        QCOMPARE(r.rows().rowCount(), 0);
        r = PayeeAccountReport(*m_db->c, options(O::AllSacem));
        const QString file = m_dir.filePath("droits.pdf");
        report::writePdf(r.prepare(), file);
        const QStringList lines = test::PdfPages(file).value(0).split('\n');
        // The total adds the printed rows: 36.99 + 164.01 + 164.01 + 25.00 = 390.01, so the
        // account with two holders counts once per holder. The account without a holder prints its
        // code directly followed by the amount.
        QCOMPARE(lines.mid(0, 8),
                 (QStringList{"Droits générés par compte",
                              "Tous droits Sacem - Provenance : Toutes les oeuvres - Répart. (réelle) 600 à 700",
                              "Code clé Ayant droit Droits générés", "000000111 Dupont Jean 36,99 €",
                              "000000222 Martin Paul 164,01 €", "000000222 Zed 164,01 €", "000000555 25,00 €",
                              "Total : 390,01 €"}));
        // Only the start is compared, since the rest of the line changes with the time of the run.
        QVERIFY(lines.value(8).startsWith("Imprimé le "));
    }

    void workbook()
    {
        O o = options(O::Ringtones, 600, 611);
        auto q = PayeeAccountQuery(*m_db->c, o);
        const QString file = m_dir.filePath("DGPC.xls");
        // The query supplies the first three columns. The period and the heading come from the
        // options and are repeated on each row, so the same options must be passed to the query
        // and to the writer.
        WritePayeeAccountWorkbook(*q, o, file);
        auto reader = spreadsheet::WorkbookReader::open(file);
        QCOMPARE(reader->kind(), spreadsheet::WorkbookReader::Kind::Xls);
        const spreadsheet::Sheet& sheet = reader->sheet(0);
        const QStringList header{"Code clé", "Ayant droit", "Montant", "Periode", "Rubrique"};
        for (int c = 0; c < header.size(); ++c)
            QCOMPARE(sheet.cell(0, c).text(), header[c]);
        // Rows count from 0 and the headings take row 0, so two data rows end at 2.
        QCOMPARE(sheet.lastDataRow(), 2);
        const QStringList names{"Martin Paul", "Zed"};
        for (int r = 1; r <= 2; ++r) {
            // The type is checked as well as the text: stored as a number, 000000222 would lose
            // its leading zeros and no longer match the account.
            QCOMPARE(sheet.cell(r, 0).type, spreadsheet::CellType::Text);
            QCOMPARE(sheet.cell(r, 0).text(), QString("000000222")); // a code stays text
            QCOMPARE(sheet.cell(r, 1).text(), names[r - 1]);
            // A whole amount such as 4.00 may be read back as an integer cell, so both numeric
            // types are accepted; text is not, as it could not be summed.
            QVERIFY(sheet.cell(r, 2).type == spreadsheet::CellType::Integer
                    || sheet.cell(r, 2).type == spreadsheet::CellType::Number);
            QCOMPARE(sheet.cell(r, 2).number, 4.0);
            QCOMPARE(sheet.cell(r, 3).text(), QString("600-611"));
            QCOMPARE(sheet.cell(r, 4).text(), QString("330, 543, 839, 866"));
        }
    }

    // The parent folders do not exist, and the writer is expected to throw instead of creating
    // them. The query is opened beforehand, outside the checked expression, so a database error
    // cannot pass for the write failure.
    void failingWriteLeavesNoFile()
    {
        O o = options(O::AllSacem);
        auto q = PayeeAccountQuery(*m_db->c, o);
        const QString file = m_dir.filePath("missing/folder/DGPC.xls");
        QVERIFY_THROWS_EXCEPTION(std::exception, WritePayeeAccountWorkbook(*q, o, file));
        QVERIFY(!QFile::exists(file));
    }
};

VESK_PAINT_TEST_MAIN(TestPayeeAccounts)
#include "tst_payeeaccounts.moc"
