#pragma once
// What the workstation settings pages write and may delete, without widgets.
// A workstation's tokens are its id, a dot and the setting's name.

#include <QList>
#include <QString>

namespace vesk {

struct SettingWrite {
    QString token, value;
    bool operator==(const SettingWrite&) const = default;
};

// The settings the folders page stores for a workstation: the catalogue
// exports folder only when given (an empty one keeps what is stored), the
// user and backup folders always, even empty.
QList<SettingWrite> FolderSettingsToWrite(const QString& workstationId, const QString& catalogExports,
                                          const QString& userDir, const QString& backupDir);

// Whether a token belongs to that workstation (the advanced page deletes
// only those).
bool IsWorkstationSetting(const QString& token, const QString& workstationId);

} // namespace vesk
