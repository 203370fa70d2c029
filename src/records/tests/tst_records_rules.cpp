// Rules of the holder and contract sheets that need no server: the parts
// each type of contract shows, the colours and weighted sums of the rate
// totals, the parties of assignment contracts, and the order in which a
// sheet saves, cancels and asks about its unsaved data sets.
#include "platform/db/Error.h"
#include "platform/db/MemTable.h"
#include "records/ContractRules.h"
#include "records/PendingEdits.h"
#include "testsupport/TestMain.h"

using namespace vesk;

// Checks the rules of the contract and holder sheets by calling their functions directly, mostly
// through tables of data rows. The two types are declared to the meta-type system because Qt Test
// stores its data columns as such values. own() and other() build the expected parts of a
// contract, while table() builds a one-row data set in memory. The last slots put some of these
// sets into editing and check which are saved, cancelled or left open, and in what order.
Q_DECLARE_METATYPE(vesk::ContractTypeParts)
Q_DECLARE_METATYPE(vesk::FooterTone)

namespace {
// Parts expected for type 1. What is not set here keeps the default of the struct. No part named
// here appears in other(), so the two layouts share none of them.
ContractTypeParts own()
{
    ContractTypeParts p;
    p.obsoleteTerritory = p.royaltiesTab = p.groupsTab = p.floor = p.managingHolder = p.company = true;
    return p;
}
// Parts for the other types and for a contract without a type. Two parts depend on the type:
// other(true) is what type 4 expects and other(false, true) what type 3 expects.
ContractTypeParts other(bool usa = false, bool coPublisherShare = false)
{
    ContractTypeParts p;
    p.territory = p.alsoGlobal = p.partiesTab = p.publishersTab = p.collectAcMechShares = true;
    p.preferredForUsa = usa;
    p.coPublisherShare = coPublisherShare;
    return p;
}

// One text column and one row holding "stored", with the cursor on it, ready for edit(). The
// object name later serves as the question text. With required set, posting a null value is
// refused, which is how a test provokes a failed save.
std::unique_ptr<db::MemTable> table(const QString& name, bool required = false)
{
    auto t = std::make_unique<db::MemTable>();
    t->setObjectName(name);
    t->addField("v", db::FieldType::String, 10, required);
    t->open();
    t->appendRow({"stored"});
    t->first();
    return t;
}
} // namespace

class TestRecordsRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void partsOfEachContractType_data()
    {
        // Held as QVariant so that a row can pass no type at all, or the type as text; "4" must
        // give the same parts as the number 4.
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<ContractTypeParts>("parts");
        QTest::newRow("not chosen yet") << QVariant() << other();
        QTest::newRow("0") << QVariant(0) << other();
        QTest::newRow("1: the publisher's own contract") << QVariant(1) << own();
        QTest::newRow("2") << QVariant(2) << other();
        QTest::newRow("3: co-publishers share") << QVariant(3) << other(false, true);
        QTest::newRow("4: preferred for the USA") << QVariant(4) << other(true);
        QTest::newRow("5") << QVariant(5) << other();
        QTest::newRow("6") << QVariant(6) << other();
        QTest::newRow("as text") << QVariant("4") << other(true);
    }
    void partsOfEachContractType()
    {
        QFETCH(QVariant, type);
        QFETCH(ContractTypeParts, parts);
        QVERIFY(PartsOfContractType(type) == parts);
    }

    // Exactly 100 is Default, a difference of up to and including 1 is Orange, anything further
    // off is Red. So 99.0 and 101.0 are still Orange, while 101.01 is already Red.
    void footerTone_data()
    {
        QTest::addColumn<QVariant>("total");
        QTest::addColumn<FooterTone>("tone");
        QTest::newRow("60 + 40") << QVariant(100.0) << FooterTone::Default;
        QTest::newRow("60 + 39.5") << QVariant(99.5) << FooterTone::Orange;
        QTest::newRow("just over") << QVariant(100.0001) << FooterTone::Orange;
        QTest::newRow("1 under is still orange") << QVariant(99.0) << FooterTone::Orange;
        QTest::newRow("1 over is still orange") << QVariant(101.0) << FooterTone::Orange;
        QTest::newRow("more than 1 over") << QVariant(101.01) << FooterTone::Red;
        QTest::newRow("60 + 30") << QVariant(90.0) << FooterTone::Red;
        QTest::newRow("nothing") << QVariant(0.0) << FooterTone::Red;
        QTest::newRow("far over") << QVariant(250.0) << FooterTone::Red;
        // No total is not the same as a total of 0: the first stays Default, the second is Red.
        QTest::newRow("no rate") << QVariant() << FooterTone::Default;
        QTest::newRow("integer 100") << QVariant(100) << FooterTone::Default;
    }
    void footerTone()
    {
        QFETCH(QVariant, total);
        QFETCH(FooterTone, tone);
        QCOMPARE(FooterToneOf(total), tone);
    }

    void weightedSums()
    {
        // A base of 50 on the first row: 60 × 50 / 100 + 40 = 70.
        QCOMPARE(WeightedRateSum({{60.0, 50.0}, {40.0, 100.0}}), QVariant(70.0));
        QCOMPARE(WeightedRateSum({{60.0, 100.0}, {40.0, 100.0}}), QVariant(100.0));
        // The rate of 60 has no base and adds nothing, which leaves 40 × 100 / 100 = 40.
        QCOMPARE(WeightedRateSum({{60.0, QVariant()}, {40.0, 100.0}}), QVariant(40.0)); // no base counts 0
        // A row without a rate is passed over, and a base above 100 is not capped: 25 × 200 / 100
        // = 50.
        QCOMPARE(WeightedRateSum({{QVariant(), 100.0}, {25.0, 200.0}}), QVariant(50.0));
        // When no row has a rate the sum is null and not 0. FooterToneOf then gives Default, where
        // a 0 would turn the total Red.
        QVERIFY(WeightedRateSum({{QVariant(), 100.0}}).isNull());
        QVERIFY(WeightedRateSum({}).isNull());
    }

    void partiesOfAssignmentContracts_data()
    {
        QTest::addColumn<QVariant>("type");
        QTest::addColumn<int>("parties");
        QTest::addColumn<bool>("allowed");
        // For types 4 and 5 the limit is two parties: 1 and 2 are accepted, 3 is refused.
        for (int t : {4, 5}) {
            QTest::addRow("type %d, first", t) << QVariant(t) << 1 << true;
            QTest::addRow("type %d, second", t) << QVariant(t) << 2 << true;
            QTest::addRow("type %d, third", t) << QVariant(t) << 3 << false;
        }
        // The remaining types are tried with 5, well past that limit, and must accept it.
        for (int t : {1, 2, 3, 6})
            QTest::addRow("type %d, fifth", t) << QVariant(t) << 5 << true;
        // As long as no type is chosen the limit does not apply.
        QTest::newRow("no type, third") << QVariant() << 3 << true;
    }
    void partiesOfAssignmentContracts()
    {
        QFETCH(QVariant, type);
        QFETCH(int, parties);
        QFETCH(bool, allowed);
        QCOMPARE(PartyInsertAllowed(type, parties), allowed);
    }

    // The argument lists the assignor marks of the parties already there. A new party becomes the
    // assignor only if none of them is marked; a null mark counts as not marked, so {false, null}
    // still gives true.
    void firstPartyIsTheAssignor()
    {
        QVERIFY(NewPartyIsAssignor({}));
        QVERIFY(!NewPartyIsAssignor({true}));
        QVERIFY(NewPartyIsAssignor({false, QVariant()}));
        QVERIFY(!NewPartyIsAssignor({false, true}));
    }

    void postAndCancelInOrder()
    {
        auto a = table("a"), b = table("b"), c = table("c");
        a->edit();
        a->setValue("v", "A");
        c->edit();
        c->setValue("v", "C");
        // b was not put into editing, so the call must cope with a set that has nothing to save.
        PostPending({a.get(), b.get(), c.get()});
        QVERIFY(!a->isEditing() && !b->isEditing() && !c->isEditing());
        QCOMPARE(a->value("v"), QVariant("A"));
        QCOMPARE(c->value("v"), QVariant("C"));

        a->edit();
        a->setValue("v", "A2");
        // The cancelled value falls back to "A", the one posted above, and not to the original
        // "stored".
        CancelPending({a.get(), b.get()});
        QCOMPARE(a->value("v"), QVariant("A"));
    }

    void refusedPostStopsTheSave()
    {
        auto a = table("a"), required = table("required", true), c = table("c");
        a->edit();
        a->setValue("v", "A");
        required->edit();
        // Null in a required field, placed between two valid sets, so that the failure comes after
        // one success and before one set not yet reached.
        required->setValue("v", QVariant());
        c->edit();
        c->setValue("v", "C");
        QVERIFY_THROWS_EXCEPTION(db::Error, PostPending({a.get(), required.get(), c.get()}));
        QVERIFY(!a->isEditing()); // done before the failure stays done
        // The refused set and those after it stay in editing with their values, so nothing typed
        // is lost and the save can be tried again.
        QVERIFY(required->isEditing() && c->isEditing());
    }

    void closeQuestions_data()
    {
        QTest::addColumn<int>("afterStay");
        // One letter per expected question. A surplus question would read past the end of the
        // text.
        QTest::addColumn<QString>("answers"); // S save, D discard, X stay, per pending set
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("stillPending");
        // Pending: a, c, d (b has nothing to save).
        QTest::newRow("all saved") << int(AfterStay::Stop) << "SSS"
                                   << "acd" << true << "";
        QTest::newRow("all discarded") << int(AfterStay::Stop) << "DDD"
                                       << "acd" << true << "";
        // A single answer is enough here: Stop ends the round at once, and c and d stay pending
        // although nobody asked about them.
        QTest::newRow("stay at the first stops") << int(AfterStay::Stop) << "X"
                                                 << "a" << false << "acd";
        // The answers before the stay have been carried out: a is saved and c discarded, so only d
        // is left in editing.
        QTest::newRow("stay at the third keeps the answers given") << int(AfterStay::Stop) << "SDX"
                                                                   << "acd" << false << "d";
        // The round goes on after the stay: c is saved and d discarded. The result is still false,
        // because one stay is enough to keep the sheet open.
        QTest::newRow("stay then the rest asked") << int(AfterStay::AskTheRest) << "XSD"
                                                  << "acd" << false << "a";
        QTest::newRow("asking the rest, no stay") << int(AfterStay::AskTheRest) << "SSD"
                                                  << "acd" << true << "";
    }
    void closeQuestions()
    {
        QFETCH(int, afterStay);
        QFETCH(QString, answers);
        QFETCH(QString, asked);
        QFETCH(bool, closes);
        QFETCH(QString, stillPending);
        auto a = table("a"), b = table("b"), c = table("c"), d = table("d");
        // b is left out on purpose. It goes into the list below all the same, and must be neither
        // shown nor asked about.
        for (db::MemTable* t : {a.get(), c.get(), d.get()}) {
            t->edit();
            t->setValue("v", "changed");
        }
        QString shown, seen;
        QList<PendingEdit> edits;
        // Each entry ties a data set to its question and to the action that brings its part into
        // view. The table's name is used for both, so the order of calls can be read as a string
        // such as "acd". The pointer is captured by value because it changes with each turn of the
        // loop.
        for (db::MemTable* t : {a.get(), b.get(), c.get(), d.get()})
            edits << PendingEdit{t, t->objectName(), [&shown, t] { shown += t->objectName(); }};
        int n = 0;
        const bool closed = ResolvePendingEdits(
            edits,
            [&](const PendingEdit& e) {
                seen += e.question;
                // n counts the questions asked and picks the matching answer; it is used again
                // below to check only the sets that got one.
                const QChar k = answers.at(n++);
                return k == u'S' ? PendingChoice::Save : k == u'D' ? PendingChoice::Discard : PendingChoice::Stay;
            },
            AfterStay(afterStay));
        QCOMPARE(closed, closes);
        QCOMPARE(seen, asked);
        QCOMPARE(shown, asked); // each part shown before its question
        QString pending;
        // Whatever is still in editing was either answered with a stay or not reached.
        for (db::MemTable* t : {a.get(), b.get(), c.get(), d.get()})
            if (t->isEditing())
                pending += t->objectName();
        QCOMPARE(pending, stillPending);
        for (int i = 0; i < n; ++i) {
            // Answer i belongs to the i-th of a, c and d, since b gets no question. With "SDX", a
            // must hold "changed", c must be back at "stored", and d, which stayed, has no value
            // check.
            db::MemTable* t = QList<db::MemTable*>{a.get(), c.get(), d.get()}.at(i);
            if (answers.at(i) == u'S')
                QCOMPARE(t->value("v"), QVariant("changed"));
            else if (answers.at(i) == u'D')
                QCOMPARE(t->value("v"), QVariant("stored"));
        }
    }
};

VESK_TEST_MAIN(TestRecordsRules)
#include "tst_records_rules.moc"
