#pragma once
// The workshop's actions on the shareholders of a group's works, without
// the window: which share-chain rows an action takes (every holder of the
// group or one, narrowed by role, chain letter and control), the checks
// before a run, the actions that change the chosen rows in one statement,
// the four that redistribute shares (merging a holder's rows, transferring
// the controlled shares to one holder, duplicating a holder's rows to
// another holder, completing works to 100 %), and the adding of a holder to
// every work of the group.
//
// Every value reaches the server as a parameter; the only texts written
// into the statements are column names of the fixed lists below, the role
// lists and the condition fragments of this file.

#include "Workshop.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace vesk {

namespace frameAtelierActionSurActeurs {
VESK_DECLARE_RESOURCESTRING(Err_YouMustChooseAnAction);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseShareholderToWhichApplyAction);
VESK_DECLARE_RESOURCESTRING(Err_RoleIsEmpty);
VESK_DECLARE_RESOURCESTRING(Err_ChooseShareholderToWhichApplyAction);
VESK_DECLARE_RESOURCESTRING(Err_ConditionalRoleNotDefined);
VESK_DECLARE_RESOURCESTRING(Err_ConditionalChainNotDefined);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseARateToCopyFrom);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseARateToCopyTo);
VESK_DECLARE_RESOURCESTRING(Err_YouTryToCopyARoleToItself);
VESK_DECLARE_RESOURCESTRING(Err_CantAttacheSameAgreementToAllShareholders);
VESK_DECLARE_RESOURCESTRING(Err_MustChoosePROAgreementOrTerritory);
VESK_DECLARE_RESOURCESTRING(Err_CantReplaceAllAdByThisOne);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseADForReplace);
VESK_DECLARE_RESOURCESTRING(Err_OneHolderOnly);
VESK_DECLARE_RESOURCESTRING(Err_ChooseShareToTransfer);
VESK_DECLARE_RESOURCESTRING(Err_ChooseMechSharesToClaim);
VESK_DECLARE_RESOURCESTRING(Err_ChooseActorToClone);
VESK_DECLARE_RESOURCESTRING(Err_ChooseActorToCreate);
VESK_DECLARE_RESOURCESTRING(Err_ChooseARole);
VESK_DECLARE_RESOURCESTRING(Err_NoForcedLetter);
VESK_DECLARE_RESOURCESTRING(Err_ActionADGiveFixedShares_NoSharesGiven);
VESK_DECLARE_RESOURCESTRING(Err_ActionADRaiseShare100percent_NoShareSelected);
VESK_DECLARE_RESOURCESTRING(Err_BadControlledCondition);
VESK_DECLARE_RESOURCESTRING(Ask_RemoveEveryHolder);
VESK_DECLARE_RESOURCESTRING(Msg_ActionOnShareholders);
VESK_DECLARE_RESOURCESTRING(Msg_NbLines);
VESK_DECLARE_RESOURCESTRING(Msg_ImpactLine);
VESK_DECLARE_RESOURCESTRING(Msg_XNewLinesCreated);
VESK_DECLARE_RESOURCESTRING(str_ClaimControlledActorsShares);
VESK_DECLARE_RESOURCESTRING(Text_CloneTitle);
VESK_DECLARE_RESOURCESTRING(Err_CloneFailed);
VESK_DECLARE_RESOURCESTRING(Err_MustChooseAnActor);
VESK_DECLARE_RESOURCESTRING(ask_AddActor);
VESK_DECLARE_RESOURCESTRING(Err_AddCondition);
VESK_DECLARE_RESOURCESTRING(msg_addActor);
} // namespace frameAtelierActionSurActeurs

// The thirteen actions of the page, in its order.
enum class ShareholderAction {
    None,
    CheckOnly,                  // "Voir l'impact"
    ModifyRole,                 // "Modifier son rôle en "
    DeleteAD,                   // "Retirer l'ayant droit des oeuvres"
    Merge,                      // "Fusionner les lignes d'un même acteur ..."
    CopyShares,                 // "Recopier des parts copyright"
    AttachAgreementOrTerritory, // "Rattacher un contrat général"
    ReplaceAD,                  // "Remplacer par l'acteur"
    DefineCollectibleShare,     // "Lui transférer les parts"
    CloneActorTo,               // "Dupliquer vers l'acteur..."
    RaiseShareTo100,            // "Lui donner des parts pour compléter les œuvres à 100%"
    GiveFixedShares,            // "Donner des parts fixes"
    ForceChain,                 // "Forcer le lettrage"
    SetControlled,              // "Définir le caractère :"
};
// The four actions that need the holder of "Seulement l'acteur".
bool NeedsOneHolder(ShareholderAction action);

enum class HolderScope { None, AllHolders, OneHolder };
enum class TransferShare { None, Collectable, Owned };
enum class MechanicalScope { None, PublishersOnly, AllHolders };

// The entry of the general agreements' list that stands for no agreement.
inline constexpr int NullAgreement = -1;

// Role classes of the redistribution.
inline const QStringList PublisherRoles = {QStringLiteral("E"), QStringLiteral("SE"), QStringLiteral("ES"),
                                           QStringLiteral("ADM"), QStringLiteral("CE")};
inline const QStringList AuthorRoles = {QStringLiteral("A"),  QStringLiteral("C"),  QStringLiteral("CA"),
                                        QStringLiteral("AC"), QStringLiteral("AD"), QStringLiteral("AR")};

// The shares the duplication splits, in the order of its boxes "MechPoss",
// "MechColl", "PerfPoss", "PerfColl", "DEPsacem", "DRMsacem", "PHONOsacem".
inline const QStringList CloneShareColumns = {QStringLiteral("mechowned"),   QStringLiteral("mechcoll"),
                                              QStringLiteral("perfowned"),   QStringLiteral("perfcoll"),
                                              QStringLiteral("qpdepsacem"),  QStringLiteral("qpdrmsacem"),
                                              QStringLiteral("qpphonosacem")};
// The fixed shares, in the order of their boxes "MechPoss", "MechColl",
// "PerfPoss", "PerfColl", "SyncPoss", "SyncColl".
inline const QStringList FixedShareColumns = {QStringLiteral("mechowned"), QStringLiteral("mechcoll"),
                                              QStringLiteral("perfowned"), QStringLiteral("perfcoll"),
                                              QStringLiteral("syncowned"), QStringLiteral("synccoll")};
// The ten share columns of a row, by share type 1 to 10 (ShareTypeColumns).
QString ShareTypeColumn(int shareType);

// What the page's inputs say, read afresh at every run.
struct ShareholderActionInputs {
    ShareholderAction action = ShareholderAction::None;
    HolderScope scope = HolderScope::None;
    std::optional<int> holder; // "Seulement l'acteur"

    // Conditions, each applied only when ticked.
    bool byRole = false;
    QString role;
    bool byControl = false;
    std::optional<bool> controlled; // undecided: nullopt
    bool byLetter = false;
    QString letter;

    QString newRole;   // "Modifier son rôle en "
    QString mergeRole; // the merge's role to set
    int copyFrom = 0;  // share types 1..10, 0: none chosen
    int copyTo = 0;
    std::optional<int> agreement; // NullAgreement: the "NULL" entry
    std::optional<int> territory; // a territory's TIS number or a country group's id
    std::optional<int> replaceBy;
    TransferShare transferShare = TransferShare::None;
    MechanicalScope mechanicalScope = MechanicalScope::None;
    bool respectLetters = false;
    std::optional<int> cloneTo;
    QString cloneRole;
    bool cloneTransfer = false;
    std::array<double, 7> clonePercents{};              // by CloneShareColumns
    QList<int> raiseShareTypes;                         // share types 1..10
    std::array<std::optional<double>, 6> fixedShares{}; // by FixedShareColumns; empty boxes nullopt
    QString forcedLetter;
    bool setControlledTo = true;

    bool anyCondition() const { return byRole || byControl || byLetter; }
};

// --- lookups of the page ----------------------------------------------------------

// Holders with a row in the group's works (idad, nom, codeipi, codecle), by name; binds :idgroupe.
QString GroupHoldersLookupSql();
// Every role of roles (role, label: libelle, or libelle_en when not
// French), and every role of the group's chains missing there, labelled
// "?? " + code + " ??", by lower-cased label; binds :idgroupe.
QString ConditionRolesSql(bool french);
// Every holder (idad, nom, codecle, codeipi, controlled), by name.
QString AllHoldersSql();
// The territories not obsolete (tisn, nom or nom_en) and the country groups
// (their id in tisn, their name + " [G]"), by upper-cased name; "key" tells
// them apart ("T" or "G" followed by the number).
QString TerritoriesSql(bool french);

// The input a refusal points the user to.
enum class ShareholderInput {
    Action,
    Scope,
    NewRole,
    Holder,
    ConditionRole,
    ConditionLetter,
    MergeRole,
    CopyFrom,
    CopyTo,
    Agreement,
    ReplaceBy,
    TransferShare,
    MechanicalScope,
    CloneTo,
    CloneRole,
    ForcedLetter,
    FixedShares,
    RaiseShareTypes,
    ConditionControlled,
};
struct ShareholderRefusal {
    QString message;
    ShareholderInput focus;
};

// The checks before an action, in their order; the first that fails.
std::optional<ShareholderRefusal> CheckShareholderAction(const ShareholderActionInputs& in);

// The rows an action takes, as a condition on copyrightad aliased "c", with
// its parameters: the rows of the group's works, then the ticked
// conditions, then the holder of "Seulement l'acteur".
struct RowSelection {
    QString where;
    SqlParams params;
};
RowSelection SelectedRows(int idgroupe, const ShareholderActionInputs& in);
// How many rows the selection takes now.
int CountSelectedRows(db::Connection& c, int idgroupe, const ShareholderActionInputs& in);

// Removing every holder of every work of the group (all holders, no
// condition) wipes the group's share chains: the page asks first.
bool AsksBeforeRemoving(const ShareholderActionInputs& in);
QString RemoveEveryHolderQuestion(int rows);

// What a run leaves to the window.
struct ShareholderRun {
    QString failure;          // to show in a message box; empty when none
    bool refreshWorks = true; // the sheet's works list is refreshed
};

// Runs a checked action (raises GroupFailure with the refusal when the
// inputs do not pass the checks, before anything is written or logged).
// Logs an empty line and "Action sur les ayants droit", then the action's
// lines. A failing statement of the single-statement family and of the
// transfer is logged as "Erreur: %s"; the merge and the duplication roll
// back everything they wrote and return their failure for a box; a failing
// completion returns its failure and leaves the works list alone.
ShareholderRun RunShareholderAction(db::Connection& c, int idgroupe, const ShareholderActionInputs& in,
                                    const ActionLog& log);

// --- adding a holder to every work ---------------------------------------------

enum class AddHolderCondition {
    None,
    Always,                // "Toujours"
    UnlessPresent,         // "Seulement si l'AD n'est pas déjà présent dans l'oeuvre"
    UnlessPresentWithRole, // "... avec ce rôle"
};
struct AddHolderInputs {
    std::optional<int> holder;
    AddHolderCondition condition = AddHolderCondition::UnlessPresent;
    QString role;
    QString letter;
    bool controlled = false;
    std::optional<int> agreement; // NullAgreement stores no agreement
    std::optional<int> territory;
};
// "Vous devez choisir un acteur" (focus Holder), "Rôle à définir vide" (focus NewRole).
std::optional<ShareholderRefusal> CheckAddHolder(const AddHolderInputs& in);
// Inserts one row for the holder in each work concerned (one statement);
// logs an empty line, "Ajout d'un acteur" and the count, or "Erreur: %s".
// Raises GroupFailure without writing or logging anything when the inputs
// are refused or the condition is not given. The rows inserted, -1 after a
// failure.
int AddHolderToWorks(db::Connection& c, int idgroupe, const AddHolderInputs& in, const ActionLog& log);

} // namespace vesk
