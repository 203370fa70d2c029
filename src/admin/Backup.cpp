/*
 * Saves the database to one file, from the window's button or from a command run without a user.
 * DoBackup settles the file name, then either runs the dump program as a separate process or, when
 * none was found, hands over to zipBackup, which writes an SQL script and packs it. Both report
 * through lStatus and Prompter and return 0 on success. The unattended command swaps in a console
 * prompter before it creates the window and turns the result into the program's exit status.
 */
#include "Backup.h"

#include "admin/PlainDump.h"
#include "admin/RestoreRules.h"
#include "platform/i18n/ResourceString.h"

#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "shell/Prompter.h"
#include "shell/Ravav32.h"
#include "shell/Utils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(Backup, Msg_BackupDone, "Sauvegarde effectuée");
VESK_RESOURCESTRING(Backup, Msg_Compressing, "Compression...");
VESK_RESOURCESTRING(Backup, Err_BackupFailed,
                    "Il semble qu'une erreur se soit produite pendant la sauvegarde : résultat = %d\r\nLe fichier "
                    "\"%sbackup.log\" contient un diagnostic");
} // namespace

// The folder must already end with a slash, as it is joined as is. The prefix brings its own
// underscore before the fixed one, hence the double underscore; without a prefix the name starts
// with one, as in "_vesk_20230228140509".
QString ComposeBackupName(const QString& folder, const QString& prefix, const QString& database, const QDateTime& when)
{
    const QString p = prefix.isEmpty() ? QString() : prefix + u'_';
    return folder + p + u'_' + database + u'_' + when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString FindDumpProgram(const QString& programFolder)
{
    return FindDatabaseTool(programFolder, QStringLiteral("pg_dump"));
}

// The dump program is looked up once, when the window is created.
TFBackup::TFBackup(QWidget* parent) : QWidget(parent), dumpProgram(FindDumpProgram(DM->ProgramFolder))
{
    setWindowTitle(QStringLiteral("Sauvegarde"));
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
    auto* v = new QVBoxLayout(this);
    bStart = new QPushButton(QStringLiteral("Démarrer la sauvegarde"), this);
    bStart->setObjectName(QStringLiteral("BStart"));
    bStart->setDefault(true);
    bStart->setMinimumHeight(60);
    v->addWidget(bStart, 1);
    lStatus = new QLabel(this);
    v->addWidget(lStatus);
    pb = new QProgressBar(this);
    pb->setValue(0);
    v->addWidget(pb);
    // An empty name asks DoBackup to compose one from the settings.
    connect(bStart, &QPushButton::clicked, this, [this] { DoBackup(QString()); });
}

int TFBackup::DoBackup(const QString& Filename)
{
    // Closes the window on each way out, early returns and exceptions included.
    struct CloseAtEnd {
        QWidget* w;
        ~CloseAtEnd() { w->close(); }
    } closeAtEnd{this};

    QString folder;
    QString name = Filename;
    if (name.isEmpty()) {
        QString prefix;
        if (DM->fCfg.isActive()) {
            // Rereads the row so that a prefix changed since it was opened is used.
            DM->fCfg.refresh();
            prefix = DM->fCfg.text(u"prefixbackup");
        }
        folder = QDir::fromNativeSeparators(GetSetting(DM->WorkstationId + QStringLiteral(".BackupFolder")));
        // Without a chosen folder, the user's documents: never the folder
        // the program happened to be started from.
        if (folder.isEmpty()) {
            folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
            QDir().mkpath(folder);
        }
        // ComposeBackupName puts no separator between folder and name.
        if (!folder.endsWith(u'/'))
            folder += u'/';
        name = ComposeBackupName(folder, prefix, DM->DBName, QDateTime::currentDateTime());
    }
    lStatus->setText(QStringLiteral("Sauvegarde en cours..."));
    // Lets the label paint before the wait below blocks this thread.
    QCoreApplication::processEvents();

    const QString dump = dumpProgram;
    if (dump.isEmpty())
        return zipBackup(name + QStringLiteral(".zip"));
    name += QStringLiteral(".backup");
    lastFile = name;

    // The password and certificates go to the dump program's environment
    // alone; the program's own environment is left as it is.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const db::ConnectionParams& p = DM->PgConnection1.params();
    if (!p.password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), p.password);
    if (!DM->SSLPrefix.isEmpty()) {
        env.insert(QStringLiteral("PGSSLCERT"), DM->SSLPrefix + QStringLiteral(".crt"));
        env.insert(QStringLiteral("PGSSLKEY"), DM->SSLPrefix + QStringLiteral(".key"));
    }
    // Without a positive port the variable is not set here, and the dump program falls back on its
    // environment or default.
    if (p.port > 0)
        env.insert(QStringLiteral("PGPORT"), QString::number(p.port));
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setWorkingDirectory(DM->ProgramFolder);
    // folder is filled only for a composed name; with a name given by the caller, the log goes to
    // the program folder.
    proc.setStandardErrorFile(
        QDir(folder.isEmpty() ? DM->ProgramFolder : folder).filePath(QStringLiteral("backup.log")));
    // The archive is written through -f, so standard output is of no use. The progress lines of -v
    // go to standard error, hence to the log.
    proc.setStandardOutputFile(QProcess::nullDevice());
    // -F c asks for the custom archive format, -Z9 for the highest compression, and each -T leaves
    // out one table.
    proc.start(dump, {QStringLiteral("-v"), QStringLiteral("-F"), QStringLiteral("c"), QStringLiteral("-f"), name,
                      QStringLiteral("-Z9"), QStringLiteral("-T"), QStringLiteral("zdroits"), QStringLiteral("-T"),
                      QStringLiteral("zquoteparts"), QStringLiteral("-U"), DM->DBUser, QStringLiteral("-h"), p.host,
                      DM->DBName});
    int result = -1;
    // Ten seconds are allowed for the start; past that, result keeps its -1.
    if (proc.waitForStarted(10000)) {
        // waitForFinished gives false on each 5-second timeout, so a long dump goes round again
        // until the process has stopped.
        while (!proc.waitForFinished(5000) && proc.state() != QProcess::NotRunning) {}
        // A crashed process has no meaningful exit code and counts as -1.
        result = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    }
    if (result != 0) {
        ShowMessage(Err_BackupFailed.format({QString::number(result), folder}), MessageKind::Error);
        return result;
    }
    lStatus->setText(Msg_BackupDone);
    Prompter::current().notify(Msg_BackupDone, name);
    return 0;
}

int TFBackup::zipBackup(const QString& archive)
{
    // The script is written beside the archive and goes once packed: a
    // plain copy of the whole database is not left lying in the folder.
    lastFile = archive;
    const QString script = QDir(QFileInfo(archive).absolutePath()).filePath(QStringLiteral("backup.sql"));
    // ShowFailures reports an exception from the dump or the packing and gives false, which
    // becomes -1 below.
    const bool ok = ShowFailures([&] {
        // Declared before the script is written, so its destructor also removes a half-written
        // script when an exception unwinds the lambda.
        struct RemoveScript {
            QString path;
            ~RemoveScript() { QFile::remove(path); }
        } removeScript{script};
        WritePlainDump(DM->PgConnection1, script, [this](const QString& object, int percent) {
            lStatus->setText(object);
            pb->setValue(percent);
            // The window repaints during the dump, but clicks wait: a second press on the start
            // button cannot begin a backup inside this one.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        lStatus->setText(Msg_Compressing);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        ZipOneFile(archive, script, QStringLiteral("backup.sql"));
    });
    if (!ok)
        return -1;
    lStatus->setText(Msg_BackupDone);
    Prompter::current().notify(Msg_BackupDone, archive);
    return 0;
}

void RegisterBackup()
{
    RegisterFormClass(QStringLiteral("TFBackup"), [] { return new TFBackup; });
    RegisterCommand(MainCommands::Backup, [](QWidget*, const QVariantList& arguments) {
        // Nobody is there to answer a box: messages go to the standard
        // error, and the program's exit status says how the backup went.
        ConsolePrompter console;
        Prompter::install(&console);
        int result = -1;
        {
            // The inner scope destroys the window while the console prompter is still installed.
            TFBackup w; // an ordinary window, not a child of the main window
            // With no argument, value(0) is an invalid variant and gives an empty name, so the
            // name is composed.
            result = w.DoBackup(arguments.value(0).toString());
        }
        Prompter::install(nullptr);
        // A positive result is passed on as is, and -1 becomes 1. On success exit is not called
        // here.
        if (result != 0)
            QCoreApplication::exit(result > 0 ? result : 1);
    });
}

} // namespace vesk
