#pragma once
// A query whose rows are checked before they are written: the check sees
// the values about to be inserted or updated and raises db::Error to refuse
// them, so that every way of posting (a button, a move in a grid, the
// sheet's save) meets the same rule and the row stays in edit state.

#include "platform/db/Query.h"

#include <functional>

namespace vesk {

class CheckedQuery : public db::Query {
    Q_OBJECT
public:
    using Check = std::function<void(const db::DataSet& set, const std::vector<QVariant>& values)>;
    using db::Query::Query;
    void setCheck(Check check) { m_check = std::move(check); }

protected:
    void applyInsert(std::vector<QVariant>& values) override
    {
        if (m_check)
            m_check(*this, values);
        db::Query::applyInsert(values);
    }
    void applyUpdate(int row, const std::vector<QVariant>& before, std::vector<QVariant>& after) override
    {
        if (m_check)
            m_check(*this, after);
        db::Query::applyUpdate(row, before, after);
    }

private:
    Check m_check;
};

} // namespace vesk
