/*
 * Builds the common parts of the check windows: a summary grid whose rows open on their own
 * detail, a grouped grid of lines, and a bottom bar with two labels and two preview buttons. The
 * grids work on the callers' datasets through plain pointers, and a report is prepared only when
 * its button is clicked.
 */
#include "CheckLayout.h"

#include "platform/db/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ReportPreview.h"
#include "shell/Prompter.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace vesk::checks {

namespace {

// An empty list leaves the footer untouched, so a grid without sums is not given a footer here.
void setFooterSums(grid::DataGrid* g, const QStringList& sums)
{
    if (sums.isEmpty())
        return;
    g->setFooterVisible(true);
    for (const QString& f : sums)
        g->setFooterSummary(f, grid::SummaryKind::Sum);
}

} // namespace

// The key names a field in both datasets: it identifies a row of works and selects the matching
// rows of beneficiaries. The detail callback keeps the beneficiaries pointer, so that dataset must
// not be null when a detail is asked for and must live as long as the grid can ask.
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
    // The key is captured by copy because the callback outlives this call, and with it the
    // reference parameter.
    g->setDetail(
        [beneficiaries, key](const QVariant& value) {
            // Each call fills a new table and hands its ownership to the grid, so the details of
            // two rows share nothing.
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
    // Only the descending case asks for a sort; otherwise no order is requested here beyond the
    // grouping itself.
    if (descending)
        g->sortBy(groupField, Qt::DescendingOrder);
    g->setGroupFootersVisible(true);
    for (const QString& f : groupSums)
        g->setGroupSummary(f, grid::SummaryKind::Sum);
    setFooterSums(g, footerSums);
    return g;
}

// Adds the bar at the end of root and returns pointers to its widgets, which the window owns. Both
// labels start empty for the caller to fill, and extra may be null.
Bar AddBar(QWidget* window, QBoxLayout* root, QWidget* extra, bool resumeDefault,
           std::function<report::PreparedReport()> detail, std::function<report::PreparedReport()> resume)
{
    auto* bottom = new QHBoxLayout;
    Bar bar;
    bar.summary = new QLabel(window);
    bar.summary->setObjectName(QStringLiteral("lResume"));
    bar.errors = new QLabel(window);
    bar.errors->setObjectName(QStringLiteral("lErreurs"));
    bar.errors->setStyleSheet(QStringLiteral("color: #b00000;"));
    bar.detail = new QPushButton(QStringLiteral("Visualiser Détail"), window);
    bar.resume = new QPushButton(QStringLiteral("Visualiser Résumé"), window);
    bar.detail->setObjectName(QStringLiteral("BDetail"));
    bar.resume->setObjectName(QStringLiteral("BResume"));
    if (resumeDefault)
        bar.resume->setDefault(true);
    // Equal stretch shares the spare width between the two labels and keeps the buttons at the
    // right.
    bottom->addWidget(bar.summary, 1);
    bottom->addWidget(bar.errors, 1);
    if (extra)
        bottom->addWidget(extra);
    bottom->addWidget(bar.detail);
    bottom->addWidget(bar.resume);
    root->addLayout(bottom);
    // The window is the connection's context, so the handler goes away with it. The moved function
    // lives in the handler and runs again at each click, inside ShowFailures so that an error
    // while preparing the report is handled like one in the preview.
    QObject::connect(bar.detail, &QPushButton::clicked, window, [window, detail = std::move(detail)] {
        ShowFailures([&] { report::ShowPreview(detail(), false, window); });
    });
    QObject::connect(bar.resume, &QPushButton::clicked, window, [window, resume = std::move(resume)] {
        ShowFailures([&] { report::ShowPreview(resume(), false, window); });
    });
    return bar;
}

} // namespace vesk::checks
