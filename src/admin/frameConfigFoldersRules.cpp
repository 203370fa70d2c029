/*
 * Builds the workstation-prefixed tokens of the folder settings and recognises tokens carrying
 * such a prefix, without reading or writing any setting itself.
 */
#include "frameConfigFoldersRules.h"

namespace vesk {

QList<SettingWrite> FolderSettingsToWrite(const QString& workstationId, const QString& catalogExports,
                                          const QString& userDir, const QString& backupDir)
{
    const QString prefix = workstationId + QLatin1Char('.');
    QList<SettingWrite> writes;
    if (!catalogExports.isEmpty())
        writes.push_back({prefix + QStringLiteral("folder_catalogexports"), catalogExports});
    writes.push_back({prefix + QStringLiteral("userdir"), userDir});
    writes.push_back({prefix + QStringLiteral("BackupFolder"), backupDir});
    return writes;
}

bool IsWorkstationSetting(const QString& token, const QString& workstationId)
{
    // Including the dot keeps similar ids apart: for "PC1", "PC1.userdir" matches, but
    // "PC10.userdir" and the bare "PC1." do not.
    return !workstationId.isEmpty() && token.size() > workstationId.size() + 1
           && token.startsWith(workstationId + QLatin1Char('.'));
}

} // namespace vesk
