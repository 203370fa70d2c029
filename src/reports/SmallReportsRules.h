#pragma once
// The small SACEM reports: each runs one read-only selection over the
// royalty lines or the society's distribution files and lays it out as a
// report. Nothing here writes to the database or needs a display; the
// windows show what these prepare. Query failures propagate (db::Error).

#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <memory>
#include <vector>

namespace vesk {

// A selection ready to print: its data sets (opened) and the report over
// them, which reads them while it is laid out.
struct SmallReport {
    std::vector<std::unique_ptr<db::Query>> data;
    std::unique_ptr<report::Report> report;

    db::Query& rows(size_t i = 0) { return *data.at(i); }
    report::PreparedReport prepare() { return report->prepare(); }
};

// The configuration row's thresholds of the DRM checks (0 when not given).
struct DepDrmThresholds {
    double drmmini = 0;
    double coeffdepdrm = 0;
    double erreurdepdrm = 0;
};
DepDrmThresholds ReadDepDrmThresholds(db::Connection& c);

// Groups of general distribution lines (international exchanges aside)
// with no DEP and at least `drmmini` of DRM.
SmallReport DrmPursReport(db::Connection& c, double drmmini);
// Pairs of DEP and DRM lines of one use whose ratio leaves the tolerance
// (or whose DRM is zero).
SmallReport CoeffDepDrmReport(db::Connection& c, const DepDrmThresholds& t);
// Works without any SACEM royalty line.
SmallReport OeSansSacemReport(db::Connection& c);
// The SACEM distributions found in the royalty lines.
SmallReport ListeRepartImportReport(db::Connection& c);

// The distribution-range reports; both bounds included, compared with the
// line's distribution number.
SmallReport AttributionsProportionnellesReport(db::Connection& c, int from, int to);
enum class CumulAccount { Payee, Origin }; // accountpaidcode, accountcode
SmallReport CumulRepartReport(db::Connection& c, int from, int to, CumulAccount account);
SmallReport RembAvanceReport(db::Connection& c, int from, int to);

// Income of each work per distribution, for all works, the works of a
// company or those of a group; `name` is the chosen company's or group's.
enum class PeriodWorks { All, Company, Group };
SmallReport RecetteOeuPeriodeReport(db::Connection& c, PeriodWorks selection, int id, const QString& name);
// The period label a distribution's line of that report prints.
QString Repart2Periode(int repart);

} // namespace vesk
