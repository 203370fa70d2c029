// The list windows, known to the main window by their class names.
#include "ListWorks.h"

#include "shell/FormHost.h"

namespace vesk {

void RegisterLists()
{
    RegisterFormClass(QStringLiteral("TFListWorks"), [] { return new TFListWorks; });
}

} // namespace vesk
