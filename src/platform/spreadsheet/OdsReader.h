#pragma once
// Reader of OpenDocument spreadsheets (.ods).

#include "WorkbookReader.h"

namespace vesk::spreadsheet {

class OdsReader : public WorkbookReader {
public:
    Kind kind() const override { return Kind::Ods; }

protected:
    void read(const QString& fileName) override;
};

} // namespace vesk::spreadsheet
