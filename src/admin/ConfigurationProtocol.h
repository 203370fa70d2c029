#pragma once
// What the configuration window does with its pages on OK, Cancel and
// close, apart from the window itself. OK posts the window's own data sets
// and then every page in one transaction: a refused post rolls all of it
// back, and the rows posted before it go back to the edit they came from,
// so the user's typing is kept for a second try. Cancel cancels every page
// and saves nothing. A close asks every page, in its order, even after one
// kept the window open. Widget-free.

#include "ConfigurationPage.h"

#include <functional>
#include <vector>

namespace vesk {

namespace db {
class Connection;
}

class ConfigurationProtocol {
public:
    using Step = std::function<void()>;
    // Runs a step and reports its failure to the user; false when it failed.
    using Runner = std::function<bool(const Step&)>;

    ConfigurationProtocol(db::Connection& connection, Runner run);

    std::vector<Step> ownPosts; // the window's own data sets, posted before the pages
    std::vector<ConfigurationPage*> postOrder, cancelOrder, closeOrder;

    // True when everything was posted and committed.
    bool ok();
    void cancel();
    // True when no page kept the window open.
    bool closeQuery();

private:
    db::Connection& m_connection;
    Runner m_run;
};

} // namespace vesk
