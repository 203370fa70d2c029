#pragma once
// Reader of Office Open XML workbooks (.xlsx, .xltx, .xlsm).

#include "WorkbookReader.h"

namespace vesk::spreadsheet {

class XlsxReader : public WorkbookReader {
public:
    Kind kind() const override { return Kind::Xlsx; }

protected:
    void read(const QString& fileName) override;
};

} // namespace vesk::spreadsheet
