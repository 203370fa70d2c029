#pragma once
// The work sheet's own rules: the first-contract date kept before a post,
// the names of generated documents, where its layout values live, and the
// questions asked at closing about every pending edit, whose saves go to
// the server together or not at all.

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/i18n/ResourceString.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vesk {

namespace FicheOeuvre {
VESK_DECLARE_RESOURCESTRING(Cap_FicheOeuvre);
VESK_DECLARE_RESOURCESTRING(Ask_SaveModificationsToThisWork);
VESK_DECLARE_RESOURCESTRING(Err_NothingSaved);
} // namespace FicheOeuvre

// Before a post of the work row: an empty first-contract date takes the
// contract date; a filled one is never changed.
void KeepFirstContractDate(db::DataSet& work);

// Where the sheet keeps its layout.
inline constexpr const char* WorkSheetName = "FFicheOeuvre";
QString ActiveRightsTemplateValue(); // FFicheOeuvre\ActiveRightsTemplate
QString RoyaltiesVGVisibleValue();   // FFicheOeuvre\RoyaltiesVGVisible
QString DefaultTerritorySetting(const QString& workstationId);
QString ShowTreeSetting(const QString& workstationId);

// One data set that may hold a pending edit when the sheet closes, with
// the question asked about it and the fields that find its row again.
struct PendingEdit {
    QString question;
    db::Query* dataSet = nullptr;
    QStringList keyFields;
    std::function<void()> beforePost = {}; // what the owner does before each post
};

// The close query: in the given order, for each data set being edited or
// inserted, asks its question with Yes, No and Cancel: Yes saves it, No
// drops the edit, Cancel asks nothing more and keeps the sheet open. Every
// save runs in one transaction, committed when the questions end; when a
// save fails, nothing is saved, the edits saved before it are pending again,
// the failure is shown, and the sheet stays open. True when the sheet may
// close.
bool AskPendingEdits(db::Connection& connection, const QList<PendingEdit>& edits);

} // namespace vesk
