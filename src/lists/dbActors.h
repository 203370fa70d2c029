#pragma once
// What the rights-holders list (table ad, alias "a") can show. The list
// window turns some fields into expressions (see ListeAD.h); the catalogue
// has no field callback of its own.
#include "frameSmartList.h"

namespace vesk {

TSLTable CreateSLTable_Actors();

} // namespace vesk
