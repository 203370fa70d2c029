#pragma once
// Reader of Excel 97-2003 workbooks (.xls): the BIFF8 workbook stream of a
// compound document. It reads the sheets' names, texts (shared string table
// with its continuation records, and texts stored in cells), numbers (in
// their compressed form too), Booleans, errors, blank cells, the cached
// results of formulas, the number formats that make a number a date, and the
// 1904 date system. Every length and offset is checked against the stream
// before it is read: a damaged file gives a SpreadsheetError.

#include "WorkbookReader.h"

#include <QByteArray>

namespace vesk::spreadsheet {

class XlsReader : public WorkbookReader {
public:
    Kind kind() const override { return Kind::Xls; }

    // The largest file read; .xls workbooks are far smaller.
    static constexpr qint64 kMaxFileSize = qint64(1) << 30;

protected:
    void read(const QString& fileName) override;

private:
    void readWorkbookStream(const QByteArray& stream);
};

} // namespace vesk::spreadsheet
