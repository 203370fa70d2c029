#pragma once
// The SACEM rights that the works of a group earned by kind of use
// (concerts, cinema halls, television, other broadcasts, the rest) and
// their phonographic rights, over a range of distributions, with the films
// each work was used in. Widget-free.

#include "SmallReportsRules.h"

namespace vesk {

// The kind of use of a summed general distribution line: "salle", "tv",
// "live", "autres" or "?" (SQL over the columns felix_famille, rubrique,
// indicatifordre and the DRM sum `drm`).
QString KindOfUseSql();

// The works of the group (data 0) and, under each, its films (data 1,
// opened only with `filmDetail`).
SmallReport OeuFilmsReport(db::Connection& c, int idgroupe, const QString& groupName, int from, int to,
                           bool filmDetail);

} // namespace vesk
