#pragma once
// What a list of quotes or invoices can show: the documents catalogue,
// the callback that turns its fields into select items (main table
// bmdocs, alias "bm"), and the look of its columns.
#include "frameSmartList.h"

namespace vesk {

TSLTable CreateSLTable_BMDocs();

class TSmartListHelper_BMDocs {
public:
    static void AddFieldCallback(TfrmSmartList& Sender, QString& fieldname);
    static void SetupColumnCallback(TfrmSmartList& Sender, grid::GridColumn& AItem);
};

} // namespace vesk
