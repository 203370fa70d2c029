#pragma once
// The printed pages of films: the list of films (with their works or not)
// and the two reports of a film's check.

#include "platform/report/Report.h"

#include <memory>

namespace vesk::db {
class DataSet;
class MemTable;
class Connection;
} // namespace vesk::db

namespace vesk::films {

// The rows of the printed list, films whose marker passes the two texts,
// each with its linked works (one row per work, one with no work for a film
// without any): idfilm, codefilm, titre, marqueur1, cocv, titrelong.
void FillFilmListRows(db::Connection& c, const QString& keep, const QString& leaveOut, db::MemTable& rows);
std::unique_ptr<report::Report> FilmListReport(db::DataSet* rows, bool showWorks);

struct CheckTitle {
    QString code, title;
    int from = 0, to = 0;
};
std::unique_ptr<report::Report> FilmCheckDetailReport(db::DataSet* detail, const CheckTitle& t);
std::unique_ptr<report::Report> FilmCheckSummaryReport(db::DataSet* summary, const CheckTitle& t);

} // namespace vesk::films
