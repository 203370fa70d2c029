#pragma once
// What a list of a rights holder's royalty rates by contract (table
// royaltiesad) can show. The list's owner turns the contract's name into a
// select item: the catalogue has no field callback of its own.
#include "frameSmartList.h"

namespace vesk {

TSLTable CreateSLTable_ActInCtr();

} // namespace vesk
