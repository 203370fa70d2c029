#pragma once
// Saving the whole database into one file with PostgreSQL's dump program,
// from the window or unattended (the command line's backup=).

#include "AdminRegistration.h"
#include <QDateTime>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace vesk {

// The file name the window composes: backup folder, prefix, database and
// time ("ARCHIVE__vesk_20230228140509"), without extension.
QString ComposeBackupName(const QString& folder, const QString& prefix, const QString& database, const QDateTime& when);
// The dump program: beside the program, else on the path, else in the
// server tools' folder; empty when there is none.
QString FindDumpProgram(const QString& programFolder);

class TFBackup : public QWidget {
    Q_OBJECT
public:
    explicit TFBackup(QWidget* parent = nullptr);

    // One backup: with an empty name, the name is composed from the
    // settings; ".backup" (".zip" for the script) is appended in every case. The window closes when
    // it ends. Returns the dump program's result (-1 when it could not run).
    int DoBackup(const QString& Filename);

    QPushButton* bStart;
    QLabel* lStatus;
    QProgressBar* pb;
    QString lastFile; // the file written by the last run
    // The server's dump program; without it the backup is a plain SQL
    // script of the program's own, packed into a zip archive.
    QString dumpProgram;

private:
    int zipBackup(const QString& archive);
};

// Registers the backup window with the main window (single instance) and
// the unattended backup of the first show.
void RegisterBackup();

} // namespace vesk
