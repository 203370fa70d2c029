#pragma once
// What the list of catalogue exports (table exports, alias "e") can show,
// and the callback that counts the works of each export.
#include "frameSmartList.h"

namespace vesk {

TSLTable CreateSLTable_Exports();

class TSmartListHelper_Exports {
public:
    static void AddFieldCallback(TfrmSmartList& Sender, QString& fieldname);
};

} // namespace vesk
