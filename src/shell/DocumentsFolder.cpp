// The documents folder of the running program, from its data module's
// configuration.
#include "DocumentServices.h"

#include "DataModule.h"

#include <QDir>

namespace vesk {

QString DocumentsFolder()
{
    QString configured;
    if (DM && DM->fCfg.isActive() && DM->fCfg.fieldIndex("path_documents") >= 0)
        configured = DM->fCfg.text("path_documents");
    return DocumentsFolderOf(configured, DM ? DM->CurrentFolder : QDir::currentPath());
}

} // namespace vesk
