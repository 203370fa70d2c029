#pragma once
// The private-copy check: per work and distribution of origin, the uses
// that the general distributions report (radio, terrestrial television,
// UC headings) against the private-copy amounts that the phonographic
// distribution that follows carries; an amount missing where its uses
// exist is the marker MissingPrivateCopy. Widget-free.

#include "SmallReportsRules.h"

namespace vesk {

inline constexpr double MissingPrivateCopy = -999999;

// The heading families of the general distribution lines.
const QStringList& RadioHeadings();
const QStringList& TerrestrialTvHeadings();
const QStringList& UcHeadings();

// `showAll` false: only the distributions missing an amount.
SmallReport CopiePriveeReport(db::Connection& c, int from, int to, bool showAll);

} // namespace vesk
