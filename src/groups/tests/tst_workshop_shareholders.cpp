// The workshop's actions on the shareholders of a small group, each checked
// row by row against values worked out by hand from its rule: the share
// chain before, the action and its options, the chain after, and the log.
// Work 5 is outside the group and never changes. Failures are forced to
// show that an action leaves the group as it was.
#include "WorkshopFixture.h"
#include "groups/WorkshopShareholders.h"
#include "platform/db/Query.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using vesk::test::Shares4;
using A = ShareholderAction;

// addColumn and QFETCH carry the inputs in a QVariant, which needs the type to be declared as a
// metatype. The macro has to stand at global scope, outside any namespace, and ahead of the first
// use.
Q_DECLARE_METATYPE(vesk::ShareholderActionInputs)

namespace {

// The starting point for an action without conditions: just the action and its scope are set, and
// the cases switch on the options they need.
ShareholderActionInputs all(A a)
{
    ShareholderActionInputs in;
    in.action = a;
    in.scope = HolderScope::AllHolders;
    return in;
}
// Holder 3, the default, is the publisher "EDITEUR E1" that most chains here are built around.
ShareholderActionInputs one(A a, int holder = 3)
{
    ShareholderActionInputs in = all(a);
    in.scope = HolderScope::OneHolder;
    in.holder = holder;
    return in;
}

} // namespace

// RunShareholderAction reports in three ways: an exception for inputs it refuses, run.failure for
// an action that was rolled back, and a log line for a single statement that failed. The tests
// keep the three apart, since a caller has to handle each differently.
class TestWorkshopShareholders : public QObject, public test::WorkshopFixture {
    Q_OBJECT
private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // One table serves nearly every action. Each row gives the inputs, the columns to load and
    // compare, the chain before and after, and the log after its two header lines.
    void shareholderActions_data()
    {
        QTest::addColumn<ShareholderActionInputs>("in");
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("logTail"); // the lines after the header

        // The chain most cases start from (row 7 is outside the group).
        const QStringList base = {
            "1 1 1 CA A f 50 50 50 50",    "2 1 3 E A t 50 50 50 50", "3 2 2 C A - 40 40 40 40",
            "4 2 3 E A t 30 30 30 30",     "5 2 4 E B f 20 20 20 20", "6 2 5 SE A t 10 10 10 10",
            "7 5 3 E A t 100 100 100 100",
        };
        // Builds the expected chain from the starting one, so that a case lists just its
        // differences. The leading idcopyright is the key: a removed id drops its line, a changed
        // id replaces the whole line, and the others pass through in their order.
        auto with = [&](QStringList lines, const QHash<int, QString>& changed, const QList<int>& removed = {}) {
            QStringList out;
            for (const QString& l : lines) {
                const int id = l.section(u' ', 0, 0).toInt();
                if (removed.contains(id))
                    continue;
                out << changed.value(id, l);
            }
            return out;
        };
        const QStringList count = {"  Lignes modifiées : %1"};
        auto modified = [](int n) { return QStringList{QStringLiteral("  Lignes modifiées : %1").arg(n)}; };

        // The variable is reused and altered from case to case. Each row stores its own copy when
        // it is streamed in, so later changes don't reach it, but an option left set does carry
        // over until all() or one() is assigned again.
        ShareholderActionInputs in = all(A::ModifyRole);
        in.newRole = "CE";
        in.byRole = true;
        in.role = "E";
        // Rows 2, 4 and 5 are the E rows of the group. Row 7 is also an E but belongs to work 5,
        // so 3 rows are modified and not 4.
        QTest::newRow("modify role E to CE, every holder")
            << in << Shares4 << base
            << with(base,
                    {{2, "2 1 3 CE A t 50 50 50 50"}, {4, "4 2 3 CE A t 30 30 30 30"}, {5, "5 2 4 CE B f 20 20 20 20"}})
            << modified(3);

        // Holder 3 loses rows 2 and 4, whatever the work or letter, and keeps row 7 in work 5.
        QTest::newRow("remove one holder")
            << one(A::DeleteAD, 3) << Shares4 << base << with(base, {}, {2, 4}) << modified(2);

        ShareholderActionInputs everybody = all(A::DeleteAD);
        QTest::newRow("remove every holder")
            << everybody << Shares4 << base << with(base, {}, {1, 2, 3, 4, 5, 6}) << modified(6);

        in = all(A::SetControlled);
        // byControl turns the condition on and controlled is the state looked for. The target is
        // not set in this case, so making the rows controlled is the default.
        in.byControl = true;
        in.controlled = false; // false or null
        QTest::newRow("not controlled (null included) made controlled")
            << in << Shares4 << base
            << with(base,
                    {{1, "1 1 1 CA A t 50 50 50 50"}, {3, "3 2 2 C A t 40 40 40 40"}, {5, "5 2 4 E B t 20 20 20 20"}})
            << modified(3);

        in = all(A::SetControlled);
        // The opposite direction: the three true rows become false, while row 3 keeps its null and
        // is not turned into false.
        in.byControl = true;
        in.controlled = true;
        in.setControlledTo = false;
        QTest::newRow("controlled made not controlled")
            << in << Shares4 << base
            << with(base,
                    {{2, "2 1 3 E A f 50 50 50 50"}, {4, "4 2 3 E A f 30 30 30 30"}, {6, "6 2 5 SE A f 10 10 10 10"}})
            << modified(3);

        in = all(A::ForceChain);
        // letter is the condition and forcedLetter the new value. A lower-case "c" is stored as
        // "C".
        in.byLetter = true;
        in.letter = "B";
        in.forcedLetter = "c";
        QTest::newRow("letter B forced to C (upper case)")
            << in << Shares4 << base << with(base, {{5, "5 2 4 E C f 20 20 20 20"}}) << modified(1);

        in = all(A::CopyShares);
        in.copyFrom = 4; // Mech Owned
        in.copyTo = 7;   // Mech Coll
        // The copy replaces the target whatever it held: in row 1 the null source wipes out the
        // 10, and in row 2 the 40 becomes 60.
        QTest::newRow("copy mech owned to mech coll, a null source")
            << in << Shares4 << QStringList{"1 1 1 CA A f 50 50 - 10", "2 1 3 E A t 50 50 60 40", "3 5 3 E A t 1 1 2 3"}
            << QStringList{"1 1 1 CA A f 50 50 - -", "2 1 3 E A t 50 50 60 60", "3 5 3 E A t 1 1 2 3"} << modified(2);

        in = one(A::GiveFixedShares, 3);
        // The other boxes stay empty, so holder 3 gets 25 in perfcoll and keeps its remaining
        // shares in both works.
        in.fixedShares[3] = 25; // PerfColl alone
        QTest::newRow("fixed perf coll only")
            << in << Shares4 << base << with(base, {{2, "2 1 3 E A t 50 25 50 50"}, {4, "4 2 3 E A t 30 25 30 30"}})
            << modified(2);

        in = one(A::GiveFixedShares, 4);
        // The boxes run Mech Owned, Mech Coll, Perf Owned, Perf Coll, then the two sync shares. An
        // empty optional leaves the column alone while a 0 is written: mechcoll goes from 20 to 0
        // and both performance shares stay at 20.
        in.fixedShares = {12.5, 0, std::nullopt, std::nullopt, 7, 8};
        QTest::newRow("fixed shares, empty boxes untouched")
            << in << QStringLiteral("idcopyright idoeu idad perfowned perfcoll mechowned mechcoll syncowned synccoll")
            << QStringList{"5 2 4 20 20 20 20 1 1"} << QStringList{"5 2 4 20 20 12.5 0 7 8"} << modified(1);

        in = all(A::AttachAgreementOrTerritory);
        // Only tisn is written: the null and the 100 both become 250, and the agreement 7 of row 1
        // stays.
        in.territory = 250;
        QTest::newRow("territory to every holder")
            << in << QStringLiteral("idcopyright idoeu idcg tisn") << QStringList{"1 1 7 -", "2 2 - 100", "3 5 - -"}
            << QStringList{"1 1 7 250", "2 2 - 250", "3 5 - -"} << modified(2);

        in = one(A::AttachAgreementOrTerritory, 3);
        // NullAgreement is a choice in its own right and differs from leaving the agreement unset:
        // it stores null in idcg. The territory 250 is not touched, since none was chosen.
        in.agreement = NullAgreement;
        QTest::newRow("the NULL agreement clears idcg")
            << in << QStringLiteral("idcopyright idoeu idad idcg tisn")
            << QStringList{"1 1 3 7 250", "2 1 4 7 -", "3 5 3 7 -"}
            << QStringList{"1 1 3 - 250", "2 1 4 7 -", "3 5 3 7 -"} << modified(1);

        in = one(A::AttachAgreementOrTerritory, 3);
        in.agreement = 9;
        in.territory = 3; // a country group's id
        QTest::newRow("agreement and territory")
            << in << QStringLiteral("idcopyright idoeu idad idcg tisn") << QStringList{"1 1 3 - -", "2 1 4 - -"}
            << QStringList{"1 1 3 9 3", "2 1 4 - -"} << modified(1);

        in = one(A::ReplaceAD, 4);
        // Just the holder's id changes; role, letter, control and shares stay with the row.
        in.replaceBy = 6;
        QTest::newRow("replace a holder")
            << in << Shares4 << base << with(base, {{5, "5 2 6 E B f 20 20 20 20"}}) << modified(1);

        in = all(A::ModifyRole);
        in.newRole = "CA";
        in.byRole = true;
        in.role = "XX"; // a role of the chains missing from roles
        // The condition is compared with the role stored in the chain, so a row whose role has no
        // entry in roles can still be found and corrected.
        QTest::newRow("condition on a role unknown to roles")
            << in << Shares4 << QStringList{"1 1 1 XX A f 1 1 1 1", "2 1 3 E A t 1 1 1 1"}
            << QStringList{"1 1 1 CA A f 1 1 1 1", "2 1 3 E A t 1 1 1 1"} << modified(1);

        // --- merging (one transaction)
        in = one(A::Merge, 3);
        // mergeRole is the role of the merged row, whatever the old ones were. The shares are
        // added with null as 0: perf 30 + 10 = 40, mech 20 + 5 = 25, mech coll 20 + 0 = 20. One
        // controlled row makes the result controlled, and letters A and B leave it without a
        // letter.
        in.mergeRole = "E";
        QTest::newRow("merge E (A) and CE (B): one row, summed, no letter")
            << in << Shares4
            << QStringList{"1 1 3 E A t 30 30 20 20", "2 1 3 CE B f 10 10 5 -", "3 1 1 CA A f 60 60 75 75"}
            << QStringList{"3 1 1 CA A f 60 60 75 75", "100 1 3 E - t 40 40 25 20"}
            << QStringList{"Nouvelles lignes créée(s) : 1"};

        // The condition narrows the rows before they are grouped. The CE drops out, a single row
        // is left, and a lone row is neither rewritten nor counted.
        in.byRole = true;
        in.role = "E";
        QTest::newRow("merge with condition E: one E row, nothing merged")
            << in << Shares4 << QStringList{"1 1 3 E A t 30 30 20 20", "2 1 3 CE B f 10 10 5 -"}
            << QStringList{"1 1 3 E A t 30 30 20 20", "2 1 3 CE B f 10 10 5 -"}
            << QStringList{"Nouvelles lignes créée(s) : 0"};

        in = all(A::Merge);
        // Holders are merged separately within each work: holder 1 has two rows in work 1 and they
        // become one, holder 3 has one row and keeps it. The two rows of holder 1 in work 5 stay
        // apart.
        in.mergeRole = "CA";
        QTest::newRow("merge every holder: none controlled gives not controlled")
            << in << Shares4
            << QStringList{"1 1 1 A A f 10 10 10 10", "2 1 1 C B - 20 20 20 20", "3 1 3 E A t 70 70 70 70",
                           "4 5 1 A A f 1 1 1 1", "5 5 1 C A f 1 1 1 1"}
            << QStringList{"3 1 3 E A t 70 70 70 70", "4 5 1 A A f 1 1 1 1", "5 5 1 C A f 1 1 1 1",
                           "100 1 1 CA - f 30 30 30 30"}
            << QStringList{"Nouvelles lignes créée(s) : 1"};

        // --- transferring the controlled shares
        const QStringList transferChain = {"1 1 1 CA A t 50 50 50 40", "2 1 3 E A t 30 30 25 25",
                                           "3 1 4 E A t 20 20 35 35", "4 1 2 C A f 0 0 0 0", "5 5 4 E A t 9 9 9 9"};
        in = one(A::DefineCollectibleShare, 3);
        // The holder's perfcoll becomes 30 + 20 = 50 and its mechcoll 25 + 35 = 60, and the other
        // controlled publisher falls to 0. The author's 50 and 40 stay where they are.
        in.transferShare = TransferShare::Collectable;
        in.mechanicalScope = MechanicalScope::PublishersOnly;
        QTest::newRow("transfer collectable, publishers only")
            << in << Shares4 << transferChain
            << with(transferChain, {{2, "2 1 3 E A t 30 50 25 60"}, {3, "3 1 4 E A t 20 0 35 0"}})
            << QStringList{"", "Récupération de la part des AD contrôlés", "  Lignes modifiées : 2"};
        // The wider scope applies to the mechanical share alone: mechcoll becomes 25 + 35 + 40 =
        // 100 and the author's goes to 0, while perfcoll is still 50. The author's row now counts
        // as well, hence 3.
        in.mechanicalScope = MechanicalScope::AllHolders;
        QTest::newRow("transfer collectable, every holder's mechanical")
            << in << Shares4 << transferChain
            << with(transferChain,
                    {{1, "1 1 1 CA A t 50 50 50 0"}, {2, "2 1 3 E A t 30 50 25 100"}, {3, "3 1 4 E A t 20 0 35 0"}})
            << QStringList{"", "Récupération de la part des AD contrôlés", "  Lignes modifiées : 3"};

        in = one(A::DefineCollectibleShare, 3);
        // The sums come from the owned shares but are written to the collected ones: 40 + 20 = 60
        // and 30 + 10 = 40. What perfcoll and mechcoll held before is overwritten, and the owned
        // shares stay as they were.
        in.transferShare = TransferShare::Owned;
        in.mechanicalScope = MechanicalScope::PublishersOnly;
        QTest::newRow("transfer owned")
            << in << Shares4
            << QStringList{"1 1 3 E A t 40 0 30 0", "2 1 4 E A t 20 5 10 5", "3 1 5 SE A f 40 40 60 60"}
            << QStringList{"1 1 3 E A t 40 60 30 40", "2 1 4 E A t 20 0 10 0", "3 1 5 SE A f 40 40 60 60"}
            << QStringList{"", "Récupération de la part des AD contrôlés", "  Lignes modifiées : 2"};

        in = one(A::DefineCollectibleShare, 3);
        in.transferShare = TransferShare::Collectable;
        in.mechanicalScope = MechanicalScope::PublishersOnly;
        // Holder 3 stands in chain A, so only that chain is gathered: 30 + 20 = 50. The controlled
        // publisher of chain B keeps its 40.
        in.respectLetters = true;
        QTest::newRow("transfer respecting letters: only the holder's chain")
            << in << Shares4
            << QStringList{"1 1 3 E A t 0 30 0 30", "2 1 4 E A t 0 20 0 20", "3 1 5 E B t 0 40 0 40",
                           "4 1 1 CA B t 0 10 0 10"}
            << QStringList{"1 1 3 E A t 0 50 0 50", "2 1 4 E A t 0 0 0 0", "3 1 5 E B t 0 40 0 40",
                           "4 1 1 CA B t 0 10 0 10"}
            << QStringList{"", "Récupération de la part des AD contrôlés", "  Lignes modifiées : 2"};

        in.respectLetters = false;
        // The sum 30 + 10 + 20 = 60 goes to the holder's first row and its second is set to 0.
        // Writing it on both would make the work collect 120.
        QTest::newRow("transfer: two rows of the holder receive the sum once")
            << in << Shares4 << QStringList{"1 1 3 E A t 0 30 0 30", "2 1 3 SE A t 0 10 0 10", "3 1 4 E A t 0 20 0 20"}
            << QStringList{"1 1 3 E A t 0 60 0 60", "2 1 3 SE A t 0 0 0 0", "3 1 4 E A t 0 0 0 0"}
            << QStringList{"", "Récupération de la part des AD contrôlés", "  Lignes modifiées : 3"};

        // --- duplicating (one transaction)
        const QString cloneColumns = QStringLiteral(
            "idcopyright idoeu idad role lettrage perfowned perfcoll mechowned mechcoll qpdepsacem syncowned synccoll");
        in = one(A::CloneActorTo, 3);
        in.cloneTo = 6;
        in.cloneRole = "SE";
        in.cloneTransfer = true;
        // Percentages apply to the share of the source row: 25 % of a perfowned of 40 moves 10 and
        // leaves 30. A 0 moves nothing, so the copy starts at 0 there. The sync shares are not
        // part of a transfer: the source keeps its own and the copy has null.
        in.clonePercents = {0, 0, 25, 0, 0, 0, 0}; // PerfPoss 25
        QTest::newRow("clone with PerfPoss 25 of 40")
            << in << cloneColumns << QStringList{"1 1 3 E A 40 40 20 20 50 10 10", "2 5 3 E A 40 40 20 20 50 10 10"}
            << QStringList{"1 1 3 E A 30 40 20 20 50 10 10", "2 5 3 E A 40 40 20 20 50 10 10",
                           "100 1 6 SE A 10 0 0 0 0 - -"}
            << QStringList{"CloneToActor", "1 lignes"};
        // Without a transfer the percentages, still set from the case above, have no effect: the
        // copy gets the full shares and the source loses nothing.
        in.cloneTransfer = false;
        QTest::newRow("clone without transfer: shares copied, sync null")
            << in << cloneColumns << QStringList{"1 1 3 E A 40 40 20 20 50 10 10"}
            << QStringList{"1 1 3 E A 40 40 20 20 50 10 10", "100 1 6 SE A 40 40 20 20 50 - -"}
            << QStringList{"CloneToActor", "1 lignes"};
        in = one(A::CloneActorTo, 3);
        // A holder may be its own target, which gives it a second row under another role. The
        // letter follows each source row, A in work 1 and B in work 2. A null share counts as 0
        // once a transfer touches it, on both rows.
        in.cloneTo = 3;
        in.cloneRole = "CE";
        in.cloneTransfer = true;
        in.clonePercents = {50, 50, 50, 50, 50, 50, 50};
        // the copy takes the rounded half, the source keeps the rest: 33.33 stays 33.33 in all
        QTest::newRow("clone to the same holder, halves")
            << in << cloneColumns << QStringList{"1 1 3 E A 33.33 10 - 20 50 1 1", "2 2 3 E B 1 1 1 1 1 1 1"}
            << QStringList{"1 1 3 E A 16.66 5 0 10 25 1 1", "2 2 3 E B 0.5 0.5 0.5 0.5 0.5 1 1",
                           "100 1 3 CE A 16.67 5 0 10 25 - -", "101 2 3 CE B 0.5 0.5 0.5 0.5 0.5 - -"}
            << QStringList{"CloneToActor", "2 lignes"};

        // --- completing to 100 %
        in = one(A::RaiseShareTo100, 3);
        // Each chosen share becomes 100 less what the other holders have in the work: in work 2,
        // 100 - 60 = 40. Both rows of the holder get the full 40; it is not divided between them.
        // If the others total below 0, or 100 and more, the share becomes null. mechowned is not
        // chosen and keeps its value.
        in.raiseShareTypes = {5, 8, 7}; // Perf Owned, Perf Coll, Mech Coll
        QTest::newRow("complete to 100") << in << Shares4
                                         << QStringList{"1 1 3 E A t 0 0 0 0", // the only holder
                                                        "2 2 1 CA A f 60 100 40 30", "3 2 3 E A t 0 0 0 0",
                                                        "4 2 3 SE B t 5 5 5 5",      "5 3 2 C A f 100 120 0 0",
                                                        "6 3 3 E A t 10 10 10 10", // others at 100 or more
                                                        "7 5 3 E A t 0 0 0 0",       "8 4 1 CA A f -5 99.99 0 0",
                                                        "9 4 3 E A t 0 0 0 0"} // below 0, just below 100
                                         << QStringList{"1 1 3 E A t 100 100 0 100", "2 2 1 CA A f 60 100 40 30",
                                                        "3 2 3 E A t 40 - 0 70",     "4 2 3 SE B t 40 - 5 70",
                                                        "5 3 2 C A f 100 120 0 0",   "6 3 3 E A t - - 10 100",
                                                        "7 5 3 E A t 0 0 0 0",       "8 4 1 CA A f -5 99.99 0 0",
                                                        "9 4 3 E A t - 0.01 0 100"}
                                         << modified(5);
        // Only the SE row is written and only other holders are subtracted: 100 - 60 = 40. The 10
        // in the holder's own E row doesn't lower it.
        in.byRole = true;
        in.role = "SE";
        QTest::newRow("complete the rows of a role; the holder's other rows do not count")
            << in << Shares4
            << QStringList{"1 2 1 CA A f 60 60 40 40", "2 2 3 E A t 10 10 10 10", "3 2 3 SE B t 5 5 5 5"}
            << QStringList{"1 2 1 CA A f 60 60 40 40", "2 2 3 E A t 10 10 10 10", "3 2 3 SE B t 40 40 5 60"}
            << modified(1);
    }
    // Runs one row of the table. Failure is checked first, so a server error shows its message and
    // not just a chain that differs.
    void shareholderActions()
    {
        QFETCH(ShareholderActionInputs, in);
        QFETCH(QString, columns);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, logTail);
        chain(columns, before);
        const ShareholderRun run = RunShareholderAction(*m_c, 1, in, log);
        QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
        // Each action of the table must ask for the works list to be reloaded, including the merge
        // that found nothing to merge.
        QVERIFY(run.refreshWorks);
        QVERIFY(same(chainRows(columns), after));
        // The two header lines are common to these actions and are checked once here; the row's
        // logTail covers whatever follows, which for a transfer starts with a blank line of its
        // own.
        QCOMPARE(m_log.mid(0, 2), (QStringList{"", "Action sur les ayants droit"}));
        QVERIFY(same(m_log.mid(2), logTail));
    }

    // The check only lists the holder's rows in the log. Row 3 comes before row 1 there, because
    // Alpha, work 1, is listed ahead of Beta, work 2. Row 4 belongs to work 5 and is not listed.
    void checkOnly()
    {
        chain(Shares4, {"1 2 3 E A t 1 1 1 1", "2 1 4 CE B t 1 1 1 1", "3 1 3 SE A t 1 1 1 1", "4 5 3 E A t 1 1 1 1"});
        ShareholderActionInputs in = one(A::CheckOnly, 3);
        RunShareholderAction(*m_c, 1, in, log);
        QCOMPARE(m_log, (QStringList{"", "Action sur les ayants droit", "Alpha : EDITEUR E1 [SE]",
                                     "Beta : EDITEUR E1 [E]", "2 lignes"}));
        m_log.clear();
        // With a condition no row meets, the log still ends in a count, here 0.
        in.byRole = true;
        in.role = "ADM";
        RunShareholderAction(*m_c, 1, in, log);
        QCOMPARE(m_log, (QStringList{"", "Action sur les ayants droit", "0 lignes"}));
        QCOMPARE(chainRows(Shares4).size(), 4);
    }

    // Replacing needs one holder to replace, so the scope of every holder is refused. The refusal
    // is an exception thrown before the header is logged, not a message in run.failure.
    void refusedActionWritesNothing()
    {
        chain(Shares4, {"1 1 3 E A t 1 1 1 1"});
        ShareholderActionInputs in = all(A::ReplaceAD);
        in.replaceBy = 6;
        QVERIFY_THROWS_EXCEPTION(GroupFailure, RunShareholderAction(*m_c, 1, in, log));
        QVERIFY(m_log.isEmpty());
        QCOMPARE(chainRows("idad"), QStringList{"3"});
    }

    void failuresLeaveTheGroupAsItWas()
    {
        // every action below touches row 4, which cannot be written
        const QStringList before = {"1 1 3 E A t 30 30 20 20", "2 1 3 CE B f 10 10 5 5", "3 2 3 E A t 1 1 1 1",
                                    "4 2 3 ERR A t 2 2 2 2", "5 3 1 A A f 50 50 50 50"};
        // The rows go in before the failure is armed, and stay in place for the four actions that
        // follow. Each one has to leave them intact, or the next would start from another chain.
        chain(Shares4, before);
        failOnRoleErr();
        // the merge of work 2 fails after that of work 1: both are rolled back
        ShareholderActionInputs merge = one(A::Merge, 3);
        // Work 1 has two rows of holder 3 that would merge, and work 2 has an E and the ERR row.
        // An action that committed work by work would leave the first merge behind.
        merge.mergeRole = "E";
        ShareholderRun run = RunShareholderAction(*m_c, 1, merge, log);
        QVERIFY(run.failure.contains("forced failure"));
        QVERIFY(same(chainRows(Shares4), before));
        // The count of new rows is logged only on success, so a rolled-back merge must not
        // announce any.
        QVERIFY(!m_log.join(u'\n').contains("Nouvelles lignes"));
        // the duplication to a holder that does not exist
        m_log.clear();
        ShareholderActionInputs clone = one(A::CloneActorTo, 3);
        clone.cloneTo = 999;
        clone.cloneRole = "SE";
        clone.cloneTransfer = true;
        clone.clonePercents = {50, 50, 50, 50, 50, 50, 50};
        run = RunShareholderAction(*m_c, 1, clone, log);
        // The prefix in run.failure has a space before the colon, while the one in the log lines
        // further down has none; the checks depend on that difference.
        QVERIFY(run.failure.startsWith("Erreur : "));
        QVERIFY(same(chainRows(Shares4), before));
        // The title is logged before the work starts and the row count after it, so after a
        // failure the title is the last line.
        QCOMPARE(m_log.last(), QString("CloneToActor"));
        // a statement of the family: logged, nothing written
        m_log.clear();
        ShareholderActionInputs role = all(A::ModifyRole);
        role.newRole = "CE";
        // For a single statement the error goes to the log and run.failure stays empty. The
        // statement fails as a whole, so rows 1 to 3 keep their roles although they could have
        // been changed.
        run = RunShareholderAction(*m_c, 1, role, log);
        QVERIFY(run.failure.isEmpty());
        QVERIFY(m_log.last().startsWith("Erreur: "));
        QVERIFY(m_log.last().contains("forced failure"));
        QVERIFY(same(chainRows(Shares4), before));
        // a completion that fails: shown, the works list is left alone
        m_log.clear();
        ShareholderActionInputs raise = one(A::RaiseShareTo100, 3);
        raise.raiseShareTypes = {5};
        // Unlike a failed role change, a failed completion is returned in run.failure and logs
        // nothing past the header.
        run = RunShareholderAction(*m_c, 1, raise, log);
        QVERIFY(run.failure.contains("forced failure"));
        QVERIFY(!run.refreshWorks);
        QCOMPARE(m_log, (QStringList{"", "Action sur les ayants droit"}));
        // Perf Owned is the share that was to be completed, so its values are read back directly:
        // the 30, 10 and 1 of holder 3 are still there.
        QCOMPARE(q("SELECT string_agg(perfowned::text, ',' ORDER BY idcopyright) FROM copyrightad"),
                 QString("30,10,1,2,50"));
    }

    void addHolder_data()
    {
        // The condition travels as an int, for which Qt already has a metatype, and is cast back
        // to the enum in the test.
        QTest::addColumn<int>("condition");
        QTest::addColumn<QStringList>("added"); // idoeu idad role lettrage iscontrolled idcg tisn
        // The group has works 1 to 4. Work 2 is skipped because holder 3 is already CE there; work
        // 1 gets a second row because the holder is only E in it.
        QTest::newRow("unless present with this role")
            << int(AddHolderCondition::UnlessPresentWithRole)
            << QStringList{"1 3 CE - t - 250", "3 3 CE - t - 250", "4 3 CE - t - 250"};
        // Any role counts as present here, so works 1 and 2 are both skipped.
        QTest::newRow("unless present") << int(AddHolderCondition::UnlessPresent)
                                        << QStringList{"3 3 CE - t - 250", "4 3 CE - t - 250"};
        // No check at all: work 2 ends up with holder 3 as CE twice.
        QTest::newRow("always") << int(AddHolderCondition::Always)
                                << QStringList{"1 3 CE - t - 250", "2 3 CE - t - 250", "3 3 CE - t - 250",
                                               "4 3 CE - t - 250"};
    }
    void addHolder()
    {
        QFETCH(int, condition);
        QFETCH(QStringList, added);
        // holder 3 is E in work 1 and CE in work 2
        chain("idcopyright idoeu idad role", {"1 1 3 E", "2 2 3 CE", "3 5 1 A"});
        AddHolderInputs in;
        in.holder = 3;
        in.role = "CE";
        in.condition = AddHolderCondition(condition);
        in.letter = "  "; // blanks store no letter
        in.controlled = true;
        // As in the attach action, the NULL agreement is stored as a null idcg, shown as "-" in
        // the expected rows.
        in.agreement = NullAgreement;
        in.territory = 250;
        QCOMPARE(AddHolderToWorks(*m_c, 1, in, log), int(added.size()));
        // The three rows loaded above have the lowest keys, so mid(3) leaves just the new ones.
        // They are expected in the order of the works, and none for work 5.
        QVERIFY(
            same(rows("copyrightad", "idoeu idad role lettrage iscontrolled idcg tisn", "idcopyright").mid(3), added));
        QCOMPARE(m_log, (QStringList{"", "Ajout d'un acteur", QString("  Lignes modifiées : %1").arg(added.size())}));
    }
    // With no condition chosen the call is refused before anything is logged. The same inputs then
    // work once a condition is set.
    void addHolderDetails()
    {
        AddHolderInputs in;
        in.holder = 6;
        in.role = "SE";
        in.condition = AddHolderCondition::None;
        QVERIFY_THROWS_EXCEPTION(GroupFailure, AddHolderToWorks(*m_c, 1, in, log));
        QVERIFY(m_log.isEmpty());
        in.condition = AddHolderCondition::Always;
        in.letter = "B";
        in.agreement = 4;
        QCOMPARE(AddHolderToWorks(*m_c, 3, in, log), 0); // a group without works
        // One row for each of the four works; the table was empty, so these are the only rows the
        // next check sees.
        QCOMPARE(AddHolderToWorks(*m_c, 1, in, log), 4);
        // DISTINCT folds the four rows into one value, so a single "B:4:false" means that they
        // agree. controlled was left unset and is stored as false, not as null.
        QCOMPARE(q("SELECT string_agg(DISTINCT lettrage || ':' || idcg || ':' || iscontrolled, ',') FROM copyrightad"),
                 QString("B:4:false"));
    }

    // These functions return SQL for the dialog's lists, so the test runs the text and compares
    // what it yields. Holders 2 and 4 and role ZZ appear in work 5 only and must not show up.
    void lookups()
    {
        chain("idcopyright idoeu idad role", {"1 1 3 E", "2 2 3 XX", "3 2 1 A", "4 5 2 C", "5 5 4 ZZ"});
        // Number 250 is given to a territory and to a country group on purpose of the test: the
        // list has to tell them apart by the prefixes T and G. The obsolete territory 200 must be
        // left out.
        exec("INSERT INTO territoires (tisn, nom, nom_en, isobsolete) VALUES (250, 'France', 'France', false), "
             "(276, 'Allemagne', 'Germany', false), (200, 'Tchécoslovaquie', 'Czechoslovakia', true)");
        exec("INSERT INTO countrygroups (idcountrygroup, name) VALUES (250, 'Europe')");
        // Runs a query and joins the first cols values of each row with "|". The group parameter
        // is set only when the SQL has it, since the territory lists take none.
        auto list = [this](const QString& sql, int cols) {
            db::Query query(*m_c, sql);
            if (query.hasParam("idgroupe"))
                query.setParam("idgroupe", 1);
            query.open();
            QStringList out;
            for (int r = 0; r < query.rowCount(); ++r) {
                QStringList v;
                for (int c = 0; c < cols; ++c)
                    v << query.valueAt(r, c).toString();
                out << v.join(u'|');
            }
            return out;
        };
        // Holder 3 has a row in works 1 and 2 but is listed once.
        QCOMPARE(list(GroupHoldersLookupSql(), 2), (QStringList{"1|AUTEUR A", "3|EDITEUR E1"}));
        // Roles found in the group's chains but missing from roles are added with a marked label,
        // and they come ahead of the known ones.
        const QStringList roles = list(ConditionRolesSql(true), 2);
        QVERIFY(roles.contains("XX|?? XX ??"));
        QVERIFY(!roles.contains("ZZ|?? ZZ ??")); // only the group's chains
        QCOMPARE(roles.first(), QString("XX|?? XX ??"));
        QVERIFY(list(ConditionRolesSql(false), 2).contains("E|Publisher"));
        // The flag picks the language of the names and with it the order. In French, Allemagne
        // comes before Europe and France; in English the same country is Germany, so Europe moves
        // to the front.
        QCOMPARE(list(TerritoriesSql(true), 3),
                 (QStringList{"T276|276|Allemagne", "G250|250|Europe [G]", "T250|250|France"}));
        QCOMPARE(list(TerritoriesSql(false), 3).first(), QString("G250|250|Europe [G]"));
    }
};

// As the class lives in this source file, the moc output must be included below it for the program
// to link.
VESK_TEST_MAIN(TestWorkshopShareholders)
#include "tst_workshop_shareholders.moc"
