#pragma once
// What a list of works can show: the works catalogue, the callback that
// turns its fields into select items, and the contract made from a work's
// royalty rates. Serves the works list (main table oeu, alias "o") and the
// works of a group (main table oegroupes, whose filter joins oeu as "o").
#include "frameSmartList.h"

namespace vesk::db {
class Connection;
}

namespace vesk {

TSLTable CreateSLTable_Works();

class TSmartListHelper_Works {
public:
    // Some fields need pieces added once per build; call before each
    // SetupList that uses the callback.
    static void Reset();
    static void AddFieldCallback(TfrmSmartList& Sender, QString& fieldname);
};

// Asks for a name and creates a contract holding copies of the work's
// royalty rates; the new contract's id, -1 when nothing was created.
int CreateContractFromWork(int idoeu);
int CreateContractFromWork(db::Connection& connection, int idoeu);

} // namespace vesk
