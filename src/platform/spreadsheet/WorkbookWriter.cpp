#include "WorkbookWriter.h"

#include "XlsWriter.h"
#include "XlsxWriter.h"

namespace vesk::spreadsheet {

namespace {

QString columnName(int column)
{
    QString name;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

} // namespace

QString a1Range(const CellRange& range)
{
    const QString first = columnName(range.firstColumn) + QString::number(range.firstRow + 1);
    if (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn)
        return first;
    return first + QLatin1Char(':') + columnName(range.lastColumn) + QString::number(range.lastRow + 1);
}

WorkbookWriter::~WorkbookWriter() = default;

std::unique_ptr<WorkbookWriter> WorkbookWriter::create(Kind kind)
{
    if (kind == Kind::Xls)
        return std::make_unique<XlsWriter>();
    return std::make_unique<XlsxWriter>();
}

void WorkbookWriter::writeDate(int sheet, int row, int column, QDate value, const CellFormat& format)
{
    if (!value.isValid())
        throw SpreadsheetError(
            QStringLiteral("Date invalide pour la cellule ligne %1, colonne %2").arg(row + 1).arg(column + 1));
    CellFormat f = format;
    if (f.numberFormat.isEmpty())
        f.numberFormat = QStringLiteral("dd/mm/yyyy");
    writeNumber(sheet, row, column, dateToSerial(value), f);
}

void WorkbookWriter::writeDateTime(int sheet, int row, int column, const QDateTime& value, const CellFormat& format)
{
    if (!value.isValid())
        throw SpreadsheetError(
            QStringLiteral("Date invalide pour la cellule ligne %1, colonne %2").arg(row + 1).arg(column + 1));
    CellFormat f = format;
    if (f.numberFormat.isEmpty())
        f.numberFormat = value.time().msecsSinceStartOfDay() == 0 ? QStringLiteral("dd/mm/yyyy")
                                                                  : QStringLiteral("dd/mm/yyyy hh:mm:ss");
    writeNumber(sheet, row, column, dateTimeToSerial(value), f);
}

} // namespace vesk::spreadsheet
