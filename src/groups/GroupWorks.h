#pragma once
// Rules of the works page of the group sheet, without the window: the
// special filters of the works list (named sub-queries the list frame
// places in its statement), the registration-feedback menus, the query-bot
// hand-over, the list templates it uses, and the actions on the works.

#include "GroupSheet.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace vesk {

namespace frameFicheGroupeOeuvresDuGroupe {
VESK_DECLARE_RESOURCESTRING(text_SelectionInGroup);
VESK_DECLARE_RESOURCESTRING(Text_ExtractName);
VESK_DECLARE_RESOURCESTRING(Text_NoStatus);
VESK_DECLARE_RESOURCESTRING(Text_NoMessage);
} // namespace frameFicheGroupeOeuvresDuGroupe

// What a statement of the list frame receives from its owner: conditions
// inside its main sub-query (joined by AND), further named sub-queries,
// joins of the outer query, parameters.
struct ListPieces {
    QStringList wheres, withs, joins;
    QHash<QString, QVariant> params;
};

// The keys of the filter menu, in the menu's order.
inline const QStringList WorksFilterMenuKeys = {
    QStringLiteral("not100ownedcoll"),
    QStringLiteral("noadcontrolled"),
    QStringLiteral("filtercoeds"),
    QStringLiteral("filtercoeds2ormoreOP"),
    QStringLiteral("filtercoeds_notcoed"),
    QStringLiteral("missingchains"),
    QStringLiteral("noOriginalPublisher"),
    QStringLiteral("withProAgreement"),
    QStringLiteral("noProAgreement"),
    QStringLiteral("IPIforAll"),
    QStringLiteral("noIPI"),
};

// A chosen entry of the registration-feedback menus: the value sought
// (empty for "No status" / "No message") and the third party (-1: any).
struct FeedbackEntry {
    QString value;
    int idthirdparty = -1;
};

// The special filter of the works list, as the sheet keeps it.
struct WorksFilter {
    QString key;                           // empty: no special filter
    int holderId = 0;                      // with "actor" and "actoris=" + role
    QString queryBotCte;                   // with "querybot"
    std::optional<FeedbackEntry> feedback; // with "ByACK" and "ByACKMessage"
};

// The feedback column a key filters on: "ackcode" for "ByACK", "message"
// for "ByACKMessage", empty for any other key.
QString FeedbackColumn(const QString& key);

// The pieces of the works list (main table oegroupes, alias "og"): the
// group, the special filter, and the work itself joined as "o". A key the
// list does not know adds no filter.
ListPieces WorksFilterPieces(const WorksFilter& filter, int idgroupe);
// The pieces of a secondary list (alias "aiw"): the rows of the group's
// works; for registration feedback (mainTable "importdetails") under a
// feedback filter with a value, only the rows of the import that gave the
// work that value.
ListPieces SecondaryFilterPieces(const QString& mainTable, const WorksFilter& filter, int idgroupe);

// One line of the feedback menus' statistics.
struct FeedbackStat {
    QString value;
    QString thirdPartyName; // sortOrder 2
    int idthirdparty = -1;  // -1 for sortOrder 1
    int works = 0;
    int sortOrder = 1; // 1: over all third parties, 2: per third party
};
// The values of the works' latest feedback since their last milestone,
// counted over all third parties, then per third party; column is
// "ackcode" or "message".
QList<FeedbackStat> FeedbackStatistics(db::Connection& c, int idgroupe, const QString& column);
// "AS (3)" or "AS pour Sacem (2)".
QString FeedbackEntryCaption(const FeedbackStat& s);

// Query-bot hand-over for holders: the keys of the holders that a rule's
// sub-query (which defines querybotcte with a column idad) lists, joined by
// commas, each read back as an integer; "0" when there is none.
QString QueryBotHolderList(db::Connection& c, const QString& cteText, int idgroupe);
// Rebuilds a comma-separated list of keys from the integers it holds;
// anything else in it is dropped; "0" when nothing remains.
QString CleanIntegerList(const QString& text);
// The two substitutions of the holders list for that list.
QString QueryBotHoldersCte(const QString& list);
QString QueryBotHoldersJoin();

// --- list templates -------------------------------------------------------------

struct ListTemplateRef {
    int id = -1; // -1: none
    QString name;
    QString mainTable;
};
// The works template of that name (main table oegroupes), else the one
// named "default" (the name it returns says which was found).
ListTemplateRef FindWorksTemplate(db::Connection& c, const QString& name);
// Makes the works template named "default" when there is none (the works
// of a group, their codes, holders and company); the template found or made.
ListTemplateRef EnsureDefaultWorksTemplate(db::Connection& c);
// Every works template, ordered by name.
QList<ListTemplateRef> WorksTemplates(db::Connection& c);
// Every secondary template (virtual table actorsinworks), ordered by name.
QList<ListTemplateRef> SecondaryTemplates(db::Connection& c);
// A secondary template by name (-1 when none).
ListTemplateRef FindSecondaryTemplate(db::Connection& c, const QString& name);

// --- actions on the works of a group ----------------------------------------------
// Each runs in one transaction: a failure leaves nothing done.

// Detaches works from the group; returns the number of links removed.
int DetachWorks(db::Connection& c, int idgroupe, const QList<int>& idoeus);
// A registration milestone (now) for each work.
void InsertRegistrationMilestones(db::Connection& c, const QList<int>& idoeus);
// A new group holding these works; its key.
int CreateGroupWithWorks(db::Connection& c, const QString& name, bool temporary, const QList<int>& idoeus);
// Moves the works to a new permanent group; its key.
int ExtractWorksToNewGroup(db::Connection& c, int idgroupe, const QString& name, const QList<int>& idoeus);
// Adds works to the group, those already in it excepted; the number added.
int AddWorksToGroup(db::Connection& c, int idgroupe, const QList<int>& idoeus);

// The name of the temporary group made from a selection, and the default
// name of an extraction.
QString TempGroupName(const QString& groupName);
QString ExtractGroupName(const QString& groupName);
// A group name cut to what the table holds.
QString FitGroupName(const QString& name);
inline constexpr int GroupNameLength = 250;

// The settings token of the third party the chain tree shows by default.
QString DefaultThirdPartyToken(const QString& workstationId);
// The third party the chain tree shows: its own choice, else the
// workstation's setting, else the first of the lookup.
int ChainTreeThirdParty(int treeChoice, const std::optional<QString>& setting, int lookupFirst);

} // namespace vesk
