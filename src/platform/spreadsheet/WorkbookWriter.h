#pragma once
// Writing workbooks: cells are set in any order on any sheet and the whole
// workbook is written by save(). One writer per file kind behind one
// interface; a writer is used for one file and is spent after save().

#include "Cell.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <memory>

namespace vesk::spreadsheet {

// A rectangle of cells, rows and columns from 0, bounds included.
struct CellRange {
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
};
// The range in A1 notation ("D4:D10"; one cell as "D4").
QString a1Range(const CellRange& range);

struct CellFormat {
    bool bold = false;
    QString numberFormat; // a format code ("0.00", "dd/mm/yyyy"); empty: General
};

class WorkbookWriter {
public:
    enum class Kind { Xlsx, Xls };

    // The most UTF-16 units a cell's text holds in both formats.
    static constexpr int kMaxTextLength = 32767;

    static std::unique_ptr<WorkbookWriter> create(Kind kind);
    virtual ~WorkbookWriter();

    // Adds a sheet and returns its index; an empty name gives Sheet1, Sheet2,
    // ... Throws SpreadsheetError for a name the format refuses.
    virtual int addSheet(const QString& name = {}) = 0;
    virtual int sheetCount() const = 0;

    // Rows and columns from 0. Throw SpreadsheetError on a bad sheet index
    // and, for .xlsx, on a cell outside the sheet; an .xls sheet has 65,536
    // rows and 256 columns and drops cells beyond them. A text longer than
    // kMaxTextLength is refused by .xlsx and cut by .xls (never inside a
    // character of two UTF-16 units); every other text, empty or holding
    // any character (NUL included), reads back as it was written.
    virtual void writeText(int sheet, int row, int column, const QString& text, const CellFormat& format = {}) = 0;
    virtual void writeNumber(int sheet, int row, int column, double value, const CellFormat& format = {}) = 0;
    virtual void writeBoolean(int sheet, int row, int column, bool value, const CellFormat& format = {}) = 0;
    // Dates are numbers (days from 1899-12-30) shown through a date format:
    // the given one, else dd/mm/yyyy, with hh:mm:ss when there is a time.
    void writeDate(int sheet, int row, int column, QDate value, const CellFormat& format = {});
    void writeDateTime(int sheet, int row, int column, const QDateTime& value, const CellFormat& format = {});
    // A formula cell summing a range: SUM(D4:D10). `result` is the value the
    // file carries for it until a spreadsheet program computes it again.
    // Throws SpreadsheetError for a range beyond the sheet or upside down.
    virtual void writeSum(int sheet, int row, int column, const CellRange& range, double result,
                          const CellFormat& format = {}) = 0;
    // The width of a column in characters of the default font.
    virtual void setColumnWidth(int sheet, int column, double width) = 0;

    // Writes the workbook, replacing an existing file; throws SpreadsheetError.
    virtual void save(const QString& fileName) = 0;
};

} // namespace vesk::spreadsheet
