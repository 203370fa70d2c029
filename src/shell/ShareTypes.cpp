/*
 * Two parallel lists: share n, counted from 1, has its name and its column at index n - 1, so 4
 * gives "Mech Owned" and MechOwned.
 */
#include "ShareTypes.h"

namespace vesk {

const QStringList ShareTypeNames = {"DEP Sacem",  "DRM Sacem", "PHONO Sacem", "Mech Owned", "Perf Owned",
                                    "Sync Owned", "Mech Coll", "Perf Coll",   "Sync Coll",  "Special split"};
const QStringList ShareTypeColumns = {"qpdepsacem", "qpdrmsacem", "qpphonosacem", "MechOwned", "PerfOwned",
                                      "SyncOwned",  "MechColl",   "PerfColl",     "SyncColl",  "qpspecialsplitrate"};

} // namespace vesk
