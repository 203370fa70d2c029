#include "OdsReader.h"

#include "ZipArchive.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

namespace vesk::spreadsheet {

namespace {

const QString kTableNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QString kOfficeNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:office:1.0");
const QString kTextNs = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QString kCalcExtNs = QStringLiteral("urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0");

// A file may repeat an empty row to the last row of the sheet, or a cell
// over thousands of columns: repeats are kept as repeats, their counts read
// on 64 bits (a count past the sheet's end ends the sheet).
constexpr qsizetype kMaxCellText = WorkbookReader::kMaxCellText;

qint64 repeatCount(const QXmlStreamAttributes& attrs, const QString& name)
{
    bool ok = false;
    const qint64 n = attrs.value(kTableNs, name).toLongLong(&ok);
    return ok && n > 1 ? n : 1;
}

// PT12H30M15.5S -> fraction of a day; negative when unreadable.
double durationToDays(QStringView text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^-?P(?:(\d+)D)?T?(?:(\d+)H)?(?:(\d+)M)?(?:(\d+(?:\.\d+)?)S)?$)"));
    const auto m = re.match(text.toString());
    if (!m.hasMatch())
        return -1;
    const double seconds = m.captured(1).toDouble() * 86400 + m.captured(2).toDouble() * 3600
                           + m.captured(3).toDouble() * 60 + m.captured(4).toDouble();
    return seconds / 86400.0;
}

// The paragraphs of a cell, joined by line breaks; <text:s>, <text:tab> and
// <text:line-break> give their characters, spans and links their text.
QString readCellText(QXmlStreamReader& xml, const QString& fileName)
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
                xml.skipCurrentElement(); // comments are not the cell's text
            } else {
                ++depth;
            }
            break;
        }
        case QXmlStreamReader::EndElement: --depth; break;
        case QXmlStreamReader::Characters:
            if (depth >= 2)
                text += xml.text();
            break;
        default: break;
        }
        // counted spaces make a long text of a few bytes: no cell holds more
        if (text.size() > kMaxCellText)
            throw SpreadsheetError(
                QStringLiteral("Le fichier %1 ne peut être lu : une cellule y contient plus de %2 caractères")
                    .arg(fileName)
                    .arg(kMaxCellText));
    }
    if (text.capacity() - text.size() > 64)
        text.squeeze(); // kept as long as the workbook: no room to spare
    return text;
}

// A cell of the table; an empty one when it holds nothing (the format
// writes an element for every place of a row, used or not).
Cell readCell(QXmlStreamReader& xml, const QString& fileName)
{
    const auto attrs = xml.attributes();
    const QStringView valueType = attrs.value(kOfficeNs, QStringLiteral("value-type"));
    const bool formula = attrs.hasAttribute(kTableNs, QStringLiteral("formula"));
    const QString text = readCellText(xml, fileName);
    Cell cell;
    if (valueType.isEmpty()) {
        // a formula giving the empty text has no value type either
        if (!text.isEmpty() || formula)
            cell = Cell::ofText(text);
        cell.formula = formula;
        return cell;
    }
    cell.formula = formula;
    if (valueType == u"float" || valueType == u"percentage" || valueType == u"currency") {
        cell = Cell::ofNumber(attrs.value(kOfficeNs, QStringLiteral("value")).toDouble(),
                              valueType == u"percentage" ? QStringLiteral("0%") : QString(), false);
        cell.formula = formula;
    } else if (valueType == u"date") {
        if (const auto serial = isoDateToSerial(attrs.value(kOfficeNs, QStringLiteral("date-value")))) {
            cell.type = CellType::Date;
            cell.number = *serial;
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
    } else { // string
        cell.type = CellType::Text;
        cell.string = attrs.hasAttribute(kOfficeNs, QStringLiteral("string-value"))
                          ? attrs.value(kOfficeNs, QStringLiteral("string-value")).toString()
                          : text;
        // an error result: its code is the cell's text (older files: Err:502)
        if (formula
            && (attrs.value(kCalcExtNs, QStringLiteral("value-type")) == u"error" || cell.string.startsWith(u"Err:"))) {
            cell.type = CellType::Error;
            cell.string = text.isEmpty() ? cell.string : text;
        }
    }
    return cell;
}

void readTable(QXmlStreamReader& xml, Sheet& sheet, const QString& fileName)
{
    qint64 row = 0;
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
        const qint64 rowRepeat = repeatCount(xml.attributes(), QStringLiteral("number-rows-repeated"));
        std::vector<Sheet::Run> runs;
        qint64 column = 0;
        while (!xml.atEnd()) {
            const auto t = xml.readNext();
            if (t == QXmlStreamReader::EndElement)
                break; // end of the row
            if (t != QXmlStreamReader::StartElement)
                continue;
            const qint64 colRepeat = repeatCount(xml.attributes(), QStringLiteral("number-columns-repeated"));
            if (xml.name() == u"table-cell") {
                Cell cell = readCell(xml, fileName);
                if (!cell.isEmpty() && column < Sheet::kMaxColumns)
                    runs.push_back(
                        {int(column), int(std::min<qint64>(colRepeat, Sheet::kMaxColumns - column)), std::move(cell)});
            } else {
                xml.skipCurrentElement(); // covered cells of merged areas
            }
            column = std::min<qint64>(column + colRepeat, Sheet::kMaxColumns);
        }
        if (row < Sheet::kMaxRows)
            sheet.setRows(int(row), int(std::min<qint64>(rowRepeat, Sheet::kMaxRows - row)), std::move(runs));
        row = std::min<qint64>(row + rowRepeat, Sheet::kMaxRows);
    }
}

} // namespace

void OdsReader::read(const QString& fileName)
{
    const ZipArchive zip(fileName);
    const QString member = QStringLiteral("content.xml");
    const auto device = zip.open(member);
    QXmlStreamReader xml(device.get());
    bool inSpreadsheet = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (xml.namespaceUri() == kOfficeNs && xml.name() == u"spreadsheet")
            inSpreadsheet = true;
        else if (inSpreadsheet && xml.namespaceUri() == kTableNs && xml.name() == u"table")
            readTable(xml, addSheet(xml.attributes().value(kTableNs, QStringLiteral("name")).toString()), fileName);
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
