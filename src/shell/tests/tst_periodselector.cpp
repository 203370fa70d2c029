/*
 * Drives the period selector through its three inputs, a stored period, a pair of numbers and the
 * dates themselves, and checks the bounds that result. The inputs act on shared date fields, so
 * the order of the steps matters.
 */
#include "platform/grid/LookupCombo.h"
#include "shell/Utils_Registry.h"
#include "shell/frameUtilPeriodSelector.h"
#include "testsupport/TestDatabase.h"
#include "testsupport/TestMain.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QSpinBox>

using namespace vesk;

class TestPeriodSelector : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rangesFromPeriodsNumbersAndDates()
    {
        // Set before the first selector is built, because the visibility of its groups comes from
        // stored preferences.
        RegistryPrefix = "Software\\Zel\\Vesk";
        test::FreshDatabase fresh;
        auto c = fresh.connect();
        c->exec("INSERT INTO periodes (idperiode, datemin, datemax, subtitle_lo) VALUES "
                "(1, '2022-01-01', '2022-06-30', 'S1 2022'), (2, '2022-07-01', '2022-12-31', 'S2 2022')");
        TfrmUtilPeriodSelector f(*c);
        QVERIFY(f.lgDates->isHidden()); // absent preferences: both groups hidden
        QVERIFY(f.lgSACEMDist->isHidden());
        // nothing chosen: no bounds
        QCOMPARE(f.datemin(), QDateTime(QDate(100, 1, 1), QTime(0, 0)));
        QCOMPARE(f.datemax(), QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));

        f.ERepartMin->setValue(661);
        f.ERepartMax->setValue(664);
        // The first number gives the start of its span and the second the end: 661 starts on 1
        // January 2023 and 664 ends on 31 December 2023, four numbers to the year.
        QCOMPARE(f.datemin().date(), QDate(2023, 1, 1));
        QCOMPARE(f.datemax().date(), QDate(2023, 12, 31));
        // a period replaces both dates; the numbers stay as typed
        f.EPeriode->setKeyValue(2);
        QCOMPARE(f.datemin().date(), QDate(2022, 7, 1));
        QCOMPARE(f.datemax().date(), QDate(2022, 12, 31));
        QCOMPARE(f.ERepartMin->value(), 661);
        // an old number gives the zero date: no lower bound
        f.ERepartMin->setValue(100);
        QCOMPARE(f.EDateMin->date(), QDate(1899, 12, 30));
        QCOMPARE(f.datemin(), QDateTime(QDate(100, 1, 1), QTime(0, 0)));

        WriteUserConfigBool("Period_ViewDates", true);
        // A second selector is built to see the preference just written.
        TfrmUtilPeriodSelector shown(*c);
        QVERIFY(!shown.lgDates->isHidden());
        QVERIFY(shown.lgSACEMDist->isHidden());
        QCOMPARE(shown.qPeriodes.value(u"idperiode").toInt(), 2); // newest first
    }
};

VESK_GUI_TEST_MAIN(TestPeriodSelector)
#include "tst_periodselector.moc"
