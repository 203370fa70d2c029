/*
 * Builds the application's main window around one table of actions: each row becomes a QAction
 * that comes back to execute when triggered. The constructor makes the actions before the ribbon,
 * which fetches them by name; FormShow then applies skin, language and saved layout and decides
 * whether the start goes on. execute opens a window or runs a branch of its own, and passes names
 * it does not know to maintenance, which works on the database through DM. A language switch ends
 * in retranslateActions, which rewrites the captions from the table and from m_ribbonTexts.
 */
#include "Main.h"

#include "About.h"
#include "BulkImportStore.h"
#include "ChildWindowPlacement.h"
#include "DataModule.h"
#include "FailureMessage.h"
#include "FormLanguage.h"
#include "Maintenance.h"
#include "Prompter.h"
#include "Ravav32.h"
#include "SmallDialogs.h"
#include "Utils.h"
#include "Utils_Registry.h"
#include "WaitCursor.h"
#include "zelMantis.h"

#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Ribbon.h"
#include "platform/ui/SkinTable.h"
#include "platform/ui/Skins.h"
#include "platform/ui/UiText.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QToolButton>

namespace vesk {

VESK_RESOURCESTRING(Main, Msg_AvailableVersion, "Version %s disponible");
VESK_RESOURCESTRING(Main, msg_YouHaveTheLatestVersion, "Vous avez la dernière version");
VESK_RESOURCESTRING(Main, msg_AllConstraintsAreValidated, "Toutes les contraintes sont validées");
VESK_RESOURCESTRING(Main, Cap_DatabaseConformity, "Conformité de la base de données");
VESK_RESOURCESTRING(Main, Ask_UnvalidatedConstraint,
                    "%d contrainte(s) non validée(s).\r\nLes contraintes rendent votre base de données plus sûre, "
                    "notamment en évitant les données fantôme. \r\nVoulez-vous tenter de valider ces contraintes "
                    "maintenant (cela peut prendre quelques secondes à quelques minutes) ?");
// The values go in as total, validated, failed: 5 unvalidated constraints of which 3 pass read as
// 5, 3 and 2.
VESK_RESOURCESTRING(Main, Msg_ReportConstraintValidation,
                    "%d contrainte(s) à valider\r\n%d validée(s)\r\n%d non validée(s)");
VESK_RESOURCESTRING(Main, Err_unvalidatedConstraints, "%d contrainte(s) non validées");
VESK_RESOURCESTRING(Main, Msg_SequencesFixed, "Séquences réparées.");
VESK_RESOURCESTRING(Main, Info_RestartVesk, "Redémarrez Vesk");

// The columns are object name, French caption, hint, shortcut, way of opening and window class. A
// missing hint or shortcut has to be an empty string and not null, because buildActions reads the
// first character of both; the window class may be null for Own rows. The object name is the key
// of the action in m_actions, of its icon and of its translated texts, so a rename must be carried
// through these.
const QList<ActionSpec>& MainActions()
{
    using K = OpenKind;
    static const QList<ActionSpec> list{
        // Lists and records
        {"aListeAD", "Acteurs", "Liste des ayants droit", "", K::Single, "TFListeAD"},
        {"aListWorks", "Œuvres", "Liste des œuvres", "", K::Single, "TFListWorks"},
        {"aGroupesOeuvres", "Groupes d'oeuvres", "Liste des groupes d'oeuvres", "", K::New, "TFListeGroupesOeuvres"},
        {"aListeContrats", "Contrats", "", "", K::Single, "TFListeContrats"},
        {"aListRights", "Visualiser les droits", "", "", K::Single, "TFRights"},
        {"aListeExports", "Liste des exports", "", "", K::Single, "TFListeExports"},
        {"aListeDevis", "Devis", "", "", K::New, "TFBMdocs:D"},
        {"aListeFactures", "Factures", "", "", K::New, "TFBMdocs:F"},
        {"aListeDIS", "Disques", "Liste des disques", "", K::Single, "TFListeDis"},
        {"aListeFILM", "Films", "Liste des films", "", K::Single, "TFListeFilms"},
        {"aGroupesDisques", "Groupes de disques", "Liste des groupes de disques", "", K::Single,
         "TFListeGroupesDisques"},
        {"aListeRecueils", "Recueils", "Liste des recueils", "", K::Own, nullptr},
        {"aListeExploitationsFilms", "   Liste des exploitations cinématographiques", "", "", K::Single,
         "TFListeExploitFilms"},
        {"aImprimeListeExploitPubs", "   Imprimer la liste des exploitations publicitaires", "", "", K::Single,
         "TFImprimeExploitationsPubs_Liste"},
        {"aImpressionCatalogues", "   Impression de catalogues", "", "", K::Single, "TFImpressionCatalogues"},
        // Imports, exports and statements
        {"aImportDroits", "Import de droits", "", "", K::Single, "TFImportDroits"},
        {"aListeImports", "Liste des imports", "", "", K::Single, "TFImports"},
        {"aImportCodesRubriques", "Importer les codes rubriques", "", "", K::Single, "TFImportCodesRubriques"},
        {"ainumericaImport", "Import des codes ISRC iNumerica", "", "", K::Single, "TFINumericaImport"},
        {"aImportOrdresTessaro", "Import des ordres Tessaro", "", "", K::Single, "TFImportOrdresTessaro"},
        {"aImportCatalogues", "Import de catalogues", "", "", K::Single, "TFImportCatalogues"},
        {"aHRF2ListeCG", "Contrats généraux", "", "", K::Single, "TFHrf2ListeCg"},
        {"aImportContratsGeneraux", "Import des contrats SACEM - CGP1", "", "", K::Single, "TFImportContratsGeneraux"},
        {"aCatalogExportV2", "Export de catalogue (old)", "", "", K::Single, "TFExportCatalogueV2"},
        {"aCatalogExportv3", "Export de catalogue (new)", "", "", K::Single, "TFExportCatalogueV3"},
        {"aImprimerDecomptes", "Décomptes de royalties", "", "Ctrl+I", K::Single, "TFDecomptesV10"},
        {"bBulkImport", "Bulk import", "", "Ctrl+Alt+B", K::Own, "TFBulkImporter"},
        {"aImportProdsMarques", "Importer des codes producteurs/marques", "", "", K::Own, nullptr},
        // Analyses and reports
        {"aHitParade", "Hit parade", "", "", K::Single, "TFHitParade"},
        {"aCalculRentabiliteOeuvres", "Calcul de rentabilite des oeuvres", "", "", K::Single, "TFRentabiliteOeuvres"},
        {"aDroitsGeneresParCompte", "Droits générés par compte", "", "", K::Single, "TFDroitsCollectesParCompte"},
        {"aRecettesOeuPeriode", "Recettes par oeuvre et par période", "", "", K::Single, "TFRecetteOeuPeriode"},
        {"aCumulRepart", "Cumul des montants bruts sur une/des répartition(s)", "", "", K::Single, "TFcumulrepart"},
        {"aListeRepart", "Liste des répartitions importées", "", "", K::Single, "TFListeRepartImport"},
        {"aAttributionProportionnelles", "Détail des attributions proportionnelles", "", "", K::Single,
         "TFAttributionsProportionnelles"},
        {"aRembAvance", "Liste des remboursements d'avance", "", "", K::Single, "TFImprimeRembAvance"},
        {"aVerifCoeffDEPDRM", "Vérification du &coefficient DEP/DRM", "Vérifier que le rapport DEP/DRM est cohérent",
         "", K::RunAndFree, "TFImprimeCoeffDEPDRM"},
        {"aVerifDRMPurs", "Recherche des DRM p&urs (anomalies)", "", "", K::RunAndFree, "TFImprimeDRMpurs"},
        {"aAnalyseCopiePrivee", "Analyse de la copie privée", "", "", K::Single, "TFAnalyseCopiePrivee"},
        {"aAnalyseParPeriodeEtProvenance", "Analyse des oeuvres par période et par provenance", "", "", K::Single,
         "TFAnalyseSegmentation"},
        {"aListeOeuDEPpurs", "Drois générés par les musiques originales", "", "", K::Single, "TFPrepareOeuFilms"},
        {"aAnalyseRentreesSACEMpargroupes", "Analyse des rentrées SACEM par groupes", "", "", K::Single,
         "TFAnalyseSacemParGroupes"},
        {"aOeuvresInactives", "Oeuvres n'ayant jamais généré de droits SACEM", "", "", K::RunAndFree, "TFOeSansSacem"},
        {"aExtractionCatalogueCsdem", "Extraction catalogues CSDEM", "", "", K::Single, "TFExtractionsCsdem"},
        {"aCalculetteNetBrut", "Calculette net <-> brut", "", "", K::New, "TFCalcNetBrut"},
        {"aCalculetteRepart", "Calculette répartitions", "", "", K::Single, "TFCalcRepart"},
        // Administration, queries and the program itself
        {"aConfiguration", "Configuration", "Régler les paramètres d'utilisation du Vesk", "", K::Single,
         "TFConfiguration"},
        {"aBackup", "Sauvegarde", "Sauvegarde des données", "", K::Single, "TFBackup"},
        {"aRestore", "Restaurer une sauvegarde", "", "", K::Single, "TFRestore"},
        {"aCheckRI", "Nettoyer et renforcer la base de données", "", "", K::Single, "TFCheckRI"},
        {"aRequeteSQL", "Requête SQL", "", "", K::New, "TFRequeteSQL"},
        {"aRequeteSQL2", "aRequeteSQL2", "", "", K::New, "TFzelQueryEditor"},
        {"BRefreshMaterializedViewNomsAd", "Actualiser les noms des acteurs dans les œuvres", "", "", K::Own, nullptr},
        {"aFixSequences", "Réparer les séquences", "", "", K::Own, nullptr},
        {"aForceDBUpdate", "Forcer la mise à jour de la base de données", "", "", K::Own, nullptr},
        {"aCleanupDisques", "Nettoyer le fichier des disques", "", "", K::Own, nullptr},
        {"aCleanupFilms", "Nettoyer le fichier des films", "", "", K::Own, nullptr},
        {"aToggleDebugSQL", "Debug SQL", "", "", K::Own, nullptr},
        {"aReinitRegistry", "Réinitialiser les préférences personnelles", "", "", K::Own, nullptr},
        {"aSaveBars", "Enregistrer les menus", "", "", K::Own, nullptr},
        {"dxBarButton7", "Autoriser la migration en Vesk 12", "", "", K::Own, nullptr},
        {"aMantis", "Créer un ticket Mantis", "", "", K::Own, nullptr},
        {"aAPropos", "A propos...", "A propos du Vesk", "", K::Own, nullptr},
        {"aSwitchLanguageToEnglish", "Switch to english", "", "", K::Own, nullptr},
        {"aSwitchLanguageToFrench", "Basculer en français", "", "", K::Own, nullptr},
        {"aToggleTabbedMDI", "Onglets", "", "", K::Own, nullptr},
        {"aQuitter", "&Quitter", "Quitter le programme", "Alt+X", K::Own, nullptr},
        // Developer maintenance
        {"aGenNewTranslations", "Générer les traductions manquantes", "", "", K::Own, nullptr},
        {"aSaveTranslations", "Enregistrer translations.csv", "", "", K::Own, nullptr},
        {"aSaveLanguages", "Enregistrer le fichier des langues", "", "", K::Own, nullptr},
        {"aTestAskIdentifieOeuvres", "Test AskIdentifieOeuvres", "", "", K::Own, "-"},
        {"BCheckVersionNumber", "Check version numbers", "", "", K::Own, nullptr},
        {"BDummyTest", "DummyTest", "", "", K::Own, nullptr},
    };
    return list;
}

namespace {
QString uiText(const QString& key, const QString& french)
{
    return ui::UiText(key, french);
}

// The icons of the actions: a freedesktop icon name, looked up in the
// desktop's icon theme (Adwaita where there is none, or where it lacks the
// name), and the program's own glyph when no theme has it.
struct ActionIcon {
    const char* themeName;
    int glyph; // of the general image list, -1 for none
};
// Keyed by the action's object name. An action without a row here gets no icon, and a glyph of -1
// means that there is nothing to fall back on when the theme lacks the name.
const QHash<QString, ActionIcon>& actionIcons()
{
    using G = ui::ImageList;
    static const QHash<QString, ActionIcon> icons{
        {"aListeAD", {"system-users", G::Group}},
        {"aListWorks", {"audio-x-generic", G::Document}},
        {"aGroupesOeuvres", {"folder-music", G::Group}},
        {"aListeContrats", {"x-office-document", G::NewContract}},
        {"aListRights", {"x-office-spreadsheet", G::Spreadsheet}},
        {"aListeExports", {"document-send", G::Document}},
        {"aListeDevis", {"document-new", G::Invoice}},
        {"aListeFactures", {"emblem-documents", G::Invoice}},
        {"aListeDIS", {"media-optical", G::Document}},
        {"aListeFILM", {"video-x-generic", G::Document}},
        {"aGroupesDisques", {"folder", G::Group}},
        {"aListeRecueils", {"folder-documents", G::Document}},
        {"aImpressionCatalogues", {"document-print", G::Print}},
        {"aListeExploitationsFilms", {"document-print", G::Print}},
        {"aImprimeListeExploitPubs", {"document-print", G::Print}},
        {"aImportDroits", {"document-open", G::Add}},
        {"aListeImports", {"document-open-recent", G::View}},
        {"aImportCatalogues", {"document-open", G::Add}},
        {"aHRF2ListeCG", {"x-office-address-book", G::NewContract}},
        {"aCatalogExportV2", {"document-send", G::Document}},
        {"aCatalogExportv3", {"document-send", G::Document}},
        {"aImprimerDecomptes", {"document-print", G::Print}},
        {"aHitParade", {"trophy-gold", G::View}},
        {"aCalculetteNetBrut", {"accessories-calculator", -1}},
        {"aCalculetteRepart", {"accessories-calculator", -1}},
        {"aConfiguration", {"preferences-system", G::Edit}},
        {"aBackup", {"document-save", G::Save}},
        {"aRestore", {"document-revert", G::Refresh}},
        {"aCheckRI", {"security-high", -1}},
        {"aRequeteSQL", {"edit-find", G::Search}},
        {"aRequeteSQL2", {"edit-find", G::Search}},
        {"BRefreshMaterializedViewNomsAd", {"view-refresh", G::Refresh}},
        {"aFixSequences", {"system-run", -1}},
        {"aForceDBUpdate", {"system-software-update", G::Refresh}},
        {"aCleanupDisques", {"edit-clear-all", G::Delete}},
        {"aCleanupFilms", {"edit-clear-all", G::Delete}},
        {"aReinitRegistry", {"edit-clear-all", G::Delete}},
        {"aSaveBars", {"document-save", G::Save}},
        {"aMantis", {"mail-message-new", -1}},
        {"aAPropos", {"help-about", -1}},
        {"aSwitchLanguageToEnglish", {"preferences-desktop-locale", -1}},
        {"aSwitchLanguageToFrench", {"preferences-desktop-locale", -1}},
        {"aToggleTabbedMDI", {"window-new", G::View}},
        {"aQuitter", {"application-exit", G::Delete}},
    };
    return icons;
}

QIcon iconOf(const QString& action)
{
    const auto it = actionIcons().constFind(action);
    if (it == actionIcons().constEnd())
        return {};
    const QIcon themed = QIcon::fromTheme(QString::fromLatin1(it->themeName));
    // A theme that lacks the name gives a null icon. For aFixSequences, whose glyph is -1, that
    // null icon is returned; for aBackup the program's Save glyph takes its place.
    if (!themed.isNull() || it->glyph < 0)
        return themed;
    return ui::ImageList::general().icon(it->glyph);
}

void useIconTheme()
{
    // Without a desktop's platform theme Qt looks for themes nowhere: the
    // data folders' icons ("/usr/share/icons") are added.
    QStringList paths = QIcon::themeSearchPaths();
    for (const QString& d : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                      QStandardPaths::LocateDirectory))
        if (!paths.contains(d))
            paths << d;
    QIcon::setThemeSearchPaths(paths);
    // A theme chosen by the desktop is kept. An empty name, or hicolor, which the icon theme
    // standard sets as the last resort of other themes, gives way to Adwaita. The fallback name
    // set after it serves single icons that the chosen theme lacks.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

// The window layer's own texts and the captions of the actions come from the
// translation layer; a key without text keeps its French.
void installTextLookup()
{
    // The language is asked for at each lookup, so a switch takes effect without installing the
    // function again.
    ui::SetTextLookup([](const QString& key, const QString& french) {
        const QString t = i18n::Translations::instance().text(i18n::Translations::instance().language(), key);
        return t.isEmpty() ? french : t;
    });
}
} // namespace

// The order of the steps counts. The text lookup is in place before anything is captioned, the
// actions exist before buildRibbon asks for them, and NewVersionText is settled before
// showSystemInfo writes it on the version buttons. Skin, stored language and layout are left to
// FormShow.
TFMain::TFMain(QWidget* parent) : ui::RibbonMainWindow(parent)
{
    setObjectName(QStringLiteral("FMain"));
    installTextLookup();
    buildActions();
    buildRibbon();
    FormHost::install(this);
    setBackgroundPainter([this](QPainter& p, const QRect& area) { paintBackground(p, area); });

    // Creation: versions, server and database.
    QString latest = DM ? DM->ProgramVersion : QString();
    // The online check is made only when the configuration is open, has the column and holds true
    // in it; looking for the column first keeps a table without it from being read by that name.
    // Otherwise latest stays the program's own version.
    if (DM && DM->fCfg.isActive() && DM->fCfg.fieldIndex(u"checkautoupdate") >= 0
        && DM->fCfg.value(u"checkautoupdate").toBool())
        latest = GetField(CheckLatestVersion(), 1, u'\t');
    // With an empty answer, or a version that is not newer, NewVersionText stays empty, and an
    // empty text is what showSystemInfo and paintBackground take for up to date.
    if (DM && !latest.isEmpty() && IsNewer(latest, DM->ProgramVersion))
        NewVersionText = Msg_AvailableVersion.format({latest});
    showSystemInfo();
    // The version buttons show the About action's hint and glyph but keep
    // their caption and hint when its texts change (a language switch).
    connect(action(QStringLiteral("aAPropos")), &QAction::changed, this, &TFMain::showSystemInfo);
    // The switch is picked up from the translation object and not from SwitchLanguage, so a
    // language set from elsewhere reaches the captions as well.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this,
            [this] { retranslateActions(); });
}

TFMain::~TFMain()
{
    FormHost::install(nullptr);
}

// Turns the table into QActions owned by the window. The icon theme is set up first, since iconOf
// queries it for each row, and the settings for single actions come after the loop, once the
// actions they name exist.
void TFMain::buildActions()
{
    useIconTheme();
    for (const ActionSpec& s : MainActions()) {
        auto* a = new QAction(QString::fromUtf8(s.caption), this);
        a->setObjectName(QString::fromLatin1(s.name));
        a->setIcon(iconOf(a->objectName()));
        // Without a hint the tooltip falls back to the caption while the status tip stays empty:
        // aListeContrats gets the tooltip Contrats and no status text. retranslateActions keeps to
        // the same rule.
        a->setToolTip(QString::fromUtf8(*s.hint ? s.hint : s.caption));
        a->setStatusTip(QString::fromUtf8(s.hint));
        if (*s.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(s.shortcut)));
        m_actions.insert(a->objectName(), a);
        const ActionSpec def = s;
        connect(a, &QAction::triggered, this, [this, def] {
            // A failure of an action reaches the user; the program goes on.
            try {
                execute(def);
            } catch (...) {
                ShowFailure();
            }
        });
        // An action whose window class is not registered stays visible but disabled. Own rows are
        // left out of the test: they run code in execute or maintenance, and many have no class
        // name.
        if (s.kind != OpenKind::Own)
            a->setEnabled(FormClassRegistered(QString::fromLatin1(s.windowClass)));
    }
    action(QStringLiteral("aTestAskIdentifieOeuvres"))->setEnabled(false);
    // An Own row, so the loop has not tested it; what it needs is a registered command and not a
    // window class.
    action(QStringLiteral("bBulkImport"))->setEnabled(CommandRegistered(MainCommands::BulkImport));
    action(QStringLiteral("aToggleDebugSQL"))->setCheckable(true);
    action(QStringLiteral("aToggleTabbedMDI"))->setCheckable(true);
}

// Lays out the application menu, the quick-access bar and four tabs. Small helpers do the work: A
// fetches an action, the keyed helpers record a text for later translation and hand the object
// back, so they can be wrapped round the call that creates it, and the group helpers fill a group
// on the tab they are given. The texts start in French.
void TFMain::buildRibbon()
{
    ui::Ribbon* r = ribbon();
    auto A = [this](const char* name) { return action(QString::fromLatin1(name)); };
    auto menu = [this](const QString& title) {
        auto* m = new QMenu(title, this);
        m->setObjectName(title);
        return m;
    };
    // A text of the ribbon that follows the interface language, looked up
    // under "@Main." + the name + ".Caption".
    auto keyed = [this](const char* name, const QString& french, std::function<void(const QString&)> apply) {
        // For mnReports this stores the key @Main.mnReports.Caption with Rapports as the French
        // text. Nothing is applied yet; retranslateActions does that for the whole list.
        m_ribbonTexts.push_back({QStringLiteral("@Main.") + QString::fromLatin1(name) + QStringLiteral(".Caption"),
                                 french, std::move(apply)});
    };
    auto keyedMenu = [&](QMenu* m, const char* name) {
        // The entry in m_ribbonTexts can outlive the menu. The guarded pointer turns null when the
        // menu is deleted, and the text is then skipped.
        keyed(name, m->title(), [m = QPointer<QMenu>(m)](const QString& t) {
            if (m)
                m->setTitle(t);
        });
        return m;
    };
    auto keyedAction = [&](QAction* a, const char* name) {
        keyed(name, a->text(), [a = QPointer<QAction>(a)](const QString& t) {
            if (a)
                a->setText(t);
        });
        return a;
    };
    auto keyedGroup = [&](ui::RibbonGroup* g) {
        // Held in a local so that the pointer stays valid during the call; keyed copies the
        // characters. A group that is built on several tabs makes one entry per tab under the same
        // key, so each copy gets the translated title.
        const QByteArray name = g->objectName().toLatin1();
        keyed(name.constData(), g->title(), [g = QPointer<ui::RibbonGroup>(g)](const QString& t) {
            if (g)
                g->setTitle(t);
        });
        return g;
    };
    auto keyedTab = [&](ui::RibbonTab* t) {
        const QByteArray name = t->objectName().toLatin1();
        keyed(name.constData(), t->title(), [t = QPointer<ui::RibbonTab>(t)](const QString& text) {
            if (t)
                t->setTitle(text);
        });
        return t;
    };

    // Application menu and quick-access toolbar
    QMenu* app = r->applicationMenu();
    // The menus, the quick-access bar and the groups share the same QAction objects, so a caption
    // or a disabled state set once shows in each place.
    for (const char* n : {"aListeAD", "aListWorks", "aGroupesOeuvres", "aListeImports"})
        app->addAction(A(n));
    app->addSeparator();
    for (const char* n : {"aImportCatalogues", "aHRF2ListeCG", "aCatalogExportV2", "aListeExports"})
        app->addAction(A(n));
    app->addSeparator();
    for (const char* n : {"aImportDroits", "aListRights", "aListeContrats", "aImprimerDecomptes"})
        app->addAction(A(n));
    app->addSeparator();
    app->addAction(A("aConfiguration"));
    app->addSeparator();
    app->addAction(A("aQuitter"));
    for (const char* n : {"aListeAD", "aListWorks", "aGroupesOeuvres", "aListeContrats", "aListeDIS", "aListeFILM",
                          "aConfiguration", "aRequeteSQL2"})
        r->addQuickAccessAction(A(n));

    // Groups shared by several tabs
    auto databaseGroup = [&](ui::RibbonTab* t) {
        ui::RibbonGroup* g = keyedGroup(t->addGroup(QStringLiteral("gDatabase"), QStringLiteral("Base de données")));
        g->addSmallAction(A("aListeAD"));
        g->addSmallAction(A("aListWorks"));
        g->addSeparator();
        g->addSmallAction(A("aListeFILM"));
        g->addSmallAction(A("aListeDIS"));
        g->addSmallAction(A("aGroupesDisques"));
        g->addSeparator();
        g->addSmallAction(A("aListeRecueils"));
        QMenu* reports = keyedMenu(menu(QStringLiteral("Rapports")), "mnReports");
        keyedAction(reports->addSection(QStringLiteral("Oeuvres")), "mnReportsWorks");
        reports->addAction(A("aImpressionCatalogues"));
        keyedAction(reports->addSection(QStringLiteral("Disques / films")), "mnReportsRecordsFilms");
        reports->addAction(A("aListeExploitationsFilms"));
        reports->addAction(A("aImprimeListeExploitPubs"));
        g->addSmallMenu(reports);
        g->addSeparator();
        g->addLargeAction(A("aListeImports"));
    };
    auto shortDatabaseGroup = [&](ui::RibbonTab* t) {
        ui::RibbonGroup* g =
            keyedGroup(t->addGroup(QStringLiteral("gDatabaseShort"), QStringLiteral("Base de données ")));
        for (const char* n : {"aListeAD", "aListWorks", "aListeImports"})
            g->addLargeAction(A(n));
    };
    auto catalogueGroup = [&](ui::RibbonTab* t, bool large) {
        ui::RibbonGroup* g =
            keyedGroup(t->addGroup(QStringLiteral("gCatalogues"), QStringLiteral("Catalogues & copyright")));
        for (const char* n : {"aImportCatalogues", "aGroupesOeuvres", "aHRF2ListeCG", "aCatalogExportV2",
                              "aCatalogExportv3", "aListeExports"})
            large ? g->addLargeAction(A(n)) : g->addSmallAction(A(n));
    };
    auto rightsGroup = [&](ui::RibbonTab* t) {
        ui::RibbonGroup* g = keyedGroup(t->addGroup(QStringLiteral("gRights"), QStringLiteral("Droits et décomptes")));
        for (const char* n : {"aImportDroits", "aListRights", "aListeContrats", "aImprimerDecomptes"})
            g->addLargeAction(A(n));
    };
    QMenu* windows = menu(QStringLiteral("pmWindows"));
    windows->addAction(tileVerticalAction());
    windows->addAction(tileHorizontalAction());
    windows->addAction(cascadeAction());
    windows->addAction(arrangeAction());
    tileVerticalAction()->setObjectName(QStringLiteral("WindowTileVertical1"));
    tileHorizontalAction()->setObjectName(QStringLiteral("WindowTileHorizontal1"));
    cascadeAction()->setObjectName(QStringLiteral("WindowCascade1"));
    arrangeAction()->setObjectName(QStringLiteral("WindowArrange1"));

    // Kept in a member because FormShow hides it unless this is a developer workstation. It has to
    // exist before utilitiesGroup runs, which hangs it into the Autres menu.
    BTavrinMenu = menu(QStringLiteral("BTavrinMenu"));
    for (const char* n : {"aGenNewTranslations", "aSaveTranslations", "aSaveLanguages"})
        BTavrinMenu->addAction(A(n));
    BTavrinMenu->addSeparator();
    for (const char* n : {"aTestAskIdentifieOeuvres", "BCheckVersionNumber", "BDummyTest"})
        BTavrinMenu->addAction(A(n));

    auto utilitiesGroup = [&](ui::RibbonTab* t, bool full) {
        ui::RibbonGroup* g = keyedGroup(t->addGroup(QStringLiteral("gUtilities"), QStringLiteral("Utilitaires")));
        g->addSmallAction(A("aConfiguration"));
        g->addSmallAction(A("aBackup"));
        g->addSmallAction(A("aToggleTabbedMDI"), windows);
        if (!full)
            return;
        g->addSeparator();
        QMenu* others = keyedMenu(menu(QStringLiteral("Autres")), "mnOthers");
        others->addAction(A("aCalculetteNetBrut"));
        others->addAction(A("aCalculetteRepart"));
        others->addAction(A("BRefreshMaterializedViewNomsAd"));
        others->addSeparator();
        others->addAction(A("aMantis"));
        others->addSeparator();
        QMenu* cleanups = keyedMenu(others->addMenu(QStringLiteral("Nettoyages")), "mnCleanups");
        cleanups->addAction(A("aCleanupDisques"));
        cleanups->addAction(A("aCleanupFilms"));
        cleanups->addSeparator();
        cleanups->addAction(A("aFixSequences"));
        cleanups->addAction(A("aCheckRI"));
        others->addSeparator();
        QMenu* danger = others->addMenu(QStringLiteral("DANGER"));
        danger->addAction(A("aToggleDebugSQL"));
        danger->addAction(A("bBulkImport"));
        danger->addSeparator();
        danger->addAction(A("aRestore"));
        danger->addSeparator();
        for (const char* n : {"aExtractionCatalogueCsdem", "aImportCodesRubriques", "aImportProdsMarques"})
            danger->addAction(A(n));
        danger->addSeparator();
        keyedMenu(danger->addMenu(QStringLiteral("Autres logiciels")), "mnOtherSoftware")
            ->addAction(A("ainumericaImport"));
        keyedMenu(others->addMenu(QStringLiteral("Spécial Tessaro")), "mnTessaro")
            ->addAction(A("aImportOrdresTessaro"));
        others->addSeparator();
        others->addMenu(BTavrinMenu);
        others->addAction(A("dxBarButton7"));
        g->addSmallMenu(others);
    };
    // The same server version, version button and database name on every
    // tab that has the group; the members name those of the main tab.
    auto systemGroup = [&](ui::RibbonTab* t, bool first) {
        // The labels are created empty; showSystemInfo fills them through the three lists, which
        // gather the widgets of each tab that has the group, so a later change reaches every copy.
        ui::RibbonGroup* g = keyedGroup(t->addGroup(QStringLiteral("gSystem"), QStringLiteral("Système")));
        auto* pg = new QLabel(this);
        auto* db = new QLabel(this);
        g->addWidget(pg);
        QToolButton* version = g->addSmallAction(A("aAPropos"));
        version->setProperty(ui::RibbonTab::KeepsCaption, true);
        g->addWidget(db);
        g->addSeparator();
        g->addLargeAction(A("aQuitter"));
        m_serverLabels << pg;
        m_versionButtons << version;
        m_databaseLabels << db;
        if (first) {
            StaticPGVersion = pg;
            StaticDB = db;
            BVeskVersion = version;
        }
    };

    ui::RibbonTab* main = keyedTab(r->addTab(QStringLiteral("rtMain"), QStringLiteral("Fonctions principales")));
    databaseGroup(main);
    catalogueGroup(main, false);
    rightsGroup(main);
    ui::RibbonGroup* commercial =
        keyedGroup(main->addGroup(QStringLiteral("gCommercial"), QStringLiteral("Gestion commerciale")));
    commercial->addLargeAction(A("aListeDevis"));
    commercial->addLargeAction(A("aListeFactures"));
    ui::RibbonGroup* analyses =
        keyedGroup(main->addGroup(QStringLiteral("gAnalyses"), QStringLiteral("Analyse / tracking")));
    analyses->addLargeAction(A("aHitParade"));
    QMenu* analysesMenu = menu(QStringLiteral("Analyses"));
    QMenu* sacem = analysesMenu->addMenu(QStringLiteral("SACEM"));
    for (const char* n : {"aCumulRepart", "aListeRepart", "aAttributionProportionnelles", "aRembAvance",
                          "aVerifCoeffDEPDRM", "aVerifDRMPurs", "aAnalyseCopiePrivee", "aAnalyseParPeriodeEtProvenance",
                          "aListeOeuDEPpurs", "aAnalyseRentreesSACEMpargroupes"})
        sacem->addAction(A(n));
    sacem->addSeparator();
    sacem->addAction(A("aOeuvresInactives"));
    sacem->addSeparator();
    sacem->addAction(A("aImportContratsGeneraux"));
    for (const char* n : {"aCalculRentabiliteOeuvres", "aDroitsGeneresParCompte", "aRecettesOeuPeriode", "aRequeteSQL"})
        analysesMenu->addAction(A(n));
    keyedAction(analysesMenu->addAction(QStringLiteral("Liste des formats")), "mnFormatsList")->setEnabled(false);
    analyses->addSmallMenu(analysesMenu);
    ui::RibbonGroup* language = keyedGroup(main->addGroup(QStringLiteral("gLanguage"), QStringLiteral("Language")));
    language->addLargeAction(A("aSwitchLanguageToEnglish"));
    language->addLargeAction(A("aSwitchLanguageToFrench"));
    utilitiesGroup(main, true);
    systemGroup(main, true);

    ui::RibbonTab* copyright = keyedTab(r->addTab(QStringLiteral("rtCopyright"), QStringLiteral("Copyright & dépôt")));
    shortDatabaseGroup(copyright);
    catalogueGroup(copyright, true);
    utilitiesGroup(copyright, false);
    systemGroup(copyright, false);

    ui::RibbonTab* royalties =
        keyedTab(r->addTab(QStringLiteral("rtRoyalties"), QStringLiteral("Royalties & décomptes")));
    shortDatabaseGroup(royalties);
    rightsGroup(royalties);
    utilitiesGroup(royalties, false);
    systemGroup(royalties, false);

    ui::RibbonTab* secondary =
        keyedTab(r->addTab(QStringLiteral("rtSecondary"), QStringLiteral("Fonctions secondaires")));
    ui::RibbonGroup* rare =
        keyedGroup(secondary->addGroup(QStringLiteral("gRare"), QStringLiteral("Rarement utilisé")));
    for (const char* n : {"aReinitRegistry", "aForceDBUpdate", "aSaveBars"})
        rare->addSmallAction(A(n));
    skinGallery = new QComboBox(this);
    skinGallery->setObjectName(QStringLiteral("dxSkinChooserGalleryItem2"));
    skinGallery->addItems(ui::SkinNames());
    // textActivated is raised by a choice of the user and not by setCurrentText, so
    // FillPaletteList can set the box to the current skin without applying that skin again.
    connect(skinGallery, &QComboBox::textActivated, this, &TFMain::dxSkinChooserGalleryItem1SkinChanged);
    rare->addWidget(skinGallery);
    bPalettes = menu(QStringLiteral("Palettes"));
    rare->addSmallMenu(bPalettes);
}

// Takes a form into the work area. Its wished size is read first, because translated captions and
// the frame of the sub-window can change it; the placement comes last, since it needs the
// sub-window already in the area. A form that was resized explicitly carries WA_Resized, and then
// its own size counts.
void TFMain::addForm(QWidget* form)
{
    // what the window asked for: the size it gave itself, else its hint
    const QSize wanted = form->testAttribute(Qt::WA_Resized) ? form->size() : form->sizeHint();
    FollowInterfaceLanguage(form);
    QMdiSubWindow* sub = addChildWindow(form);
    PlaceChildWindow(*mdiArea(), *sub, wanted);
}

void TFMain::showInWorkArea()
{
    // Falls back to the primary screen while the window has none. The free area of that screen,
    // without panels and task bars, becomes the normal geometry before the window is maximised, so
    // leaving the maximised state gives a window of that size. Without any screen only the last
    // step is made.
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    showMaximized();
}

// Carries out one row of the table. The kinds that open a window are settled in the switch and
// return; Own rows leave it and are told apart by object name. Exceptions are not caught here but
// in the handler that buildActions connects, which shows them.
void TFMain::execute(const ActionSpec& def)
{
    const QString name = QString::fromLatin1(def.name);
    const QString cls = QString::fromLatin1(def.windowClass ? def.windowClass : "");
    switch (def.kind) {
    case OpenKind::Single: ShowOrCreateForm(cls); return;
    case OpenKind::New:
        if (QWidget* w = CreateForm(cls))
            addForm(w);
        return;
    case OpenKind::RunAndFree:
        if (QWidget* w = CreateForm(cls)) {
            // The window has to do its work inside show(), because it is deleted as soon as that
            // call returns.
            w->show();
            delete w;
        }
        return;
    case OpenKind::Modal:
        if (QWidget* w = CreateForm(cls)) {
            w->setWindowModality(Qt::ApplicationModal);
            w->show();
            delete w;
        }
        return;
    case OpenKind::Own: break;
    }
    if (name == u"aAPropos") {
        TFAbout about(this);
        about.exec();
    } else if (name == u"aMantis") {
        aMantisExecute(this);
    } else if (name == u"aQuitter") {
        close();
    } else if (name == u"aSwitchLanguageToEnglish") {
        SwitchLanguage(QStringLiteral("en"));
    } else if (name == u"aSwitchLanguageToFrench") {
        SwitchLanguage(QStringLiteral("fr"));
    } else if (name == u"aToggleTabbedMDI") {
        // A checkable action has already flipped its own mark by the time it is triggered. The
        // mark is set again from the view's real state, so the two agree even if the switch did
        // not take place.
        setTabbedView(!isTabbedView());
        action(name)->setChecked(isTabbedView());
    } else if (name == u"aListeRecueils") {
        ShowMessage(
            QStringLiteral("Les recueils sont désormais gérés comme des groupes d'œuvres de type \"SongBook\""));
    } else if (name == u"bBulkImport") {
        RunCommand(MainCommands::BulkImport, this);
    } else if (name == u"BDummyTest") {
        ShowMessage(ExtractFolder(QStringLiteral("toto\\blabla.doc")));
    } else if (name == u"BCheckVersionNumber" || name == u"aToggleDebugSQL") {
        // nothing beyond the check mark
    } else {
        maintenance(name);
    }
}

// Runs one database step with an optional question before it. An empty question skips asking. The
// result is true only if the step ran to its end; a refusal or a database error gives false, so a
// caller can hang a success message on it. Other exceptions pass through to the handler in
// buildActions.
bool TFMain::runMaintenance(const QString& question, const std::function<void()>& step)
{
    if (!question.isEmpty() && Ask(question, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return false;
    try {
        // Made after the question and destroyed when the block is left, also by an exception, so
        // neither the question nor the error message is shown under the wait cursor.
        WaitCursor wait;
        step();
        return true;
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e, e.statement()));
        return false;
    }
}

// Handles the actions that need the data module and leaves at once when there is none. Refresh,
// forced update and the two cleanups go through runMaintenance, which turns a database error into
// a message; the other branches let theirs rise to the handler in buildActions.
void TFMain::maintenance(const QString& name)
{
    if (!DM)
        return;
    db::Connection& c = DM->PgConnection1;
    if (name == u"BRefreshMaterializedViewNomsAd") {
        runMaintenance({}, [&c] { RefreshActorNames(c); });
    } else if (name == u"aFixSequences") {
        // An error thrown here skips the message below, so the user is told of repaired sequences
        // only when the call has come back.
        DM->fixsequences();
        ShowMessage(Msg_SequencesFixed.text());
    } else if (name == u"aForceDBUpdate") {
        if (runMaintenance({}, [&c] { ForceDatabaseUpdate(c); }))
            ShowMessage(Info_RestartVesk.text());
    } else if (name == u"aCleanupDisques") {
        runMaintenance(
            QStringLiteral(
                "Cette procédure va supprimer :\r\n* les liens vers des oeuvres inexistantes\r\n* les disques "
                "qui ne sont rattachés à aucune oeuvre\r\n* les espaces surnuméraires dans les références\r\n"
                "* les doublons d'oeuvres dans les disques\r\n* les doublons de disques\r\nVoulez-vous continuer ?"),
            [&c] { CleanupDiscs(c); });
    } else if (name == u"aCleanupFilms") {
        runMaintenance(
            QStringLiteral(
                "Cette procédure va supprimer :\r\n* les liens vers des oeuvres inexistantes\r\n* les films qui "
                "ne sont rattachés à aucune oeuvre\r\nVoulez-vous continuer ?"),
            [&c] { CleanupFilms(c); });
    } else if (name == u"aReinitRegistry") {
        // The key to be deleted also holds SkinName and SkinPaletteName, so the user's own skin
        // choice goes with the window positions.
        if (Ask(QStringLiteral(
                    "Vous allez réinitialiser la position et la taille de toutes les fenêtres et menus du Vesk.\r\n"
                    "Êtes-vous sûr(e) ?"),
                {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
            == Answer::Yes)
            DeleteRegistryKey(RegistryPrefix);
    } else if (name == u"aSaveBars") {
        // FormShow reads this value back at the next start. If the key cannot be opened, nothing
        // is stored.
        if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\Bars")))
            key->setValue(QStringLiteral("layout"), ribbon()->saveLayout());
    } else if (name == u"dxBarButton7") {
        // One token, however often the button is pressed.
        SetSetting(QStringLiteral("ReadyForAnn"), QStringLiteral("TRUE"));
        ShowMessage(QStringLiteral("Autorisation activée"));
    } else if (name == u"aImportProdsMarques") {
        TFChooseFile chooser(this);
        chooser.setWindowTitle(QStringLiteral("Import de codes producteurs/marques"));
        chooser.Label1->setText(QStringLiteral("Choisissez le fichier de codes producteurs/marques à importer\r\n"
                                               "Normalement vous n'avez pas à utiliser cette fonction"));
        if (chooser.exec() == QDialog::Accepted) {
            WaitCursor wait;
            DM->RemplisProdMarques(chooser.EFileName->text());
        }
    } else if (name == u"aSaveTranslations") {
        DM->SaveTranslations(DM->ProgramFile(QStringLiteral("translations.csv")));
    } else if (name == u"aSaveLanguages") {
        DM->SaveLanguages(DM->ProgramFile(QStringLiteral("languages.csv")));
    } else if (name == u"aGenNewTranslations") {
        db::Query codes(DM->PgConnection1, QStringLiteral("SELECT code FROM typesofrights"));
        codes.open();
        // The result of GetTranslation is dropped, as the calls themselves are the purpose. Each
        // code is asked for in two contexts and three languages, so 10 codes make 10 x 2 x 3 = 60
        // calls.
        for (codes.first(); !codes.eof(); codes.next())
            for (const char* ctx : {"TypeOfRights_Royalties_Short", "TypeOfRights_Royalties_Long"})
                for (const char* lang : {"en", "fr", "lo"})
                    GetTranslation(QString::fromLatin1(lang), QString::fromLatin1(ctx), codes.text(u"code"));
    }
}

// Finishes the start once the window exists. It returns false when the program is to end at once,
// after an aborted start or a backup run, and true when the user can begin to work. The steps
// build on one another: the skin comes before the palette list that reads it, the language before
// the captions, and the question about constraints last.
bool TFMain::FormShow()
{
    if (DM && DM->AbortStart) {
        QCoreApplication::exit(1);
        return false;
    }
    ribbon()->setCurrentTab(ribbon()->tab(QStringLiteral("rtMain")));
    if (DM)
        setWindowTitle(QStringLiteral("Vesk*64 - ") + DM->FullVersion + QStringLiteral(" - ") + DM->DBName);

    // Skin and palette: the workstation's, else the user's, else the default.
    const QString wsSkin = DM ? DM->WorkstationId + QStringLiteral(".skinname") : QString();
    // A skin stored for this workstation in the database wins over the user's own in the registry.
    // Without a connection the settings are not asked at all.
    if (DM && DM->PgConnection1.isConnected() && SettingExists(wsSkin)) {
        ui::ApplySkin(GetSetting(wsSkin), GetSetting(DM->WorkstationId + QStringLiteral(".skinpalettename")));
    } else {
        const auto key = OpenRegistryKey(RegistryPrefix);
        const QString userSkin = key ? key->value(QStringLiteral("SkinName")).toString() : QString();
        // A key that could not be opened leaves userSkin empty, so key is dereferenced only when
        // it exists. The first branch goes through the change handler, which also stores the
        // default: the next start finds Office2007Blue as a choice already made.
        if (userSkin.isEmpty())
            dxSkinChooserGalleryItem1SkinChanged(QStringLiteral("Office2007Blue"));
        else
            ui::ApplySkin(userSkin, key->value(QStringLiteral("SkinPaletteName")).toString());
    }
    ribbon()->setColorSchemeName(ui::CurrentSkinName());
    FillPaletteList();

    const QString language = ReadUserConfigString(QStringLiteral("language"));
    if (!language.isEmpty())
        i18n::Translations::instance().setLanguage(language);
    // Called outright, since no language may be stored and then no change signal comes; the
    // captions and the two language buttons have to be set in that case too.
    retranslateActions();

    BTavrinMenu->menuAction()->setVisible(DM && DM->DeveloperWorkstation);
    if (const auto bars = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\Bars")))
        ribbon()->restoreLayout(bars->value(QStringLiteral("layout")).toByteArray());

    // A backup name means that this start is for one backup: it is run, the window closes and the
    // false result ends the start. This stands before OfferConstraintValidation, so that no
    // question holds up such a run.
    if (DM && !DM->BackupName.isEmpty()) {
        RunCommand(MainCommands::Backup, this, {DM->BackupName});
        close();
        return false;
    }
    OfferConstraintValidation();
    return true;
}

// Counts the constraints not yet validated, offers to validate them and reports the outcome.
// Nothing is asked when there is no connection or the count is zero, and an answer other than Yes
// ends it without a report.
void TFMain::OfferConstraintValidation()
{
    if (!DM || !DM->PgConnection1.isConnected())
        return;
    // The first show goes on whatever the server answers: a failure is shown.
    int n = 0;
    ConstraintValidationResult r;
    try {
        n = CountUnvalidatedConstraints(DM->PgConnection1);
        if (n <= 0)
            return;
        if (Ask(Ask_UnvalidatedConstraint.format({QString::number(n)}), {Answer::Yes, Answer::No},
                MessageKind::Confirmation, Cap_DatabaseConformity)
            != Answer::Yes)
            return;
        r = ValidateConstraints(DM->PgConnection1);
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e, e.statement()));
        return;
    }
    const int failed = r.failed;
    QString report = Msg_ReportConstraintValidation.format(
        {QString::number(n), QString::number(r.validated), QString::number(failed)});
    // The report gains a paragraph on how to find the culprits, and UnvalidatedConstraintsText is
    // filled; once it is not empty, paintBackground draws it in red.
    if (failed > 0) {
        report += QStringLiteral(
            "\r\n\r\nPour identifier et corriger le(s) problème(s) qui empêche(nt) de valider toutes les "
            "contraintes, choisissez \"Utilitaires/Vérifier les contraintes de base de données\"");
        UnvalidatedConstraintsText = Err_unvalidatedConstraints.format({QString::number(failed)});
    }
    ShowMessage(report);
    // The background is drawn on the area's viewport and does not know that the text has changed,
    // so a repaint is asked for.
    mdiArea()->viewport()->update();
}

// Applies a skin and remembers it twice: in the registry for the user and, when connected, in the
// database for the workstation, the place FormShow looks at first. The palette list is rebuilt
// because it depends on the skin.
void TFMain::dxSkinChooserGalleryItem1SkinChanged(const QString& skinName)
{
    const ui::AppliedSkin applied = ui::ApplySkin(skinName);
    ribbon()->setColorSchemeName(skinName);
    FillPaletteList();
    if (auto key = OpenRegistryKey(RegistryPrefix))
        key->setValue(QStringLiteral("SkinName"), skinName);
    if (DM && DM->PgConnection1.isConnected())
        SetSetting(DM->WorkstationId + QStringLiteral(".skinname"), skinName);
    Q_UNUSED(applied);
}

// Rebuilds the menu from the skin in force, so it has to run after ApplySkin. Each entry carries
// its own copy of the palette name for its handler.
void TFMain::FillPaletteList()
{
    bPalettes->clear();
    const QStringList palettes = ui::SkinPaletteNames(ui::CurrentSkinName());
    for (const QString& p : palettes) {
        QAction* a = bPalettes->addAction(p);
        a->setCheckable(true);
        a->setChecked(p == ui::CurrentSkinPaletteName());
        connect(a, &QAction::triggered, this, [this, p] { bliPalettesClick(p); });
    }
    // With one palette or none there is no choice to offer, and the menu is hidden.
    bPalettes->menuAction()->setVisible(palettes.size() > 1);
    skinGallery->setCurrentText(ui::CurrentSkinName());
}

void TFMain::bliPalettesClick(const QString& palette)
{
    ui::ApplySkin(ui::CurrentSkinName(), palette);
    // The name in force is read back and stored, not the one clicked, so the settings hold what
    // was really applied.
    const QString applied = ui::CurrentSkinPaletteName();
    if (auto key = OpenRegistryKey(RegistryPrefix))
        key->setValue(QStringLiteral("SkinPaletteName"), applied);
    if (DM && DM->PgConnection1.isConnected())
        SetSetting(DM->WorkstationId + QStringLiteral(".skinpalettename"), applied);
    FillPaletteList();
}

// The code is stored first, under the key that FormShow reads at the next start. The captions are
// not touched here: setLanguage raises languageChanged, and that leads to retranslateActions.
void TFMain::SwitchLanguage(const QString& code)
{
    WriteUserConfigString(QStringLiteral("language"), code);
    i18n::Translations::instance().setLanguage(code);
}

// Writes version, server and database on the system group of each tab that has one. It also runs
// each time the About action changes, because such a change puts the action's own hint back on the
// buttons.
void TFMain::showSystemInfo()
{
    for (QToolButton* b : std::as_const(m_versionButtons)) {
        // The text goes on the button and not on the action, so the About action keeps its caption
        // elsewhere and does not raise changed again.
        b->setText(DM ? DM->ProgramVersion : QString());
        if (NewVersionText.isEmpty())
            continue;
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setStyleSheet(QStringLiteral("color: red"));
        b->setToolTip(NewVersionText);
    }
    if (!DM)
        return;
    // The version number; what the server tells beyond it ("15.4 (Debian
    // 15.4-1)") is in the hint, with the host.
    const QString server = DM->PgConnection1.serverVersion();
    for (QLabel* l : std::as_const(m_serverLabels)) {
        // Cut at the first space, 15.4 (Debian 15.4-1) gives 15.4.
        l->setText(server.section(u' ', 0, 0));
        l->setToolTip(server + QStringLiteral("\n") + DM->PgConnection1.params().host);
    }
    const QString name = DM->PgConnection1.databaseName().toUpper();
    for (QLabel* l : std::as_const(m_databaseLabels))
        l->setText(DM->SSLPrefix.isEmpty() ? name : QStringLiteral("🔒 ") + name);
}

// Sets the texts of actions and ribbon for the current language. Each lookup starts from the
// French of the table or of m_ribbonTexts and not from the text on display, so a missing
// translation, or a switch back, gives the original French again. A change to the About action
// also brings showSystemInfo into play.
void TFMain::retranslateActions()
{
    for (const ActionSpec& s : MainActions()) {
        QAction* a = action(QString::fromLatin1(s.name));
        a->setText(uiText(QStringLiteral("@Main.%1.Caption").arg(a->objectName()), QString::fromUtf8(s.caption)));
        // Only a row with a French hint is looked up for a translated one. For the others the
        // status tip stays empty and the tooltip takes the translated caption.
        if (*s.hint)
            a->setStatusTip(uiText(QStringLiteral("@Main.%1.Hint").arg(a->objectName()), QString::fromUtf8(s.hint)));
        a->setToolTip(a->statusTip().isEmpty() ? a->text() : a->statusTip());
    }
    const bool english = i18n::Translations::instance().language() == u"en";
    action(QStringLiteral("aSwitchLanguageToEnglish"))->setVisible(!english);
    action(QStringLiteral("aSwitchLanguageToFrench"))->setVisible(english);
    for (const RibbonText& t : m_ribbonTexts)
        t.apply(uiText(t.key, t.french));
    ribbon()->retranslate();
    retranslate();
}

// Draws the logo in the middle and two status lines at the lower right. It reads NewVersionText
// and UnvalidatedConstraintsText at each paint, so whoever changes one of them has to ask for a
// repaint.
void TFMain::paintBackground(QPainter& p, const QRect& area)
{
    if (m_logo.isNull())
        m_logo = QPixmap(QStringLiteral(":/LOGO"));
    if (!m_logo.isNull())
        p.drawPixmap(area.width() / 2 - m_logo.width() / 2, area.height() / 2 - m_logo.height() / 2, m_logo);
    const QFontMetrics fm(p.font());
    auto line = [&](int k, const QString& text, const QColor& color) {
        if (text.isEmpty())
            return;
        const int x = area.width() - fm.horizontalAdvance(text) - 10;
        const int y = area.height() - k * (fm.height() + 4) - 10;
        const QRect box(x, y, fm.horizontalAdvance(text), fm.height());
        const QColor panel = ui::CurrentSkinPanelColor();
        // The box is filled with the panel colour first, so the text stays readable where it
        // crosses the logo.
        p.fillRect(box, panel);
        // The green and red of the lines, lighter on a dark skin.
        p.setPen(ui::LegibleOn(color, panel));
        p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    };
    const QColor green(0, 128, 0), red(255, 0, 0);
    // An empty text stands for good news and is replaced by the reassuring message in green.
    line(1, NewVersionText.isEmpty() ? msg_YouHaveTheLatestVersion.text() : NewVersionText,
         NewVersionText.isEmpty() ? green : red);
    line(2, UnvalidatedConstraintsText.isEmpty() ? msg_AllConstraintsAreValidated.text() : UnvalidatedConstraintsText,
         UnvalidatedConstraintsText.isEmpty() ? green : red);
}

// Closes the child windows one by one before the main window, so each gets its own close event.
// Their answers are not asked for: the main window closes in any case.
void TFMain::closeEvent(QCloseEvent* e)
{
    for (QWidget* w : childWindows())
        w->close();
    e->accept();
}

// Opens a bulk import, the first of three calls: Start, then Post for each row, then Stop. The
// store made here lives in m_bulkImport between them, and its presence is what tells Post and Stop
// that an import is running. False means that there is no data module or that the database
// refused.
bool TFMain::BulkImportStart(const QString& fileName, const QString& sheetName)
{
    if (!DM)
        return false;
    m_bulkImport = std::make_unique<TBulkImportStore>(DM->PgConnection1);
    try {
        m_bulkImport->Start(fileName, sheetName);
        return true;
    } catch (const db::Error& e) {
        // No import without its row: the transaction does not stay open.
        m_bulkImport.reset();
        ShowMessage(FailureMessage(e, e.statement()));
        return false;
    }
}

// A row that comes without a running import is dropped. A database error is not caught here and
// goes to the caller, unlike in Start and Stop.
void TFMain::BulkImportPost(int rowNumber, const QString& json)
{
    if (m_bulkImport)
        m_bulkImport->Post(rowNumber, json);
}

bool TFMain::BulkImportStop(bool success)
{
    // Moved into a local, so the member is empty at once and the store is destroyed on each way
    // out, also after a database error.
    const std::unique_ptr<TBulkImportStore> store = std::move(m_bulkImport);
    if (!store)
        return false;
    try {
        store->Stop(success);
        // True stands for an import that was to be kept and has been closed without an error; a
        // Stop(false) that went well also returns false.
        return success;
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e, e.statement()));
        return false;
    }
}

} // namespace vesk
