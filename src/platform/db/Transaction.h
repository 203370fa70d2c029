#pragma once
// Rolls the transaction back unless commit() was called. Only the outermost
// guard on a connection owns the transaction: a guard made while one is open
// neither commits nor rolls back, and the outer one decides.

#include "Connection.h"

namespace vesk::db {

class TransactionGuard {
public:
    explicit TransactionGuard(Connection& c) : m_conn(c), m_owner(!c.inTransaction())
    {
        if (m_owner)
            m_conn.startTransaction();
    }
    ~TransactionGuard()
    {
        if (m_owner && !m_done) {
            try {
                m_conn.rollback();
            } catch (...) {}
        }
    }
    TransactionGuard(const TransactionGuard&) = delete;
    TransactionGuard& operator=(const TransactionGuard&) = delete;

    void commit()
    {
        if (m_owner && !m_done)
            m_conn.commit();
        m_done = true;
    }
    void rollback()
    {
        if (m_owner && !m_done)
            m_conn.rollback();
        m_done = true;
    }
    bool ownsTransaction() const { return m_owner; }

private:
    Connection& m_conn;
    bool m_owner;
    bool m_done = false;
};

} // namespace vesk::db
