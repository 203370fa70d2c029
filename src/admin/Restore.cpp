/*
 * Lets the user pick a backup and replaces the current database with its content, showing
 * progress, status and errors in one window. The button calls DoRestore, which asks for
 * confirmation, chooses between the external restore program and the script runner by the kind of
 * file, and passes both the same callbacks. These update the widgets and let Qt handle events
 * during the run. The report that comes back decides between the success and the failure messages.
 * RegisterRestore makes the window available by its class name.
 */
#include "Restore.h"

#include "platform/core/Failure.h"
#include "platform/i18n/ResourceString.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

#include "platform/i18n/ResourceString.h"
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
// Asked before anything is changed; an answer other than Ok ends DoRestore at once.
VESK_RESOURCESTRING(Restore, Ask_SureYouWantToRestoreDB,
                    "ATTENTION\r\nVous vous apprêtez à vider votre base actuelle pour la remplacer par le contenu de "
                    "la sauvegarde.\r\nCet action est irréversible !");
// Shown when the file is a dump but FindRestoreProgram gives back an empty path.
VESK_RESOURCESTRING(Restore, Err_BadBackupFormat,
                    "La sauvegarde ne peut pas être restaurée avec les outils disponibles (pg_restore absent)");
VESK_RESOURCESTRING(Restore, Msg_AlertTitle, "Restauration");
VESK_RESOURCESTRING(Restore, Msg_RestoringDone, "Restauration effectuée");
VESK_RESOURCESTRING(Restore, Msg_RestoringFailed, "Restauration incomplète");
VESK_RESOURCESTRING(Restore, Err_RestoredInPart,
                    "La restauration s'est terminée avec des erreurs (détail dans la fenêtre) : la base n'est "
                    "restaurée qu'en partie.");
VESK_RESOURCESTRING(Restore, Cap_ChooseBackup, "Sauvegarde à restaurer");
} // namespace

TFRestore::TFRestore(db::Connection& connection, const QString& ownerRole, const QString& programFolder,
                     QWidget* parent)
    : QWidget(parent), m_connection(connection), m_owner(ownerRole), m_programFolder(programFolder)
{
    setWindowTitle(QStringLiteral("Restaurer une sauvegarde"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* fileRow = new QHBoxLayout;
    EFile = new QLineEdit(this);
    bBrowse = new QPushButton(QStringLiteral("..."), this);
    fileRow->addWidget(EFile, 1);
    fileRow->addWidget(bBrowse);
    auto* lFile = new QLabel(QStringLiteral("Sauvegarde à restaurer..."), this);
    lFile->setObjectName(QStringLiteral("lFile"));
    form->addRow(lFile, fileRow);
    auto* stateRow = new QHBoxLayout;
    pb = new QProgressBar(this);
    pb->setRange(0, 100);
    pb->setValue(0);
    bRestore = new QPushButton(QStringLiteral("Restaurer"), this);
    bRestore->setObjectName(QStringLiteral("BRestore"));
    stateRow->addWidget(pb, 1);
    stateRow->addWidget(bRestore);
    auto* lState = new QLabel(QStringLiteral("État"), this);
    lState->setObjectName(QStringLiteral("lState"));
    form->addRow(lState, stateRow);
    v->addLayout(form);
    lStatus = new QLabel(QStringLiteral("-"), this);
    v->addWidget(lStatus);
    mErrors = new QPlainTextEdit(this);
    mErrors->setReadOnly(true);
    v->addWidget(mErrors, 1);
    resize(560, 360);

    connect(bBrowse, &QPushButton::clicked, this, [this] {
        // Cancelling the dialog gives an empty string, and the path already in the field is then
        // kept.
        const QString f = QFileDialog::getOpenFileName(this, Cap_ChooseBackup, m_programFolder);
        if (!f.isEmpty())
            EFile->setText(f);
    });
    // The path is read at the moment of the click, so one typed by hand works as well as one
    // chosen in the dialog.
    connect(bRestore, &QPushButton::clicked, this, [this] { ShowFailures([this] { DoRestore(EFile->text()); }); });
}

void TFRestore::setStatus(const QString& text)
{
    lStatus->setText(text);
    // Lets the label repaint while a restore is still running and control has not returned to the
    // event loop.
    QCoreApplication::processEvents();
}

// Returns true only when the report says the restore completed; a refusal, a missing program and a
// partial restore all give false.
bool TFRestore::DoRestore(const QString& fileName)
{
    if (Ask(Ask_SureYouWantToRestoreDB, {Answer::Ok, Answer::Cancel}, MessageKind::Warning) != Answer::Ok)
        return false;
    // Cleared after the confirmation, so a user who cancels still sees the errors of the previous
    // run.
    mErrors->clear();
    pb->setValue(0);
    RestoreSteps steps;
    steps.onStatus = [this](const QString& s) { setStatus(s); };
    steps.onProgress = [this](int percent) {
        pb->setValue(percent);
        QCoreApplication::processEvents();
    };
    RestoreReport report;
    // Only a dump needs the external program; any other kind goes to the script runner.
    if (BackupKindOf(fileName) == BackupKind::Dump) {
        const QString program = FindRestoreProgram(m_programFolder);
        // Tested before RestoreDump is called, so the database has not been touched when this
        // returns.
        if (program.isEmpty()) {
            ShowMessage(Err_BadBackupFormat, MessageKind::Error);
            return false;
        }
        report = RestoreDump(program, m_connection, m_owner, fileName, steps);
    } else {
        report = RestoreZipScript(m_connection, m_owner, fileName, steps);
    }
    // Errors are listed whether or not the restore completed, and before the failure message,
    // which sends the user to the details in the window.
    for (const QString& e : report.errors)
        mErrors->appendPlainText(e);
    if (!report.completed) {
        setStatus(Msg_RestoringFailed);
        ShowMessage(Err_RestoredInPart, MessageKind::Error);
        return false;
    }
    // Fills the bar even if the last percentage reported was below 100.
    pb->setValue(100);
    setStatus(Msg_RestoringDone);
    Prompter::current().notify(Msg_AlertTitle, Msg_RestoringDone);
    return true;
}

void RegisterRestore()
{
    // DM is read when the factory runs, not at registration, so it must be set before the first
    // window is made. The widget is created without a parent and its ownership passes to the
    // caller.
    RegisterFormClass(QStringLiteral("TFRestore"),
                      [] { return new TFRestore(DM->PgConnection1, DM->DBOwner, DM->ProgramFolder); });
}

} // namespace vesk
