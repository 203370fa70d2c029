#pragma once
// Writer of Excel 97-2003 workbooks (.xls): a BIFF8 workbook stream in a
// compound document. It writes what the program's workbooks hold: texts
// (through the shared string table), numbers, Booleans, sums of ranges
// (formula cells with their last result), number formats,
// bold cells, column widths and several sheets.

#include "WorkbookWriter.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <map>
#include <vector>

namespace vesk::spreadsheet {

class XlsWriter : public WorkbookWriter {
public:
    static constexpr int kMaxRows = 65536;
    static constexpr int kMaxColumns = 256;

    int addSheet(const QString& name = {}) override;
    int sheetCount() const override { return int(m_sheets.size()); }
    void writeText(int sheet, int row, int column, const QString& text, const CellFormat& format = {}) override;
    void writeNumber(int sheet, int row, int column, double value, const CellFormat& format = {}) override;
    void writeBoolean(int sheet, int row, int column, bool value, const CellFormat& format = {}) override;
    void writeSum(int sheet, int row, int column, const CellRange& range, double result,
                  const CellFormat& format = {}) override;
    void setColumnWidth(int sheet, int column, double width) override;
    void save(const QString& fileName) override;

    // The workbook stream and its compound-document container, for save().
    QByteArray workbookStream() const;
    static QByteArray compoundDocument(const QByteArray& workbookStream);

private:
    enum class Kind : quint8 { Text, Number, Boolean, Sum };
    struct XCell {
        Kind kind;
        quint16 xf;
        quint32 sst;       // Text
        double number;     // Number, Boolean, the result of a Sum
        CellRange range{}; // Sum
    };
    struct XSheet {
        QString name;
        std::map<std::pair<int, int>, XCell> cells; // (row, column), in file order
        std::map<int, double> widths;
    };

    XSheet& sheetAt(int sheet);
    quint16 xfFor(const CellFormat& format);
    void put(int sheet, int row, int column, XCell cell);

    std::vector<XSheet> m_sheets;
    QStringList m_strings; // the shared string table, in order
    QHash<QString, quint32> m_stringIndex;
    quint32 m_stringRefs = 0;
    QStringList m_formatCodes; // custom formats, ids from 164
    struct XfKey {
        bool bold;
        quint16 formatId;
    };
    std::vector<XfKey> m_xfs; // cell formats from index 16
};

} // namespace vesk::spreadsheet
