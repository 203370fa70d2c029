#pragma once
// What a list of the registration messages received for works (table
// importdetails, alias "aiw") can show, and the callback that fetches the
// third party's name.
#include "frameSmartList.h"

namespace vesk {

TSLTable CreateSLTable_Messages();

class TSmartListHelper_Messages {
public:
    static void AddFieldCallback(TfrmSmartList& Sender, QString& fieldname);
};

} // namespace vesk
