#pragma once
// The advanced page of the configuration window: the workstation settings
// of every workstation, to review; only this workstation's can be deleted.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid

// The settings list: a deletion of another workstation's setting is refused.
class TWorkstationSettings : public db::Query {
    Q_OBJECT
public:
    TWorkstationSettings(db::Connection& connection, QString workstationId);

protected:
    void applyDelete(int row) override;

private:
    QString m_workstation;
};

class TfrmConfigAdvanced : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    TfrmConfigAdvanced(db::Connection& connection, QString workstationId, QWidget* parent = nullptr);

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    TWorkstationSettings qSettings;
    grid::DataGrid* gSettings;
    grid::DataNavigator* navSettings;
};

} // namespace vesk
