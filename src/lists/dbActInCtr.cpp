/*
 * Builds the column catalogue for a holder's royalty rates by contract: four fields, each with a
 * name, a short and a long caption, and a flag that marks idroyalty as the key.
 */
#include "dbActInCtr.h"

#include "GlobalResourceStrings.h"

namespace vesk {

namespace dbActInCtr {
VESK_RESOURCESTRING(dbActInCtr, idroyalty_short, "idroyalty");
VESK_RESOURCESTRING(dbActInCtr, idroyalty_long, "idroyalty");
VESK_RESOURCESTRING(dbActInCtr, idcontrat_short, "idcontrat");
VESK_RESOURCESTRING(dbActInCtr, idcontrat_long, "idcontrat");
} // namespace dbActInCtr

using namespace dbActInCtr;
namespace G = GlobalResourceStrings;

TSLTable CreateSLTable_ActInCtr()
{
    TSLTable t;
    // The last argument is the key flag, true here alone. Both captions come from text(), so
    // swapping short and long would still compile.
    AddSLField(t, TSLField::create(QStringLiteral("idroyalty"), idroyalty_short.text(), idroyalty_long.text(), true));
    AddSLField(t, TSLField::create(QStringLiteral("idcontrat"), idcontrat_short.text(), idcontrat_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("idad"), G::idad_short.text(), G::idad_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("nomcontratgeneral"), G::nomcontratgeneral_short.text(),
                                   G::nomcontratgeneral_long.text(), false));
    return t;
}

} // namespace vesk
