/*
 * Checks the four conversions of a distribution number, to year, label, first day and last day,
 * against one table. From 501, the first quarter of 1983, each number is one quarter: 661 is 160
 * quarters later, hence 40 years, hence Q1/2023.
 */
#include "shell/Utils_SACEM.h"
#include "testsupport/TestMain.h"

using namespace vesk;

class TestUtilsSacem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // The edges of a year: 504 is still 1983 and 505 opens 1984.
        QTest::newRow("501") << 501 << 1983 << "Q1/1983" << QDate(1983, 1, 1) << QDate(1983, 3, 31);
        QTest::newRow("504") << 504 << 1983 << "Q4/1983" << QDate(1983, 10, 1) << QDate(1983, 12, 31);
        QTest::newRow("505") << 505 << 1984 << "Q1/1984" << QDate(1984, 1, 1) << QDate(1984, 3, 31);
        QTest::newRow("502") << 502 << 1983 << "Q2/1983" << QDate(1983, 4, 1) << QDate(1983, 6, 30);
        QTest::newRow("661") << 661 << 2023 << "Q1/2023" << QDate(2023, 1, 1) << QDate(2023, 3, 31);
        // Old numbers: labelled apart, their dates counted back by quarter.
        QTest::newRow("500") << 500 << 0 << "Pre 1983" << QDate(1982, 10, 1) << QDate(1982, 12, 31);
        QTest::newRow("497") << 497 << 0 << "Pre 1983" << QDate(1982, 1, 1) << QDate(1982, 3, 31);
        // The oldest number with dates: 351 quarters before 501, or 87 years and three quarters,
        // gives April 1895.
        QTest::newRow("150") << 150 << 0 << "Pre 1983" << QDate(1895, 4, 1) << QDate(1895, 6, 30);
        // One below that limit the label changes and both dates become ZeroDate(); the year is 0
        // for everything before 501.
        QTest::newRow("149") << 149 << 0 << "Ant." << ZeroDate() << ZeroDate();
        QTest::newRow("100") << 100 << 0 << "Ant." << ZeroDate() << ZeroDate();
    }
    void numbers()
    {
        QFETCH(int, n);
        QFETCH(int, year);
        QFETCH(QString, label);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QCOMPARE(RepartToYear(n), year);
        QCOMPARE(RepartLabel(n), label);
        QCOMPARE(repartsacemtodate(n), first);
        QCOMPARE(RepartEndDate(n), last);
    }
};

VESK_TEST_MAIN(TestUtilsSacem)
#include "tst_utils_sacem.moc"
