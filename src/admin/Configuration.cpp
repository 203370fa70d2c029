/*
 * Builds the configuration window and carries its pages through opening, saving, cancelling and
 * closing. The tree NB and the stack PC are tied together by addPage, which stores the page's
 * index in the tree item; NBLinkClick reads it back and opens the page. m_protocol holds the order
 * in which pages are posted, cancelled and asked on a close, while the window's own data sets are
 * handled beside it. Ok and Cancel both end in close(), so closeEvent has the last word, and
 * m_cancelled tells it to skip the questions.
 */
#include "Configuration.h"

#include "ConfigurationPage.h"
#include "frameConfigAdvanced.h"
#include "frameConfigClients.h"
#include "frameConfigCompanies.h"
#include "frameConfigConfig.h"
#include "frameConfigCountryGroups.h"
#include "frameConfigDocumentTemplates.h"
#include "frameConfigDynConditions.h"
#include "frameConfigFamilies.h"
#include "frameConfigFolders.h"
#include "frameConfigLists.h"
#include "frameConfigPeriodes.h"
#include "frameConfigPersonalPreferences.h"
#include "frameConfigRubriques.h"
#include "frameConfigTags.h"
#include "frameConfigThirdParty.h"
#include "frameConfigVedoz.h"

#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"
#include "shell/Prompter.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <utility>

namespace vesk {

namespace {
// The French text of an entry is also its key: it must equal the string given to addPage or stored
// on a group item, or showEntries finds no match and leaves the label untranslated.
VESK_RESOURCESTRING(Configuration, Nav_Main, "Configuration");
VESK_RESOURCESTRING(Configuration, Nav_General, "Généralités");
VESK_RESOURCESTRING(Configuration, Nav_Numeric, "Paramètres numériques");
VESK_RESOURCESTRING(Configuration, Nav_Local, "Paramètres locaux");
VESK_RESOURCESTRING(Configuration, Nav_Companies, "Sociétés");
VESK_RESOURCESTRING(Configuration, Nav_Clients, "Clients");
VESK_RESOURCESTRING(Configuration, Nav_Rates, "Parités");
VESK_RESOURCESTRING(Configuration, Nav_DataProviders, "Fournisseurs de données");
VESK_RESOURCESTRING(Configuration, Nav_Preferences, "Préférences personnelles");
VESK_RESOURCESTRING(Configuration, Nav_Periods, "Périodes");
VESK_RESOURCESTRING(Configuration, Nav_Conditions, "Conditions sur droits");
VESK_RESOURCESTRING(Configuration, Nav_Styles, "Styles");
VESK_RESOURCESTRING(Configuration, Nav_SPRD, "SPRD");
VESK_RESOURCESTRING(Configuration, Nav_Translations, "Translations");
VESK_RESOURCESTRING(Configuration, Nav_Tags, "Tags");
VESK_RESOURCESTRING(Configuration, Nav_CountryGroups, "Groupes de pays");
VESK_RESOURCESTRING(Configuration, Nav_Advanced, "Avancé");
VESK_RESOURCESTRING(Configuration, Nav_Families, "Familles de droits");
VESK_RESOURCESTRING(Configuration, Nav_Templates, "Modèles de documents");
VESK_RESOURCESTRING(Configuration, Nav_Folders, "Dossiers");
VESK_RESOURCESTRING(Configuration, Nav_Commercial, "Gestion commerciale");
VESK_RESOURCESTRING(Configuration, Nav_Lists, "Listes");
VESK_RESOURCESTRING(Configuration, Nav_SACEM, "SACEM");
VESK_RESOURCESTRING(Configuration, Nav_Headings, "Rubriques SACEM");
VESK_RESOURCESTRING(Configuration, Nav_HeadingGroups, "Groupes de rubriques");

// The navigation entries by their French text, which names them for ShowPage.
const i18n::ResourceString* const NavigationEntries[] = {
    &Nav_Main,          &Nav_General,  &Nav_Numeric,       &Nav_Local,        &Nav_Companies,
    &Nav_Clients,       &Nav_Rates,    &Nav_DataProviders, &Nav_Preferences,  &Nav_Periods,
    &Nav_Conditions,    &Nav_Styles,   &Nav_SPRD,          &Nav_Translations, &Nav_Tags,
    &Nav_CountryGroups, &Nav_Advanced, &Nav_Families,      &Nav_Templates,    &Nav_Folders,
    &Nav_Commercial,    &Nav_Lists,    &Nav_SACEM,         &Nav_Headings,     &Nav_HeadingGroups};

// Gives null for a text that no entry carries; the caller then keeps the label as it is.
const i18n::ResourceString* navigationEntry(const QString& french)
{
    for (const i18n::ResourceString* e : NavigationEntries)
        if (e->frenchDefault() == french)
            return e;
    return nullptr;
}
} // namespace

// The protocol runs its steps through ShowFailures, which shows an exception to the user and
// returns false, so a failed step reaches the protocol as a plain result.
TFConfiguration::TFConfiguration(db::Connection& connection, ConfigurationServices services, QWidget* parent)
    : QWidget(parent),
      m_protocol(connection, [](const ConfigurationProtocol::Step& step) { return ShowFailures(step); })
{
    setObjectName(QStringLiteral("FConfiguration"));
    // The window deletes itself once a close is accepted, so it must be created with new and not
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Configuration"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    NB = new QTreeWidget(this);
    NB->setObjectName(QStringLiteral("NB"));
    NB->header()->hide();
    NB->setRootIsDecorated(false);
    NB->setItemsExpandable(false);
    NB->setMinimumWidth(170);
    NB->setMaximumWidth(220);
    PC = new QStackedWidget(this);
    h->addWidget(NB);
    h->addWidget(PC, 1);
    v->addLayout(h, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    BAnnuler->setObjectName(QStringLiteral("BAnnuler"));
    // Escape does what the Cancel button does, including dropping the edits.
    BAnnuler->setShortcut(Qt::Key_Escape);
    BOk = new QPushButton(QStringLiteral("Ok"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    BOk->setDefault(true);
    buttons->addWidget(BAnnuler);
    buttons->addWidget(BOk);
    v->addLayout(buttons);

    // A group heading stores its French text but no page index, which is how NBLinkClick knows
    // there is nothing to show. It is enabled but cannot be selected.
    auto* main = new QTreeWidgetItem(NB, {QStringLiteral("Configuration")});
    main->setData(0, Qt::UserRole + 1, main->text(0));
    main->setFlags(Qt::ItemIsEnabled);
    // Pages are created with PC as parent, but they join the stack only when addPage is called.
    frmConfigCompanies =
        new TfrmConfigCompanies(connection, CompaniesServices{services.companiesChanged, services.groupsChanged}, PC);
    frmConfigPeriodes = new TfrmConfigPeriodes(connection, services.periodsChanged, PC);
    frmConfigThirdParty =
        new TfrmConfigThirdParty(connection,
                                 ThirdPartyServices{services.thirdParties, services.societies, services.countryGroups,
                                                    services.filters, services.refreshFilters},
                                 PC);
    frmConfigTags = new TfrmConfigTags(connection, TagsServices{services.createDynamicGroup}, PC);
    frmConfigCountryGroups = new TfrmConfigCountryGroups(connection, services.countryGroupsChanged, PC);
    frmConfigDynConditions = new TfrmConfigDynConditions(connection, services.thirdParties, PC);
    frmConfigRubriques = new TfrmConfigRubriques(connection, services.findRubriques, PC);
    frmConfigGroupesRubriquesSacem = new TfrmConfigGroupesRubriquesSacem(connection, PC);
    // Has to come before the addPage calls, which use pages not created above, such as
    // frmConfigConfig and tsLocal.
    createParameterPages(connection, services, main);
    // The navigation entries in the order of the bar.
    addPage(main, QStringLiteral("Généralités"), frmConfigConfig);
    addPage(main, QStringLiteral("Paramètres numériques"), TSGeneralites);
    addPage(main, QStringLiteral("Paramètres locaux"), tsLocal);
    addPage(main, QStringLiteral("Sociétés"), frmConfigCompanies);
    addPage(main, QStringLiteral("Clients"), frmConfigClients);
    addPage(main, QStringLiteral("Parités"), TSpar);
    addPage(main, QStringLiteral("Fournisseurs de données"), frmConfigThirdParty);
    addPage(main, QStringLiteral("Préférences personnelles"), frmConfigPersonalPreferences);
    addPage(main, QStringLiteral("Périodes"), frmConfigPeriodes);
    addPage(main, QStringLiteral("Conditions sur droits"), frmConfigDynConditions);
    addPage(main, QStringLiteral("Styles"), tsStyles);
    addPage(main, QStringLiteral("SPRD"), tsSPRD);
    addPage(main, QStringLiteral("Translations"), tsTranslations);
    addPage(main, QStringLiteral("Tags"), frmConfigTags);
    addPage(main, QStringLiteral("Groupes de pays"), frmConfigCountryGroups);
    addPage(main, QStringLiteral("Avancé"), frmConfigAdvanced);
    addPage(main, QStringLiteral("Familles de droits"), frmConfigFamilies);
    addPage(main, QStringLiteral("Modèles de documents"), frmConfigDocumentTemplates);
    addPage(main, QStringLiteral("Dossiers"), frmConfigFolders);
    addPage(main, QStringLiteral("Gestion commerciale"), frmConfigVedoz);
    addPage(main, QStringLiteral("Listes"), frmConfigLists);
    // A second top-level group, beside the main one, built in the same way.
    auto* sacem = new QTreeWidgetItem(NB, {QStringLiteral("SACEM")});
    sacem->setData(0, Qt::UserRole + 1, sacem->text(0));
    sacem->setFlags(Qt::ItemIsEnabled);
    addPage(sacem, QStringLiteral("Rubriques SACEM"), frmConfigRubriques);
    addPage(sacem, QStringLiteral("Groupes de rubriques"), frmConfigGroupesRubriquesSacem);
    // The window's own data sets, posted first: the headings, then the
    // rates, the configuration row, the shared third parties and the styles.
    m_protocol.ownPosts = {[this] { frmConfigRubriques->Post(); }, [this] { postOwnSets(); }};
    // frmConfigRubriques is missing from this list because ownPosts already posts it, ahead of
    // these pages.
    m_protocol.postOrder = {frmConfigTags,
                            frmConfigCountryGroups,
                            frmConfigAdvanced,
                            frmConfigCompanies,
                            frmConfigPersonalPreferences,
                            frmConfigDynConditions,
                            frmConfigPeriodes,
                            frmConfigGroupesRubriquesSacem,
                            frmConfigFamilies,
                            frmConfigDocumentTemplates,
                            frmConfigClients,
                            frmConfigThirdParty,
                            frmConfigFolders,
                            frmConfigVedoz,
                            frmConfigLists};
    // Here frmConfigRubriques is listed, and first: only posting treats it as one of the window's
    // own sets. A new page with data to save has to be entered in all three lists.
    m_protocol.cancelOrder = {frmConfigRubriques,
                              frmConfigGroupesRubriquesSacem,
                              frmConfigTags,
                              frmConfigCountryGroups,
                              frmConfigAdvanced,
                              frmConfigCompanies,
                              frmConfigPersonalPreferences,
                              frmConfigDynConditions,
                              frmConfigPeriodes,
                              frmConfigFamilies,
                              frmConfigDocumentTemplates,
                              frmConfigClients,
                              frmConfigThirdParty,
                              frmConfigFolders,
                              frmConfigLists,
                              frmConfigVedoz};
    // The order in which the pages put their questions when the window closes; frmConfigRubriques
    // comes last.
    m_protocol.closeOrder = {frmConfigTags,          frmConfigAdvanced,
                             frmConfigCompanies,     frmConfigPersonalPreferences,
                             frmConfigCountryGroups, frmConfigDynConditions,
                             frmConfigPeriodes,      frmConfigGroupesRubriquesSacem,
                             frmConfigFamilies,      frmConfigDocumentTemplates,
                             frmConfigClients,       frmConfigThirdParty,
                             frmConfigFolders,       frmConfigVedoz,
                             frmConfigLists,         frmConfigRubriques};
    // The user cannot fold or unfold the groups, as items are not expandable, so they are opened
    // once here.
    NB->expandAll();
    showEntries();
    // Relabels the tree while the window is open. With this as context, the connection ends with
    // the window.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] { showEntries(); });

    connect(NB, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { NBLinkClick(item); });
    connect(BOk, &QPushButton::clicked, this, &TFConfiguration::BOkClick);
    connect(BAnnuler, &QPushButton::clicked, this, &TFConfiguration::BAnnulerClick);
    resize(1040, 600);
    // The first entry's page, shown as a click on it shows it.
    NBLinkClick(main->child(0));
    frmConfigPersonalPreferences->Instantiate();
}

TFConfiguration::~TFConfiguration() = default;

// Ties a tree entry to its page. The first role keeps the index that addWidget returns, the second
// the French text, which stays the same when the visible label is translated. addWidget also makes
// the stack the owner of the page.
void TFConfiguration::addPage(QTreeWidgetItem* group, const QString& entry, QWidget* page)
{
    auto* item = new QTreeWidgetItem(group, {entry});
    item->setData(0, Qt::UserRole, PC->addWidget(page));
    item->setData(0, Qt::UserRole + 1, entry);
}

void TFConfiguration::showEntries()
{
    // Walks groups and pages alike. The lookup uses the stored French text and not the label, so
    // switching language several times still finds each entry.
    for (QTreeWidgetItemIterator it(NB); *it; ++it)
        if (const i18n::ResourceString* e = navigationEntry((*it)->data(0, Qt::UserRole + 1).toString()))
            (*it)->setText(0, *e);
}

void TFConfiguration::NBLinkClick(QTreeWidgetItem* item)
{
    // A group heading has no index, so a click on it leaves the current page in place.
    if (!item || !item->data(0, Qt::UserRole).isValid())
        return;
    NB->setCurrentItem(item);
    QWidget* page = PC->widget(item->data(0, Qt::UserRole).toInt());
    if (page == m_shown)
        return; // the page shown: its open step does not run again
    // Noted before the page opens: if OpenFrame fails, a second click on the same entry does not
    // retry it, but going to another page and back does.
    m_shown = page;
    // The conditions page is told its table and key before OpenFrame runs.
    if (page == frmConfigDynConditions) {
        frmConfigDynConditions->TableName = QStringLiteral("rights");
        frmConfigDynConditions->PrimaryKey = QStringLiteral("idright");
    }
    // A page that is not a ConfigurationPage has no open step and is simply shown.
    if (auto* protocol = dynamic_cast<ConfigurationPage*>(page))
        ShowFailures([protocol] { protocol->OpenFrame(); });
    // Reached after a failed opening too, once the failure has been shown.
    PC->setCurrentWidget(page);
}

// Opens a page as a click on its entry would. An unknown name does nothing, and neither does a
// group name such as "SACEM", since its item has no page.
void TFConfiguration::ShowPage(const QString& entry)
{
    // an entry is named by its French text, whatever the language shown
    for (QTreeWidgetItemIterator it(NB); *it; ++it)
        if ((*it)->data(0, Qt::UserRole + 1).toString() == entry) {
            NBLinkClick(*it);
            return;
        }
}

QWidget* TFConfiguration::currentPage() const
{
    return PC->currentWidget();
}

void TFConfiguration::BOkClick()
{
    // All or nothing: a refused post rolls every page back and keeps the
    // window open with what was typed.
    if (!m_protocol.ok())
        return;
    // Styles are reloaded only after the posts have succeeded; a failure here is shown but does
    // not keep the window open.
    if (m_loadUserStyles)
        ShowFailures(m_loadUserStyles);
    // m_cancelled is false on this path, so closeEvent still asks the pages and may refuse.
    close();
}

void TFConfiguration::BAnnulerClick()
{
    // A failure in the window's own sets is shown, and the pages are cancelled all the same.
    ShowFailures([this] { cancelOwnSets(); });
    m_protocol.cancel();
    // Must be set before close(), which calls closeEvent at once; otherwise the user would be
    // asked about edits just dropped.
    m_cancelled = true;
    close();
}

void TFConfiguration::closeEvent(QCloseEvent* e)
{
    // exchange reads the flag and clears it in one step, so it excuses a single close and a later
    // one asks again.
    if (std::exchange(m_cancelled, false)) {
        e->accept();
        return;
    }
    // Every page is asked, even after one kept the window open, then the
    // window's own data sets.
    bool canClose = m_protocol.closeQuery();
    // An exception while asking counts as a refusal: the window stays open and the edit is not
    // lost. The call is made even when a page has already refused.
    if (!ShowFailures([this, &canClose] { askOwnSets(canClose); }))
        canClose = false;
    // An ignored event leaves the window open, and the deletion on close does not take place.
    if (canClose)
        e->accept();
    else
        e->ignore();
}

} // namespace vesk
