#pragma once
// The data sets of a record sheet that hold unsaved changes (a row being
// edited or inserted), and the sheet's three ways out: post them all, cancel
// them all, or ask about each one when the window closes.

#include "platform/db/DataSet.h"

#include <QList>
#include <QString>

#include <functional>

namespace vesk {

inline bool HasPendingChanges(const db::DataSet& ds)
{
    return ds.isEditing();
}

// Posts, in the given order, each data set with pending changes. A post the
// data set or the server refuses raises: the sets after it are left as they
// are, the ones before stay posted.
void PostPending(const QList<db::DataSet*>& dataSets);
// Cancels, in the given order, each data set with pending changes.
void CancelPending(const QList<db::DataSet*>& dataSets);

enum class PendingChoice { Save, Discard, Stay };

struct PendingEdit {
    db::DataSet* dataSet = nullptr;
    QString question;
    // Brings the part of the window that shows the data set to the front
    // before the question (may be empty).
    std::function<void()> show;
};

enum class AfterStay {
    Stop,      // the first "stay" ends the examination
    AskTheRest // every pending data set is asked all the same
};

// The close question: for each data set with pending changes, in order,
// shows its part and asks. Save posts it, Discard cancels it; the answers
// given stay applied whatever comes next. True when the window may close,
// false when some answer was Stay. A refused post raises.
bool ResolvePendingEdits(const QList<PendingEdit>& edits, const std::function<PendingChoice(const PendingEdit&)>& ask,
                         AfterStay afterStay);

} // namespace vesk
