/*
 * Puts the overwrite question to the caller's callback when the target file already exists, and
 * takes a missing callback as a refusal.
 */
#include "catalogexport_files.h"

#include "platform/i18n/ResourceString.h"

#include <QFileInfo>

namespace vesk {

VESK_RESOURCESTRING(catalogexport_files, Ask_OverwriteFile, "Le fichier %s existe déjà, l'écraser ?");

QString OverwriteQuestion(const QString& fileName)
{
    return Ask_OverwriteFile.format({fileName});
}

bool ConfirmOverwrite(const TOverwriteQuestion& ask, const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return true;
    return ask && ask(OverwriteQuestion(fileName));
}

} // namespace vesk
