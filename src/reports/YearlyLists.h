#pragma once
// The yearly lists of film exploitations (by release date) and of
// advertising exploitations (by authorisation date): their rows and their
// reports.

#include "platform/report/Report.h"

#include <memory>

namespace vesk::db {
class DataSet;
}

namespace vesk::yearly {

// Rows of the year :d.
QString FilmsOfYearSql();
QString PubsOfYearSql();

// The report variable "annee" holds the year.
std::unique_ptr<report::Report> FilmsOfYearReport(db::DataSet* rows, int year);
std::unique_ptr<report::Report> PubsOfYearReport(db::DataSet* rows, int year);

} // namespace vesk::yearly
