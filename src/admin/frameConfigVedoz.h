#pragma once
// The commercial-management page of the configuration window: the VAT rate
// of quotes and invoices (a column of the configuration row, saved by the
// window), the activities under which they are issued, and each activity's
// default properties and document templates.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <memory>

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid
namespace kit {
class Form;
}

class TfrmConfigVedoz : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    // config: the configuration row; lists: the shared value lists.
    TfrmConfigVedoz(db::Connection& connection, db::DataSet* config, db::DataSet* lists, QWidget* parent = nullptr);
    ~TfrmConfigVedoz() override;

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    db::Query qActivities, qProperties, qTemplates, qDocTemplates;
    grid::DataGrid *gActivities, *gProperties, *gTemplates;
    grid::DataNavigator *navActivities, *navProperties, *navTemplates;
    std::unique_ptr<kit::Form> vat;

private:
    void followActivity();
    void updateDetailsEnabled();
};

} // namespace vesk
