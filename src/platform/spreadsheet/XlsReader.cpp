#include "XlsReader.h"

#include <QFile>

#include <freexl.h>

namespace vesk::spreadsheet {

namespace {

QString freexlError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("fichier introuvable");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("mémoire insuffisante");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
        return QStringLiteral("feuille inexistante");
    default:
        return QStringLiteral("classeur illisible (code %1)").arg(code);
    }
}

class Handle {
public:
    ~Handle()
    {
        if (h)
            freexl_close(h);
    }
    const void* h = nullptr;
};

// FreeXL gives dates and times as text; back to day counts.
double parseDateText(const char* text, unsigned char type)
{
    const QString s = QString::fromLatin1(text);
    switch (type) {
    case FREEXL_CELL_DATE:
        return dateToSerial(QDate::fromString(s, u"yyyy-MM-dd"));
    case FREEXL_CELL_DATETIME:
        return dateTimeToSerial(QDateTime::fromString(s, u"yyyy-MM-dd HH:mm:ss"));
    default:
        return double(QTime::fromString(s, u"HH:mm:ss").msecsSinceStartOfDay()) / 86400000.0;
    }
}

} // namespace

void XlsReader::read(const QString& fileName)
{
    Handle handle;
    int rc = freexl_open(QFile::encodeName(fileName).constData(), &handle.h);
    if (rc != FREEXL_OK)
        throw SpreadsheetError(QStringLiteral("Le fichier %1 ne peut être lu : %2").arg(fileName, freexlError(rc)));
    unsigned int sheetCount = 0;
    rc = freexl_get_info(handle.h, FREEXL_BIFF_SHEET_COUNT, &sheetCount);
    if (rc != FREEXL_OK)
        throw SpreadsheetError(QStringLiteral("Le fichier %1 ne peut être lu : %2").arg(fileName, freexlError(rc)));

    for (unsigned short index = 0; index < sheetCount; ++index) {
        const char* name = nullptr;
        if ((rc = freexl_get_worksheet_name(handle.h, index, &name)) != FREEXL_OK
            || (rc = freexl_select_active_worksheet(handle.h, index)) != FREEXL_OK)
            throw SpreadsheetError(QStringLiteral("Le fichier %1 ne peut être lu : %2").arg(fileName, freexlError(rc)));
        Sheet& sheet = addSheet(QString::fromUtf8(name));
        unsigned int rows = 0;
        unsigned short columns = 0;
        if ((rc = freexl_worksheet_dimensions(handle.h, &rows, &columns)) != FREEXL_OK)
            throw SpreadsheetError(QStringLiteral("Le fichier %1 ne peut être lu : %2").arg(fileName, freexlError(rc)));
        for (unsigned int row = 0; row < rows; ++row) {
            for (unsigned short column = 0; column < columns; ++column) {
                FreeXL_CellValue value;
                if ((rc = freexl_get_cell_value(handle.h, row, column, &value)) != FREEXL_OK)
                    throw SpreadsheetError(
                        QStringLiteral("Le fichier %1 ne peut être lu : %2").arg(fileName, freexlError(rc)));
                Cell cell;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell.type = CellType::Number;
                    cell.number = value.value.int_value;
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell.type = CellType::Number;
                    cell.number = value.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell.type = CellType::Text;
                    cell.string = QString::fromUtf8(value.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell.type = CellType::Date;
                    cell.number = parseDateText(value.value.text_value, value.type);
                    break;
                default:
                    continue;
                }
                sheet.set(int(row), int(column), std::move(cell));
            }
        }
    }
}

} // namespace vesk::spreadsheet
