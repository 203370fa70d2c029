#pragma once
// What a list of share-chain rows (table copyrightad, alias "aiw") can show:
// the rows in which a rights holder has a share or a role, with their work,
// territories, general contract and shares. Serves the rights-holder sheet
// and the share-chain rows under each work of a group.
#include "frameSmartList.h"

namespace vesk {

TSLTable CreateSLTable_ActInCop();

class TSmartListHelper_ActInCop {
public:
    static void AddFieldCallback(TfrmSmartList& Sender, QString& fieldname);
};

} // namespace vesk
