// The workshop's rules that need no database: the ordered checks before an
// action on shareholders (each refusal with its message), the question
// before wiping a group's chains, and chain letters.
#include "groups/WorkshopShareholders.h"
#include "testsupport/TestMain.h"

using namespace vesk;
using A = ShareholderAction;
using F = ShareholderInput;

// Runs the workshop's input checks as plain functions, with no window and no database. Most of the
// work is a table: each row holds a set of inputs, the refusal message expected and the input that
// should get the focus, with an empty message standing for acceptance. The inputs are filled in
// step by step from one row to the next, so the rows fix not only the messages but also the order
// in which the checks are made. This declaration lets the inputs travel through a test data
// column. Shorter tests cover the question before removal, the actions tied to one holder, the
// adding of a holder and the chain letters.
Q_DECLARE_METATYPE(vesk::ShareholderActionInputs)

namespace {

// The least an action needs to get past the first two checks: the action itself and the scope of
// all holders. What it leaves unset is what the rows then test.
ShareholderActionInputs all(ShareholderAction a)
{
    ShareholderActionInputs in;
    in.action = a;
    in.scope = HolderScope::AllHolders;
    return in;
}
// The same with the scope of one holder. The id 3 is just a value that is present, as nothing
// looks it up; passing nullopt gives the case where the scope is chosen but the holder is not.
ShareholderActionInputs one(ShareholderAction a, std::optional<int> holder = 3)
{
    ShareholderActionInputs in = all(a);
    in.scope = HolderScope::OneHolder;
    in.holder = holder;
    return in;
}

} // namespace

class TestWorkshopChecks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows reuse and change the same variable, which works because each row stores its own copy of
    // the inputs. When a row has several inputs missing, the message expected is that of the
    // earliest check.
    void checks_data()
    {
        QTest::addColumn<ShareholderActionInputs>("in");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::addColumn<int>("focus");
        // Without a message the row expects acceptance, and its focus is not looked at.
        auto row = [](const char* name, const ShareholderActionInputs& in, const QString& message = {},
                      F focus = F::Action) { QTest::newRow(name) << in << message << int(focus); };

        // 1, 2: an action and the holders, in that order
        row("no action, no scope", ShareholderActionInputs{}, "Vous devez choisir une action", F::Action);
        ShareholderActionInputs noScope;
        noScope.action = A::CheckOnly;
        row("no scope", noScope, "Vous devez choisir à quel(s) ayant(s) droit s'applique l'action", F::Scope);
        // 3 comes before 4: a missing role is told before a missing holder
        ShareholderActionInputs roleAndHolder = one(A::ModifyRole, std::nullopt);
        // Both the role and the holder are missing here. Swapping the two checks would make this
        // row fail.
        row("role before holder", roleAndHolder, "Rôle à définir vide", F::NewRole);
        // Blanks alone count as no role.
        roleAndHolder.newRole = "   ";
        row("blank role", roleAndHolder, "Rôle à définir vide", F::NewRole);
        roleAndHolder.newRole = "E";
        row("one holder without holder", roleAndHolder,
            "Vous n'avez pas précisé l'ayant droit auquel appliquer l'action", F::Holder);
        // 5, 6: conditions ticked without their value
        ShareholderActionInputs cond = all(A::CheckOnly);
        // Both conditions are ticked with neither value given, and the role is reported first.
        // Giving it a value then uncovers the letter's refusal.
        cond.byRole = true;
        cond.byLetter = true;
        row("condition role empty", cond, "Vous n'avez pas précisé le rôle conditionnel", F::ConditionRole);
        cond.role = "E";
        row("condition letter empty", cond, "Vous n'avez pas indiqué la chaîne  de droits conditionnelle",
            F::ConditionLetter);
        cond.letter = "A";
        row("conditions given", cond);
        ShareholderActionInputs unticked = all(A::CheckOnly);
        // The role is empty as in the refused case above. What differs is the tick, which alone
        // makes the value required.
        unticked.role.clear();
        unticked.byRole = false;
        row("an unticked condition needs no value", unticked);
        // 7
        row("merge without role", all(A::Merge), "Rôle à définir vide", F::MergeRole);
        // 8: copying shares
        ShareholderActionInputs copy = all(A::CopyShares);
        row("copy without source", copy, "Vous devez choisir un taux à recopier", F::CopyFrom);
        copy.copyFrom = 4;
        row("copy without target", copy, "Vous devez choisir un taux où recopier", F::CopyTo);
        // Share types run from 1 to 10, so 11 is treated as if no target had been chosen.
        copy.copyTo = 11;
        row("copy to an unknown type", copy, "Vous devez choisir un taux où recopier", F::CopyTo);
        // Source and target are now both 4. The row after it changes the target to 7, which is
        // accepted.
        copy.copyTo = 4;
        row("copy on itself", copy, "Vous essayez de recopier un taux sur lui-même", F::CopyTo);
        copy.copyTo = 7;
        row("copy accepted", copy);
        // 9: attaching
        ShareholderActionInputs attach = all(A::AttachAgreementOrTerritory);
        row("attach nothing", attach, "Vous devez choisir un contrat et/ou un territoire", F::Agreement);
        // NullAgreement is a choice like any other agreement, not the absence of one, so giving it
        // to all holders is refused too.
        attach.agreement = NullAgreement;
        row("the same agreement to all", attach, "Vous ne pouvez pas rattacher le même contrat à tous les ayants droit",
            F::Agreement);
        // With the agreement unset again the territory is enough by itself, and unlike an
        // agreement it may go to all holders.
        attach.agreement.reset();
        attach.territory = 250;
        row("a territory to all", attach);
        ShareholderActionInputs attachOne = one(A::AttachAgreementOrTerritory);
        attachOne.agreement = NullAgreement;
        row("the NULL agreement to one", attachOne);
        // 10: replacing
        ShareholderActionInputs replace = all(A::ReplaceAD);
        // The replacement is given, so the refusal can come only from the scope.
        replace.replaceBy = 6;
        row("replace everybody", replace, "Vous ne voulez sûrement pas remplacer tous les ayants droit par celui-là",
            F::Scope);
        ShareholderActionInputs replaceOne = one(A::ReplaceAD);
        row("replace by nobody", replaceOne, "Vous devez choisir un ayant droit !", F::ReplaceBy);
        replaceOne.replaceBy = 6;
        row("replace accepted", replaceOne);
        // 11: transferring
        ShareholderActionInputs transferAll = all(A::DefineCollectibleShare);
        // Both choices are filled in, which shows that the scope is refused for itself and not for
        // a missing input.
        transferAll.transferShare = TransferShare::Owned;
        transferAll.mechanicalScope = MechanicalScope::AllHolders;
        row("transfer to every holder", transferAll,
            "Cette action ne s'applique qu'à un seul acteur : choisissez \"Seulement l'acteur\"", F::Scope);
        ShareholderActionInputs transfer = one(A::DefineCollectibleShare);
        row("transfer without share", transfer, "Vous devez choisir la part à transférer (possédée ou collectable)",
            F::TransferShare);
        // Filling in the share uncovers the next check, on the mechanical rights.
        transfer.transferShare = TransferShare::Collectable;
        row("transfer without mechanical scope", transfer,
            "Vous devez choisir quelle part de droits mécaniques à revendiquer", F::MechanicalScope);
        transfer.mechanicalScope = MechanicalScope::PublishersOnly;
        row("transfer accepted", transfer);
        // 12: duplicating
        ShareholderActionInputs cloneAll = all(A::CloneActorTo);
        // Target and role are given, but there is no holder to copy from. The focus goes to the
        // holder here, whereas transferring to all holders sends it to the scope.
        cloneAll.cloneTo = 6;
        cloneAll.cloneRole = "E";
        row("clone without holder", cloneAll, "Vous devez choisir l'acteur à cloner", F::Holder);
        ShareholderActionInputs clone = one(A::CloneActorTo);
        row("clone without target", clone, "Vous devez choisir l'acteur à créer", F::CloneTo);
        // The target is asked for before the role, so the role's refusal shows only once the
        // target is set.
        clone.cloneTo = 6;
        row("clone without role", clone, "Vous devez lui attribuer un rôle", F::CloneRole);
        clone.cloneRole = "SE";
        row("clone accepted", clone);
        // 13 to 15
        row("force no letter", all(A::ForceChain), "Vous devez indiquer un lettrage", F::ForcedLetter);
        row("no fixed share", all(A::GiveFixedShares), "Vous n'avez renseigné aucune part", F::FixedShares);
        ShareholderActionInputs fixed = all(A::GiveFixedShares);
        fixed.fixedShares[3] = 0.0; // a 0 typed is a share given
        row("a fixed share of 0", fixed);
        ShareholderActionInputs raise = one(A::RaiseShareTo100);
        row("complete nothing", raise, "Aucun droit sélectionné", F::RaiseShareTypes);
        // 0 and 11 lie just outside the range of 1 to 10. A list with nothing but unknown types
        // counts as an empty one.
        raise.raiseShareTypes = {0, 11};
        row("complete unknown types", raise, "Aucun droit sélectionné", F::RaiseShareTypes);
        raise.raiseShareTypes = {10};
        row("complete the special split", raise);
        ShareholderActionInputs raiseAll = all(A::RaiseShareTo100);
        // Type 5 is valid, so it is again the scope that is refused.
        raiseAll.raiseShareTypes = {5};
        row("complete for every holder", raiseAll,
            "Cette action ne s'applique qu'à un seul acteur : choisissez \"Seulement l'acteur\"", F::Scope);
        // 16 comes last: after the action's own checks
        ShareholderActionInputs control = all(A::ForceChain);
        // The control condition is ticked without a yes or no, and the letter is missing too. The
        // letter must be reported first.
        control.byControl = true;
        row("undecided control after the action's check", control, "Vous devez indiquer un lettrage", F::ForcedLetter);
        control.forcedLetter = "b";
        row("undecided control", control, "Vous n'avez pas indiqué si l'acteur devait être contrôlé ou non",
            F::ConditionControlled);
        // false is a decision, different from a value left unset, and so it is accepted.
        control.controlled = false;
        row("control off", control);
        // Accepted with no yes or no given: the action itself does not ask for the one that the
        // condition needs.
        ShareholderActionInputs setControlled = all(A::SetControlled);
        row("define controlled", setControlled);
    }
    // Runs once for each row of the table above.
    void checks()
    {
        QFETCH(ShareholderActionInputs, in);
        QFETCH(QString, message);
        QFETCH(int, focus);
        const std::optional<ShareholderRefusal> r = CheckShareholderAction(in);
        if (message.isEmpty()) {
            // The text may be evaluated even when the check passes, so it must not read r while r
            // is empty.
            QVERIFY2(!r, r ? qPrintable(r->message) : "");
            return;
        }
        // Leaves the test if there is no refusal, before r is read below.
        QVERIFY(r);
        QCOMPARE(r->message, message);
        // Both sides are compared as int because the column stores the focus that way.
        QCOMPARE(int(r->focus), focus);
    }

    // The question is asked in one case: removal, for all holders, with no condition. The other
    // rows each change one of these.
    void removingAsksFirst_data()
    {
        QTest::addColumn<ShareholderActionInputs>("in");
        QTest::addColumn<bool>("asks");
        QTest::newRow("every holder, no condition") << all(A::DeleteAD) << true;
        ShareholderActionInputs byRole = all(A::DeleteAD);
        byRole.byRole = true;
        byRole.role = "SE";
        QTest::newRow("with a role condition") << byRole << false;
        ShareholderActionInputs byControl = all(A::DeleteAD);
        byControl.byControl = true;
        // Asking for holders that are not controlled is still a condition, although the value is
        // false.
        byControl.controlled = false;
        QTest::newRow("with a control condition") << byControl << false;
        QTest::newRow("one holder") << one(A::DeleteAD) << false;
        QTest::newRow("another action") << all(A::ModifyRole) << false;
    }
    void removingAsksFirst()
    {
        QFETCH(ShareholderActionInputs, in);
        QFETCH(bool, asks);
        QCOMPARE(AsksBeforeRemoving(in), asks);
        // The question carries the row count it is given; 12 is just a number to look for.
        QVERIFY(RemoveEveryHolderQuestion(12).contains("12 lignes"));
    }

    // The result keeps the order of the loop, so the expected list must name the actions in that
    // order too. An action added later has to be put in the loop to be covered.
    void oneHolderActions()
    {
        QList<A> need;
        for (A a : {A::CheckOnly, A::ModifyRole, A::DeleteAD, A::Merge, A::CopyShares, A::AttachAgreementOrTerritory,
                    A::ReplaceAD, A::DefineCollectibleShare, A::CloneActorTo, A::RaiseShareTo100, A::GiveFixedShares,
                    A::ForceChain, A::SetControlled})
            if (NeedsOneHolder(a))
                need << a;
        QCOMPARE(need, (QList<A>{A::ReplaceAD, A::DefineCollectibleShare, A::CloneActorTo, A::RaiseShareTo100}));
        // Types inside the range give a column name. 0 and 11, on either side of it, give an empty
        // string and not an error.
        QCOMPARE(ShareTypeColumn(4), QString("mechowned"));
        QCOMPARE(ShareTypeColumn(10), QString("qpspecialsplitrate"));
        QCOMPARE(ShareTypeColumn(0), QString());
        QCOMPARE(ShareTypeColumn(11), QString());
    }

    // The holder is checked before the role. Each input filled in uncovers the next refusal, until
    // none is left.
    void addHolderChecks()
    {
        AddHolderInputs in;
        QCOMPARE(CheckAddHolder(in)->message, QString("Vous devez choisir un acteur"));
        QCOMPARE(int(CheckAddHolder(in)->focus), int(F::Holder));
        in.holder = 3;
        QCOMPARE(CheckAddHolder(in)->message, QString("Rôle à définir vide"));
        QCOMPARE(int(CheckAddHolder(in)->focus), int(F::NewRole));
        in.role = "SE";
        QVERIFY(!CheckAddHolder(in));
    }

    // --- chain letters ------------------------------------------------------------

    void chainLetters()
    {
        // Numbers start at 1, and the flag chooses letters or digits. Letters end at 26 with Z and
        // digits at 99, which keeps a chain's mark to two characters. Beyond the end, and for 0,
        // the result is empty, and it neither starts again at A nor goes on to AA.
        QCOMPARE(ChainLetter(1, true), QString("A"));
        QCOMPARE(ChainLetter(2, true), QString("B"));
        QCOMPARE(ChainLetter(26, true), QString("Z"));
        QCOMPARE(ChainLetter(27, true), QString());
        QCOMPARE(ChainLetter(1, false), QString("1"));
        QCOMPARE(ChainLetter(2, false), QString("2"));
        QCOMPARE(ChainLetter(99, false), QString("99"));
        QCOMPARE(ChainLetter(100, false), QString());
        QCOMPARE(ChainLetter(0, true), QString());
    }
};

VESK_TEST_MAIN(TestWorkshopChecks)
#include "tst_workshop_checks.moc"
