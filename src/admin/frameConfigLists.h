#pragma once
// The value lists page of the configuration window: named lists (the
// program's shared list of lists, edited in place) and the key and value
// pairs of the chosen one.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

class TfrmConfigLists : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    // lists: the shared list of value lists (table lists, by name).
    TfrmConfigLists(db::Connection& connection, db::Query* lists, QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    // The copy button: a new item of the current list with the focused
    // item's value and no key, saved at once.
    void CopyItem();

    db::Query* qLists;
    db::Query qListItems;
    grid::DataGrid* gLists;
    grid::DataGrid* gItems;
    grid::DataNavigator* navLists;
    grid::DataNavigator* navItems;
    int copyButton = -1; // the item navigator's number of the copy button

private:
    void followList();
    void updateItemsEnabled();
};

} // namespace vesk
