// The list windows, known to the main window by their class names.
#include "ListsRegistration.h"

#include "ListRights.h"
#include "ListWorks.h"
#include "ListeAD.h"
#include "ListeBMDocs.h"
#include "ListeContrats.h"
#include "ListeExports.h"

#include "shell/FormHost.h"

namespace vesk {

void RegisterLists()
{
    RegisterFormClass(QStringLiteral("TFListWorks"), [] { return new TFListWorks; });
    RegisterFormClass(QStringLiteral("TFRights"), [] { return new TFRights; });
    RegisterFormClass(QStringLiteral("TFListeExports"), [] { return new TFListeExports; });
    RegisterListeAD();
    RegisterListeContrats();
    RegisterBMdocsLists();
}

} // namespace vesk
