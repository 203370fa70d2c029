#pragma once
// The periods page of the configuration window: the statement periods
// (table periodes), newest first, in a list beside the editors of the
// chosen one.

#include "ConfigurationPage.h"

#include "platform/db/Query.h"

#include <QWidget>

#include <functional>

namespace vesk {

namespace grid {
class DataGrid;
class DataNavigator;
} // namespace grid
namespace kit {
class Form;
}

class TfrmConfigPeriodes : public QWidget, public ConfigurationPage {
    Q_OBJECT
public:
    // periodsChanged re-reads the program's shared list of periods; it runs
    // after a period is posted or deleted.
    TfrmConfigPeriodes(db::Connection& connection, std::function<void()> periodsChanged, QWidget* parent = nullptr);
    ~TfrmConfigPeriodes() override;

    void OpenFrame() override;
    void Post() override;
    void Cancel() override;
    void OnCloseQuery(bool& canClose) override;

    db::Query qPeriodes;
    grid::DataGrid* gPeriodes;
    grid::DataNavigator* navPeriodes;
    std::unique_ptr<kit::Form> form;

private:
    std::function<void()> m_periodsChanged;
};

} // namespace vesk
