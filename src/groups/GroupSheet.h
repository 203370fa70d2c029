#pragma once
// Rules of the group sheet that need no window: its work count and caption,
// the ISRC codes it gives to the works of the group, what closing a
// temporary group does with the answers, and the tag links of a group.

#include "platform/core/Failure.h"
#include "platform/db/Connection.h"
#include "platform/i18n/ResourceString.h"
#include "records/WorkDetails.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <stdexcept>

namespace vesk {

// A refusal or a failure of a group rule, with the text for the user.
class GroupFailure : public Failure {
public:
    using Failure::Failure;
};

namespace Atelier2 {
VESK_DECLARE_RESOURCESTRING(Caption_NewGroup);
VESK_DECLARE_RESOURCESTRING(Msg_CodesAdded);
VESK_DECLARE_RESOURCESTRING(Text_MissingPrefix);
VESK_DECLARE_RESOURCESTRING(Err_IsrcSerialsExhausted);
} // namespace Atelier2

// The number of works of a group; 0 for a group that has no key yet.
int CountWorksInGroup(db::Connection& c, const QVariant& idgroupe);
// "Grp NEW" while the record is being inserted, else "12 - Album".
QString GroupSheetCaption(bool inserting, int idgroupe, const QString& name);

// --- ISRC codes ---------------------------------------------------------------
// An ISRC is the company's prefix (country and registrant, five characters),
// the two last digits of the year and a designation of five digits, counted
// per prefix and year across the whole catalogue.

inline constexpr int IsrcDesignationDigits = 5;
inline constexpr int IsrcLastSerial = 99999;

// One company of the group's works, as the sheet's ISRC panel shows it.
struct IsrcPrefix {
    int idsociete = 0;
    QString prefix; // the company's prefix, or the "missing" text
    QString code;   // the highest code stored with that prefix and year
    int serial = 0; // the designation last used for that prefix and year
    bool missing = false;
};

// The two last digits of a year ("07").
QString IsrcYear(int year);
// prefix + year digits + serial on five digits.
QString IsrcCode(const QString& prefix, const QString& yearDigits, int serial);
// The highest designation stored with this prefix and year digits (0 when
// none), and that code; codes whose end is not a number do not count.
int HighestIsrcSerial(db::Connection& c, const QString& prefix, const QString& yearDigits, QString* code = nullptr);
// The companies of the group's works with their prefix and last serial.
QList<IsrcPrefix> ReadIsrcPrefixes(db::Connection& c, int idgroupe, int year);
// False when a company of the table has no prefix.
bool IsrcAssignmentAllowed(const QList<IsrcPrefix>& table);
// Gives a code to every work of the group that is linked to a company of the
// table and has no ISRC code yet; the serials of the table move forward.
// Each code is committed by itself, under a lock of its prefix and year, and
// taken after the highest one stored: two sheets assigning at once never
// give the same code, nor two codes to one work. Raises GroupFailure when a
// prefix has used its last designation of the year (codes given before stay).
// Returns the number of codes added.
int AssignIsrcCodes(db::Connection& c, int idgroupe, QList<IsrcPrefix>& table, int year);

// --- closing a temporary group -------------------------------------------------

enum class TemporaryGroupChoice { Delete, Keep, MakePermanent, StayOpen };
enum class UnsavedChoice { Save, Discard, StayOpen };

struct GroupClosePlan {
    bool close = false;
    bool deleteGroup = false;   // the group goes, whatever was edited
    bool makePermanent = false; // istemporary false, posted with the pending edits
    bool post = false;          // the pending edits are saved
    bool discard = false;       // the pending edits are dropped
};

// What closing the sheet does. The temporary question is asked for a
// temporary group; the unsaved question for a record being edited that is
// neither deleted nor just made permanent (which posts it).
GroupClosePlan PlanGroupSheetClose(bool isTemporary, bool isEditing,
                                   const std::function<TemporaryGroupChoice()>& askTemporary,
                                   const std::function<UnsavedChoice()>& askUnsaved);

// --- tag links of groups --------------------------------------------------------

// Links a tag to a group unless they are linked already; true when a link was added.
bool LinkTagToGroup(db::Connection& c, int idtag, int idgroupe);
// A tag link is removed as the work sheet removes one (RemoveTagLink).

} // namespace vesk
