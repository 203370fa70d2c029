#pragma once
// The clients page of the configuration window: the parties for which the
// publisher manages rights holders, and the holders attached to the chosen
// one, which are attached by dropping them from any grid of holders.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <functional>

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

struct ClientsServices {
    db::DataSet* companies = nullptr;     // the shared list of the publisher's companies
    std::function<void()> clientsChanged; // re-reads the shared list of clients
};

class TfrmConfigClients : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    TfrmConfigClients(db::Connection& connection, ClientsServices services, QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    // Whether rows of that grid may be dropped on the linked holders: a
    // client is there and the grid shows holders. Says nothing.
    bool CanDropFrom(const grid::DataGrid* source) const;
    // Attaches to the current client the holders selected in the grid (its
    // current row when none is selected); refuses, with a message, a grid
    // that shows no holders. The number of holders attached.
    int DropHolders(grid::DataGrid* source);

    db::Query qClients, qLinkedAds;
    grid::DataGrid* gClients;
    grid::DataGrid* gLinkedAds;
    grid::DataNavigator* navClients;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readLinkedAds();
    db::Connection& m_connection;
    ClientsServices m_services;
};

} // namespace vesk
