#pragma once
// The configuration window: a navigation bar of its pages, the page shown,
// and "Annuler" and "Ok". OK posts the pages in its order and closes,
// stopping at the first post refused (the window stays open); Cancel
// cancels the pages in its order and closes; every close asks each page,
// in the close order, about its pending edits.

#include <QWidget>

#include <functional>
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
class TfrmConfigPeriodes;
class TfrmConfigTags;
class TfrmConfigThirdParty;

// What the pages need of the program beside the connection.
struct ConfigurationServices {
    std::function<void()> periodsChanged;       // re-reads the shared list of periods
    std::function<void()> companiesChanged;     // re-reads the shared list of companies
    std::function<void()> groupsChanged;        // re-reads the shared list of work groups
    db::Query* thirdParties = nullptr;          // the shared list of third parties, edited in place
    db::DataSet* societies = nullptr;           // the collecting societies
    db::DataSet* countryGroups = nullptr;       // the shared list of country groups
    std::function<void()> countryGroupsChanged; // re-reads it
    db::DataSet* filters = nullptr;             // the royalty-import filters
    std::function<void()> refreshFilters;       // lists the filter files again
    // Makes a dynamic group of works, its name made unique; gives that name.
    std::function<QString(const QString& name, int groupType, const QString& condition)> createDynamicGroup;
};

class TFConfiguration : public QWidget {
    Q_OBJECT
public:
    TFConfiguration(db::Connection& connection, ConfigurationServices services, QWidget* parent = nullptr);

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

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void NBLinkClick(QTreeWidgetItem* item);
    void addPage(QTreeWidgetItem* group, const QString& entry, QWidget* page);

    // The pages in the order in which OK posts them, Cancel cancels them
    // and a close asks them.
    std::vector<ConfigurationPage*> m_postOrder, m_cancelOrder, m_closeOrder;
    QWidget* m_shown = nullptr;
};

} // namespace vesk
