// The list windows, known to the main window by their class names.
#include "ListRights.h"
#include "ListWorks.h"
#include "ListeExports.h"

#include "shell/FormHost.h"

namespace vesk {

void RegisterLists()
{
    RegisterFormClass(QStringLiteral("TFListWorks"), [] { return new TFListWorks; });
    RegisterFormClass(QStringLiteral("TFRights"), [] { return new TFRights; });
    RegisterFormClass(QStringLiteral("TFListeExports"), [] { return new TFListeExports; });
}

} // namespace vesk
