#pragma once
// The writes of the work sheet's smaller tabs: codes (preferred and main
// code), tags, advertising uses, and the royalty lines of the work (moved,
// tagged, deleted). Multi-statement writes run in one transaction.

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/i18n/ResourceString.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace vesk {

namespace frameFicheOeuvreCodes {
VESK_DECLARE_RESOURCESTRING(Msg_UselessForThisCodeType);
VESK_DECLARE_RESOURCESTRING(Msg_SaveCodesChanges);
} // namespace frameFicheOeuvreCodes
namespace frameFicheOeuTags {
VESK_DECLARE_RESOURCESTRING(Msg_SaveTagsChanges);
} // namespace frameFicheOeuTags
namespace frameFicheOeuvreGroupes {
VESK_DECLARE_RESOURCESTRING(Msg_SaveGroupsChanges);
} // namespace frameFicheOeuvreGroupes
namespace frameFicheOeuvreSubTitles {
VESK_DECLARE_RESOURCESTRING(Msg_SaveSubtitlesChanges);
} // namespace frameFicheOeuvreSubTitles
namespace frameFicheOeuvrePubs {
VESK_DECLARE_RESOURCESTRING(ask_SaveChanges);
VESK_DECLARE_RESOURCESTRING(Ask_RemoveThisAdvertizingUse);
} // namespace frameFicheOeuvrePubs
namespace FicheExploitationPub {
VESK_DECLARE_RESOURCESTRING(Msg_SheetNotSaved);
} // namespace FicheExploitationPub
namespace frameFicheOeuvreDroits {
VESK_DECLARE_RESOURCESTRING(Msg_ImportedRightsDelete);
VESK_DECLARE_RESOURCESTRING(Cap_Attention);
VESK_DECLARE_RESOURCESTRING(Msg_DeleteRights);
VESK_DECLARE_RESOURCESTRING(Cap_DeleteRights);
VESK_DECLARE_RESOURCESTRING(Msg_MoveRightsToWork);
VESK_DECLARE_RESOURCESTRING(Msg_NoRightsTemplate);
VESK_DECLARE_RESOURCESTRING(Msg_TemplateNotFound);
VESK_DECLARE_RESOURCESTRING(Err_Error);
} // namespace frameFicheOeuvreDroits
namespace FicheDroits {
VESK_DECLARE_RESOURCESTRING(Msg_SaveRightsChanges);
} // namespace FicheDroits

// Codes ---------------------------------------------------------------------

// Sets (or, with a null code, clears) the work's preferred code cocv on the
// work row: from browse state the row is saved at once; a row already being
// edited stays in edit for the sheet's buttons.
void SetPreferredCode(db::DataSet& work, const QVariant& code);
// The code types whose main code means nothing.
bool MainCodeIsUseless(const QString& codetype);
// Makes the code the main one of its type for the work, in one transaction:
// the other codes of that type get an empty ismain (NULL), this one true.
void SetMainCode(db::Connection& connection, int idoeu, int idcodeoeuvre);

// Tags ----------------------------------------------------------------------

void AddTagLink(db::Connection& connection, int idtag, int idoeu);
void RemoveTagLink(db::Connection& connection, int idtaglink);

// Advertising uses ----------------------------------------------------------

// Copies the use inside the server with a new key, creation time and
// creator; the copy's key.
int DuplicateAdvertisingUse(db::Connection& connection, int id);

// Royalty lines --------------------------------------------------------------

// How many of the lines (keys joined by ",") come from an import.
int CountImportedRights(db::Connection& connection, const QString& list);
// Deletes the lines in one transaction; raises after a rollback.
void DeleteRights(db::Connection& connection, const QString& list);
// Moves the lines to the work in one statement.
void MoveRightsToWork(db::Connection& connection, int idoeu, const QList<int>& idrights);
// Gives the lines a tag (a null tag removes it), one statement a line, in
// one transaction.
void TagRights(db::Connection& connection, const QVariant& idtag, const QList<int>& idrights);

} // namespace vesk
