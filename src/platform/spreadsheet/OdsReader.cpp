#include "OdsReader.h"

#include "ZipArchive.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace vesk::spreadsheet {

namespace {

const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// Repetition counts are capped: a file may repeat an empty row to the last
// row of the sheet, which must not be expanded.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

int repeatCount(const QXmlStreamAttributes& attrs, const QString& name)
{
    bool ok = false;
    const int n = attrs.value(kTableNs, name).toInt(&ok);
    return ok && n > 1 ? n : 1;
}

// PT12H30M15.5S -> fraction of a day; negative when unreadable.
double durationToDays(QStringView text)
{
    static const QRegularExpression re(QStringLiteral(R"(^-?P(?:(\d+)D)?T?(?:(\d+)H)?(?:(\d+)M)?(?:(\d+(?:\.\d+)?)S)?$)"));
    const auto m = re.match(text.toString());
    if (!m.hasMatch())
        return -1;
    const double seconds = m.captured(1).toDouble() * 86400 + m.captured(2).toDouble() * 3600
                           + m.captured(3).toDouble() * 60 + m.captured(4).toDouble();
    return seconds / 86400.0;
}

// The paragraphs of a cell, joined by line breaks; <text:s>, <text:tab> and
// <text:line-break> give their characters, spans and links their text.
QString readCellText(QXmlStreamReader& xml)
{
    QString text;
    int paragraphs = 0;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            if (xml.namespaceUri() == kTextNs && name == u"p") {
                if (paragraphs++ > 0)
                    text += u'\n';
                ++depth;
            } else if (xml.namespaceUri() == kTextNs && name == u"s") {
                bool ok = false;
                const int n = xml.attributes().value(kTextNs, QStringLiteral("c")).toInt(&ok);
                text += QString(ok && n > 0 ? std::min(n, 1000) : 1, u' ');
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == kTextNs && name == u"tab") {
                text += u'\t';
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == kTextNs && name == u"line-break") {
                text += u'\n';
                xml.skipCurrentElement();
            } else if (xml.namespaceUri() == kOfficeNs && name == u"annotation") {
                xml.skipCurrentElement();  // comments are not the cell's text
            } else {
                ++depth;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            if (depth >= 2)
                text += xml.text();
            break;
        default:
            break;
        }
    }
    return text;
}

Cell readCell(QXmlStreamReader& xml, bool& hasContent)
{
    const auto attrs = xml.attributes();
    const QStringView valueType = attrs.value(kOfficeNs, QStringLiteral("value-type"));
    const bool formula = attrs.hasAttribute(kTableNs, QStringLiteral("formula"));
    const QString text = readCellText(xml);
    Cell cell;
    cell.formula = formula;
    hasContent = true;
    if (valueType.isEmpty()) {
        hasContent = !text.isEmpty();
        if (hasContent) {
            cell.type = CellType::Text;
            cell.string = text;
        }
        return cell;
    }
    if (valueType == u"float" || valueType == u"percentage" || valueType == u"currency") {
        cell.type = CellType::Number;
        cell.number = attrs.value(kOfficeNs, QStringLiteral("value")).toDouble();
        if (valueType == u"percentage")
            cell.format = QStringLiteral("0%");
    } else if (valueType == u"date") {
        const QString v = attrs.value(kOfficeNs, QStringLiteral("date-value")).toString();
        QDateTime dt = QDateTime::fromString(v, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(v, Qt::ISODate), QTime(0, 0));
        if (dt.isValid()) {
            cell.type = CellType::Date;
            cell.number = dateTimeToSerial(dt);
        } else {
            cell.type = CellType::Text;
            cell.string = text;
        }
    } else if (valueType == u"time") {
        const double days = durationToDays(attrs.value(kOfficeNs, QStringLiteral("time-value")));
        if (days >= 0) {
            cell.type = CellType::Date;
            cell.number = days;
        } else {
            cell.type = CellType::Text;
            cell.string = text;
        }
    } else if (valueType == u"boolean") {
        cell.type = CellType::Boolean;
        cell.number = attrs.value(kOfficeNs, QStringLiteral("boolean-value")) == u"true" ? 1 : 0;
    } else {  // string
        cell.type = CellType::Text;
        cell.string = attrs.hasAttribute(kOfficeNs, QStringLiteral("string-value"))
                          ? attrs.value(kOfficeNs, QStringLiteral("string-value")).toString()
                          : text;
        if (formula && cell.string.startsWith(u"Err:"))
            cell.type = CellType::Error;
    }
    return cell;
}

void readTable(QXmlStreamReader& xml, Sheet& sheet)
{
    int row = 0;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.namespaceUri() != kTableNs || xml.name() != u"table-row") {
            // header-rows, row-groups and the like hold rows; other children
            // (columns, shapes) hold none and are skipped whole
            if (xml.namespaceUri() == kTableNs
                && (xml.name() == u"table-header-rows" || xml.name() == u"table-rows"
                    || xml.name() == u"table-row-group"))
                ++depth;
            else
                xml.skipCurrentElement();
            continue;
        }
        const int rowRepeat = repeatCount(xml.attributes(), QStringLiteral("number-rows-repeated"));
        std::vector<std::pair<int, Cell>> cells;
        int column = 0;
        while (!xml.atEnd()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::EndElement)
                break;  // end of the row
            if (t != QXmlStreamReader::StartElement)
                continue;
            const int colRepeat = repeatCount(xml.attributes(), QStringLiteral("number-columns-repeated"));
            if (xml.name() == u"table-cell") {
                bool hasContent = false;
                Cell cell = readCell(xml, hasContent);
                if (hasContent)
                    for (int i = 0; i < colRepeat && column + i < kMaxColumns; ++i)
                        cells.emplace_back(column + i, cell);
            } else {
                xml.skipCurrentElement();  // covered cells of merged areas
            }
            column += colRepeat;
        }
        if (!cells.empty())
            for (int r = 0; r < rowRepeat && row + r < kMaxRows; ++r)
                for (const auto& [c, cell] : cells)
                    sheet.set(row + r, c, cell);
        row += rowRepeat;
    }
}

} // namespace

void OdsReader::read(const QString& fileName)
{
    const ZipArchive zip(fileName);
    const QString member = QStringLiteral("content.xml");
    QXmlStreamReader xml(zip.read(member));
    bool inSpreadsheet = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.namespaceUri() == kOfficeNs && xml.name() == u"spreadsheet")
            inSpreadsheet = true;
        else if (inSpreadsheet && xml.namespaceUri() == kTableNs && xml.name() == u"table")
            readTable(xml, addSheet(xml.attributes().value(kTableNs, QStringLiteral("name")).toString()));
    }
    if (xml.hasError())
        throw SpreadsheetError(QStringLiteral("%1 : %2 mal formé (ligne %3) : %4")
                                   .arg(fileName, member)
                                   .arg(xml.lineNumber())
                                   .arg(xml.errorString()));
    if (!inSpreadsheet)
        throw SpreadsheetError(QStringLiteral("Le fichier %1 n'est pas un classeur OpenDocument").arg(fileName));
}

} // namespace vesk::spreadsheet
