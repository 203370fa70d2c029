/*
 * Builds the main window on a new data module and drives it through its actions, mouse clicks and
 * keys, then checks the ribbon, languages, skins, maintenance work and the way failures are shown.
 * A RecordingPrompter takes the place of the message boxes: answers queued in it are used up by
 * questions, and the texts and details shown are kept for the checks. Language, skin and
 * RegistryPrefix outlive a window, so a change to them can reach the next test unless it is put
 * back. Qt Test runs the functions in the order they are declared, and the last one must stay
 * last.
 */
#include "app/Registration.h"
#include "platform/core/Failure.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SkinTable.h"
#include "platform/ui/Skins.h"
#include "shell/Application.h"
#include "shell/DataModule.h"
#include "shell/Main.h"
#include "shell/Utils.h"
#include "shell/Utils_Registry.h"
#include "testsupport/DataModuleFixture.h"
#include "testsupport/HttpsPeer.h"
#include "testsupport/RecordingPrompter.h"
#include "testsupport/TestMain.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

using namespace vesk;

namespace {

// Letters and words that only a French text holds.
const QRegularExpression FrenchWords(
    "[àâçéèêëîïôùûœÀÂÇÉÈÊÎÔÙŒ]|\\b(le|la|les|des|du|une|aux|et|ou|pour|avec|sans|par|sur|dans|Liste|liste|"
    "Créer|Supprimer|Modifier|Enregistrer|Fermer|Annuler|Rechercher|Oeuvres?|oeuvres?|Fiche|fiche|Ajouter|"
    "Actualiser|Nouveau|Groupes?|groupes?|Droits|droits|Contrats?|contrats?|Acteurs?|acteurs?|Imprimer|"
    "Exporter|Importer|Rapports|Autres|Nettoyages|Fonctions|Utilitaires|Analyse|Recherche|Outils|Montant)\\b");

// Every text of the main window's ribbon and of the menus it owns.
QStringList ribbonTexts(TFMain& w)
{
    // Repeats are kept and the order follows the widget tree, so two lists taken from the same
    // window can be compared entry by entry.
    QStringList t;
    QWidget* ribbon = w.ribbon();
    for (QTabBar* bar : ribbon->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count(); ++i)
            t << bar->tabText(i) << bar->tabToolTip(i);
    for (QLabel* l : ribbon->findChildren<QLabel*>())
        t << l->text() << l->toolTip();
    QList<QMenu*> menus = w.findChildren<QMenu*>();
    // A menu reached from both the window and the ribbon is read twice. That does no harm, as
    // every call collects in the same way.
    menus << ribbon->findChildren<QMenu*>();
    // the ribbon's context menu over one of its actions
    std::unique_ptr<QMenu> context(w.ribbon()->createContextMenu(w.action("aListWorks"), &w));
    // Made after the two searches, so it has to be added by hand. The unique_ptr deletes it on
    // return, and the next call does not meet a leftover.
    menus << context.get();
    // the switch back to French reads in French in both languages
    const QAction* toFrench = w.action("aSwitchLanguageToFrench");
    for (QToolButton* b : ribbon->findChildren<QToolButton*>())
        if (b->defaultAction() != toFrench)
            t << b->text() << b->toolTip();
    for (QMenu* m : menus) {
        t << m->title();
        for (QAction* a : m->actions())
            if (a != toFrench)
                t << a->text() << a->toolTip() << a->statusTip();
    }
    // Qt treats a null and an empty string as equal, so this drops every blank text.
    t.removeAll(QString());
    return t;
}

} // namespace

// The main window under a real X server when one is given (the test suite
// runs under a virtual one): actions, places, first show, background.
class TestMain : public QObject {
    Q_OBJECT
    std::unique_ptr<test::DataModuleFixture> m_f;
    // Borrowed from m_f and valid from init to cleanup.
    TDM* m_dm = nullptr;

    QString scalar(const QString& sql) { return m_f->scalar(sql); }

private Q_SLOTS:
    void init()
    {
        // TFMain takes no argument, yet its title and stored choices come from this module, so the
        // fixture has to exist before any window is built.
        m_f = std::make_unique<test::DataModuleFixture>();
        m_dm = m_f->dm.get();
        m_dm->ProgramVersion = "11.1.0";
        m_dm->FullVersion = "11.1.0 build 1";
        // Settings of the workstation are stored under this id followed by a dot and a name, such
        // as ".skinname".
        m_dm->WorkstationId = "00000000000000AA.tester";
        // Removes the language and skin that an earlier test may have stored, so that each window
        // starts without personal choices.
        DeleteRegistryKey(RegistryPrefix);
    }
    void cleanup()
    {
        // a test that failed half-way leaves the next one in French
        i18n::Translations::instance().setLanguage("fr");
        m_f.reset();
    }

    // Each action with its caption, hint and shortcut, and where it sits.
    void actionsAndPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("place"); // tab/group/menu path of the first place
        QTest::newRow("aListeAD") << "aListeAD"
                                  << "Acteurs"
                                  << ""
                                  << "rtMain/Base de données";
        QTest::newRow("aListWorks") << "aListWorks"
                                    << "Œuvres"
                                    << ""
                                    << "rtMain/Base de données";
        // The three leading spaces belong to the caption, and the comparison is exact.
        QTest::newRow("aImpressionCatalogues") << "aImpressionCatalogues"
                                               << "   Impression de catalogues"
                                               << ""
                                               << "rtMain/Base de données/Rapports";
        QTest::newRow("aListeImports") << "aListeImports"
                                       << "Liste des imports"
                                       << ""
                                       << "rtMain/Base de données";
        QTest::newRow("aCatalogExportv3") << "aCatalogExportv3"
                                          << "Export de catalogue (new)"
                                          << ""
                                          << "rtMain/Catalogues & copyright";
        QTest::newRow("aImprimerDecomptes") << "aImprimerDecomptes"
                                            << "Décomptes de royalties"
                                            << "Ctrl+I"
                                            << "rtMain/Droits et décomptes";
        QTest::newRow("aListeDevis") << "aListeDevis"
                                     << "Devis"
                                     << ""
                                     << "rtMain/Gestion commerciale";
        // The group title "Analyse / tracking" holds a slash itself, so this path reads as tab
        // rtMain, that group, then the menus Analyses and SACEM. It is only compared as a whole,
        // never split.
        QTest::newRow("aRembAvance") << "aRembAvance"
                                     << "Liste des remboursements d'avance"
                                     << ""
                                     << "rtMain/Analyse / tracking/Analyses/SACEM";
        QTest::newRow("aRequeteSQL") << "aRequeteSQL"
                                     << "Requête SQL"
                                     << ""
                                     << "rtMain/Analyse / tracking/Analyses";
        QTest::newRow("aSwitchLanguageToEnglish") << "aSwitchLanguageToEnglish"
                                                  << "Switch to english"
                                                  << ""
                                                  << "rtMain/Language";
        QTest::newRow("aBackup") << "aBackup"
                                 << "Sauvegarde"
                                 << ""
                                 << "rtMain/Utilitaires";
        QTest::newRow("aFixSequences") << "aFixSequences"
                                       << "Réparer les séquences"
                                       << ""
                                       << "rtMain/Utilitaires/Autres/Nettoyages";
        QTest::newRow("bBulkImport") << "bBulkImport"
                                     << "Bulk import"
                                     << "Ctrl+Alt+B"
                                     << "rtMain/Utilitaires/Autres/DANGER";
        QTest::newRow("ainumericaImport") << "ainumericaImport"
                                          << "Import des codes ISRC iNumerica"
                                          << ""
                                          << "rtMain/Utilitaires/Autres/DANGER/Autres logiciels";
        QTest::newRow("aImportOrdresTessaro") << "aImportOrdresTessaro"
                                              << "Import des ordres Tessaro"
                                              << ""
                                              << "rtMain/Utilitaires/Autres/Spécial Tessaro";
        QTest::newRow("aSaveTranslations") << "aSaveTranslations"
                                           << "Enregistrer translations.csv"
                                           << ""
                                           << "rtMain/Utilitaires/Autres/BTavrinMenu";
        // The ampersand marks the access key and is part of what text() returns.
        QTest::newRow("aQuitter") << "aQuitter"
                                  << "&Quitter"
                                  << "Alt+X"
                                  << "rtMain/Système";
        QTest::newRow("aAPropos") << "aAPropos"
                                  << "A propos..."
                                  << ""
                                  << "rtMain/Système";
        // The one row whose action sits outside the main tab.
        QTest::newRow("aReinitRegistry") << "aReinitRegistry"
                                         << "Réinitialiser les préférences personnelles"
                                         << ""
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
        // toString gives the portable form, the same on each platform and in each language; an
        // action without shortcut gives an empty text.
        QCOMPARE(a->shortcut().toString(), shortcut);
        const QList<ui::RibbonPlace> places = w.ribbon()->places(a);
        QVERIFY(!places.isEmpty());
        // An action may sit in several places; only the first one is compared.
        const ui::RibbonPlace& p = places.first();
        // Character 47 is the slash. An action placed directly in a group has an empty menu path
        // and gets no trailing slash: aBackup gives "rtMain/Utilitaires".
        QCOMPARE(QStringList({p.tab, p.groupTitle}).join('/')
                     + (p.menuPath.isEmpty() ? QString() : QString("/" + p.menuPath.join(QChar(47)))),
                 place);
    }

    void everyActionExistsOnceWithItsHint()
    {
        TFMain w;
        QSet<QString> names;
        for (const ActionSpec& s : MainActions()) {
            // Actions are fetched by name, so two entries with the same name could not be told
            // apart.
            QVERIFY2(!names.contains(s.name), s.name);
            names.insert(s.name);
            QAction* a = w.action(s.name);
            QVERIFY(a);
            // An empty hint in the table means there is none to compare. Hints are stored as UTF-8
            // because of their accents.
            if (*s.hint)
                QCOMPARE(a->statusTip(), QString::fromUtf8(s.hint));
            // a window not built yet: present and disabled
            if (s.kind != OpenKind::Own)
                QCOMPARE(a->isEnabled(), FormClassRegistered(QString(s.windowClass)));
            // An action must also be reachable: one that exists but has no place on the ribbon
            // fails here.
            QVERIFY2(!w.ribbon()->places(a).isEmpty(), s.name);
        }
        // Adding or removing an entry of MainActions means changing this number too; it catches an
        // action lost by accident.
        QCOMPARE(names.size(), 73);
        for (QAction* a : {w.tileVerticalAction(), w.tileHorizontalAction(), w.cascadeAction(), w.arrangeAction()})
            QVERIFY(!a->isEnabled()); // no child window yet
        QCOMPARE(w.ribbon()->quickAccessActions().size(), 8);
    }

    void singleWindowsComeToFront()
    {
        // An action that opens a window is enabled only when its window class is registered, so
        // registration comes before the window is built.
        RegisterAllSubsystems();
        test::RecordingPrompter prompts; // a new database has no holders' list template yet
        TFMain w;
        w.show();
        QAction* a = w.action("aListeAD");
        QVERIFY(a->isEnabled());
        // the lists of quotes and invoices are registered under their own names
        QVERIFY(w.action("aListeDevis")->isEnabled() && w.action("aListeFactures")->isEnabled());
        a->trigger();
        // The second trigger must bring the open window to the front; a second child window would
        // make the count 2.
        a->trigger();
        QCOMPARE(w.childWindows().size(), 1);
        // Arranging windows makes sense once a child window exists; without one, this action is
        // disabled.
        QVERIFY(w.tileVerticalAction()->isEnabled());
    }

    void firstShowAppliesTheStoredChoices()
    {
        test::RecordingPrompter prompts;
        {
            // The inner block destroys this window before the next is built, so the second one
            // reads the stored choices in a first show of its own.
            TFMain w;
            // FormShow is called directly, so the first-show work runs without putting the window
            // on screen. True means that the start goes on.
            QVERIFY(w.FormShow());
            // no stored skin anywhere: the default, stored both ways
            QCOMPARE(ui::CurrentSkinName(), QString("Office2007Blue"));
            // The same choice is kept in the settings table under the workstation's id and in the
            // registry, and both copies are read back.
            QCOMPARE(GetSetting(m_dm->WorkstationId + ".skinname"), QString("Office2007Blue"));
            QCOMPARE(OpenRegistryKey(RegistryPrefix)->value("SkinName").toString(), QString("Office2007Blue"));
            QCOMPARE(w.windowTitle(), "Vesk*64 - 11.1.0 build 1 - " + m_dm->DBName);
            QVERIFY(!w.BTavrinMenu->menuAction()->isVisible());
        }
        SetSetting(m_dm->WorkstationId + ".skinname", "Flat");
        SetSetting(m_dm->WorkstationId + ".skinpalettename", "Dark");
        // The registry names a different skin from the settings table on purpose: only then does
        // the result show which of the two comes first.
        OpenRegistryKey(RegistryPrefix)->setValue("SkinName", "Office2007Black");
        {
            TFMain w;
            QVERIFY(w.FormShow());
            QCOMPARE(ui::CurrentSkinName(), QString("Flat")); // the workstation's choice wins
            QCOMPARE(ui::CurrentSkinPaletteName(), QString("Dark"));
            QVERIFY(w.bPalettes->menuAction()->isVisible());
        }
    }

    void languageSwitch()
    {
        // The English text is put straight into the translations, so the test needs no translation
        // file. The key joins the form, the action and the property.
        i18n::Translations::instance().setText("en", "@Main.aListeAD.Caption", "Actors");
        TFMain w;
        w.action("aSwitchLanguageToEnglish")->trigger();
        QCOMPARE(ReadUserConfigString("language"), QString("en"));
        QCOMPARE(w.action("aListeAD")->text(), QString("Actors"));
        // Only the switch to the other language is offered, so exactly one of the two actions is
        // visible at a time.
        QVERIFY(!w.action("aSwitchLanguageToEnglish")->isVisible());
        QVERIFY(w.action("aSwitchLanguageToFrench")->isVisible());
        w.action("aSwitchLanguageToFrench")->trigger();
        // No French text was set by this test: the caption the window was built with has to come
        // back by itself.
        QCOMPARE(w.action("aListeAD")->text(), QString("Acteurs"));
        QVERIFY(w.action("aSwitchLanguageToEnglish")->isVisible());
    }

    // The English switch with the program's own texts and reference files:
    // the data module's look-ups (territories, types of rights, contract
    // types, roles) follow it, and so do the resource strings and captions
    // that have an English text; switching back gives the French again.
    void englishSwitchWithTheProgramsTexts()
    {
        test::RecordingPrompter prompts;
        m_dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + "/";
        m_dm->LoadInterfaceTexts();
        m_dm->qTranslations.open();
        m_dm->LoadTranslations();
        // Type of right 1 may already exist, hence the update on conflict. The contract types are
        // emptied so that first() lands on the inserted row. The type of right gets only a code;
        // the names expected below come from the loaded texts.
        m_dm->PgConnection1.exec(
            "INSERT INTO territoires (tisn, nom, nom_en) VALUES (276, 'ALLEMAGNE', 'GERMANY');"
            "INSERT INTO typesofrights (idtypeofright, code) VALUES (1, 'DEP') "
            "ON CONFLICT (idtypeofright) DO UPDATE SET code = 'DEP';"
            "DELETE FROM typescontrats;"
            "INSERT INTO typescontrats (idtypecontrat, name, name_en) VALUES (1, 'Cession', 'Assignment')");
        m_dm->OpenLookups();
        // The pointer is kept across both switches; text() is asked again each time and must give
        // the language then in force.
        const i18n::ResourceString* allValidated = i18n::FindResourceString("@Main.msg_AllConstraintsAreValidated");
        QVERIFY(allValidated);
        // Collects five texts in a fixed order: territory, type of right, contract type, role and
        // resource string. A row that is not found gives an empty text, so the comparison shows
        // the gap instead of the text of some other row. The cursors are placed anew on each call,
        // because a switch may have moved them.
        const auto shown = [this, allValidated] {
            QStringList s;
            s << (m_dm->qLuTerritoires.locate({"tisn"}, {276}) ? m_dm->qLuTerritoires.text(u"nom") : QString());
            m_dm->qTypesOfRights.first();
            s << m_dm->qTypesOfRights.text(u"name");
            m_dm->qTypesContrats.first();
            s << m_dm->qTypesContrats.text(u"name");
            s << (m_dm->qRoles.locate({"role"}, {"CA"}) ? m_dm->qRoles.text(u"libelle") : QString())
              << allValidated->text();
            return s;
        };
        // Built after the look-ups are open and before the first comparison, so building the
        // window must leave the French texts as they are.
        TFMain w;
        QCOMPARE(shown(), (QStringList{"ALLEMAGNE", "Droits d'exécution publique", "Cession", "Compositeur et auteur",
                                       "Toutes les contraintes sont validées"}));
        w.action("aSwitchLanguageToEnglish")->trigger();
        QCOMPARE(shown(), (QStringList{"GERMANY", "Performing rights", "Assignment", "Composer and author",
                                       "All constraints are validated"}));
        QCOMPARE(w.action("aListWorks")->text(), QString("Works"));
        QCOMPARE(w.action("aQuitter")->toolTip(), QString("Quit the program"));
        w.action("aSwitchLanguageToFrench")->trigger();
        QCOMPARE(shown(), (QStringList{"ALLEMAGNE", "Droits d'exécution publique", "Cession", "Compositeur et auteur",
                                       "Toutes les contraintes sont validées"}));
        QCOMPARE(w.action("aListWorks")->text(), QString("Œuvres"));
        // Checked at the very end, so it covers the loading of the files, both switches and the
        // look-ups read again.
        QCOMPARE(prompts.messages, QStringList());
    }

    // After the English switch no text of the ribbon reads as French: its
    // tabs, group titles, buttons and their hints, and every menu the main
    // window owns (application menu, drop-downs, sub-menus, sections); the
    // switch back brings every French text back as it was.
    void ribbonInEnglishAndBack()
    {
        test::RecordingPrompter prompts;
        m_dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + "/";
        m_dm->LoadInterfaceTexts();
        TFMain w;
        // The state to return to: taken before any switch and compared as a whole at the end.
        const QStringList french = ribbonTexts(w);
        // These two texts prove that the collection reaches group titles and menu sections. With a
        // list that missed them, the search for French words would pass without having looked
        // there.
        QVERIFY(french.contains("Fonctions principales"));
        QVERIFY(french.contains("Nettoyages"));
        w.action("aSwitchLanguageToEnglish")->trigger();
        // All leftovers are gathered before the check, so one run names every text still to be
        // translated instead of only the first.
        QStringList left;
        for (const QString& t : ribbonTexts(w))
            if (FrenchWords.match(t).hasMatch())
                left << t;
        left.removeDuplicates();
        QVERIFY2(left.isEmpty(),
                 qPrintable(QString::number(left.size()) + " French text(s) left: " + left.join(" | ")));
        // Texts that had merely vanished would also leave no French behind, so one English text is
        // asked for.
        QVERIFY(ribbonTexts(w).contains("Main functions"));
        w.action("aSwitchLanguageToFrench")->trigger();
        // Compares number, order and wording at once: a text lost, added or left in English makes
        // the lists differ.
        QCOMPARE(ribbonTexts(w), french);
        QCOMPARE(prompts.messages, QStringList());
    }

    // A look-up that cannot be read again on the switch (its table gone):
    // the failure is shown once and the main window still switches.
    void failingLookupOnTheSwitch()
    {
        test::RecordingPrompter prompts;
        m_dm->ProgramFolder = qEnvironmentVariable("VESK_PROGRAM_FOLDER") + "/";
        m_dm->LoadInterfaceTexts();
        m_dm->OpenLookups();
        TFMain w;
        // Renaming takes the table's name away but keeps its rows, so it can be given back before
        // the switch to French.
        m_dm->PgConnection1.exec("ALTER TABLE territoires RENAME TO territoires_away");
        w.action("aSwitchLanguageToEnglish")->trigger();
        m_dm->PgConnection1.exec("ALTER TABLE territoires_away RENAME TO territoires");
        QCOMPARE(prompts.messages.size(), 1);
        // the server's text behind the details
        QVERIFY2(prompts.details[0].contains("territoires"), qPrintable(prompts.details[0]));
        QCOMPARE(w.action("aListWorks")->text(), QString("Works"));
        w.action("aSwitchLanguageToFrench")->trigger();
        // Still one message: with the table back, the return to French reads the look-up without a
        // new failure.
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(w.action("aListWorks")->text(), QString("Œuvres"));
    }

    // The "Système" group of each of the three tabs shows the server version,
    // the version button (bound to the About action) and the database. A
    // newer version published makes every version button bold and red with
    // "Version %s disponible" as hint; the buttons keep caption and hint when
    // the About action's texts change, as on a language switch.
    void systemGroupsOnEveryTab()
    {
        QTemporaryDir settings;
        // Sends the system-wide INI settings to a temporary folder, so the real ones stay
        // untouched. Qt applies this only to QSettings objects created afterwards, so it comes
        // first.
        QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, settings.path());
        test::HttpsPeer peer;
        QVERIFY(peer.started());
        // The peer serves the files below its root folder, so this file answers a request for
        // v11/latest under its base address.
        const QString served = QDir(peer.root()).filePath("v11/latest");
        QDir().mkpath(QFileInfo(served).path());
        QFile latest(served);
        QVERIFY(latest.open(QIODevice::WriteOnly));
        // One line with the version, a tab and the name of the file to fetch. 12.0.0 is newer than
        // the 11.1.0 set in init, so the window has something to announce.
        latest.write("12.0.0\tVesk 12.0.0.bin\n");
        // Closing writes out the buffered line; before that the peer could serve an empty file.
        latest.close();
        {
            // The block ends the life of this object, and its destructor writes the values to disk
            // before the window looks for them.
            QSettings install(QSettings::IniFormat, QSettings::SystemScope, "Zel", "Vesk");
            install.setValue("UpdateBaseUrl", QString(peer.baseUrl() + "v11/"));
            install.setValue("UpdateCAFile", QDir(test::HttpsPeer::certificates()).filePath("rootca.crt"));
        }
        // The configuration may still have no row, and the choice to look for updates is read from
        // it. A row of defaults is enough, as the check on checkautoupdate confirms.
        if (scalar("SELECT count(*) FROM config") == "0")
            m_dm->PgConnection1.exec("INSERT INTO config DEFAULT VALUES");
        m_dm->fCfg.setSql("SELECT * FROM config");
        m_dm->fCfg.open();
        QVERIFY(m_dm->fCfg.value(u"checkautoupdate").toBool());

        TFMain w;
        // The text is there as soon as the constructor returns, so the look-up of the new version
        // is already done and the buttons can be checked at once.
        QCOMPARE(w.NewVersionText, QString("Version 12.0.0 disponible"));
        // These texts exist to change the About action on the switch. Without them its caption
        // would stay the same and the second pass would prove nothing about the buttons.
        i18n::Translations::instance().setText("en", "@Main.aAPropos.Caption", "About...");
        i18n::Translations::instance().setText("en", "@Main.aAPropos.Hint", "About Vesk");
        // The same checks run first in French, then in English, with equal expectations in both
        // passes.
        for (bool switched : {false, true}) {
            if (switched) {
                w.action("aSwitchLanguageToEnglish")->trigger();
                QCOMPARE(w.action("aAPropos")->text(), QString("About..."));
            }
            QStringList tabs;
            for (ui::RibbonTab* t : w.ribbon()->tabs())
                for (ui::RibbonGroup* g : t->groups()) {
                    // The group has the same object name on each tab that shows it. Collecting the
                    // tabs' names proves which ones have it, and in which order.
                    if (g->objectName() != "gSystem")
                        continue;
                    tabs << t->objectName();
                    const auto& items = g->items();
                    QVERIFY(items.size() >= 3);
                    // The items are taken by position: server, version button, database. A widget
                    // of another type gives null, which the next check catches before it is used.
                    auto* server = qobject_cast<QLabel*>(items[0].widget);
                    auto* version = qobject_cast<QToolButton*>(items[1].widget);
                    auto* database = qobject_cast<QLabel*>(items[2].widget);
                    QVERIFY(server && version && database);
                    // Only the first word of the version is shown: "16.2 (Debian)" would give
                    // "16.2".
                    QCOMPARE(server->text(), m_dm->PgConnection1.serverVersion().section(' ', 0, 0));
                    QVERIFY(!server->text().isEmpty());
                    // A tool button normally takes over the text and hint of its default action
                    // whenever that action changes. The next two checks make sure that this one
                    // keeps its own.
                    QCOMPARE(version->defaultAction(), w.action("aAPropos"));
                    QCOMPARE(version->text(), QString("11.1.0"));
                    QCOMPARE(version->toolTip(), QString("Version 12.0.0 disponible"));
                    QVERIFY(version->font().bold());
                    QCOMPARE(database->text(), m_dm->DBName.toUpper());
                }
            QCOMPARE(tabs, (QStringList{"rtMain", "rtCopyright", "rtRoyalties"}));
        }
        w.action("aSwitchLanguageToFrench")->trigger();
        // Later windows of this process must not find the address of a peer that is gone by then.
        QSettings(QSettings::IniFormat, QSettings::SystemScope, "Zel", "Vesk").clear();
    }

    void constraintValidation()
    {
        test::RecordingPrompter prompts;
        // NOT VALID lets a constraint be added without testing the rows already there. Row (-1, 2)
        // breaks c1, while both rows satisfy c2 and c3, so two constraints can be validated and
        // one cannot.
        m_dm->PgConnection1.exec("CREATE TABLE cv (a int, b int); INSERT INTO cv VALUES (1, 1), (-1, 2);"
                                 "ALTER TABLE cv ADD CONSTRAINT c1 CHECK (a > 0) NOT VALID;"
                                 "ALTER TABLE cv ADD CONSTRAINT c2 CHECK (b > 0) NOT VALID;"
                                 "ALTER TABLE cv ADD CONSTRAINT c3 CHECK (b < 10) NOT VALID;");
        TFMain w;
        // Answers are queued before the question is asked; this one accepts the offer.
        prompts.answers << Answer::Yes;
        w.OfferConstraintValidation();
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY(prompts.messages[0].startsWith("3 contrainte(s) non validée(s).\r\n"));
        // The summary counts 3 = 2 + 1: the failure of c1 does not keep the others from being
        // validated.
        QVERIFY(prompts.messages[1].startsWith("3 contrainte(s) à valider\r\n2 validée(s)\r\n1 non validée(s)\r\n\r\n"
                                               "Pour identifier"));
        QCOMPARE(w.UnvalidatedConstraintsText, QString("1 contrainte(s) non validées"));
        // declined: nothing runs, nothing changes
        test::RecordingPrompter again;
        TFMain w2;
        // No answer is queued this time, which counts as a refusal. c1 is still not validated, so
        // the question comes, but no summary follows it.
        w2.OfferConstraintValidation();
        QCOMPARE(again.messages.size(), 1);
        QVERIFY(w2.UnvalidatedConstraintsText.isEmpty());
    }

    void maintenanceActions()
    {
        test::RecordingPrompter prompts;
        // Discs 1 and 2 have the same reference once the spaces around A are ignored, and no link
        // carries the reference of disc 3. All three links join disc 1 to work 1, the last one
        // without a reference.
        m_dm->PgConnection1.exec(
            "INSERT INTO oeu (idoeu) VALUES (1);"
            "INSERT INTO disques (id_disque, refprefixe, refsuffixe) VALUES (1, ' A ', '1'), (2, 'A', '1'), (3, 'B', "
            "'2');"
            "INSERT INTO doeu (iddoeu, id_disque, idoeu, refprefixe, refsuffixe) VALUES (1, 1, 1, 'A', '1'), "
            "(2, 1, 1, 'A', '1'), (3, 1, 1, NULL, NULL);");
        TFMain w;
        prompts.answers << Answer::Yes;
        w.action("aCleanupDisques")->trigger();
        // the disc without link goes (a link without reference does not stop it), the
        // duplicates keep their smallest key
        QCOMPARE(scalar("SELECT string_agg(id_disque::text, ',' ORDER BY id_disque) FROM disques"), QString("1"));
        // Of the three links between the same disc and work only the smallest key is left.
        QCOMPARE(scalar("SELECT string_agg(iddoeu::text, ',' ORDER BY iddoeu) FROM doeu"), QString("1"));
        w.action("dxBarButton7")->trigger();
        // The second run must find the setting in place and not add another row.
        w.action("dxBarButton7")->trigger();
        QCOMPARE(scalar("SELECT count(*) FROM settings WHERE token = 'ReadyForAnn'"), QString("1"));
        w.action("aToggleDebugSQL")->trigger();
        // Two triggers return the option to off, so no SQL tracing is left on for the tests that
        // follow.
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
        // Dropped after the window is built, so only the action meets the missing table. CASCADE
        // also removes what depends on it, which would otherwise stop the drop. Nothing is put
        // back, as the fixture ends with the test.
        m_dm->PgConnection1.exec("DROP TABLE films CASCADE");
        prompts.answers << Answer::Yes;
        w.action("aCleanupFilms")->trigger();
        QCOMPARE(prompts.messages.size(), 2); // the question, then the failure
        QCOMPARE(prompts.messages[1], QString("La base de données n'a pas pu faire l'opération demandée."));
        // The user reads a general sentence; the statement that failed is kept in the details.
        QVERIFY2(prompts.details[1].contains("Requête :\nDELETE FROM films f WHERE NOT EXISTS"),
                 qPrintable(prompts.details[1]));

        const QString prefix = RegistryPrefix;
        // With an empty prefix the chosen language cannot be stored, which makes a failure outside
        // the database.
        RegistryPrefix.clear();
        w.action("aSwitchLanguageToEnglish")->trigger();
        // Put back before the comparison: a failed QCOMPARE leaves the function at once, and the
        // following tests would then run with the empty prefix.
        RegistryPrefix = prefix;
        QCOMPARE(prompts.messages.last(), QString("RegistryPrefix is not defined (LIB\\Utils_Registry.pas)"));
        // After two failures, one from the database and one from the registry code, another action
        // still does its work.
        w.action("aForceDBUpdate")->trigger();
        QCOMPARE(prompts.messages.last(), QString("Redémarrez Vesk"));
    }

    // A failing action clicked on the ribbon: its failure in the error box,
    // and the window still there and working.
    void failingActionLeavesTheWindowAlive()
    {
        test::RecordingPrompter prompts;
        TFMain w;
        w.resize(1200, 700);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QToolButton* english = nullptr;
        // More than one button may be bound to the action, and some may be on a hidden tab. A
        // click needs one that is on screen.
        for (QToolButton* b : w.ribbon()->findChildren<QToolButton*>())
            if (b->defaultAction() == w.action("aSwitchLanguageToEnglish") && b->isVisible())
                english = b;
        QVERIFY(english);
        const QString prefix = RegistryPrefix;
        RegistryPrefix.clear();
        // The failure now arises inside a mouse event delivered by Qt, not in a trigger() called
        // straight from the test, so it has to be caught before it leaves the event.
        QTest::mouseClick(english, Qt::LeftButton);
        RegistryPrefix = prefix;
        QCOMPARE(prompts.messages, QStringList{"RegistryPrefix is not defined (LIB\\Utils_Registry.pas)"});
        QVERIFY(w.isVisible());
        // The same button works once the cause is gone, and the language is stored this time.
        QTest::mouseClick(english, Qt::LeftButton);
        QCOMPARE(ReadUserConfigString("language"), QString("en"));
        w.action("aSwitchLanguageToFrench")->trigger();
    }

    // The maintenance and developer actions whose statement or file fails:
    // run as a user who owns nothing (the server lets only the owner refresh
    // a view), or writing into a folder that cannot be written. Each shows
    // its failure once, no success message, and the window goes on.
    void failingMaintenanceActions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("asPlainUser");
        QTest::addColumn<QString>("shown"); // a part of the failure's text
        // The first three rows fail for lack of rights on the server, the last two on writing a
        // file. The third column names the object or file that the message or its details must
        // mention.
        QTest::newRow("holder names view") << "BRefreshMaterializedViewNomsAd" << true << "nomsad";
        QTest::newRow("forced database update") << "aForceDBUpdate" << true << "config";
        QTest::newRow("sequences") << "aFixSequences" << true << "_seq";
        QTest::newRow("translations file") << "aSaveTranslations" << false << "translations.csv";
        QTest::newRow("languages file") << "aSaveLanguages" << false << "languages.csv";
    }
    void failingMaintenanceActions()
    {
        QFETCH(QString, action);
        QFETCH(bool, asPlainUser);
        QFETCH(QString, shown);
        test::RecordingPrompter prompts;
        QTemporaryDir dir;
        // a folder below a plain file: no one writes there, not even root
        QFile plain(dir.filePath("plain"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // The path goes through a plain file as if it were a folder, so opening anything below it
        // fails whatever the rights of the user.
        m_dm->ProgramFolder = plain.fileName() + "/";
        TFMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Done after the window is shown, so its start runs with full rights. Roles belong to the
        // server and not to one database, so this one may remain from an earlier run and is
        // created only if absent. The right to read is granted, so that an action gets as far as
        // the statement only the owner may run.
        if (asPlainUser)
            m_dm->PgConnection1.exec(
                "DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'vesk_test_plain_user') "
                "THEN CREATE ROLE vesk_test_plain_user; END IF; END $$;"
                "GRANT SELECT ON ALL TABLES IN SCHEMA public TO vesk_test_plain_user;"
                "SET ROLE vesk_test_plain_user");
        w.action(action)->trigger();
        // Comes before the checks, so that later statements on this connection have their rights
        // back even if a check fails. When no role was set it changes nothing.
        m_dm->PgConnection1.exec("RESET ROLE");
        // Exactly one message: the failure is not shown twice, and no success message follows it.
        QCOMPARE(prompts.messages.size(), 1);
        // in the sentence or behind the details
        const QString said = prompts.messages[0] + u'\n' + prompts.details[0];
        QVERIFY2(said.contains(shown), qPrintable(said));
        QVERIFY(w.isVisible());
        // A further action still gives its own message, so the window goes on handling actions
        // after the failure.
        w.action("aListeRecueils")->trigger();
        QCOMPARE(prompts.messages.size(), 2);
    }

    // A failure that leaves any other event (a timer, a chooser on the
    // ribbon) reaches the error box through the application the same way;
    // the program goes on with its next event.
    void failuresOfEventsAreShown()
    {
        test::RecordingPrompter prompts;
        TFMain w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The timer fires only once the event loop runs, which the QTRY_ check below sees to. The
        // exception therefore leaves a timer event and not a call made by the test.
        QTimer::singleShot(0, &w, [] { throw Failure(QStringLiteral("Le minuteur a échoué")); });
        QTRY_COMPARE(prompts.messages, QStringList{"Le minuteur a échoué"});

        // The gallery sits on this tab and must be visible before it can take a key press.
        w.ribbon()->setCurrentTab(w.ribbon()->tab("rtSecondary"));
        // Starting from the first entry gives the Down key another one to move to.
        w.skinGallery->setCurrentIndex(0);
        QTRY_VERIFY(w.skinGallery->isVisible());
        // The chosen skin is stored in this table, so the key press below fails while the name is
        // away. It is given back right after, before anything is checked.
        m_dm->PgConnection1.exec("ALTER TABLE settings RENAME TO settings_away");
        QTest::keyClick(w.skinGallery, Qt::Key_Down); // another skin, stored at once
        m_dm->PgConnection1.exec("ALTER TABLE settings_away RENAME TO settings");
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY2(prompts.details.last().contains("settings"), qPrintable(prompts.details.last()));
        // The key press has changed the skin of the whole application; the tests that follow
        // expect the default one.
        ui::ApplySkin("Office2007Blue");

        QVERIFY(w.isVisible());
        w.action("aListeRecueils")->trigger();
        QCOMPARE(prompts.messages.size(), 3);
        // An int carries no text and is no standard exception, so the fallback message is all that
        // can be shown.
        QTimer::singleShot(0, &w, [] { throw 42; });
        QTRY_COMPARE(prompts.messages.size(), 4);
        QCOMPARE(prompts.messages.last(), QString("Erreur inconnue"));
    }

    void bulkImportCallbacks()
    {
        test::RecordingPrompter prompts;
        TFMain w;
        // One import is a start, a post for each row and a stop; the flag given to the stop
        // decides whether it is kept. The path is only recorded as text, as the test creates no
        // such file.
        QVERIFY(w.BulkImportStart("/data/lignes.csv", ""));
        for (int r = 1; r <= 3; ++r)
            w.BulkImportPost(r, QString("{\"A\":\"ligne %1\"}").arg(r));
        QVERIFY(w.BulkImportStop(true));
        // In SQL a null turns the whole joined text into null, so the match also shows that a
        // missing sheet name is stored as an empty text.
        QCOMPARE(scalar("SELECT itype || '|' || nomfic || '|' || fullfilename || '|' || tabname FROM imports"),
                 QString("BulkImport|/data/lignes.csv|/data/lignes.csv|"));
        QCOMPARE(scalar("SELECT string_agg(rownumber || data, ',' ORDER BY rownumber) FROM bulkdata b JOIN imports i "
                        "USING (idimport)"),
                 QString("1{\"A\":\"ligne 1\"},2{\"A\":\"ligne 2\"},3{\"A\":\"ligne 3\"}"));
        // an import that fails on its last row leaves neither its row nor its data
        QVERIFY(w.BulkImportStart("/data/autre.xlsx", "Feuil1"));
        w.BulkImportPost(1, "{}");
        // The stop returns false for an import given up. The counts below are those of the first
        // import alone: one import and three rows.
        QVERIFY(!w.BulkImportStop(false));
        QCOMPARE(scalar("SELECT count(*) FROM imports"), QString("1"));
        QCOMPARE(scalar("SELECT count(*) FROM bulkdata"), QString("3"));
        // A transaction left open would make later statements on this connection part of the
        // failed import.
        QVERIFY(!m_dm->PgConnection1.inTransaction());
        QVERIFY(prompts.messages.isEmpty());
    }

    // On a screen 1366 pixels wide the main tab shows every group, "Quitter"
    // last, without scrolling; the buttons of its groups have their icons.
    void ribbonFitsA1366PixelScreen()
    {
        TFMain w;
        QVERIFY(w.FormShow());
        w.resize(1366, 740);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Lets the pending layout and paint events run before the widgets are measured.
        QCoreApplication::processEvents();
        ui::RibbonTab* main = w.ribbon()->tab("rtMain");
        QToolButton* quit = nullptr;
        QStringList withoutIcon;
        for (ui::RibbonGroup* g : main->groups())
            for (const ui::RibbonGroup::Item& item : g->items()) {
                // Labels, items without an action and buttons that open a menu are passed over:
                // only plain action buttons must have an icon.
                auto* b = qobject_cast<QToolButton*>(item.widget);
                if (!b || !item.action || item.menu)
                    continue;
                if (item.action == w.action("aQuitter"))
                    quit = b;
                if (b->icon().isNull())
                    withoutIcon << item.action->objectName();
            }
        QVERIFY(quit);
        QVERIFY2(withoutIcon.isEmpty(), qPrintable(withoutIcon.join(", ")));
        // QScrollArea puts its content into a viewport widget, so the scroll area is the tab's
        // grandparent.
        auto* scroll = qobject_cast<QScrollArea*>(main->parentWidget()->parentWidget());
        QVERIFY(scroll);
        // Gives the right edge of "Quitter" in the coordinates of the visible part. It is worked
        // out anew on each call, as the layout may still be settling while the check is retried.
        const auto right = [&] { return quit->mapTo(scroll->viewport(), QPoint(quit->width(), 0)).x(); };
        QTRY_VERIFY2(right() <= scroll->viewport()->width(),
                     qPrintable(QString("Quitter ends at %1 of %2").arg(right()).arg(scroll->viewport()->width())));
        // A maximum of 0 means that there is nothing to scroll to.
        QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
        // The width is reached by the compact layout, which the tab must have chosen by itself.
        QVERIFY(main->isCompact());
        // No caption is cut: each button is as wide as it asks.
        for (ui::RibbonGroup* g : main->groups())
            QVERIFY2(g->width() >= g->sizeHint().width(), qPrintable(g->title()));
        // The picture is saved only when the variable names a file, so a normal run writes none.
        if (!qEnvironmentVariableIsEmpty("VESK_SAVE_SHOT"))
            w.grab().save(qEnvironmentVariable("VESK_SAVE_SHOT"));
    }

    // The two status lines of the background on the darkest skin: their
    // text reads on the panel colour behind it.
    void statusLinesReadOnADarkSkin()
    {
        QString darkSkin, darkPalette;
        // Lightness runs from 0 to 1, so starting at 2 makes the first combination count as the
        // darkest so far.
        double darkest = 2;
        for (const QString& skin : ui::SkinNames())
            for (const QString& palette : ui::SkinPaletteNames(skin)) {
                // The panel colour can be asked only for the current skin, so each combination is
                // applied in turn.
                ui::ApplySkin(skin, palette);
                const double l = ui::CurrentSkinPanelColor().lightnessF();
                if (l < darkest) {
                    darkest = l;
                    darkSkin = skin;
                    darkPalette = palette;
                }
            }
        ui::ApplySkin(darkSkin, darkPalette);
        const QColor panel = ui::CurrentSkinPanelColor();
        // Makes sure that a really dark panel was found; on a lighter one the test would say
        // nothing about dark skins.
        QVERIFY2(panel.lightnessF() < 0.35, qPrintable(darkSkin + "/" + darkPalette + " " + panel.name()));
        TFMain w;
        w.resize(1000, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        // The status lines are painted on the background of the child-window area, so its viewport
        // is what gets captured.
        const QImage shot = w.mdiArea()->viewport()->grab().toImage();
        // the boxes of the two lines: the panel-coloured pixels of the corner
        QRect boxes;
        // Searches the bottom right corner, 400 by 80 pixels. Each pixel of exactly the panel
        // colour widens the rectangle, which ends up enclosing them all.
        for (int y = shot.height() - 80; y < shot.height(); ++y)
            for (int x = shot.width() - 400; x < shot.width(); ++x)
                if (QColor(shot.pixel(x, y)) == panel)
                    boxes |= QRect(x, y, 1, 1);
        // If no box were found the loops below would not run; this tells a missing box from an
        // unreadable text.
        QVERIFY(boxes.width() > 50 && boxes.height() > 10);
        // A ratio of 1 means two equal colours. The best pixel is what counts, because smoothing
        // blends the edges of the letters with the panel and only the core of a stroke has the
        // full text colour.
        double best = 1;
        for (int y = boxes.top(); y <= boxes.bottom(); ++y)
            for (int x = boxes.left(); x <= boxes.right(); ++x)
                best = std::max(best, ui::ContrastRatio(QColor(shot.pixel(x, y)), panel));
        // Restored before the check, since a failed QVERIFY2 returns at once and would leave the
        // dark skin on for the next test.
        ui::ApplySkin("Office2007Blue");
        QVERIFY2(best >= 4.5, qPrintable(QString("%1/%2: contrast %3").arg(darkSkin, darkPalette).arg(best)));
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
        // Every third pixel in both directions is enough to judge the picture, at a ninth of the
        // work.
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 3) {
                colours.insert(shot.pixel(x, y));
                ++counts[shot.pixel(x, y)];
            }
        int most = 0;
        for (int c : counts)
            most = std::max(most, c);
        // A window that was not painted would show one colour or very few.
        QVERIFY2(colours.size() > 16, qPrintable(QString::number(colours.size())));
        // The most frequent colour must cover less than nine tenths of the samples. For 1100 by
        // 700 pixels there are 367 * 234 = 85878 samples, so it must stay below 77290.2.
        QVERIFY(most < 0.9 * (shot.width() / 3 + 1) * (shot.height() / 3 + 1));
        // Leaves the picture in the temporary folder to be looked at; each run replaces the one
        // before.
        shot.save(QDir::temp().filePath("vesk-main-window.png"));
    }

    // Last: the first show of a failed start asks the application to end,
    // after which no event loop of this process runs any more.
    void failedStartEndsAtTheFirstShow()
    {
        // Set before the window is built, as a failed start would; FormShow must then return false
        // instead of going on with the stored choices.
        m_dm->AbortStart = true;
        TFMain w;
        QVERIFY(!w.FormShow());
    }
};

// The tests on failing events need the program's own application class: a plain QApplication does
// not turn an exception that leaves an event handler into a message.
VESK_GUI_TEST_MAIN_WITH(TestMain, vesk::Application)
#include "tst_main.moc"
