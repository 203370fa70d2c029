#pragma once
// Reader of Excel 97-2003 workbooks (.xls), on FreeXL. FreeXL gives no
// number formats and leaves the results of formulas out (they read empty).

#include "WorkbookReader.h"

namespace vesk::spreadsheet {

class XlsReader : public WorkbookReader {
public:
    Kind kind() const override { return Kind::Xls; }

protected:
    void read(const QString& fileName) override;
};

} // namespace vesk::spreadsheet
