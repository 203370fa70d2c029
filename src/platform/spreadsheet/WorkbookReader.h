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

// The cells of one sheet, row by row; rows and columns from 0.
class Sheet {
public:
    explicit Sheet(QString name = {}) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    // The cell at a row and column; an empty cell where nothing is stored.
    const Cell& cell(int row, int column) const;
    // The last row and column holding a cell; -1 on an empty sheet.
    int lastRow() const { return int(m_rows.size()) - 1; }
    int lastColumn() const { return m_lastColumn; }
    // The last row holding a cell that is not empty nor blank text; -1 when none.
    int lastDataRow() const;

    // For the readers: stores a cell (an empty one is not stored).
    void set(int row, int column, Cell cell);

private:
    QString m_name;
    std::vector<std::vector<Cell>> m_rows;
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

    // Reads the file; throws SpreadsheetError.
    void load(const QString& fileName);

    virtual Kind kind() const = 0;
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

private:
    std::deque<Sheet> m_sheets;  // stable addresses while sheets are added
};

} // namespace vesk::spreadsheet
