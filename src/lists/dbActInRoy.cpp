/*
 * Builds the column catalogue for a holder's royalty rates by work, with idroyalty as the key. The
 * captions for idad, idoeu and titrelong come from GlobalResourceStrings; the rest are declared
 * here.
 */
#include "dbActInRoy.h"

#include "GlobalResourceStrings.h"

namespace vesk {

namespace dbActInRoy {
// idroyalty has captions in dbActInCtr too. The namespace of each catalogue keeps the equal names
// apart, so a new caption belongs inside it.
VESK_RESOURCESTRING(dbActInRoy, idroyalty_short, "idroyalty");
VESK_RESOURCESTRING(dbActInRoy, idroyalty_long, "idroyalty");
VESK_RESOURCESTRING(dbActInRoy, code_short, "code");
VESK_RESOURCESTRING(dbActInRoy, code_long, "code");
VESK_RESOURCESTRING(dbActInRoy, datedepot_short, "datedepot");
VESK_RESOURCESTRING(dbActInRoy, datedepot_long, "datedepot");
VESK_RESOURCESTRING(dbActInRoy, amountgenerated_short, "amountgenerated");
VESK_RESOURCESTRING(dbActInRoy, amountgenerated_long, "amountgenerated");
} // namespace dbActInRoy

using namespace dbActInRoy;
namespace G = GlobalResourceStrings;

TSLTable CreateSLTable_ActInRoy()
{
    TSLTable t;
    AddSLField(t, TSLField::create(QStringLiteral("idroyalty"), idroyalty_short.text(), idroyalty_long.text(), true));
    AddSLField(t, TSLField::create(QStringLiteral("idad"), G::idad_short.text(), G::idad_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("idoeu"), G::idoeu_short.text(), G::idoeu_long.text(), false));
    // Only the name and captions are set here, no expression: the list's owner has to recognise
    // titrelong by this exact text.
    AddSLField(
        t, TSLField::create(QStringLiteral("titrelong"), G::titrelong_short.text(), G::titrelong_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("code"), code_short.text(), code_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("datedepot"), datedepot_short.text(), datedepot_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("amountgenerated"), amountgenerated_short.text(),
                                   amountgenerated_long.text(), false));
    return t;
}

} // namespace vesk
