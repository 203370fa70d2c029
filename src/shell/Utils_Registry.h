#pragma once
// A user's small preferences under "userconfig" of the program's key, and
// the reset that wipes that key. The registry of the original program is a
// QSettings store: "Software\<organisation>\<application>" is the settings
// of that application ("Software\Zel\Vesk" is QSettings("Zel", "Vesk")),
// "Software\<organisation>" the organisation-wide settings, and every
// further backslash-separated part a group.

#include <QString>

#include <memory>

class QSettings;

namespace vesk {

// The program's key, "Software\Zel\Vesk"; set by the data module before any
// window exists. The user-config routines throw a Failure while it is empty.
extern QString RegistryPrefix;

bool UserConfigValueExists(const QString& name);
// Empty when absent or when the value is not a string.
QString ReadUserConfigString(const QString& name);
void WriteUserConfigString(const QString& name, const QString& value);
// Stored as the integer 1 or 0; any non-zero integer reads true, anything
// else (absent, a string) false.
bool ReadUserConfigBool(const QString& name);
void WriteUserConfigBool(const QString& name, bool value);
// A secret protected for the current user (see UserSecrets.h). A stored
// value that cannot be unprotected is taken as the secret itself.
QString ReadUserConfigSecret(const QString& name);
// Writes nothing when the secret cannot be protected: never in clear.
void WriteUserConfigSecret(const QString& name, const QString& value);

// Deletes the key with all its subkeys and values.
void DeleteRegistryKey(const QString& path);

// The settings of a registry key path, with the key's group begun; null for
// a path that is not under "Software\<organisation>".
std::unique_ptr<QSettings> OpenRegistryKey(const QString& path);
// A value name as a single QSettings key: "%", "\" and "/" percent-encoded,
// so that "FListWorks\ActiveTemplate" stays one value and makes no group.
QString EncodeRegistryValueName(const QString& name);
QString DecodeRegistryValueName(const QString& key);

} // namespace vesk
