#pragma once
// Rights collected per SACEM payee account: the amounts of the society's
// general and phonographic distribution lines of a set of works, over a
// range of distributions, for one family of rights or one heading, summed
// per payee code with the name of the holder who carries that code. Shown
// as a report or written to an Excel 97 workbook. Widget-free.

#include "SmallReportsRules.h"

#include <QString>

namespace vesk {

struct PayeeAccountOptions {
    enum class Works { All, Company, Group };
    enum class Corrections { All = 0, Only = 1, AllBut = 2 };
    // the choices of "Types de droits", in their order
    enum Rights { AllSacem, Dep, Drm, Phono, OnlineMusic, Ringtones, PrivateCopy, Heading };

    Works works = Works::Company;
    int id = 0;        // the chosen company's or group's key
    QString worksName; // its name
    int from = 0, to = 999;
    Corrections corrections = Corrections::All;
    bool realPeriod = true; // distribution of origin, else the accounting one
    int rights = AllSacem;
    // the chosen heading (for Heading): its code, four-character code and name
    QString headingCode, headingScode, headingName;
};

// The caption of a choice of "Types de droits".
QString PayeeAccountRightsCaption(int rights);
// What the report's second title line and the workbook describe.
QString PayeeAccountDescription(const PayeeAccountOptions& o);
QString PayeeAccountTypeDroits(const PayeeAccountOptions& o);
// The workbook's "Periode" and "Rubrique" texts.
QString PayeeAccountPeriodText(const PayeeAccountOptions& o);
QString PayeeAccountHeadingText(const PayeeAccountOptions& o);
// The workbook's file: the typed name, else a name made of the choices in
// `currentFolder`; ".xls" appended when it lacks it.
QString PayeeAccountFileName(const PayeeAccountOptions& o, const QString& typed, const QString& currentFolder);

// The rows (code, nom, total), opened. Throws db::Error.
std::unique_ptr<db::Query> PayeeAccountQuery(db::Connection& c, const PayeeAccountOptions& o);
// The report over those rows.
SmallReport PayeeAccountReport(db::Connection& c, const PayeeAccountOptions& o);
// Writes the rows to an Excel 97 workbook (replacing the file); throws when
// it cannot be written.
void WritePayeeAccountWorkbook(db::DataSet& rows, const PayeeAccountOptions& o, const QString& fileName);

} // namespace vesk
