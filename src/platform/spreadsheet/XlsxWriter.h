#pragma once
// Writer of .xlsx workbooks on libxlsxwriter. The library can only write to a
// named file, so the workbook is built in a private temporary folder and
// copied to its destination by save(). Two things the library cannot write
// are mended in its sheets before the copy: numbers that need 17 significant
// digits to read back the same (the library writes 16) and empty texts (the
// library writes no cell).

#include "WorkbookWriter.h"

#include <QByteArray>
#include <QHash>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <utility>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace vesk::spreadsheet {

class XlsxWriter : public WorkbookWriter {
public:
    XlsxWriter();
    ~XlsxWriter() override;

    int addSheet(const QString& name = {}) override;
    int sheetCount() const override { return int(m_sheets.size()); }
    void writeText(int sheet, int row, int column, const QString& text, const CellFormat& format = {}) override;
    void writeNumber(int sheet, int row, int column, double value, const CellFormat& format = {}) override;
    void writeBoolean(int sheet, int row, int column, bool value, const CellFormat& format = {}) override;
    void writeSum(int sheet, int row, int column, const CellRange& range, double result,
                  const CellFormat& format = {}) override;
    void setColumnWidth(int sheet, int column, double width) override;
    // The height of a row in points; 0 hides the row.
    void setRowHeight(int sheet, int row, double points);
    void save(const QString& fileName) override;

private:
    lxw_worksheet* worksheet(int sheet) const;
    lxw_format* format(const CellFormat& format);
    // The cell's mended value, none for the library's own; an empty value
    // stands for an empty text.
    void mend(int sheet, int row, int column, std::optional<QByteArray> value);
    void mendSheets();

    QTemporaryDir m_dir;
    QByteArray m_tempName;
    QByteArray m_tempDirName;
    lxw_workbook* m_workbook = nullptr;
    std::vector<lxw_worksheet*> m_sheets;
    QHash<QString, lxw_format*> m_formats;                          // key: bold flag + format code
    lxw_format* m_plain = nullptr;                                  // a format that sets nothing
    std::vector<std::map<std::pair<int, int>, QByteArray>> m_mends; // per sheet, by (row, column)
};

// A text as the format stores it: the characters XML cannot carry (NUL) as
// _xHHHH_, and the underscore of a text that holds such a sequence itself
// as _x005F_ (the library escapes the other control characters).
QString encodeXmlEscapes(const QString& text);
// The shortest decimal text that reads back to the same double.
QByteArray shortestNumberText(double value);

} // namespace vesk::spreadsheet
