#pragma once
// Reader of Office Open XML workbooks (.xlsx, .xltx, .xlsm).

#include "WorkbookReader.h"

namespace vesk::spreadsheet {

class ZipArchive;

// The archive members of the workbook's sheets, in the workbook's order.
QStringList XlsxSheetMembers(const ZipArchive& zip, const QString& fileName);

class XlsxReader : public WorkbookReader {
public:
    Kind kind() const override { return Kind::Xlsx; }

protected:
    void read(const QString& fileName) override;
};

} // namespace vesk::spreadsheet
