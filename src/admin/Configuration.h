#pragma once
// The configuration window: a navigation bar of its pages, the page shown,
// and "Annuler" and "Ok". OK posts every page in one transaction and
// closes; a refused post keeps the window open with nothing saved and
// every edit still pending. Cancel cancels every page and closes, saving
// nothing; any other close asks each page, in the close order, about its
// pending edits (ConfigurationProtocol).

#include "ConfigurationProtocol.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vesk {

namespace db {
class Connection;
class DataSet;
class Query;
} // namespace db
class ConfigurationPage;
class TfrmConfigCompanies;
class TfrmConfigCountryGroups;
class TfrmConfigDynConditions;
class TfrmConfigGroupesRubriquesSacem;
class TfrmConfigRubriques;
class TfrmConfigPeriodes;
class TfrmConfigTags;
class TfrmConfigThirdParty;
class TfrmConfigConfig;
class TfrmConfigFamilies;
class TfrmConfigDocumentTemplates;
class TfrmConfigClients;
class TfrmConfigVedoz;
class TfrmConfigLists;
class TfrmConfigFolders;
class TfrmConfigPersonalPreferences;
class TfrmConfigAdvanced;
namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

// What the pages need of the program beside the connection.
struct ConfigurationServices {
    std::function<void()> periodsChanged;       // re-reads the shared list of periods
    std::function<void()> companiesChanged;     // re-reads the shared list of companies
    std::function<void()> groupsChanged;        // re-reads the shared list of work groups
    db::Query* thirdParties = nullptr;          // the shared list of third parties, edited in place
    db::DataSet* societies = nullptr;           // the collecting societies
    db::DataSet* countryGroups = nullptr;       // the shared list of country groups
    std::function<void()> countryGroupsChanged; // re-reads it
    std::function<void()> findRubriques;        // fills the headings' missing names
    db::DataSet* filters = nullptr;             // the royalty-import filters
    std::function<void()> refreshFilters;       // lists the filter files again
    // Makes a dynamic group of works, its name made unique; gives that name.
    std::function<QString(const QString& name, int groupType, const QString& condition)> createDynamicGroup;
    db::DataSet* config = nullptr;     // the configuration row, open for the whole program
    db::Query* translations = nullptr; // the database's translations
    db::DataSet* companies = nullptr;  // the shared list of companies
    std::function<void()> clientsChanged;
    db::Query* lists = nullptr; // the shared value lists, edited in place
    std::function<void()> loadUserStyles;
    QString workstationId;
};

class TFConfiguration : public QWidget {
    Q_OBJECT
public:
    TFConfiguration(db::Connection& connection, ConfigurationServices services, QWidget* parent = nullptr);
    ~TFConfiguration() override;

    // Shows the page of a navigation entry, as a click on it does.
    void ShowPage(const QString& entry);
    QWidget* currentPage() const;

    void BOkClick();
    void BAnnulerClick();

    QTreeWidget* NB;
    QStackedWidget* PC;
    QPushButton* BOk;
    QPushButton* BAnnuler;
    TfrmConfigCompanies* frmConfigCompanies;
    TfrmConfigPeriodes* frmConfigPeriodes;
    TfrmConfigThirdParty* frmConfigThirdParty;
    TfrmConfigTags* frmConfigTags;
    TfrmConfigCountryGroups* frmConfigCountryGroups;
    TfrmConfigConfig* frmConfigConfig;
    TfrmConfigFamilies* frmConfigFamilies;
    TfrmConfigDocumentTemplates* frmConfigDocumentTemplates;
    TfrmConfigClients* frmConfigClients;
    TfrmConfigVedoz* frmConfigVedoz;
    TfrmConfigLists* frmConfigLists;
    TfrmConfigFolders* frmConfigFolders;
    TfrmConfigPersonalPreferences* frmConfigPersonalPreferences;
    TfrmConfigAdvanced* frmConfigAdvanced;

    // The window's own pages: the parameters of the configuration row, the
    // exchange rates, the styles, the societies and the translations.
    db::DataSet* fCfg = nullptr;
    std::unique_ptr<db::Query> fParites, TStyles;
    QWidget *TSGeneralites = nullptr, *tsLocal = nullptr, *TSpar = nullptr, *tsStyles = nullptr, *tsSPRD = nullptr,
            *tsTranslations = nullptr;
    grid::DataGrid *gParites = nullptr, *gStyles = nullptr, *gSPRD = nullptr, *gTranslations = nullptr;
    grid::DataNavigator* navStyles = nullptr;
    void Anouvelleparexecute();
    void Asupprimerparexecute();
    TfrmConfigDynConditions* frmConfigDynConditions;
    TfrmConfigRubriques* frmConfigRubriques;
    TfrmConfigGroupesRubriquesSacem* frmConfigGroupesRubriquesSacem;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void NBLinkClick(QTreeWidgetItem* item);
    void addPage(QTreeWidgetItem* group, const QString& entry, QWidget* page);
    // The navigation entries in the current language.
    void showEntries();
    // Builds the window's own pages and the page frames of the parameters,
    // reference lists, commercial settings and workstation settings; adds
    // their entries under the group.
    void createParameterPages(db::Connection& connection, const ConfigurationServices& services,
                              QTreeWidgetItem* group);
    // Posts, cancels or asks about the window's own data sets.
    void postOwnSets();
    void cancelOwnSets();
    void askOwnSets(bool& canClose);

    ConfigurationProtocol m_protocol;
    bool m_cancelled = false; // closing after Cancel: nothing left to ask
    QWidget* m_shown = nullptr;
    std::function<void()> m_loadUserStyles;
    db::Query* m_translations = nullptr;
};

} // namespace vesk
