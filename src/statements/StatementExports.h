#pragma once
// The files of a statement's lines for the holder's own systems, written
// into the statement's export folder under its file name: a tab-separated
// text or a workbook of 29 columns, the Counterpoint workbook (.xls, 38
// columns), the ZePublisher workbook (25 columns), and the fixed-width
// Maestro file (.roy: records of 349 characters, or 751 in the older
// Maestro 400 layout) with its workbook of income codes. Each reads the
// open lines of the data module (one line per share) from first to last,
// overwrites a file of the same name and raises what fails.

#include <QDate>
#include <QString>
#include <QVariant>

namespace vesk::db {
class Connection;
class DataSet;
} // namespace vesk::db

namespace vesk::statements {

class TDMDecomptes;

void ExportCSV(TDMDecomptes& dm, bool wantxls, const QString& wanteddevise);
void ExportExcelCounterpoint(TDMDecomptes& dm, const QString& wanteddevise);
void ExportZePub(TDMDecomptes& dm, const QString& wanteddevise);
void ExportMaestro(TDMDecomptes& dm, const QString& wanteddevise, bool UseAS400);

// The companion workbook of the Maestro files: per type of right its
// income code and its captions in English and in the local language.
void WriteMaestroTypesWorkbook(TDMDecomptes& dm, const QString& fileName);
inline constexpr const char* kMaestroTypesFile = "Vesk - ROY types of rights.xlsx";

// The type code as Counterpoint reads it for an English holder (PERF,
// MCHPRF, MECH, ...); unchanged for the others.
QString TranslateExportLabel(const QString& code, bool english);

// The fields of one Maestro record (the line's columns; a null number counts
// as 0, a null text as empty).
struct MaestroLine {
    QString titrefull, codetypedroits, nomsauteurs, refalbum, terr3lettercode, filmtitle, provenance, nompays;
    qint64 idoeu = 0, quantite = 0;
    int typedroits = 0;
    double qprecue = 0, montant = 0, du = 0, qp = 0;
    QDate datemin, datemax; // the period

    static MaestroLine fromRow(const db::DataSet& lines, int row, QDate datemin, QDate datemax);
};
// One record: 751 characters in the Maestro 400 layout, 349 in the other.
QString MaestroRecord(const MaestroLine& line, bool UseAS400);

// "50.0000%": four decimals, a point, a percent sign.
QString PercentText(double value);

} // namespace vesk::statements
