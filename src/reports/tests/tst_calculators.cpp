// The two calculators opened as the ribbon opens them: the net and gross
// calculator over the configuration row's rates, a new window at each use;
// the distribution-number calculator, one window, over the cases users
// check it with.
#include "app/Registration.h"
#include "reports/CalculetteNetBrut.h"
#include "reports/CalculetteRepart.h"
#include "shell/FormHost.h"
#include "shell/Utils_SACEM.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

using namespace vesk;

// Drives the real windows against a fresh database per test row: the fixture is made in init(),
// the configuration row is written by SQL, and the results are read back from the edit fields as
// displayed text.
class TestCalculators : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    // Formats with the default locale, so expected texts follow the French one set in
    // initTestCase().
    static QString amount(double v) { return QLocale().toString(v, 'f', 2); }

    // Registering the window with the host is what lets cleanup() find and delete it. The result
    // is null if no form was made or it is of another class.
    TFCalcNetBrut* openNetGross()
    {
        QWidget* w = CreateForm(QStringLiteral("TFCalcNetBrut")); // the ribbon makes one at each use
        if (w)
            FormHost::current().addForm(w);
        return qobject_cast<TFCalcNetBrut*>(w);
    }
    // the configuration row, as the program holds it after the pages saved it
    void setConfig(const QString& sql)
    {
        m_f->exec(sql);
        // An open data set still holds the old row after the SQL; one not yet open has nothing to
        // refresh.
        if (DM->fCfg.isActive())
            DM->fCfg.refresh();
    }
    static void convert(TFCalcNetBrut* w, const QString& typed)
    {
        w->EMontant->setText(typed);
        w->bCalculer->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before any data function runs, since those already call amount() and expect a
        // decimal comma.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        RegisterAllSubsystems();
    }
    void init() { m_f = std::make_unique<test::DataModuleFixture>(); }
    void cleanup()
    {
        // Windows go before the fixture whose database they use.
        for (QWidget* w : FormHost::current().forms())
            delete w;
        m_f.reset();
    }

    void netGross_data()
    {
        QTest::addColumn<QString>("rates"); // the configuration row's rates; NULL reads as 0
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("shown"); // gross, net, employer's gross, AGESSA

        const QString none = QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL");
        // In the column order of the INSERT in netGross(). The three levies give (6.8 + 2.4 + 0.5)
        // x 98.25 % = 9.53025 %, and with the 1.1 % the divisor is 1.008 - 0.0953025 - 0.011 =
        // 0.9016975.
        const QString usual = QStringLiteral("6.8, 98.25, 2.4, 98.25, 0.5, 98.25, 1.1, 1");
        // With every rate at 0 the factor is still 1.008: 100 / 1.008 = 99.21 and 100 x 1.008 =
        // 100.80.
        QTest::newRow("no rates, 100") << none << "100" << QStringList{"99,21", "100,80", "100,00", "0,00"};
        QTest::newRow("no rates, 0") << none << "0" << QStringList{"0,00", "0,00", "0,00", "0,00"};
        // Net is 1000.5 x 0.9016975 = 902.15; the employer's gross is 1000.5 / 1.01 = 990.59, and
        // 1 % of that is 9.91.
        QTest::newRow("usual rates, 1 000,50")
            << usual << "1000,50" << QStringList{amount(1000.5 / 0.9016975), "902,15", "990,59", "9,91"};
    }
    void netGross()
    {
        QFETCH(QString, rates);
        QFETCH(QString, typed);
        QFETCH(QStringList, shown);
        setConfig("INSERT INTO config (idconfig, deccsgi, decasscsgi, deccsgni, decasscsgni, decrds, decassrds, "
                  "decagessa, cotisationagessa) VALUES (1, "
                  + rates + ")");
        test::RecordingPrompter prompts;
        QPointer<TFCalcNetBrut> w = openNetGross();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Calculette Net -> Brut"));
        convert(w, typed);
        QCOMPARE(prompts.messages, QStringList());
        QCOMPARE(QStringList({w->EBrut->text(), w->ENet->text(), w->EBrutEmployeur->text(), w->EAgessa->text()}),
                 shown);
        QVERIFY(w->EBrut->isReadOnly() && w->ENet->isReadOnly() && w->EAgessa->isReadOnly());
        test::Screenshot(w->window(), QStringLiteral("TFCalcNetBrut-") + QTest::currentDataTag());
    }

    void netGrossWindowsAndFailures()
    {
        // With the other rates null, 100.8 % takes away the whole 1.008 and leaves a divisor of 0.
        setConfig("INSERT INTO config (idconfig, decagessa) VALUES (1, 100.8)");
        test::RecordingPrompter prompts;
        QPointer<TFCalcNetBrut> first = openNetGross();
        QPointer<TFCalcNetBrut> second = openNetGross();
        QVERIFY(first && second && first != second); // several may be open

        // rates that make the divisor zero: a message, the window goes on
        convert(first, "100");
        QCOMPARE(prompts.messages.size(), 1);
        QVERIFY2(prompts.messages.at(0).contains(QStringLiteral("diviseur nul")), qPrintable(prompts.messages.at(0)));
        QCOMPARE(first->EBrut->text(), amount(0));

        // the rates are read at each computation
        setConfig("UPDATE config SET decagessa = 1.1");
        // The prompter accumulates messages, so the earlier one is cleared before expecting none.
        prompts.clear();
        convert(second, "100");
        QCOMPARE(prompts.messages, QStringList());
        // 100 x (1.008 - 0.011) = 99.70, from a window opened before the rate changed.
        QCOMPARE(second->ENet->text(), QStringLiteral("99,70"));

        // what is no number is refused and changes nothing
        convert(second, "abc");
        QCOMPARE(prompts.messages, QStringList{QStringLiteral("Le montant à convertir n'est pas un nombre.")});
        QCOMPARE(second->ENet->text(), QStringLiteral("99,70"));

        first->close(); // frees itself
        // The deletion may wait for the event loop, which this macro keeps running until the
        // pointer turns null.
        QTRY_VERIFY(!first);
        QVERIFY(second);
    }

    void repart_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        // Quarters count from 501 = Q1/1983: 580 is 79 quarters later, 19 years and 3 quarters,
        // hence Q4/2002.
        QTest::newRow("580, the first shown") << 580 << "Q4/2002" << QDate(2002, 10, 1) << QDate(2002, 12, 31);
        QTest::newRow("501") << 501 << "Q1/1983" << QDate(1983, 1, 1) << QDate(1983, 3, 31);
        QTest::newRow("502") << 502 << "Q2/1983" << QDate(1983, 4, 1) << QDate(1983, 6, 30);
        QTest::newRow("999, the last") << 999 << "Q3/2107" << QDate(2107, 7, 1) << QDate(2107, 9, 30);
        QTest::newRow("149, before any quarter") << 149 << "Ant." << ZeroDate() << ZeroDate();
        QTest::newRow("100, the first") << 100 << "Ant." << ZeroDate() << ZeroDate();
        // The expected dates come from the program's own conversion functions, so this row checks
        // that the window shows what they return.
        QTest::newRow("150, before 1983") << 150 << "Pre 1983" << repartsacemtodate(150) << RepartEndDate(150);
    }
    void repart()
    {
        QFETCH(int, number);
        auto* w = qobject_cast<TFCalcRepart*>(ShowOrCreateForm(QStringLiteral("TFCalcRepart")));
        QVERIFY(w);
        QCOMPARE(ShowOrCreateForm(QStringLiteral("TFCalcRepart")), w); // one window at most
        QCOMPARE(w->windowTitle(), QStringLiteral("Calculette répartitions"));
        QCOMPARE(w->ERepart->value(), 580);
        QCOMPARE(w->EPeriode->text(), QStringLiteral("Q4/2002")); // computed on creation
        // For the row 580 the value does not change and the spin box signals nothing; that row
        // therefore checks what was computed on creation.
        w->ERepart->setValue(number);
        QTEST(w->EPeriode->text(), "label");
        QTEST(w->EDateDeb->date(), "start");
        QTEST(w->EDateFin->date(), "end");
        test::Screenshot(w->window(), QStringLiteral("TFCalcRepart-") + QString::number(number));
    }

    void repartRange()
    {
        auto* w = qobject_cast<TFCalcRepart*>(ShowOrCreateForm(QStringLiteral("TFCalcRepart")));
        QVERIFY(w);
        // QSpinBox brings a value outside its range to the nearest bound, here 100 and 999.
        w->ERepart->setValue(50);
        QCOMPARE(w->ERepart->value(), 100);
        w->ERepart->setValue(1200);
        QCOMPARE(w->ERepart->value(), 999);
        QCOMPARE(w->EPeriode->text(), QStringLiteral("Q3/2107"));
    }
};

VESK_GUI_TEST_MAIN(TestCalculators)
#include "tst_calculators.moc"
