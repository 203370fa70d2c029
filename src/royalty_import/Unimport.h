#pragma once
// Unimporting: what an import brought into the database is taken back, by
// the import's type, while its row stays, marked with its unimport date.
// A locked import is never touched. Each import is unimported in its own
// transaction; the questions are asked inside it, and any answer but yes
// leaves the import as it was.

#include "platform/db/Connection.h"
#include "platform/i18n/ResourceString.h"

#include <QString>

#include <optional>

namespace vesk::royalty {

VESK_DECLARE_RESOURCESTRING(askUnimportFile);
VESK_DECLARE_RESOURCESTRING(Ask_ImportWillUnmatchRights);
VESK_DECLARE_RESOURCESTRING(Msg_Caption);

// What the confirmation of a royalty import shows.
struct CreatedByImport {
    int works = 0; // rows of oeu the import created
    int codes = 0; // rows of codesoeuvres it created
    QString nomfic;
};
CreatedByImport CountCreatedByImport(db::Connection& c, int idimport);

// The user's answers to a royalty import's dialog.
struct RightsUnimportChoice {
    bool deleteWorks = false;
    bool deleteCodes = false;
};

class UnimportQuestions {
public:
    virtual ~UnimportQuestions();
    // "Désimporter ce fichier ?"
    virtual bool confirmFile() = 0;
    // The second question of a catalogue import whose works carry lines.
    virtual bool confirmUnmatchRights() = 0;
    // The dialog of a royalty import; nothing when cancelled.
    virtual std::optional<RightsUnimportChoice> askRightsImport(int idimport) = 0;
};

enum class UnimportOutcome { Unimported, Locked, Cancelled, NotHandled };

// Unimports one import (raises after rolling back on a failure).
UnimportOutcome UnimportImport(db::Connection& c, int idimport, UnimportQuestions& questions);

} // namespace vesk::royalty
