#pragma once
// SACEM income by groups: for the works of work groups, what the SACEM
// royalty lines brought in per distribution and per year of a range, as
// received ("paye") and as generated before the publisher's share ("gen").
// The amount columns follow the distributions in increasing order, two per
// distribution, each year's two right after its last distribution.
// Widget-free.

#include "platform/db/Query.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace vesk {

struct IncomeColumn {
    QString name; // "r600paye", "a2007gen"
    bool year = false;
    bool paid = true;
    int number = 0;       // the distribution, or the year
    int from = 0, to = 0; // the distributions summed
};

// The amount columns of the distributions first..last.
std::vector<IncomeColumn> IncomeColumns(int first, int last);

enum class IncomePeriods { Distributions, Years, Both };
enum class IncomeAmounts { Paid, Generated, Both };
// Whether an amount column shows under the display choices; other columns
// always show.
bool IncomeColumnVisible(const QString& field, IncomePeriods periods, IncomeAmounts amounts);
// Whether a field is one of the amount columns.
bool IsIncomeColumn(const QString& field);

struct IncomeOptions {
    int from = 0, to = 999;
    bool accounting = true; // SACEM_numrepart, else SACEM_repartorigine
    bool dep = true, drm = true, phono = true;
    std::optional<int> idgroupe; // one group
    std::optional<int> idtag;    // else the groups of a tag; else every group
};

// The smallest and largest distribution of the royalty lines within the
// range (every type of rights counts); none when no line lies in it.
std::optional<std::pair<int, int>> IncomeRange(db::Connection& c, const IncomeOptions& o);

// The rows over the distributions first..last as one statement that sums
// every amount column itself (one conditional sum per column), and its
// parameters: the plain form of the rows, against which the figures of
// IncomeQuery are checked and its speed measured.
struct IncomeStatement {
    QString sql;
    QVariantMap params;
};
IncomeStatement IncomeSql(const IncomeOptions& o, int first, int last);

// The rows, in memory; none when no line lies in the range. The server sums
// the lines once per work and distribution and hands each work's sums over
// as arrays; the amount columns are laid out here. Throws db::Error.
std::unique_ptr<db::DataSet> IncomeQuery(db::Connection& c, const IncomeOptions& o);

// Writes the fields (with their captions) of every row to an Excel 97
// workbook: numbers as numbers, amounts with two decimals.
void WriteIncomeWorkbook(db::DataSet& rows, const QStringList& fields, const QStringList& captions,
                         const QString& fileName);

} // namespace vesk
