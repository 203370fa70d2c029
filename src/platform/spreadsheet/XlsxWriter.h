#pragma once
// Writer of .xlsx workbooks on libxlsxwriter. The library can only write to a
// named file, so the workbook is built in a private temporary folder and
// copied to its destination by save().

#include "WorkbookWriter.h"

#include <QHash>
#include <QTemporaryDir>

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
    void setColumnWidth(int sheet, int column, double width) override;
    void save(const QString& fileName) override;

private:
    lxw_worksheet* worksheet(int sheet) const;
    lxw_format* format(const CellFormat& format);

    QTemporaryDir m_dir;
    QByteArray m_tempName;
    QByteArray m_tempDirName;
    lxw_workbook* m_workbook = nullptr;
    std::vector<lxw_worksheet*> m_sheets;
    QHash<QString, lxw_format*> m_formats;  // key: bold flag + format code
};

} // namespace vesk::spreadsheet
