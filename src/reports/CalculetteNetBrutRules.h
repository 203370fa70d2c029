#pragma once
// The arithmetic of the net and gross calculator: an author's royalty
// amount between gross and net under the social-deduction rates of the
// configuration row, and the gross and publisher's AGESSA contained in an
// employer's total cost. Every rate is in percent; plain doubles throughout,
// only the window rounds for display.

#include <QString>

namespace vesk::db {
class DataSet;
}

namespace vesk {

struct NetGrossRates {
    double deccsgi = 0;    // taxable CSG
    double decasscsgi = 0; // its base, in percent of the gross
    double deccsgni = 0;   // non-taxable CSG
    double decasscsgni = 0;
    double decrds = 0; // RDS
    double decassrds = 0;
    double decagessa = 0;        // AGESSA deducted from the author's gross
    double cotisationagessa = 0; // the publisher's own AGESSA rate
};

// The rates of the current row of the configuration dataset; a null rate
// (or no row at all) reads as 0.
NetGrossRates ReadNetGrossRates(const db::DataSet& config);

struct NetGross {
    double employerGross = 0; // gross contained in M taken as an employer's total cost
    double employerAgessa = 0;
    double gross = 0; // gross whose net is M
    double net = 0;   // net of M taken as a gross
};

// The four amounts for M. The deduction factor is 1 + 0.008 - r, the 0.008
// being a fixed constant of the computation (so that at zero rates the net
// of 100 is 100.80): kept as the users know it. Rates that make a divisor
// zero raise a Failure.
NetGross ComputeNetGross(double amount, const NetGrossRates& rates);

} // namespace vesk
