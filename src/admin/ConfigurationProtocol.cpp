/*
 * Walks the page lists through the Runner, which turns a failure into false. OK is a single run,
 * so the first failure ends it; cancel and closeQuery run each page separately, so one failure
 * does not keep the others from their turn.
 */
#include "ConfigurationProtocol.h"

#include "platform/db/Transaction.h"

#include <utility>

namespace vesk {

ConfigurationProtocol::ConfigurationProtocol(db::Connection& connection, Runner run)
    : m_connection(connection), m_run(std::move(run))
{}

bool ConfigurationProtocol::ok()
{
    return m_run([this] {
        // An exception leaves before commit, and the guard then rolls back on destruction.
        db::TransactionGuard transaction(m_connection);
        for (const Step& post : ownPosts)
            post();
        for (ConfigurationPage* p : postOrder)
            p->Post();
        transaction.commit();
    });
}

void ConfigurationProtocol::cancel()
{
    for (ConfigurationPage* p : cancelOrder)
        m_run([p] { p->Cancel(); });
}

bool ConfigurationProtocol::closeQuery()
{
    bool canClose = true;
    for (ConfigurationPage* p : closeOrder)
        if (!m_run([p, &canClose] { p->OnCloseQuery(canClose); }))
            canClose = false;
    return canClose;
}

} // namespace vesk
