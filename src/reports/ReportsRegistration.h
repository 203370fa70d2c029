#pragma once
// The analyses subsystem's registration.

namespace vesk {

// Makes the calculators known to the ribbon.
void RegisterReports();

} // namespace vesk
