// Resource strings of another unit, registered at static initialisation.
#include "platform/i18n/ResourceString.h"

namespace vesk::test {
VESK_RESOURCESTRING(DataModule, Msg_ReadingParameters, "Lecture des paramètres...");
VESK_RESOURCESTRING(About, Err_Http, "Erreur HTTP : %s");
VESK_RESOURCESTRING(dbWorks, titre_short, "Titre");
// Used by a static initialiser of the test's unit before it may have been
// registered: the French text must already be there.
QString earlyUse()
{
    return Err_Http;
}
} // namespace vesk::test
