// The workstation and user pages of the configuration window, opened
// through the program's registration: this workstation's folders written by
// OK and a close but not by "Annuler", the user's preferences likewise and
// only once the page was shown (the bug tracker's token protected, never in
// clear), and the advanced list, where only this workstation's settings can
// be deleted.
#include "admin/Configuration.h"
#include "admin/frameConfigAdvanced.h"
#include "admin/frameConfigFolders.h"
#include "admin/frameConfigPersonalPreferences.h"
#include "app/Registration.h"
#include "platform/grid/DataNavigator.h"
#include "platform/grid/FieldEditors.h"
#include "shell/FormHost.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/Screenshot.h"
#include "testsupport/TestMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>

using namespace vesk;

class TestConfigSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;

    TFConfiguration* open(const QString& entry)
    {
        auto* w = qobject_cast<TFConfiguration*>(ShowOrCreateForm(QStringLiteral("TFConfiguration")));
        if (w)
            w->ShowPage(entry);
        return w;
    }
    QString settings()
    {
        return m_f->scalar("SELECT string_agg(token || '=' || COALESCE(value, '<null>'), ';' ORDER BY token) "
                           "FROM settings");
    }

private Q_SLOTS:
    void initTestCase() { RegistryPrefix = QStringLiteral("Software\\Zel\\Vesk"); }
    void init()
    {
        DeleteRegistryKey(RegistryPrefix);
        m_f = std::make_unique<test::DataModuleFixture>();
        m_f->dm->WorkstationId = QStringLiteral("WS1");
        m_f->exec("INSERT INTO config (lastversiondbupdate, path_documents) VALUES ('x', '/docs')");
        m_f->exec("INSERT INTO settings (token, value) VALUES ('WS1.folder_catalogexports', '/exports'), "
                  "('WS1.BackupFolder', '/sauvegardes'), ('WS2.skin', 'Lilian'), ('global', 'sans point')");
        m_f->dm->OpenLookups();
        RegisterAllSubsystems();
    }
    void cleanup()
    {
        for (QWidget* w : FormHost::current().forms())
            delete w;
        if (DM->fCfg.isActive())
            DM->fCfg.close();
        m_f.reset();
    }

    // "Annuler" writes nothing; a close writes the folders: an emptied
    // exports folder keeps the stored one, an emptied backup folder is
    // stored empty; the documents folder belongs to the configuration row,
    // which OK posts.
    void foldersWrittenByOkAndByACloseNotByCancel()
    {
        test::RecordingPrompter prompts;
        const QString stored = settings();
        QPointer<TFConfiguration> w = open(QStringLiteral("Dossiers"));
        TfrmConfigFolders* page = w->frmConfigFolders;
        QCOMPARE(page->eCatalogExports->text(), QString("/exports"));
        QCOMPARE(page->eBackupFolder->text(), QString("/sauvegardes"));
        QCOMPARE(page->eUserDir->text(), QString());
        QCOMPARE(page->eDocuments->text(), QString("/docs"));
        QString started;
        page->folderDialog = [&started](QWidget*, const QString& start) {
            started = start;
            return QStringLiteral("/home/zel/%1 dossier");
        };
        page->choose(page->eUserDir);
        page->choose(page->eDocuments);
        QCOMPARE(started, QString("/docs"));
        QVERIFY(DM->fCfg.isEditing()); // as if typed
        test::Screenshot(w, "configuration-dossiers");
        QTest::mouseClick(w->BAnnuler, Qt::LeftButton);
        QCOMPARE(prompts.messages, QStringList());
        QTRY_VERIFY(!w);
        QCOMPARE(settings(), stored);
        QCOMPARE(m_f->scalar("SELECT path_documents FROM config"), QString("/docs"));

        w = open(QStringLiteral("Dossiers"));
        page = w->frmConfigFolders;
        QCOMPARE(page->eUserDir->text(), QString()); // what is stored
        page->eCatalogExports->clear();
        page->eBackupFolder->clear();
        page->folderDialog = [](QWidget*, const QString&) { return QStringLiteral("/home/zel/%1 dossier"); };
        page->choose(page->eUserDir);
        w->close(); // the close box
        QTRY_VERIFY(!w);
        QCOMPARE(settings(), QString("WS1.BackupFolder=;WS1.folder_catalogexports=/exports;"
                                     "WS1.userdir=/home/zel/%1 dossier;WS2.skin=Lilian;global=sans point"));

        w = open(QStringLiteral("Dossiers"));
        w->frmConfigFolders->eCatalogExports->setText(QStringLiteral("/exports/2025"));
        w->frmConfigFolders->folderDialog = [](QWidget*, const QString&) { return QStringLiteral("/docs/générés"); };
        w->frmConfigFolders->choose(w->frmConfigFolders->eDocuments);
        QTest::mouseClick(w->BOk, Qt::LeftButton);
        QTRY_VERIFY(!w);
        QCOMPARE(m_f->scalar("SELECT value FROM settings WHERE token = 'WS1.folder_catalogexports'"),
                 QString("/exports/2025"));
        QCOMPARE(m_f->scalar("SELECT path_documents FROM config"), QString("/docs/générés"));
        QCOMPARE(prompts.messages, QStringList());
    }

    // A workstation that never stored its folders: empty edits, and its
    // tokens appear in the advanced list once the window has been closed.
    void newWorkstationStoresAtTheFirstClose()
    {
        DM->WorkstationId = QStringLiteral("WS9");
        QPointer<TFConfiguration> w = open(QStringLiteral("Dossiers"));
        QCOMPARE(w->frmConfigFolders->eCatalogExports->text(), QString());
        QCOMPARE(w->frmConfigFolders->eBackupFolder->text(), QString());
        w->ShowPage(QStringLiteral("Avancé"));
        db::Query& list = w->frmConfigAdvanced->qSettings;
        QStringList tokens;
        for (int r = 0; r < list.rowCount(); ++r)
            tokens << list.valueAt(r, u"token").toString();
        QCOMPARE(tokens, (QStringList{"WS1.BackupFolder", "WS1.folder_catalogexports", "WS2.skin"})); // with a dot
        test::Screenshot(w, "configuration-avance");
        w->close();
        QTRY_VERIFY(!w);
        w = open(QStringLiteral("Avancé"));
        QCOMPARE(w->frmConfigAdvanced->qSettings.rowCount(), 5); // WS9.BackupFolder and WS9.userdir
    }

    // The advanced list deletes this workstation's settings only.
    void onlyThisWorkstationsSettingsAreDeleted()
    {
        test::RecordingPrompter prompts;
        QPointer<TFConfiguration> w = open(QStringLiteral("Avancé"));
        TfrmConfigAdvanced* page = w->frmConfigAdvanced;
        QVERIFY(page->qSettings.locate({"token"}, {"WS2.skin"}));
        prompts.answers << Answer::Yes;
        page->navSettings->click(grid::DataNavigator::Delete);
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages.at(1),
                 QString("Ce réglage appartient à un autre poste : seul ce poste peut le supprimer."));
        QCOMPARE(m_f->scalar("SELECT count(*) FROM settings WHERE token = 'WS2.skin'"), QString("1"));
        QCOMPARE(page->qSettings.rowCount(), 3);

        prompts.clear();
        QVERIFY(page->qSettings.locate({"token"}, {"WS1.BackupFolder"}));
        prompts.answers << Answer::No << Answer::Yes;
        page->navSettings->click(grid::DataNavigator::Delete); // the confirmation answered No
        QCOMPARE(page->qSettings.rowCount(), 3);
        page->navSettings->click(grid::DataNavigator::Delete);
        QCOMPARE(prompts.messages, (QStringList{"Supprimer l'enregistrement ?", "Supprimer l'enregistrement ?"}));
        QCOMPARE(page->qSettings.rowCount(), 2);
        QCOMPARE(m_f->scalar("SELECT count(*) FROM settings WHERE token = 'WS1.BackupFolder'"), QString("0"));
        QVERIFY(!page->navSettings->button(grid::DataNavigator::Insert)
                || !page->navSettings->button(grid::DataNavigator::Insert)->isVisible());
    }

    // Preferences are written only once their page was shown, by OK or a
    // close, never after "Annuler"; the token is kept protected.
    void preferencesWrittenOnlyOnceShown()
    {
        test::RecordingPrompter prompts;
        const QStringList names{"Period_ViewPeriods", "Period_ViewDates", "Period_ViewSACEMDistNumber", "MantisToken"};
        QPointer<TFConfiguration> w = open(QStringLiteral("Dossiers"));
        QTest::mouseClick(w->BOk, Qt::LeftButton); // the page never shown
        QTRY_VERIFY(!w);
        // OK with nothing edited writes the folders all the same
        QCOMPARE(m_f->scalar("SELECT value || '|' || (SELECT value FROM settings WHERE token = 'WS1.BackupFolder') "
                             "FROM settings WHERE token = 'WS1.userdir'"),
                 QString("|/sauvegardes"));
        for (const QString& name : names)
            QVERIFY2(!UserConfigValueExists(name), qPrintable(name));

        for (bool ok : {false, true}) {
            w = open(QStringLiteral("Préférences personnelles"));
            TfrmConfigPersonalPreferences* page = w->frmConfigPersonalPreferences;
            QVERIFY(page->PersonalPrefsLoaded);
            QVERIFY(!page->cViewDates->isChecked()); // never stored: unticked
            QCOMPARE(page->eMantisToken->echoMode(), QLineEdit::Password);
            page->cViewDates->click();
            page->eMantisToken->setText(QStringLiteral("jeton-%1-secret"));
            Q_EMIT page->eMantisToken->textEdited(page->eMantisToken->text());
            if (ok)
                test::Screenshot(w, "configuration-preferences");
            QTest::mouseClick(ok ? w->BOk : w->BAnnuler, Qt::LeftButton);
            QTRY_VERIFY(!w);
            for (const QString& name : names)
                QCOMPARE(UserConfigValueExists(name), ok);
        }
        QVERIFY(ReadUserConfigBool("Period_ViewDates"));
        QVERIFY(!ReadUserConfigBool("Period_ViewPeriods"));
        // the stored value is not the token
        const QString stored = ReadUserConfigString("MantisToken");
        QVERIFY(!stored.isEmpty());
        QVERIFY(!stored.contains("jeton"));
        QCOMPARE(ReadUserConfigSecret("MantisToken"), QString("jeton-%1-secret"));

        w = open(QStringLiteral("Préférences personnelles"));
        QVERIFY(w->frmConfigPersonalPreferences->cViewDates->isChecked());
        QCOMPARE(w->frmConfigPersonalPreferences->eMantisToken->text(), QString("jeton-%1-secret"));
        QCOMPARE(prompts.messages, QStringList());
    }
};

VESK_GUI_TEST_MAIN(TestConfigSettings)
#include "tst_configsettings.moc"
