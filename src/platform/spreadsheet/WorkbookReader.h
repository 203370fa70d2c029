#pragma once
// Reading workbooks: one reader per file kind behind one interface. A reader
// loads the whole file at open and then answers cell by cell, so that an
// importer can address any row and column of any sheet in any order.

#include "Cell.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <memory>
#include <vector>

namespace vesk::spreadsheet {

// The cells a workbook may hold once read. Every cell a reader stores is
// charged, a repeat for all the cells it stands for, and every text of a
// shared string table; a long text counts as one cell for each 32
// characters (about a cell's memory). Past the limit the reader refuses the
// workbook, so that a small file cannot ask for more memory than a large
// one: the limit keeps a workbook under a gigabyte.
class CellBudget {
public:
    static constexpr qint64 kDefaultLimit = 10'000'000;
    static constexpr qint64 kCharactersPerCell = 32;

    explicit CellBudget(qint64 limit = kDefaultLimit) : m_limit(limit) {}
    void reset(const QString& fileName);
    // Throws SpreadsheetError when the cells would go past the limit.
    void charge(qint64 cells);
    // Charges a text of the shared string table.
    void chargeText(const QString& text) { charge(1 + text.size() / kCharactersPerCell); }
    const QString& fileName() const { return m_fileName; }

private:
    qint64 m_limit;
    qint64 m_used = 0;
    QString m_fileName;
};

// The cells of one sheet, row by row; rows and columns from 0. Only the cells
// the file holds are stored, sorted by row and column; a block of rows or
// cells repeating one content (as .ods files write them) stays one entry.
class Sheet {
public:
    // The most rows and columns a sheet of the workbook formats holds.
    static constexpr int kMaxRows = 1048576;
    static constexpr int kMaxColumns = 16384;

    explicit Sheet(QString name = {}, CellBudget* budget = nullptr) : m_name(std::move(name)), m_budget(budget) {}

    const QString& name() const { return m_name; }
    // The cell at a row and column; an empty cell where nothing is stored.
    const Cell& cell(int row, int column) const;
    // The last row and column holding a value (blank cells do not count);
    // -1 on a sheet without values.
    int lastRow() const { return m_lastRow; }
    int lastColumn() const { return m_lastColumn; }
    // The last row holding a value that is not blank text; -1 when none.
    int lastDataRow() const;

    // For the readers. set() stores a cell, in any order; a cell stored again
    // at the same place replaces the first; an empty cell is not stored.
    // Both throw SpreadsheetError outside the sheet's limits and past the
    // workbook's cell budget.
    void set(int row, int column, Cell cell);
    // Cells repeated over several columns.
    struct Run {
        int column;
        int count;
        Cell cell;
    };
    // `rows` rows from `row` holding the same runs (sorted by column, not
    // overlapping, within the sheet), below every row stored so far.
    void setRows(int row, int rows, std::vector<Run> runs);
    // Sorts what set() stored out of order; the reader calls it at the end.
    void finish();

private:
    [[noreturn]] void outside(qint64 row, qint64 column) const;

    struct Row {
        int row;
        int count;
        std::vector<Run> runs;
    };
    void noteValue(const Row& row, const Run& run);

    QString m_name;
    CellBudget* m_budget;
    std::vector<Row> m_rows;
    bool m_unsorted = false;
    int m_lastRow = -1;
    int m_lastColumn = -1;
};

class WorkbookReader {
public:
    enum class Kind { Xlsx, Ods, Xls };

    virtual ~WorkbookReader();

    // Opens a workbook, choosing the reader by the file's content (a name
    // ending in .xls may hold an .xlsx workbook), or by its extension when
    // the content tells nothing; throws SpreadsheetError when it cannot be read.
    static std::unique_ptr<WorkbookReader> open(const QString& fileName);
    // A reader of the given kind, not yet loaded.
    static std::unique_ptr<WorkbookReader> create(Kind kind);

    // Reads the file; throws SpreadsheetError, also when the workbook holds
    // more cells than the budget allows.
    void load(const QString& fileName);

    virtual Kind kind() const = 0;

    // The longest text a cell may hold once read (the formats' own limit is
    // 32 767; some writers go past it); a longer one refuses the workbook.
    static constexpr qsizetype kMaxCellText = qsizetype(1) << 17;

    int sheetCount() const { return int(m_sheets.size()); }
    QStringList sheetNames() const;
    // -1 when the workbook has no sheet of that name (letter case ignored).
    int sheetIndex(const QString& name) const;
    const Sheet& sheet(int index) const;
    const Sheet& sheet(const QString& name) const;
    const Cell& cell(int sheetIndex, int row, int column) const { return sheet(sheetIndex).cell(row, column); }

protected:
    virtual void read(const QString& fileName) = 0;
    Sheet& addSheet(const QString& name);
    CellBudget& budget() { return m_budget; }

private:
    std::deque<Sheet> m_sheets; // stable addresses while sheets are added
    CellBudget m_budget;
};

} // namespace vesk::spreadsheet
