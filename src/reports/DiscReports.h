#pragma once
// The printed pages of discs: the hit parade of discs and the two reports
// of a disc's phonographic check.

#include "platform/report/Report.h"

#include <memory>

namespace vesk::db {
class DataSet;
}

namespace vesk::discs {

// Rows of HitParadeSql().
std::unique_ptr<report::Report> HitParadeReport(db::DataSet* rows);

struct CheckTitle {
    QString disc;      // the disc's title
    QString reference; // the disc's reference
    int from = 0, to = 0;
};
// On the detail rows of the check (phono::DetailSql()).
std::unique_ptr<report::Report> CheckDetailReport(db::DataSet* detail, const CheckTitle& t);
// On the per-beneficiary table, its works summed.
std::unique_ptr<report::Report> CheckSummaryReport(db::DataSet* perBeneficiary, const CheckTitle& t);

// The disc group check.
struct GroupTitle {
    QString name, performer, releaseDate, label, reference, notes;
    int from = 0, to = 0;
};
// On the group's detail rows (phono::GroupDetailSql()).
std::unique_ptr<report::Report> GroupCheckDetailReport(db::DataSet* detail, const GroupTitle& t);
// The group, its works' share chains, its notes, the per-beneficiary table
// summed per work and the follow-up notes.
std::unique_ptr<report::Report> GroupCheckSummaryReport(db::DataSet* chains, db::DataSet* perBeneficiary,
                                                        db::DataSet* followUp, const GroupTitle& t);

} // namespace vesk::discs
