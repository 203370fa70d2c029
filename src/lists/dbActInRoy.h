#pragma once
// What a list of a rights holder's royalty rates by work (table
// royaltiesad) can show. The list's owner turns the work's fields into
// select items: the catalogue has no field callback of its own.
#include "frameSmartList.h"

namespace vesk {

TSLTable CreateSLTable_ActInRoy();

} // namespace vesk
