#pragma once
// The steps every configuration page takes for each of its data sets: post
// or cancel it when it is being edited or inserted, and on a close ask
// whether to save it (Yes posts, No cancels, Cancel keeps the edit and the
// window).

#include "platform/db/DataSet.h"

#include <QString>

namespace vesk {

void PostIfEditing(db::DataSet& ds);
void CancelIfEditing(db::DataSet& ds);
void AskToSave(db::DataSet& ds, const QString& question, bool& canClose);

} // namespace vesk
