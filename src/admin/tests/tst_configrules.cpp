// What the workstation pages write and may delete, and which template
// files are missing.
#include "admin/frameConfigDocumentTemplatesRules.h"
#include "admin/frameConfigFoldersRules.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vesk;

// Checks three sets of plain rules with neither database nor window: which settings the folders
// page stores, which stored tokens a workstation may delete, and which template files are absent
// from the disk. The first two are table driven, each _data slot feeding rows to the slot of the
// same name. The third works on a real temporary folder.
class TestConfigRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void folderSettings_data()
    {
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("backup");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("all three") << "/cat"
                                   << "/me"
                                   << "/bak"
                                   << QStringList{"WS.folder_catalogexports=/cat", "WS.userdir=/me",
                                                  "WS.BackupFolder=/bak"};
        QTest::newRow("no exports folder: the stored one stays")
            << ""
            << "/me"
            << "/bak" << QStringList{"WS.userdir=/me", "WS.BackupFolder=/bak"};
        QTest::newRow("empty user and backup folders are stored")
            << "/cat"
            << ""
            << "" << QStringList{"WS.folder_catalogexports=/cat", "WS.userdir=", "WS.BackupFolder="};
    }
    void folderSettings()
    {
        QFETCH(QString, catalog);
        QFETCH(QString, user);
        QFETCH(QString, backup);
        QFETCH(QStringList, written);
        QStringList got;
        // Each write is flattened to token=value so that one comparison covers the tokens, the
        // values and their order.
        for (const SettingWrite& w : FolderSettingsToWrite("WS", catalog, user, backup))
            got << w.token + "=" + w.value;
        QCOMPARE(got, written);
    }

    void workstationSetting_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("ours");
        QTest::newRow("ours") << "ABC.userdir" << true;
        QTest::newRow("another workstation") << "ABD.userdir" << false;
        // Shares the prefix ABC, so only a comparison that includes the dot tells the two apart.
        QTest::newRow("a longer id beginning like ours") << "ABCD.userdir" << false;
        QTest::newRow("no name after the dot") << "ABC." << false;
        QTest::newRow("the id without a dot") << "ABC" << false;
        QTest::newRow("case differs") << "abc.userdir" << false;
    }
    void workstationSetting()
    {
        QFETCH(QString, token);
        QFETCH(bool, ours);
        QCOMPARE(IsWorkstationSetting(token, "ABC"), ours);
        QVERIFY(!IsWorkstationSetting(token, QString())); // no workstation owns anything
    }

    void missingTemplates()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath("a.docx"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        const QString here = dir.filePath("a.docx"), gone = dir.filePath("b.docx");
        // The file that exists and the empty name are dropped, the absent file named twice is
        // reported once, and a folder counts as missing because it is no file.
        QCOMPARE(MissingTemplateFiles({here, gone, "", gone, dir.path()}), (QStringList{gone, dir.path()}));
        // The folder is given even though the file itself is absent.
        QCOMPARE(TemplateStartFolder(gone), dir.path());
        QCOMPARE(TemplateStartFolder(QString()), QString());
    }
};

QTEST_GUILESS_MAIN(TestConfigRules)
#include "tst_configrules.moc"
