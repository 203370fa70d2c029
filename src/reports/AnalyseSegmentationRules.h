#pragma once
// The income of each work by pair of distributions, split between France
// and abroad, over the royalty lines paid within two dates. Widget-free.

#include "SmallReportsRules.h"

#include <QDateTime>

namespace vesk {

// The France share of an income in percent: 0 when there is none.
double FranceShare(double france, double abroad);

// `idgroupe` -1: every work. `groupName` as the group box shows it.
SmallReport SegmentationReport(db::Connection& c, const QDateTime& from, const QDateTime& to, int idgroupe,
                               const QString& groupName);

} // namespace vesk
