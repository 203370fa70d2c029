#pragma once
// What a list of royalty lines (table rights, alias "r") can show: the
// catalogue, also read by the royalty-line sheet and the identification of
// unmatched works for its long captions, and the callback that fetches the
// derived fields from other tables.
#include "frameSmartList.h"

namespace vesk {

TSLTable CreateSLTable_Rights();

class TSmartListHelper_Rights {
public:
    static void AddFieldCallback(TfrmSmartList& Sender, QString& fieldname);
};

} // namespace vesk
