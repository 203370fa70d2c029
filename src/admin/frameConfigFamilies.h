#pragma once
// The families of rights page of the configuration window: families of
// types of rights with their English names.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

class TfrmConfigFamilies : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    explicit TfrmConfigFamilies(db::Connection& connection, QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    db::Query qFamiliesOfRights;
    grid::DataGrid* gFamilies;
    grid::DataNavigator* navFamilies;
};

} // namespace vesk
