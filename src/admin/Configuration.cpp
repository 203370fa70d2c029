#include "Configuration.h"

#include "ConfigurationPage.h"
#include "frameConfigAdvanced.h"
#include "frameConfigClients.h"
#include "frameConfigCompanies.h"
#include "frameConfigConfig.h"
#include "frameConfigCountryGroups.h"
#include "frameConfigDocumentTemplates.h"
#include "frameConfigFamilies.h"
#include "frameConfigFolders.h"
#include "frameConfigLists.h"
#include "frameConfigPeriodes.h"
#include "frameConfigPersonalPreferences.h"
#include "frameConfigTags.h"
#include "frameConfigThirdParty.h"
#include "frameConfigVedoz.h"

#include "shell/Prompter.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vesk {

TFConfiguration::TFConfiguration(db::Connection& connection, ConfigurationServices services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FConfiguration"));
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
    BAnnuler->setShortcut(Qt::Key_Escape);
    BOk = new QPushButton(QStringLiteral("Ok"), this);
    BOk->setObjectName(QStringLiteral("BOk"));
    BOk->setDefault(true);
    buttons->addWidget(BAnnuler);
    buttons->addWidget(BOk);
    v->addLayout(buttons);

    auto* main = new QTreeWidgetItem(NB, {QStringLiteral("Configuration")});
    main->setFlags(Qt::ItemIsEnabled);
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
    m_postOrder = {frmConfigTags,
                   frmConfigCountryGroups,
                   frmConfigAdvanced,
                   frmConfigCompanies,
                   frmConfigPersonalPreferences,
                   frmConfigPeriodes,
                   frmConfigFamilies,
                   frmConfigDocumentTemplates,
                   frmConfigClients,
                   frmConfigThirdParty,
                   frmConfigFolders,
                   frmConfigVedoz,
                   frmConfigLists};
    m_cancelOrder = {frmConfigTags,
                     frmConfigCountryGroups,
                     frmConfigAdvanced,
                     frmConfigCompanies,
                     frmConfigPersonalPreferences,
                     frmConfigPeriodes,
                     frmConfigFamilies,
                     frmConfigDocumentTemplates,
                     frmConfigClients,
                     frmConfigThirdParty,
                     frmConfigFolders,
                     frmConfigLists,
                     frmConfigVedoz};
    m_closeOrder = {frmConfigTags,          frmConfigAdvanced,   frmConfigCompanies, frmConfigPersonalPreferences,
                    frmConfigCountryGroups, frmConfigPeriodes,   frmConfigFamilies,  frmConfigDocumentTemplates,
                    frmConfigClients,       frmConfigThirdParty, frmConfigFolders,   frmConfigVedoz,
                    frmConfigLists};
    NB->expandAll();

    connect(NB, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { NBLinkClick(item); });
    connect(BOk, &QPushButton::clicked, this, &TFConfiguration::BOkClick);
    connect(BAnnuler, &QPushButton::clicked, this, &TFConfiguration::BAnnulerClick);
    resize(1040, 600);
    // The first entry's page, shown as a click on it shows it.
    NBLinkClick(main->child(0));
    frmConfigPersonalPreferences->Instantiate();
}

TFConfiguration::~TFConfiguration() = default;

void TFConfiguration::addPage(QTreeWidgetItem* group, const QString& entry, QWidget* page)
{
    auto* item = new QTreeWidgetItem(group, {entry});
    item->setData(0, Qt::UserRole, PC->addWidget(page));
}

void TFConfiguration::NBLinkClick(QTreeWidgetItem* item)
{
    if (!item || !item->data(0, Qt::UserRole).isValid())
        return;
    NB->setCurrentItem(item);
    QWidget* page = PC->widget(item->data(0, Qt::UserRole).toInt());
    if (page == m_shown)
        return; // the page shown: its open step does not run again
    m_shown = page;
    if (auto* protocol = dynamic_cast<ConfigurationPage*>(page))
        ShowFailures([protocol] { protocol->OpenFrame(); });
    PC->setCurrentWidget(page);
}

void TFConfiguration::ShowPage(const QString& entry)
{
    const QList<QTreeWidgetItem*> found = NB->findItems(entry, Qt::MatchExactly | Qt::MatchRecursive);
    if (!found.isEmpty())
        NBLinkClick(found.first());
}

QWidget* TFConfiguration::currentPage() const
{
    return PC->currentWidget();
}

void TFConfiguration::BOkClick()
{
    // A refused post stops here: what was posted stays, the window stays open.
    // The shared third parties are the window's own to post first.
    if (!ShowFailures([this] { postOwnSets(); }))
        return;
    for (ConfigurationPage* p : m_postOrder)
        if (!ShowFailures([p] { p->Post(); }))
            return;
    if (m_loadUserStyles)
        ShowFailures(m_loadUserStyles);
    close();
}

void TFConfiguration::BAnnulerClick()
{
    ShowFailures([this] { cancelOwnSets(); });
    for (ConfigurationPage* p : m_cancelOrder)
        ShowFailures([p] { p->Cancel(); });
    close();
}

void TFConfiguration::closeEvent(QCloseEvent* e)
{
    // Every page is asked, even after one kept the window open.
    bool canClose = true;
    for (ConfigurationPage* p : m_closeOrder)
        if (!ShowFailures([p, &canClose] { p->OnCloseQuery(canClose); }))
            canClose = false;
    if (!ShowFailures([this, &canClose] { askOwnSets(canClose); }))
        canClose = false;
    if (canClose)
        e->accept();
    else
        e->ignore();
}

} // namespace vesk
