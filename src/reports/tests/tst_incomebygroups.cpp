// The income by groups on the catalogue of ReportsFixture.h: the rows of
// each choice worked out by hand, and the workbook read back cell by cell.
#include "reports/AnalyseSacemParGroupesRules.h"

#include "ReportsFixture.h"
#include "reports/ReportBands.h"

#include "platform/spreadsheet/WorkbookReader.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

Q_DECLARE_METATYPE(IncomeOptions)

namespace {

IncomeOptions range(int from, int to)
{
    IncomeOptions o;
    o.from = from;
    o.to = to;
    return o;
}

// The rows: group, title and every amount column, "|"-joined.
QStringList rowsOf(db::DataSet& d, QStringList* amountFields = nullptr)
{
    QStringList fields;
    for (const QString& f : d.fieldNames())
        if (IsIncomeColumn(f))
            fields << f;
    if (amountFields)
        *amountFields = fields;
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList cells{d.valueAt(r, "nom").toString(), d.valueAt(r, "titrelong").toString()};
        for (const QString& f : fields)
            cells << QString::number(d.valueAt(r, f).toDouble());
        out << cells.join('|');
    }
    return out;
}

// Every field of every row as the grid shows it: texts as they are, numbers
// with two decimals (or with every digit, to the last bit).
QStringList shown(db::DataSet& d, bool everyDigit = false)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < d.fieldCount(); ++f) {
            const QVariant v = d.valueAt(r, f);
            cells << (!IsIncomeColumn(d.field(f).name) ? v.toString()
                      : everyDigit                     ? QString::number(v.toDouble(), 'g', 17)
                                                       : QString::number(v.toDouble(), 'f', 2));
        }
        out << cells.join('|');
    }
    return out;
}

// Five years of distributions (593 to 612), four groups of which two share
// works and one carries a tag, and lines of every kind: each type of
// rights and one of none of them, shares of 0, of a third and missing, a
// missing amount, lines outside the range, a work whose lines all lie
// outside it, a distribution of origin one before the accounting one.
const char* const kYears =
    "INSERT INTO oeu (idoeu, titrelong) SELECT w, 'Titre ' || (w % 7) FROM generate_series(101, 130) w;"
    "INSERT INTO groupes (idgroupe, nom) VALUES (11, 'Nord'), (12, 'Sud'), (13, 'Est'), (14, 'Vide');"
    "INSERT INTO oegroupes (idgroupe, idoeu) SELECT 11 + w % 3, w FROM generate_series(101, 130) w "
    "UNION ALL SELECT 12, w FROM generate_series(101, 130, 4) w WHERE w % 3 <> 1;"
    "INSERT INTO tags (idtag, name, objecttype) VALUES (21, 'Export', 'G');"
    "INSERT INTO taglinks (idtag, idgroupe) VALUES (21, 13);"
    "INSERT INTO rights (idright, idoeu, idtypeofright, typeofrights_text, amountpaid, sharecollected, "
    "sacem_numrepart, "
    "sacem_repartorigine) "
    "SELECT 1000 + g, 101 + (g * 13) % 29, 1 + g % 4, (ARRAY['DEP', 'DRM', 'PHONO', 'DIVERS'])[1 + g % 4], "
    "CASE WHEN g % 37 = 0 THEN NULL ELSE round((g * 7.31) % 500, 2) END, "
    "CASE g % 5 WHEN 0 THEN 0 WHEN 1 THEN 33.33 WHEN 2 THEN NULL ELSE 50 + g % 50 END, "
    "590 + g % 26, 589 + g % 26 FROM generate_series(1, 1500) g;"
    // all of this work's lines lie before the range (3000)
    "INSERT INTO rights (idright, idoeu, idtypeofright, typeofrights_text, amountpaid, sharecollected, "
    "sacem_numrepart, "
    "sacem_repartorigine) VALUES (3000, 130, 1, 'DEP', 12.5, 50, 580, 580), "
    // amounts far larger and far smaller than the others
    "(3001, 101, 1, 'DEP', 98765432109.87, 3, 600, 600), (3002, 102, 2, 'DRM', 0.0000003, 7, 601, 601);";

} // namespace

class TestIncomeByGroups : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_db->c->exec(test::ReportsFixtureSql());
    }
    void cleanup() { m_db.reset(); }

    void rows_data()
    {
        QTest::addColumn<IncomeOptions>("o");
        QTest::addColumn<QString>("before"); // a statement run first
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("rows");
        const QStringList twoYears{"r600paye", "r600gen", "a2007paye", "a2007gen",
                                   "r601paye", "r601gen", "a2008paye", "a2008gen"};
        // Alpha is in both groups, Bravo in group A; Charlie in none, Echo
        // has no line; Alpha's DIVERS line is no type of the three
        const QString alpha = "Alpha|50|105|50|105|35|70|35|70";
        QTest::newRow("every group, 600 to 601")
            << range(600, 601) << "" << twoYears
            << QStringList{"Groupe A|" + alpha, "Groupe A|Bravo|30|30|30|30|15|15|15|15", "Groupe d'or|" + alpha};
        IncomeOptions dep = range(600, 601);
        dep.drm = dep.phono = false;
        QTest::newRow("DEP only") << dep << "" << twoYears
                                  << QStringList{"Groupe A|Alpha|37|74|37|74|25|50|25|50",
                                                 "Groupe A|Bravo|20|20|20|20|5|5|5|5",
                                                 "Groupe d'or|Alpha|37|74|37|74|25|50|25|50"};
        IncomeOptions group = range(600, 601);
        group.idgroupe = 2;
        QTest::newRow("one group") << group << "" << twoYears << QStringList{"Groupe d'or|" + alpha};
        IncomeOptions tag = range(600, 601);
        tag.idtag = 1;
        QTest::newRow("the groups of a tag") << tag << "" << twoYears << QStringList{"Groupe d'or|" + alpha};
        QTest::newRow("a share of 0 generates nothing")
            << group << "UPDATE rights SET sharecollected = 0 WHERE idright = 1" << twoYears
            << QStringList{"Groupe d'or|Alpha|50|45|50|45|35|70|35|70"};
        IncomeOptions real = range(599, 600);
        real.accounting = false;
        real.idgroupe = 2;
        QTest::newRow("real period: the distribution of origin")
            << real << "" << QStringList{"r599paye", "r599gen", "r600paye", "r600gen", "a2007paye", "a2007gen"}
            << QStringList{"Groupe d'or|Alpha|3|6|47|99|50|105"};
        // only 602 and 605 have lines: the walk goes through 603 and 604;
        // Alpha's lines all lie outside and it keeps its rows, with zeros
        QTest::newRow("602 to 605") << range(602, 700) << "DELETE FROM rights WHERE sacem_numrepart = 700"
                                    << QStringList{"r602paye", "r602gen", "r603paye",  "r603gen",
                                                   "r604paye", "r604gen", "a2008paye", "a2008gen",
                                                   "r605paye", "r605gen", "a2009paye", "a2009gen"}
                                    << QStringList{"Groupe A|Alpha|0|0|0|0|0|0|0|0|0|0|0|0",
                                                   "Groupe A|Bravo|10|10|0|0|0|0|10|10|6|6|6|6",
                                                   "Groupe d'or|Alpha|0|0|0|0|0|0|0|0|0|0|0|0"};
    }
    void rows()
    {
        QFETCH(IncomeOptions, o);
        QFETCH(QString, before);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, rows);
        if (!before.isEmpty())
            m_db->c->exec(before);
        auto q = IncomeQuery(*m_db->c, o);
        QVERIFY(q);
        QStringList got;
        QCOMPARE(rowsOf(*q, &got), rows);
        QCOMPARE(got, fields);
    }

    // The rows the window shows are those of the statement that sums each
    // column itself, figure for figure.
    void sameAsConditionalSums_data()
    {
        QTest::addColumn<IncomeOptions>("o");
        QTest::newRow("every group, five years") << range(593, 612);
        QTest::newRow("inside a year and across two") << range(598, 603);
        QTest::newRow("one distribution") << range(605, 605);
        IncomeOptions real = range(593, 612);
        real.accounting = false;
        QTest::newRow("real period") << real;
        IncomeOptions types = range(0, 999);
        types.drm = false;
        QTest::newRow("DEP and PHONO, every distribution") << types;
        IncomeOptions group = range(593, 612);
        group.idgroupe = 12;
        QTest::newRow("one group") << group;
        IncomeOptions tag = range(593, 612);
        tag.idtag = 21;
        QTest::newRow("the groups of a tag") << tag;
    }
    void sameAsConditionalSums()
    {
        QFETCH(IncomeOptions, o);
        m_db->c->exec(kYears);
        auto q = IncomeQuery(*m_db->c, o);
        QVERIFY(q);
        const auto range = IncomeRange(*m_db->c, o);
        QVERIFY(range);
        const IncomeStatement st = IncomeSql(o, range->first, range->second);
        auto former = reportbands::openQuery(*m_db->c, st.sql, st.params);
        QCOMPARE(q->fieldNames(), former->fieldNames());
        QVERIFY(q->rowCount() > 5);
        const QStringList got = shown(*q);
        QCOMPARE(got, shown(*former));
        // the very same doubles: amounts rounded as the server rounds them
        // (both sum this fixture's lines in the same order; amounts far
        // over a thousand billion would show that order in their units)
        QCOMPARE(shown(*q, true), shown(*former, true));
        // the fixture gives figures to compare, in many columns
        int nonZero = 0;
        for (int r = 0; r < q->rowCount(); ++r)
            for (int f = 4; f < q->fieldCount(); ++f)
                nonZero += q->valueAt(r, f).toDouble() != 0;
        QVERIFY2(nonZero > 2 * q->rowCount(), qPrintable(QString::number(nonZero)));
    }

    void holderNamesAndKeys()
    {
        auto q = IncomeQuery(*m_db->c, range(600, 601));
        QVERIFY(q);
        QCOMPARE(q->valueAt(0, "idoeu").toInt(), 1);
        QCOMPARE(q->valueAt(0, "aggname").toString(), QString("Dupont Jean, Martin Paul"));
        QCOMPARE(q->valueAt(1, "aggname").toString(), QString("Martin Paul"));
    }

    void noLineInRange()
    {
        QVERIFY(!IncomeRange(*m_db->c, range(800, 900)));
        QVERIFY(!IncomeQuery(*m_db->c, range(800, 900)));
        // every type of rights bounds the range, the direct ones too
        m_db->c->exec("UPDATE rights SET sacem_numrepart = 800 WHERE idright = 13");
        QCOMPARE(IncomeRange(*m_db->c, range(800, 900)), (std::optional<std::pair<int, int>>{{800, 800}}));
    }

    void workbook()
    {
        auto q = IncomeQuery(*m_db->c, range(600, 601));
        QVERIFY(q);
        const QString file = m_dir.filePath("groupes.xls");
        WriteIncomeWorkbook(*q, {"nom", "titrelong", "idoeu", "r600paye", "a2007gen"},
                            {"Groupe", "Titre", "idoeu", "r600paye", "a2007gen"}, file);
        auto reader = spreadsheet::WorkbookReader::open(file);
        const spreadsheet::Sheet& sheet = reader->sheet(0);
        QCOMPARE(sheet.cell(0, 0).text(), QString("Groupe"));
        QCOMPARE(sheet.cell(0, 4).text(), QString("a2007gen"));
        QCOMPARE(sheet.lastDataRow(), 3);
        QCOMPARE(sheet.cell(1, 0).text(), QString("Groupe A"));
        QCOMPARE(sheet.cell(3, 0).text(), QString("Groupe d'or"));
        QCOMPARE(sheet.cell(2, 1).text(), QString("Bravo"));
        QCOMPARE(sheet.cell(2, 2).number, 2.0);
        QCOMPARE(sheet.cell(1, 3).number, 50.0);
        QCOMPARE(sheet.cell(1, 4).number, 105.0);
        QCOMPARE(sheet.cell(1, 4).format, QString("# ##0.00"));
    }
};

VESK_TEST_MAIN(TestIncomeByGroups)
#include "tst_incomebygroups.moc"
