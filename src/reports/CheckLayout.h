#pragma once
// The layout the check windows share: a summary grid of works, each row
// opening on its beneficiaries' rows, and a grid of the detail lines grouped
// and summed.

#include "platform/grid/GridColumn.h"
#include "platform/report/Prepared.h"

#include <QStringList>

#include <functional>

#include <vector>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace vesk {
namespace db {
class DataSet;
}
namespace grid {
class DataGrid;
}

namespace checks {

// A read-only grid "gResume" over `works`, keyed by `key`, with footer sums
// of `footerSums`; each row opens on the rows of `beneficiaries` whose field
// `key` holds the row's key, shown in `detailColumns`.
grid::DataGrid* SummaryGrid(QWidget* parent, db::DataSet* works, const QString& key,
                            std::vector<grid::GridColumn> columns, const QStringList& footerSums,
                            const db::DataSet* beneficiaries, std::vector<grid::GridColumn> detailColumns);

// A read-only grid "gDetail" over `lines`, grouped by `groupField` (sorted
// on it from the last when `descending`), with group sums of `groupSums`
// and footer sums of `footerSums`.
grid::DataGrid* DetailGrid(QWidget* parent, db::DataSet* lines, std::vector<grid::GridColumn> columns,
                           const QString& groupField, bool descending, const QStringList& groupSums,
                           const QStringList& footerSums);

// The bar under a check window's grids.
struct Bar {
    QLabel* summary;     // "lResume"
    QLabel* errors;      // "lErreurs", in red
    QPushButton* detail; // "Visualiser Détail"
    QPushButton* resume; // "Visualiser Résumé"
};

// Adds to `root` the bar of `window`: the summary and the errors, `extra`
// when given, then the two buttons (the second the default when
// `resumeDefault`), which preview the report `detail` or `resume`
// prepares, a failure reaching the user as a message.
Bar AddBar(QWidget* window, QBoxLayout* root, QWidget* extra, bool resumeDefault,
           std::function<report::PreparedReport()> detail, std::function<report::PreparedReport()> resume);

} // namespace checks
} // namespace vesk
