#pragma once
// The reports of the statements window that its own data build: the
// payout check of works (from the verification detail) and the estimate.

#include "platform/report/Report.h"

#include <memory>

namespace vesk::statements {

// "Vérification des reversements" on the detail of the payout check (one
// line per share of each faulty amount, VerifsDetailSql): per work, per
// amount, its shares, what they pay out and the difference; totals of each
// work and of the whole report. Its texts are named for translations under
// the prefix "TFVerifReversements". A4 landscape, margins of 10 mm.
std::unique_ptr<report::Report> CreateRepVerifs(db::DataSet* detail);

// "Estimation des droits à reverser - <period>" on the estimate's rows: per
// statement its company, holder, collected amount, balance, rights,
// credits, amount due, amount carried over and currency, and their sums.
std::unique_ptr<report::Report> CreateRepEstim(db::DataSet* estimate, const QString& period);

} // namespace vesk::statements
