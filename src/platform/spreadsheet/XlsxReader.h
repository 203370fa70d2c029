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

// The texts of the format escape the characters XML cannot carry as
// _xHHHH_ (the UTF-16 unit in hexadecimal), and a text that holds such a
// sequence itself escapes its underscore as _x005F_: this decodes both.
QString decodeXmlEscapes(const QString& text);

} // namespace vesk::spreadsheet
