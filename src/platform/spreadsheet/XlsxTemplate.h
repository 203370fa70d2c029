#pragma once
// Filling an .xlsx template: texts written into given cells of its first
// sheet, everything else of the workbook (other cells, styles, merged
// cells, column widths, other sheets, pictures) kept byte for byte. A
// written cell keeps its style; its former value or formula goes.

#include <QByteArray>
#include <QMap>
#include <QString>

namespace vesk::spreadsheet {

class XlsxTemplate {
public:
    // Reads the template; throws SpreadsheetError when it is not a readable
    // workbook.
    explicit XlsxTemplate(const QString& fileName);

    // A text for a cell named as in the workbook ("C8"); the last text given
    // for a cell wins. Throws SpreadsheetError for a name that is no cell.
    void setText(const QString& cellName, const QString& text);

    // Writes the filled workbook, replacing an existing file only once the
    // new one is complete; throws SpreadsheetError and leaves the
    // destination as it was when it cannot be written.
    void save(const QString& fileName) const;

    // Row and column (from 0) of a cell name; false when it is none.
    static bool parseCellName(const QString& name, int& row, int& column);
    static QString cellName(int row, int column);

private:
    QString m_fileName;
    QString m_sheetMember;
    QByteArray m_sheetXml;
    QMap<QPair<int, int>, QString> m_texts; // (row, column) -> text
};

} // namespace vesk::spreadsheet
