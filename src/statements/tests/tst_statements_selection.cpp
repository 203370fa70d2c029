// The boxes of the estimate: what ticking "Valider" and "WePay" does to a
// row and to the amounts paid and carried over, when WePay may change and
// when its box shows, and the footers' values of a row.
#include "statements/EstimateQuery.h"

#include "testsupport/TestMain.h"

#include <QTest>

using namespace vesk;
using namespace vesk::statements;

namespace {

// One estimate row with the fields the rules read.
struct Row {
    // QVariant rather than double or bool, so that a case can leave a field null, as
    // montantdumaster is by default. The defaults describe a payable holder with a company and no
    // amounts; each case sets only the fields it is about.
    QVariant laststatementnet = 0.0, apayer = 0.0, areporter = 0.0, ispayable = true, idsoc = 1, montantdu = 0.0,
             montantdumaster = QVariant(), openingbalance = 0.0, avances = 0.0, netpayable = 0.0, droits = 0.0,
             collecte = 0.0, isgroup = false;
};

// Rebuilds t from scratch with one table row per Row, both boxes unticked and both computed
// amounts null.
void makeTable(db::MemTable& t, const QList<Row>& rows)
{
    t.close();
    t.clearFields();
    for (const char* f : {"laststatementnet", "apayer", "areporter", "montantdu", "montantdumaster", "openingbalance",
                          "avances", "netpayable", "droits", "collecte"})
        t.addField(QLatin1String(f), db::FieldType::Float);
    t.addField(QStringLiteral("ispayable"), db::FieldType::Boolean);
    t.addField(QStringLiteral("isgroup"), db::FieldType::Boolean);
    t.addField(QStringLiteral("idsoc"), db::FieldType::Integer);
    t.addField(QStringLiteral("Valider"), db::FieldType::Boolean);
    t.addField(QStringLiteral("WePay"), db::FieldType::Boolean);
    t.addField(QStringLiteral("PayAmount"), db::FieldType::Float);
    t.addField(QStringLiteral("PostponeAmount"), db::FieldType::Float);
    t.open();
    // Values are matched to fields by position: this list has to keep the order of the addField
    // calls above, the ten amounts first.
    for (const Row& r : rows)
        t.appendRow({r.laststatementnet, r.apayer, r.areporter, r.montantdu, r.montantdumaster, r.openingbalance,
                     r.avances, r.netpayable, r.droits, r.collecte, r.ispayable, r.isgroup, r.idsoc, false, false,
                     QVariant(), QVariant()});
    // Leaves the cursor on the first row, so callers with a single row can call edit directly.
    t.first();
}

// Keeps null and zero apart: "-" means no amount at all, "0.00" an amount that happens to be zero.
QString amount(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble(), 'f', 2);
}

} // namespace

// Lets Row travel through QVariant, which addColumn and QFETCH need. The macro has to stand at
// global scope, outside the unnamed namespace, and before the first use as a column type.
Q_DECLARE_METATYPE(Row)

class TestStatementsSelection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tickValider_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("wepayBefore");
        QTest::addColumn<bool>("wepay");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("carried");
        // apayer stays at 0, so it is the negative last net balance that ticks WePay. Paid:
        // opening balance -30 + advances -5 + net payable 20 = -15.
        Row negative;
        negative.laststatementnet = -30.0;
        negative.openingbalance = -30.0;
        negative.avances = -5.0;
        negative.netpayable = 20.0;
        negative.montantdu = 20.0;
        QTest::newRow("negative last net balance: paid") << negative << false << true << "-15.00"
                                                         << "-";
        // Paid: 0 - 10 + 80 = 70. The 90 due is not used, since it matters only when the amount is
        // carried over.
        Row payable;
        payable.apayer = 80.0;
        payable.netpayable = 80.0;
        payable.montantdu = 90.0;
        payable.avances = -10.0;
        QTest::newRow("something to pay") << payable << false << true << "70.00"
                                          << "-";
        // The same amounts, with 80 still to pay, but the holder's flag keeps WePay unticked and
        // the 90 due is carried over whole, without the advance.
        Row notPayable = payable;
        notPayable.ispayable = false;
        QTest::newRow("holder not payable: carried") << notPayable << false << false << "-"
                                                     << "90.00";
        // Carried: 30 + 12.50 from the master amount = 42.50.
        Row below;
        below.montantdu = 30.0;
        below.montantdumaster = 12.5;
        QTest::newRow("nothing to pay: carried, master included") << below << false << false << "-"
                                                                  << "42.50";
        // A box ticked beforehand is not cleared. The paid amount is then 0 + 0 + 0, a real zero
        // and not null, and the 42.50 is not carried over.
        QTest::newRow("nothing to pay, WePay kept") << below << true << true << "0.00"
                                                    << "-";
        // A null master amount counts as zero and does not make the sum null.
        Row noMaster;
        noMaster.montantdu = 30.0;
        noMaster.montantdumaster = QVariant();
        QTest::newRow("empty master amount") << noMaster << false << false << "-"
                                             << "30.00";
    }
    void tickValider()
    {
        QFETCH(Row, row);
        QFETCH(bool, wepayBefore);
        QFETCH(bool, wepay);
        QFETCH(QString, paid);
        QFETCH(QString, carried);
        db::MemTable t;
        makeTable(t, {row});
        t.edit();
        // Both boxes are set before UpdateSelection, which takes the earlier state of WePay into
        // account.
        t.setValue(u"WePay", wepayBefore);
        t.setValue(u"Valider", true);
        UpdateSelection(t);
        t.post();
        QCOMPARE(t.value(u"WePay").toBool(), wepay);
        QCOMPARE(amount(t.value(u"PayAmount")), paid);
        QCOMPARE(amount(t.value(u"PostponeAmount")), carried);

        // Unticked again: nothing paid nor carried, WePay unticked.
        t.edit();
        t.setValue(u"Valider", false);
        UpdateSelection(t);
        t.post();
        QCOMPARE(t.value(u"WePay").toBool(), false);
        QVERIFY(t.value(u"PayAmount").isNull());
        QVERIFY(t.value(u"PostponeAmount").isNull());
    }

    // WePay alone moves the amount between paid and carried over.
    void toggleWePay()
    {
        // Paid: 4 - 1 + 50 = 53. Carried: the 60 due.
        Row r;
        r.openingbalance = 4.0;
        r.avances = -1.0;
        r.netpayable = 50.0;
        r.montantdu = 60.0;
        db::MemTable t;
        makeTable(t, {r});
        t.edit();
        t.setValue(u"WePay", true);
        // Valider stays unticked in this test: UpdatePayAmounts goes by WePay alone, and clearing
        // the amounts of an unselected row is left to UpdateSelection.
        UpdatePayAmounts(t);
        QCOMPARE(amount(t.value(u"PayAmount")), QStringLiteral("53.00"));
        QVERIFY(t.value(u"PostponeAmount").isNull());
        t.setValue(u"WePay", false);
        // Called twice within the same edit: each call fills one amount and also empties the
        // other, so no stale value remains.
        UpdatePayAmounts(t);
        QVERIFY(t.value(u"PayAmount").isNull());
        QCOMPARE(amount(t.value(u"PostponeAmount")), QStringLiteral("60.00"));
        t.post();
    }

    // The two answers are independent. A negative last net, a missing company or nothing due locks
    // the box; a missing company, a holder not payable or nothing to pay or carry hides it. Each
    // case departs from an ordinary row by one condition.
    void wePayBox_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("shown");
        Row ok;
        ok.montantdu = 10.0;
        ok.apayer = 10.0;
        QTest::newRow("ordinary") << ok << true << true;
        // Locked but still visible, so the forced payment can be seen.
        Row negative = ok;
        negative.laststatementnet = -1.0;
        QTest::newRow("negative last net") << negative << false << true;
        Row nosoc = ok;
        // A null company is the one case here that both locks and hides the box.
        nosoc.idsoc = QVariant();
        QTest::newRow("no company") << nosoc << false << false;
        Row zero = ok;
        zero.montantdu = 0.0;
        QTest::newRow("nothing due") << zero << false << true;
        // montantdu is still 10, so the box stays editable although it is hidden.
        Row nothing = ok;
        nothing.apayer = 0.0;
        nothing.areporter = 0.0;
        QTest::newRow("nothing to pay or carry") << nothing << true << false;
        // An amount to carry over is enough to show the box again, even with nothing to pay.
        Row carried = nothing;
        carried.areporter = 10.0;
        QTest::newRow("carried over") << carried << true << true;
        Row notPayable = ok;
        notPayable.ispayable = false;
        QTest::newRow("not payable") << notPayable << true << false;
    }
    void wePayBox()
    {
        QFETCH(Row, row);
        QFETCH(bool, editable);
        QFETCH(bool, shown);
        db::MemTable t;
        makeTable(t, {row});
        // Both take a row index and are asked about a row that is not being edited.
        QCOMPARE(WePayEditable(t, 0), editable);
        QCOMPARE(WePayShown(t, 0), shown);
    }

    // The footers count the ticked boxes and the selected statements'
    // rights; groups add nothing to the collected amount, rights and credits.
    void footers()
    {
        Row a;
        a.droits = 100.0;
        a.collecte = 150.0;
        Row g = a;
        g.isgroup = true;
        db::MemTable t;
        // Row 1 is a group with the same amounts as its neighbours, so a total shows by its size
        // which rows went into it.
        makeTable(t, {a, g, a});
        // Rows 0 and 1 are ticked and row 2 is not; WePay is ticked on row 0 only.
        for (int r : {0, 1}) {
            t.moveTo(r);
            t.edit();
            t.setValue(u"Valider", true);
            t.setValue(u"WePay", r == 0);
            t.post();
        }
        double rights = 0, collected = 0, ordinary = 0, valider = 0, wepay = 0;
        // Each footer function gives one row's contribution, and the caller adds them up.
        for (int r = 0; r < t.rowCount(); ++r) {
            rights += FooterSelectedRights(t, r);
            collected += FooterCollected(t, r);
            ordinary += FooterOrdinary(t, r, QStringLiteral("droits"));
            valider += FooterTicked(t, r, QStringLiteral("Valider"));
            wepay += FooterTicked(t, r, QStringLiteral("WePay"));
        }
        // The ticked rows 0 and 1 hold 100 of rights apiece, the group's included.
        QCOMPARE(rights, 200.0);
        // One row's worth: without the group but regardless of the ticks, rows 0 and 2 would give
        // 300.
        QCOMPARE(collected, 150.0);
        // Rows 0 and 2: the group is left out, while the unticked row counts.
        QCOMPARE(ordinary, 200.0);
        // A ticked box adds 1 and an unticked one 0, and a group's box counts like any other.
        QCOMPARE(valider, 2.0);
        QCOMPARE(wepay, 1.0);
    }
};

VESK_TEST_MAIN(TestStatementsSelection)
#include "tst_statements_selection.moc"
