#include "CheckLayout.h"

#include "platform/db/MemTable.h"
#include "platform/grid/DataGrid.h"

#include <memory>

namespace vesk::checks {

namespace {

void setFooterSums(grid::DataGrid* g, const QStringList& sums)
{
    if (sums.isEmpty())
        return;
    g->setFooterVisible(true);
    for (const QString& f : sums)
        g->setFooterSummary(f, grid::SummaryKind::Sum);
}

} // namespace

grid::DataGrid* SummaryGrid(QWidget* parent, db::DataSet* works, const QString& key,
                            std::vector<grid::GridColumn> columns, const QStringList& footerSums,
                            const db::DataSet* beneficiaries, std::vector<grid::GridColumn> detailColumns)
{
    auto* g = new grid::DataGrid(parent);
    g->setObjectName(QStringLiteral("gResume"));
    g->setReadOnly(true);
    g->setDataSet(works);
    g->setKeyField(key);
    g->setColumns(std::move(columns));
    setFooterSums(g, footerSums);
    g->setDetail(
        [beneficiaries, key](const QVariant& value) {
            auto rows = std::make_unique<db::MemTable>();
            db::copyRowsWhere(*beneficiaries, beneficiaries->fieldNo(key), value, *rows);
            return std::unique_ptr<db::DataSet>(std::move(rows));
        },
        std::move(detailColumns));
    return g;
}

grid::DataGrid* DetailGrid(QWidget* parent, db::DataSet* lines, std::vector<grid::GridColumn> columns,
                           const QString& groupField, bool descending, const QStringList& groupSums,
                           const QStringList& footerSums)
{
    auto* g = new grid::DataGrid(parent);
    g->setObjectName(QStringLiteral("gDetail"));
    g->setReadOnly(true);
    g->setDataSet(lines);
    g->setColumns(std::move(columns));
    g->setGroupField(groupField);
    if (descending)
        g->sortBy(groupField, Qt::DescendingOrder);
    g->setGroupFootersVisible(true);
    for (const QString& f : groupSums)
        g->setGroupSummary(f, grid::SummaryKind::Sum);
    setFooterSums(g, footerSums);
    return g;
}

} // namespace vesk::checks
