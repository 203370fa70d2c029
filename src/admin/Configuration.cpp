#include "Configuration.h"

#include "ConfigurationPage.h"
#include "frameConfigCompanies.h"
#include "frameConfigCountryGroups.h"
#include "frameConfigDynConditions.h"
#include "frameConfigPeriodes.h"
#include "frameConfigRubriques.h"
#include "frameConfigTags.h"
#include "frameConfigThirdParty.h"

#include "shell/Prompter.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace vesk {

TFConfiguration::TFConfiguration(db::Connection& connection, ConfigurationServices services, QWidget* parent)
    : QWidget(parent),
      m_protocol(connection, [](const ConfigurationProtocol::Step& step) { return ShowFailures(step); })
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
    frmConfigDynConditions = new TfrmConfigDynConditions(connection, services.thirdParties, PC);
    frmConfigRubriques = new TfrmConfigRubriques(connection, services.findRubriques, PC);
    frmConfigGroupesRubriquesSacem = new TfrmConfigGroupesRubriquesSacem(connection, PC);
    // The navigation entries in the order of the bar.
    addPage(main, QStringLiteral("Sociétés"), frmConfigCompanies);
    addPage(main, QStringLiteral("Fournisseurs de données"), frmConfigThirdParty);
    addPage(main, QStringLiteral("Périodes"), frmConfigPeriodes);
    addPage(main, QStringLiteral("Conditions sur droits"), frmConfigDynConditions);
    addPage(main, QStringLiteral("Tags"), frmConfigTags);
    addPage(main, QStringLiteral("Groupes de pays"), frmConfigCountryGroups);
    auto* sacem = new QTreeWidgetItem(NB, {QStringLiteral("SACEM")});
    sacem->setFlags(Qt::ItemIsEnabled);
    addPage(sacem, QStringLiteral("Rubriques SACEM"), frmConfigRubriques);
    addPage(sacem, QStringLiteral("Groupes de rubriques"), frmConfigGroupesRubriquesSacem);
    // The headings and the shared third parties are the window's own, posted first.
    m_protocol.ownPosts = {[this] { frmConfigRubriques->Post(); },
                           [this] {
                               if (frmConfigThirdParty->qThirdParty.isEditing())
                                   frmConfigThirdParty->qThirdParty.post();
                           }};
    m_protocol.postOrder = {frmConfigTags,          frmConfigCountryGroups, frmConfigCompanies,
                            frmConfigDynConditions, frmConfigPeriodes,      frmConfigGroupesRubriquesSacem,
                            frmConfigThirdParty};
    m_protocol.cancelOrder = {
        frmConfigRubriques, frmConfigGroupesRubriquesSacem, frmConfigTags,     frmConfigCountryGroups,
        frmConfigCompanies, frmConfigDynConditions,         frmConfigPeriodes, frmConfigThirdParty};
    m_protocol.closeOrder = {frmConfigTags,          frmConfigCompanies, frmConfigCountryGroups,
                             frmConfigDynConditions, frmConfigPeriodes,  frmConfigGroupesRubriquesSacem,
                             frmConfigThirdParty,    frmConfigRubriques};
    NB->expandAll();

    connect(NB, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { NBLinkClick(item); });
    connect(BOk, &QPushButton::clicked, this, &TFConfiguration::BOkClick);
    connect(BAnnuler, &QPushButton::clicked, this, &TFConfiguration::BAnnulerClick);
    resize(1040, 600);
    // The first entry's page, shown as a click on it shows it.
    NBLinkClick(main->child(0));
}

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
    if (page == frmConfigDynConditions) {
        frmConfigDynConditions->TableName = QStringLiteral("rights");
        frmConfigDynConditions->PrimaryKey = QStringLiteral("idright");
    }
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
    if (m_protocol.ok())
        close();
}

void TFConfiguration::BAnnulerClick()
{
    m_protocol.cancel();
    m_cancelled = true;
    close();
}

void TFConfiguration::closeEvent(QCloseEvent* e)
{
    if (std::exchange(m_cancelled, false) || m_protocol.closeQuery())
        e->accept();
    else
        e->ignore();
}

} // namespace vesk
