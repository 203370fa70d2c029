/*
 * Tests backups against a fixture database: the composed file name, the folder taken from the
 * setting or by default, the name passed in by an unattended run, and the failure path. init()
 * gives each test a new fixture, sets the workstation W under which the folder setting is stored,
 * and opens a configuration row with the prefix ARCHIVE. A recording prompter takes the place of
 * message boxes, so the tests can compare what the user would have been told.
 */
#include "admin/Backup.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Main.h"
#include "shell/Utils.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

using namespace vesk;

class TestBackup : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Borrowed from m_f, so it is valid between init() and cleanup().
    TDM* m_dm = nullptr;

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_dm = m_f->dm.get();
        m_dm->WorkstationId = "W";
        m_dm->PgConnection1.exec("INSERT INTO config (lastversiondbupdate, prefixbackup) VALUES ('11.1.0', 'ARCHIVE')");
        m_dm->fCfg.setSql("SELECT * FROM config");
        m_dm->fCfg.setUpdateTable("config");
        m_dm->fCfg.open();
    }
    void cleanup() { m_f.reset(); }

    void names()
    {
        const QDateTime t(QDate(2023, 2, 28), QTime(14, 5, 9));
        // A prefix brings its own underscore in front of the one before the database name, hence
        // two with ARCHIVE and one with an empty prefix. The time runs from year to second without
        // separators.
        QCOMPARE(ComposeBackupName("/b/", "ARCHIVE", "vesk", t), QString("/b/ARCHIVE__vesk_20230228140509"));
        QCOMPARE(ComposeBackupName("/b/", "", "vesk", t), QString("/b/_vesk_20230228140509"));
    }

    void backupToTheConfiguredFolder()
    {
        QTemporaryDir dir;
        SetSetting("W.BackupFolder", dir.path()); // no trailing separator: one is added
        test::RecordingPrompter prompts;
        TFBackup w;
        QCOMPARE(w.DoBackup(QString()), 0);
        QVERIFY(w.lastFile.startsWith(dir.path() + "/ARCHIVE__" + m_f->db.name() + "_"));
        QVERIFY(w.lastFile.endsWith(".backup"));
        QFile f(w.lastFile);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(5), QByteArray("PGDMP")); // a custom-format dump
        QVERIFY(QFile::exists(dir.filePath("backup.log")));
        QCOMPARE(prompts.messages, QStringList{"Sauvegarde effectuée / " + w.lastFile});
        // The password must not stay in the program's environment once the dump has run.
        QVERIFY(qEnvironmentVariableIsEmpty("PGPASSWORD"));
    }

    // No backup folder chosen: the file and its log go to the user's
    // documents folder (made when missing), not to the working folder.
    void backupWithoutAFolderGoesToTheDocuments()
    {
        QTemporaryDir home, work;
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", home.path().toLocal8Bit());
        const QString before = QDir::currentPath();
        QDir::setCurrent(work.path());
        m_dm->CurrentFolder = work.path() + "/";
        test::RecordingPrompter prompts;
        TFBackup w;
        const int result = w.DoBackup(QString());
        // The folder and HOME are put back before the first check, because a failing QCOMPARE
        // returns at once and would leave them changed for the tests that follow.
        QDir::setCurrent(before);
        qputenv("HOME", realHome);
        QCOMPARE(result, 0);
        const QString documents = QDir(home.path()).filePath("Documents");
        QCOMPARE(QFileInfo(w.lastFile).absolutePath(), documents);
        QVERIFY(QFile::exists(w.lastFile));
        QVERIFY(QFile::exists(QDir(documents).filePath("backup.log")));
        QCOMPARE(QDir(work.path()).entryList(QDir::Files), QStringList());
    }

    void unattendedNameAndFailure()
    {
        QTemporaryDir dir;
        test::RecordingPrompter prompts;
        TFBackup w;
        QCOMPARE(w.DoBackup(dir.filePath("nightly.backup")), 0);
        QVERIFY(QFile::exists(dir.filePath("nightly.backup.backup"))); // the extension is appended anyway
        // A database that does not exist makes the dump fail.
        m_dm->DBName = "no_such_database";
        m_dm->ProgramFolder = dir.path() + "/";
        TFBackup failing;
        QVERIFY(failing.DoBackup(dir.filePath("x")) != 0);
        QVERIFY(prompts.messages.last().startsWith("Il semble qu'une erreur se soit produite pendant la sauvegarde : "
                                                   "résultat = "));
        QVERIFY(prompts.messages.last().endsWith("Le fichier \"backup.log\" contient un diagnostic"));
    }
    // The backup of the command line: nobody is asked anything (no box
    // waits for an answer) and the program's exit status says it failed;
    // without the dump program the script is zipped and not left behind.
    void unattendedBackup()
    {
        RegisterBackup();
        QTemporaryDir dir;
        test::RecordingPrompter prompts;
        m_dm->DBName = "no_such_database";
        int status = 0;
        {
            QEventLoop loop; // the program's loop, which the failure ends
            // Queued so that the command starts once the loop is running; an exit requested before
            // that would be lost.
            QTimer::singleShot(0, [&] { RunCommand(MainCommands::Backup, nullptr, {dir.filePath("nightly")}); });
            // Ends the wait after 20 seconds. The code -100 fails the check for a positive status,
            // so a run that hangs is reported as a failure.
            QTimer::singleShot(20000, &loop, [&] { loop.exit(-100); });
            status = loop.exec();
        }
        QVERIFY2(status > 0, qPrintable(QString::number(status)));
        QCOMPARE(prompts.messages, QStringList());

        TFBackup zip;
        // With no dump program set, DoBackup takes the path that ends in a zip; the database name
        // is made valid again for this second half.
        zip.dumpProgram.clear();
        m_dm->DBName = m_f->db.name();
        QCOMPARE(zip.DoBackup(dir.filePath("nuit")), 0);
        QVERIFY(QFile::exists(dir.filePath("nuit.zip")));
        QVERIFY(!QFile::exists(dir.filePath("backup.sql")));
    }
};

VESK_GUI_TEST_MAIN(TestBackup)
#include "tst_backup.moc"
