#pragma once
// The restore window: the content of the current database replaced by the
// content of a backup the program made.

#include "admin/RestoreRules.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vesk {

class TFRestore : public QWidget {
    Q_OBJECT
public:
    // The backup goes into the connection's database; its objects are made
    // under the owner role; the restore program is looked for beside the
    // program first.
    TFRestore(db::Connection& connection, const QString& ownerRole, const QString& programFolder,
              QWidget* parent = nullptr);

    // The whole restore of the file, after the warning. Says whether every
    // statement (or the restore program) succeeded.
    bool DoRestore(const QString& fileName);

    QLineEdit* EFile;
    QPushButton* bBrowse;
    QProgressBar* pb;
    QPushButton* bRestore;
    QLabel* lStatus;
    QPlainTextEdit* mErrors;

private:
    void setStatus(const QString& text);

    db::Connection& m_connection;
    QString m_owner;
    QString m_programFolder;
};

// Registers the restore window with the main window (single instance).
void RegisterRestore();

} // namespace vesk
