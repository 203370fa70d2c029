#pragma once
// The third parties page of the configuration window: the payers and
// partners (table thirdparty, the program's shared list of them) with their
// royalty-import and catalogue-export settings, and the collecting
// societies linked to each (table thirdpartysprd).

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <functional>
#include <memory>

class QGroupBox;
class QListWidget;

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
class FieldBinding;
} // namespace grid
namespace kit {
class Form;
}

// What the page edits and shows of the program's shared lists.
struct ThirdPartyServices {
    db::Query* thirdParties = nullptr; // edited in place, so every look-up sees what is posted
    db::DataSet* societies = nullptr;  // the collecting societies (idsprd, name)
    db::DataSet* countryGroups = nullptr;
    db::DataSet* filters = nullptr;       // the royalty-import filters (Name, canonicalname)
    std::function<void()> refreshFilters; // lists the filter files again
};

class TfrmConfigThirdParty : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    TfrmConfigThirdParty(db::Connection& connection, ThirdPartyServices services, QWidget* parent = nullptr);
    ~TfrmConfigThirdParty() override;

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    // Offers again the holders that can be associated sub-publishers.
    void RebuildSubPublishers();

    db::Query& qThirdParty;
    db::Query qThirdPartySprd;
    db::Query qRelatedSubpub;
    db::Query qluAd;
    grid::DataGrid* gThirdParty;
    grid::DataNavigator* navThirdParty;
    grid::DataGrid* gThirdPartySprd;
    grid::DataNavigator* navThirdPartySprd;
    std::unique_ptr<kit::Form> form, exportForm, formatsForm;
    QListWidget* lSubPublishers;

private:
    void updateVisibility();
    void showSubPublishers();
    void writeSubPublishers();

    ThirdPartyServices m_services;
    grid::FieldBinding* m_subPublishers;
    QList<int> m_offered;
    QList<int> m_kept; // stored keys the list does not offer
    bool m_showing = false;
};

} // namespace vesk
