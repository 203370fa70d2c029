#pragma once
// The country groups page of the configuration window: named sets of
// territories (table countrygroups), each member included or excluded
// (table tisningroups), territories moved between the group and those
// still available.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

class TfrmConfigCountryGroups : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    // countryGroupsChanged re-reads the program's shared list of country
    // groups; it runs after a group is posted or deleted.
    TfrmConfigCountryGroups(db::Connection& connection, std::function<void()> countryGroupsChanged,
                            QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    // Re-reads the available territories and the members.
    void Refresh();
    // Adds the focused available territory to the group; removes the focused member.
    void Add();
    void Remove();

    db::Query qCountryGroups, qIncluded, qAvailable;
    grid::DataGrid *gCountryGroups, *gIncluded, *gAvailable;
    grid::DataNavigator* navCountryGroups;
    QPushButton *bAdd, *bRemove;

private:
    void updateButtons();
    QVariant chosenGroup() const;
    std::function<void()> m_changed;
    bool m_inserting = false;
};

} // namespace vesk
