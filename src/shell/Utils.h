#pragma once
// Small routines the windows share: money rounding, IPI check digits,
// version comparison, the external-program runner and progress texts.
// The settings table, the session switches, the database translations and
// the window opener, which need the data module, join them here.

#include "Ravav32.h" // Round2, the IPI check digits and StripLeadingZeros, widget-free

#include <QString>
#include <QStringList>
#include <QVariant>

class QProgressBar;

namespace vesk {

// 0 for a null or invalid variant and for anything that is not a number.
double VarToFloatOrZero(const QVariant& value);
// "yyyymmdd" to "dd-mm-yyyy"; any other length gives "error : " + text.
QString FormatCompactDate(const QString& text);

// Starts the program (no shell: the arguments are passed as they are) in the
// working folder and waits for it, checking every `stepMs` whether the
// application is terminating. Returns the exit code; 259 when the
// application terminates first (the program is left running), -1 when it
// cannot be started ("Error starting …" is shown) or when it crashes.
int ExecuteAndWait(const QString& program, const QString& workingFolder, const QStringList& arguments,
                   int stepMs = 5000);

// major "." minor ["." third] [suffix of non-digits]; false (and "Bad version
// format : …" shown) when the text is not a version; the outputs are then
// left untouched.
bool ParseVersion(const QString& text, QString& major, QString& minor, QString& third, QString& suffix);
// True when a is newer than b: major, minor and third part as integers,
// then the suffix as text ("11.001.22k" is newer than "11.001.22").
bool IsNewer(const QString& a, const QString& b);

// Sets the position (and the text "n/max (p %)") at most about a hundred
// times over the bar's range, and always at its maximum.
void UpdateProgressBar(QProgressBar* bar, int n);

// --- through the data module's connection (DM) -------------------------------
// Each replaces the statement of DM->qAlter; database errors reach the caller.

// The server's just-in-time compilation, around bulk work (the audit trail's
// switch is shell/AuditSwitch.h).
void SetJitOff();
void SetJitOn();

// The token/value table `settings`; per-workstation tokens begin with
// DM->WorkstationId and a dot.
bool SettingExists(const QString& token);
QString GetSetting(const QString& token);
void SetSetting(const QString& token, const QString& value);
// True for "1", "OUI", "YES" and "TRUE" in any case.
bool GetSettingBool(const QString& token);

// A text of table `translations`; a token missing there is added with its
// default text (the token without a leading "_prefix_"), which is returned.
QString GetTranslation(const QString& language, const QString& context, const QString& token);

} // namespace vesk
