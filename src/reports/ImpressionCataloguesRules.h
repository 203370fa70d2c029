#pragma once
// The printed catalogue: the works of the whole database, of a company, of
// a group or of the rights holders whose name starts with a text, each with
// its code, title, cotage and company, optionally its holders with their
// roles and SACEM shares, optionally one catalogue per holder. Widget-free.

#include "SmallReportsRules.h"

namespace vesk {

struct CatalogueOptions {
    enum class Works { All, Company, Group, Holder };
    enum class Roles { Authors, Publishers, All };

    Works works = Works::All;
    int id = 0;           // the company or group
    QString holderPrefix; // the beginning of a holder's name
    bool byCocv = false;  // else by title
    bool showHolders = true;
    Roles roles = Roles::All;
    bool showPct = true;
    bool groupByHolder = false;
};

// The statement of the work rows and its parameters.
QString CatalogueWorksSql(const CatalogueOptions& o, QVariantMap& params);
// The work rows (data 0) and their holders (data 1, following the work
// rows' current row), opened, and the report over them.
SmallReport CatalogueReport(db::Connection& c, const CatalogueOptions& o);

} // namespace vesk
