#include "shell/DataModule.h"
#include "shell/Main.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/Skins.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QSet>
#include <QSettings>

using namespace vesk;

namespace {
class FListeADStub : public QLabel {
    Q_OBJECT
public:
    FListeADStub() : QLabel(QStringLiteral("acteurs")) {}
};
} // namespace

// The main window under a real X server when one is given (the test suite
// runs under a virtual one): actions, places, first show, background.
class TestMain : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    TDM* m_dm = nullptr;

    QString scalar(const QString& sql) { return m_f->scalar(sql); }

private Q_SLOTS:
    void init()
    {
        m_f = std::make_unique<test::DataModuleFixture>();
        m_dm = m_f->dm.get();
        m_dm->ProgramVersion = "11.1.0";
        m_dm->FullVersion = "11.1.0 build 1";
        m_dm->WorkstationId = "00000000000000AA.tester";
        DeleteRegistryKey(RegistryPrefix);
    }
    void cleanup() { m_f.reset(); }

    // Each action with its caption, hint and shortcut, and where it sits.
    void actionsAndPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("place");  // tab/group/menu path of the first place
        QTest::newRow("aListeAD") << "aListeAD" << "Acteurs" << "" << "rtMain/Base de données";
        QTest::newRow("aListWorks") << "aListWorks" << "Œuvres" << "" << "rtMain/Base de données";
        QTest::newRow("aImpressionCatalogues") << "aImpressionCatalogues" << "   Impression de catalogues" << ""
                                               << "rtMain/Base de données/Rapports";
        QTest::newRow("aListeImports") << "aListeImports" << "Liste des imports" << "" << "rtMain/Base de données";
        QTest::newRow("aCatalogExportv3") << "aCatalogExportv3" << "Export de catalogue (new)" << ""
                                          << "rtMain/Catalogues & copyright";
        QTest::newRow("aImprimerDecomptes") << "aImprimerDecomptes" << "Décomptes de royalties" << "Ctrl+I"
                                            << "rtMain/Droits et décomptes";
        QTest::newRow("aListeDevis") << "aListeDevis" << "Devis" << "" << "rtMain/Gestion commerciale";
        QTest::newRow("aRembAvance") << "aRembAvance" << "Liste des remboursements d'avance" << ""
                                     << "rtMain/Analyse / tracking/Analyses/SACEM";
        QTest::newRow("aRequeteSQL") << "aRequeteSQL" << "Requête SQL" << "" << "rtMain/Analyse / tracking/Analyses";
        QTest::newRow("aSwitchLanguageToEnglish") << "aSwitchLanguageToEnglish" << "Switch to english" << ""
                                                  << "rtMain/Language";
        QTest::newRow("aBackup") << "aBackup" << "Sauvegarde" << "" << "rtMain/Utilitaires";
        QTest::newRow("aFixSequences") << "aFixSequences" << "Réparer les séquences" << ""
                                       << "rtMain/Utilitaires/Autres/Nettoyages";
        QTest::newRow("bBulkImport") << "bBulkImport" << "Bulk import" << "Ctrl+Alt+B" << "rtMain/Utilitaires/Autres/DANGER";
        QTest::newRow("ainumericaImport") << "ainumericaImport" << "Import des codes ISRC iNumerica" << ""
                                          << "rtMain/Utilitaires/Autres/DANGER/Autres logiciels";
        QTest::newRow("aImportOrdresTessaro") << "aImportOrdresTessaro" << "Import des ordres Tessaro" << ""
                                              << "rtMain/Utilitaires/Autres/Spécial Tessaro";
        QTest::newRow("aSaveTranslations") << "aSaveTranslations" << "Enregistrer translations.csv" << ""
                                           << "rtMain/Utilitaires/Autres/BTavrinMenu";
        QTest::newRow("aQuitter") << "aQuitter" << "&Quitter" << "Alt+X" << "rtMain/Système";
        QTest::newRow("aAPropos") << "aAPropos" << "A propos..." << "" << "rtMain/Système";
        QTest::newRow("aReinitRegistry") << "aReinitRegistry" << "Réinitialiser les préférences personnelles" << ""
                                         << "rtSecondary/Rarement utilisé";
    }
    void actionsAndPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(QString, place);
        TFMain w;
        QAction* a = w.action(name);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut().toString(), shortcut);
        const QList<ui::RibbonPlace> places = w.ribbon()->places(a);
        QVERIFY(!places.isEmpty());
        const ui::RibbonPlace& p = places.first();
        QCOMPARE(QStringList({p.tab, p.groupTitle}).join('/') + (p.menuPath.isEmpty() ? QString() : QString("/" + p.menuPath.join(QChar(47)))),
                 place);
    }

    void everyActionExistsOnceWithItsHint()
    {
        TFMain w;
        QSet<QString> names;
        for (const ActionSpec& s : MainActions()) {
            QVERIFY2(!names.contains(s.name), s.name);
            names.insert(s.name);
            QAction* a = w.action(s.name);
            QVERIFY(a);
            if (*s.hint)
                QCOMPARE(a->statusTip(), QString::fromUtf8(s.hint));
            // a window not built yet: present and disabled
            if (s.kind != OpenKind::Own)
                QCOMPARE(a->isEnabled(), FormClassRegistered(QString(s.windowClass).section(':', 0, 0)));
            QVERIFY2(!w.ribbon()->places(a).isEmpty(), s.name);
        }
        QCOMPARE(names.size(), 73);
        for (QAction* a : {w.tileVerticalAction(), w.tileHorizontalAction(), w.cascadeAction(), w.arrangeAction()})
            QVERIFY(!a->isEnabled());  // no child window yet
        QCOMPARE(w.ribbon()->quickAccessActions().size(), 8);
    }

    void singleWindowsComeToFront()
    {
        RegisterFormClass("TFListeAD", [] { return new FListeADStub; });
        TFMain w;
        w.show();
        QAction* a = w.action("aListeAD");
        QVERIFY(a->isEnabled());
        a->trigger();
        a->trigger();
        QCOMPARE(w.childWindows().size(), 1);
        QVERIFY(w.tileVerticalAction()->isEnabled());
    }

    void firstShowAppliesTheStoredChoices()
    {
        test::RecordingPrompter prompts;
        {
            TFMain w;
            QVERIFY(w.FormShow());
            // no stored skin anywhere: the default, stored both ways
            QCOMPARE(ui::CurrentSkinName(), QString("Office2007Blue"));
            QCOMPARE(GetSetting(m_dm->WorkstationId + ".skinname"), QString("Office2007Blue"));
            QCOMPARE(OpenRegistryKey(RegistryPrefix)->value("SkinName").toString(), QString("Office2007Blue"));
            QCOMPARE(w.windowTitle(), "Vesk*64 - 11.1.0 build 1 - " + m_dm->DBName);
            QVERIFY(!w.BTavrinMenu->menuAction()->isVisible());
        }
        SetSetting(m_dm->WorkstationId + ".skinname", "Flat");
        SetSetting(m_dm->WorkstationId + ".skinpalettename", "Dark");
        OpenRegistryKey(RegistryPrefix)->setValue("SkinName", "Office2007Black");
        {
            TFMain w;
            QVERIFY(w.FormShow());
            QCOMPARE(ui::CurrentSkinName(), QString("Flat"));  // the workstation's choice wins
            QCOMPARE(ui::CurrentSkinPaletteName(), QString("Dark"));
            QVERIFY(w.bPalettes->menuAction()->isVisible());
        }
        m_dm->AbortStart = true;
        TFMain w;
        QVERIFY(!w.FormShow());
    }

    void languageSwitch()
    {
        i18n::Translations::instance().setText("en", "@Main.aListeAD.Caption", "Actors");
        TFMain w;
        w.action("aSwitchLanguageToEnglish")->trigger();
        QCOMPARE(ReadUserConfigString("language"), QString("en"));
        QCOMPARE(w.action("aListeAD")->text(), QString("Actors"));
        QVERIFY(!w.action("aSwitchLanguageToEnglish")->isVisible());
        QVERIFY(w.action("aSwitchLanguageToFrench")->isVisible());
        w.action("aSwitchLanguageToFrench")->trigger();
        QCOMPARE(w.action("aListeAD")->text(), QString("Acteurs"));
        QVERIFY(w.action("aSwitchLanguageToEnglish")->isVisible());
    }

    void constraintValidation()
    {
        test::RecordingPrompter prompts;
        m_dm->PgConnection1.exec(
            "CREATE TABLE cv (a int, b int); INSERT INTO cv VALUES (1, 1), (-1, 2);"
            "ALTER TABLE cv ADD CONSTRAINT c1 CHECK (a > 0) NOT VALID;"
            "ALTER TABLE cv ADD CONSTRAINT c2 CHECK (b > 0) NOT VALID;"
            "ALTER TABLE cv ADD CONSTRAINT c3 CHECK (b < 10) NOT VALID;");
        TFMain w;
        prompts.answers << Answer::Yes;
        w.OfferConstraintValidation();
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY(prompts.messages[0].startsWith("3 contrainte(s) non validée(s).\r\n"));
        QVERIFY(prompts.messages[1].startsWith("3 contrainte(s) à valider\r\n2 validée(s)\r\n1 non validée(s)\r\n\r\n"
                                               "Pour identifier"));
        QCOMPARE(w.UnvalidatedConstraintsText, QString("1 contrainte(s) non validées"));
        // declined: nothing runs, nothing changes
        test::RecordingPrompter again;
        TFMain w2;
        w2.OfferConstraintValidation();
        QCOMPARE(again.messages.size(), 1);
        QVERIFY(w2.UnvalidatedConstraintsText.isEmpty());
    }

    void maintenanceActions()
    {
        test::RecordingPrompter prompts;
        m_dm->PgConnection1.exec(
            "INSERT INTO oeu (idoeu) VALUES (1);"
            "INSERT INTO disques (id_disque, refprefixe, refsuffixe) VALUES (1, ' A ', '1'), (2, 'A', '1'), (3, 'B', '2');"
            "INSERT INTO doeu (iddoeu, id_disque, idoeu, refprefixe, refsuffixe) VALUES (1, 1, 1, 'A', '1'), "
            "(2, 1, 1, 'A', '1'), (3, 1, 1, NULL, NULL);");
        TFMain w;
        prompts.answers << Answer::Yes;
        w.action("aCleanupDisques")->trigger();
        // the disc without link goes (a link without reference does not stop it), the
        // duplicates keep their smallest key
        QCOMPARE(scalar("SELECT string_agg(id_disque::text, ',' ORDER BY id_disque) FROM disques"), QString("1"));
        QCOMPARE(scalar("SELECT string_agg(iddoeu::text, ',' ORDER BY iddoeu) FROM doeu"), QString("1"));
        w.action("dxBarButton7")->trigger();
        w.action("dxBarButton7")->trigger();
        QCOMPARE(scalar("SELECT count(*) FROM settings WHERE token = 'ReadyForAnn'"), QString("1"));
        w.action("aToggleDebugSQL")->trigger();
        w.action("aToggleDebugSQL")->trigger();
        QVERIFY(!w.action("aToggleDebugSQL")->isChecked());
        w.action("aForceDBUpdate")->trigger();
        QCOMPARE(prompts.messages.last(), QString("Redémarrez Vesk"));
    }

    // A failing action shows its failure once and the window goes on.
    void failuresOfActionsAreShown()
    {
        test::RecordingPrompter prompts;
        TFMain w;
        m_dm->PgConnection1.exec("DROP TABLE films CASCADE");
        prompts.answers << Answer::Yes;
        w.action("aCleanupFilms")->trigger();
        QCOMPARE(prompts.messages.size(), 2); // the question, then the failure
        QVERIFY2(prompts.messages[1].startsWith("Erreur SQL\r\nDELETE FROM films f WHERE codefilm not in"),
                 qPrintable(prompts.messages[1]));

        const QString prefix = RegistryPrefix;
        RegistryPrefix.clear();
        w.action("aSwitchLanguageToEnglish")->trigger();
        RegistryPrefix = prefix;
        QCOMPARE(prompts.messages.last(), QString("RegistryPrefix is not defined (LIB\\Utils_Registry.pas)"));
        w.action("aForceDBUpdate")->trigger();
        QCOMPARE(prompts.messages.last(), QString("Redémarrez Vesk"));
    }

    void bulkImportCallbacks()
    {
        test::RecordingPrompter prompts;
        TFMain w;
        QVERIFY(w.BulkImportStart("/data/lignes.csv", ""));
        for (int r = 1; r <= 3; ++r)
            w.BulkImportPost(r, QString("{\"A\":\"ligne %1\"}").arg(r));
        QVERIFY(w.BulkImportStop(true));
        QCOMPARE(scalar("SELECT itype || '|' || nomfic || '|' || fullfilename || '|' || tabname FROM imports"),
                 QString("BulkImport|/data/lignes.csv|/data/lignes.csv|"));
        QCOMPARE(scalar("SELECT string_agg(rownumber || data, ',' ORDER BY rownumber) FROM bulkdata b JOIN imports i "
                        "USING (idimport)"),
                 QString("1{\"A\":\"ligne 1\"},2{\"A\":\"ligne 2\"},3{\"A\":\"ligne 3\"}"));
        // an import that fails on its last row leaves neither its row nor its data
        QVERIFY(w.BulkImportStart("/data/autre.xlsx", "Feuil1"));
        w.BulkImportPost(1, "{}");
        QVERIFY(!w.BulkImportStop(false));
        QCOMPARE(scalar("SELECT count(*) FROM imports"), QString("1"));
        QCOMPARE(scalar("SELECT count(*) FROM bulkdata"), QString("3"));
        QVERIFY(!m_dm->PgConnection1.inTransaction());
        QVERIFY(prompts.messages.isEmpty());
    }

    void screenshotShowsTheWindow()
    {
        TFMain w;
        w.resize(1100, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        const QImage shot = w.grab().toImage();
        QSet<QRgb> colours;
        QHash<QRgb, int> counts;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3) {
                colours.insert(shot.pixel(x, y));
                ++counts[shot.pixel(x, y)];
            }
        int most = 0;
        for (int c : counts) most = std::max(most, c);
        QVERIFY2(colours.size() > 16, qPrintable(QString::number(colours.size())));
        QVERIFY(most < 0.9 * (shot.width() / 3 + 1) * (shot.height() / 3 + 1));
        shot.save(QDir::temp().filePath("vesk-main-window.png"));
    }
};

VESK_GUI_TEST_MAIN(TestMain)
#include "tst_main.moc"
