// The income by period and origin on the catalogue of ReportsFixture.h,
// its lines paid in 2024 (three of them in France, one in Italy, the rest
// of no country): the rows worked out by hand, and the report's shares
// from PDF.
#include "reports/AnalyseSegmentationRules.h"

#include "ReportsFixture.h"

#include "platform/report/Render.h"
#include "testsupport/PdfText.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QTemporaryDir>

using namespace vesk;

namespace {

// One string per row, in the order of the dataset, so a comparison checks sorting as well as
// values. A row without a period keeps its place as an empty field: "Alpha||0|12|12".
QStringList rowsOf(db::DataSet& d)
{
    QStringList out;
    for (int r = 0; r < d.rowCount(); ++r)
        out << d.valueAt(r, "titrelong").toString() + '|' + d.valueAt(r, "periode").toString() + '|'
                   + d.valueAt(r, "france").toString() + '|' + d.valueAt(r, "etranger").toString() + '|'
                   + d.valueAt(r, "total").toString();
    return out;
}

QDateTime day(const char* d)
{
    return QDateTime(QDate::fromString(QString::fromLatin1(d), Qt::ISODate), QTime(0, 0));
}

} // namespace

class TestSegmentation : public QObject {
    Q_OBJECT
    std::unique_ptr<test::ConnectedDatabase> m_db;
    // Shared by the whole class and removed with it, unlike the database, which is new for each
    // test.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<test::ConnectedDatabase>();
        m_db->c->exec(test::ReportsFixtureSql());
        // 250 is France and 380 Italy. Lines without a country count as "etranger": the single
        // Italian line could not fill that column in every expected row.
        m_db->c->exec("UPDATE rights SET date_paid = '2024-03-01';"
                      "UPDATE rights SET sacem_paysorigine = 250 WHERE idright IN (1, 3, 5);"
                      "UPDATE rights SET sacem_paysorigine = 380 WHERE idright = 7;");
    }
    void cleanup() { m_db.reset(); }

    void rows_data()
    {
        // "before" is SQL run on top of init(), empty for none; group -1 takes every work.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("rows"); // titre|periode|france|etranger|total
        // 600 and 601 share a label, 602 starts the next; the lines of
        // other payers make one line without label, last
        QTest::newRow("every work") << "" << -1 << QStringList{"Alpha|600-601|55|70|125", "Alpha||0|12|12",
                                                               "Bravo|600-601|20|25|45",  "Bravo|602-603|0|10|10",
                                                               "Bravo|604-605|0|6|6",     "Charlie|600-601|0|17|17",
                                                               "Charlie|700-701|0|1|1",   "Delta||0|100|100"};
        QTest::newRow("a group") << "" << 2 << QStringList{"Alpha|600-601|55|70|125", "Alpha||0|12|12"};
        QTest::newRow("a line paid before the period") << "UPDATE rights SET date_paid = '2023-12-31' WHERE idright = 3"
                                                       << 2 << QStringList{"Alpha|600-601|30|70|100", "Alpha||0|12|12"};
    }
    void rows()
    {
        QFETCH(QString, before);
        QFETCH(int, group);
        QFETCH(QStringList, rows);
        if (!before.isEmpty())
            m_db->c->exec(before);
        SmallReport r = SegmentationReport(*m_db->c, day("2024-01-01"), day("2024-12-31"), group, QString());
        QCOMPARE(rowsOf(r.rows()), rows);
    }

    void shares()
    {
        QCOMPARE(FranceShare(0, 0), 0.0);
        // 55 / (55 + 70) = 0.44, given as a percentage.
        QCOMPARE(FranceShare(55, 70), 44.0);
        QCOMPARE(FranceShare(0, 12), 0.0);
        // The two amounts cancel out, so the sum to divide by is zero although neither amount is.
        QCOMPARE(FranceShare(-5, 5), 0.0); // no income in all: no share
    }

    void report()
    {
        SmallReport r = SegmentationReport(*m_db->c, day("2024-01-01"), day("2024-12-31"), 2, "Groupe d'or");
        const QString file = m_dir.filePath("segmentation.pdf");
        report::writePdf(r.prepare(), file);
        // value(0) gives an empty text if the PDF has no page, so the comparison fails instead of
        // reading past the list.
        const QStringList lines = test::PdfPages(file).value(0).split('\n');
        // The totals recompute the shares from the summed amounts: 70 + 12 = 82 abroad and 55 /
        // 137 = 40,15 %, not an average of 44 and 0. The group holds one work, hence the same
        // figures in both totals.
        QCOMPARE(lines.mid(0, 9),
                 (QStringList{"Analyse des oeuvres par période et par provenance", "Période 01/01/2024 à 31/12/2024",
                              "Groupe Groupe d'or", "1111111111 Alpha", "Période France Hors france Total",
                              "600-601 55,00 44,00 % 70,00 56,00 % 125,00", "0,00 0,00 % 12,00 100,00 % 12,00",
                              "Total 55,00 40,15 % 82,00 59,85 % 137,00",
                              "Total général 55,00 40,15 % 82,00 59,85 % 137,00"}));
    }
};

VESK_PAINT_TEST_MAIN(TestSegmentation)
#include "tst_segmentation.moc"
