/*
 * Passes over null pointers and data sets that hold no edit, so a caller may list all its sets
 * without checking them first. Nothing here catches an exception: a refused post leaves the loop
 * at once.
 */
#include "PendingEdits.h"

namespace vesk {

void PostPending(const QList<db::DataSet*>& dataSets)
{
    for (db::DataSet* ds : dataSets)
        if (ds && HasPendingChanges(*ds))
            ds->post();
}

void CancelPending(const QList<db::DataSet*>& dataSets)
{
    for (db::DataSet* ds : dataSets)
        if (ds && HasPendingChanges(*ds))
            ds->cancel();
}

bool ResolvePendingEdits(const QList<PendingEdit>& edits, const std::function<PendingChoice(const PendingEdit&)>& ask,
                         AfterStay afterStay)
{
    bool canClose = true;
    for (const PendingEdit& e : edits) {
        if (!e.dataSet || !HasPendingChanges(*e.dataSet))
            continue;
        if (e.show)
            e.show();
        switch (ask(e)) {
        case PendingChoice::Save: e.dataSet->post(); break;
        case PendingChoice::Discard: e.dataSet->cancel(); break;
        case PendingChoice::Stay:
            // The row stays in edit untouched; the flag is never set back to true, so a later Save
            // or Discard can't let the window close.
            canClose = false;
            if (afterStay == AfterStay::Stop)
                return false;
            break;
        }
    }
    return canClose;
}

} // namespace vesk
