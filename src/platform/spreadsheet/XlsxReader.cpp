/*
 * Reads an .xlsx workbook by streaming the XML members of its zip archive. The workbook member and
 * its relationships give the sheets and the places of the other members; the shared strings and
 * the styles are then loaded into vectors, because cells refer to both by position, and the sheets
 * are read last with those at hand. Each XML loop also stops on a parse error, so the error is
 * checked after the loop and reported through fail(). Missing strings or styles count as empty,
 * while malformed XML and unusable cell values throw SpreadsheetError.
 */
#include "XlsxReader.h"

#include "ZipArchive.h"

#include <QHash>
#include <QXmlStreamReader>

#include <vector>

namespace vesk::spreadsheet {

namespace {

// The position in the vector from readStyles() is the number a cell gives in its "s" attribute.
// The date flag is worked out once per style, not again for each cell.
struct CellStyle {
    QString format;
    bool date = false;
};

// The two member names are the usual ones and stand unless the relationships name others.
struct Parts {
    bool date1904 = false;
    struct SheetRef {
        QString name, target;
    };
    std::vector<SheetRef> sheets;
    QString sharedStrings = QStringLiteral("xl/sharedStrings.xml");
    QString styles = QStringLiteral("xl/styles.xml");
};

[[noreturn]] void fail(const QString& fileName, const QString& member, const QXmlStreamReader& xml)
{
    throw SpreadsheetError(QStringLiteral("%1 : %2 mal formé (ligne %3) : %4")
                               .arg(fileName, member)
                               .arg(xml.lineNumber())
                               .arg(xml.errorString()));
}

// The comparison is exact, and a missing attribute arrives empty and so counts as false.
bool isTrue(QStringView v)
{
    return v == u"1" || v == u"true";
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

// Replaces each "_xHHHH_" by the UTF-16 unit it names: "a_x000D_b" becomes "a", a carriage return
// and "b". Decoded text is not scanned again, so "_x005F_x0041_" gives the literal "_x0041_": the
// first seven characters become the underscore and the rest is copied.
QString decodeXmlEscapes(const QString& text)
{
    qsizetype at = text.indexOf(u"_x");
    if (at < 0)
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype done = 0;
    // An escape takes seven characters, so once a match is too near the end for that, any later
    // one is too.
    for (; at >= 0 && at + 7 <= text.size(); at = text.indexOf(u"_x", at)) {
        int code = 0;
        bool hex = text.at(at + 6) == u'_';
        for (int i = 2; hex && i < 6; ++i) {
            const int d = hexDigit(text.at(at + i));
            hex = d >= 0;
            code = code * 16 + d;
        }
        if (!hex) {
            // Moves on by one character only, since a real escape may start inside the failed
            // match, as in "_x_x0041_".
            ++at;
            continue;
        }
        // Copies the plain text since the last escape; done marks the end of what has already been
        // handled.
        out += QStringView(text).mid(done, at - done);
        out += QChar(char16_t(code));
        at += 7;
        done = at;
    }
    out += QStringView(text).mid(done);
    return out;
}

namespace {

// A relationship target is relative to xl/ unless it starts at the root.
QString resolveTarget(const QString& target)
{
    // Archive member names have no leading slash, so it is taken off.
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString path = QStringLiteral("xl/") + target;
    // "../" steps out of xl/ (rare, but allowed)
    while (true) {
        const int up = path.indexOf(u"/../");
        if (up < 0)
            break;
        // Removes the folder before the "..", or the start of the path if no slash comes earlier:
        // "xl/../custom/a.xml" becomes "custom/a.xml".
        const int start = path.lastIndexOf(u'/', up - 1);
        path.remove(start + 1, up + 4 - (start + 1));
    }
    return path;
}

// The prefix is the file's own choice, so the attribute is known by its local name and by having a
// namespace at all.
QString relationshipId(const QXmlStreamAttributes& attrs)
{
    for (const auto& a : attrs)
        if (a.name() == u"id" && !a.namespaceUri().isEmpty())
            return a.value().toString();
    return {};
}

// The relationships are read first because a sheet element carries only an id, which must be
// turned into a member name on the spot. The sheets keep the order of the workbook.
Parts readWorkbook(const ZipArchive& zip, const QString& fileName)
{
    Parts parts;
    QHash<QString, QString> sheetTargets;
    {
        const QString member = QStringLiteral("xl/_rels/workbook.xml.rels");
        if (zip.contains(member)) {
            const auto device = zip.open(member);
            QXmlStreamReader xml(device.get());
            while (!xml.atEnd()) {
                if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Relationship") {
                    const auto attrs = xml.attributes();
                    const QString type = attrs.value(QLatin1StringView("Type")).toString();
                    const QString target = resolveTarget(attrs.value(QLatin1StringView("Target")).toString());
                    // Only the end of the type is compared, as the address before it differs
                    // between the variants of the format.
                    if (type.endsWith(u"/sharedStrings"))
                        parts.sharedStrings = target;
                    else if (type.endsWith(u"/styles"))
                        parts.styles = target;
                    else if (type.endsWith(u"/worksheet"))
                        sheetTargets.insert(attrs.value(QLatin1StringView("Id")).toString(), target);
                }
            }
            if (xml.hasError())
                fail(fileName, member, xml);
        }
    }
    const QString member = QStringLiteral("xl/workbook.xml");
    const auto device = zip.open(member);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"workbookPr") {
            parts.date1904 = isTrue(xml.attributes().value(QLatin1StringView("date1904")));
        } else if (xml.name() == u"sheet") {
            const auto attrs = xml.attributes();
            const QString id = relationshipId(attrs);
            QString target = sheetTargets.value(id);
            // The number is the sheet's place in the list: after two sheets, the third is looked
            // for in sheet3.xml.
            if (target.isEmpty()) // no relationships: the usual member names
                target = QStringLiteral("xl/worksheets/sheet%1.xml").arg(parts.sheets.size() + 1);
            parts.sheets.push_back({decodeXmlEscapes(attrs.value(QLatin1StringView("name")).toString()), target});
        }
    }
    if (xml.hasError())
        fail(fileName, member, xml);
    return parts;
}

// The length is in UTF-16 units, and a text over the limit stops the reading instead of being
// shortened.
void checkLength(const QString& text, const QString& fileName)
{
    if (text.size() > WorkbookReader::kMaxCellText)
        throw SpreadsheetError(
            QStringLiteral("Le fichier %1 ne peut être lu : une cellule y contient plus de %2 caractères")
                .arg(fileName)
                .arg(WorkbookReader::kMaxCellText));
}

// Appends the text of the <t> elements inside the current element (a shared
// string or an inline string), runs included, phonetic hints left out.
void readRichText(QXmlStreamReader& xml, QString& text, const QString& fileName)
{
    // The start tag of the enclosing element has already been read, so the count begins at 1 and
    // reaches 0 at its end tag. Text elements and phonetic hints are consumed with their end tags
    // and leave the count alone. Two runs "ab" and "c" take it through 2, 1, 2, 1, 0 and give
    // "abc".
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == u"t") {
                text += decodeXmlEscapes(xml.readElementText());
                // Checked after every piece on the text joined so far, so many short runs cannot
                // add up past the limit unnoticed.
                checkLength(text, fileName);
            } else if (xml.name() == u"rPh")
                xml.skipCurrentElement();
            else
                ++depth;
            break;
        case QXmlStreamReader::EndElement: --depth; break;
        default: break;
        }
    }
}

// An entry without text still takes a place in the vector, or the later indexes would shift.
std::vector<QString> readSharedStrings(const ZipArchive& zip, const QString& member, const QString& fileName,
                                       CellBudget& budget)
{
    std::vector<QString> strings;
    if (!zip.contains(member))
        return strings;
    const qint64 bytes = zip.size(member);
    const auto device = zip.open(member);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (xml.name() == u"sst") {
                // the count the file announces, as far as the member can hold it
                bool ok = false;
                const qint64 count = xml.attributes().value(QLatin1StringView("uniqueCount")).toLongLong(&ok);
                // The count is only a hint for reserving memory and the file may overstate it, so
                // it is bounded by the member's size and by about a million. A count of 5000000 in
                // a member of 1600 bytes reserves 100 places; the vector still grows if more
                // entries come.
                if (ok && count > 0)
                    strings.reserve(size_t(std::min({count, bytes / 16, qint64(1) << 20})));
            } else if (xml.name() == u"si") {
                QString text;
                readRichText(xml, text, fileName);
                // Each table entry is charged here once, however many cells use it later.
                budget.chargeText(text);
                strings.push_back(std::move(text));
            }
        }
    }
    if (xml.hasError())
        fail(fileName, member, xml);
    return strings;
}

std::vector<CellStyle> readStyles(const ZipArchive& zip, const QString& member, const QString& fileName)
{
    std::vector<CellStyle> styles;
    if (!zip.contains(member))
        return styles;
    QHash<int, QString> formats;
    // The styles member has other lists of xf elements, such as the one for named styles. Cells
    // number only those inside cellXfs, so counting others would shift every style.
    bool inCellXfs = false;
    const auto device = zip.open(member);
    QXmlStreamReader xml(device.get());
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (xml.name() == u"numFmt") {
                const auto attrs = xml.attributes();
                // These definitions come before cellXfs in the file, so the map is filled when the
                // formats below are looked up.
                formats.insert(attrs.value(QLatin1StringView("numFmtId")).toInt(),
                               attrs.value(QLatin1StringView("formatCode")).toString());
            } else if (xml.name() == u"cellXfs") {
                inCellXfs = true;
            } else if (inCellXfs && xml.name() == u"xf") {
                const int id = xml.attributes().value(QLatin1StringView("numFmtId")).toInt();
                CellStyle style;
                // A code the file defines goes before the built-in one with the same id. An xf
                // without an id falls to 0.
                style.format = formats.contains(id) ? formats.value(id) : builtinFormatCode(id);
                style.date = isDateFormat(style.format);
                styles.push_back(std::move(style));
            }
        } else if (token == QXmlStreamReader::EndElement && xml.name() == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (xml.hasError())
        fail(fileName, member, xml);
    return styles;
}

// "AB12" -> column 27 (from 0); -1 without letters.
int columnOfReference(QStringView ref)
{
    // The letters are digits in base 26 with A as 1 and no zero: "AB" is 1 * 26 + 2 = 28, less one
    // for counting from 0.
    int column = 0;
    int letters = 0;
    for (QChar c : ref) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z')
            column = column * 26 + (u - u'A' + 1);
        else if (u >= u'a' && u <= u'z')
            column = column * 26 + (u - u'a' + 1);
        else
            break;
        // Excel's columns need three letters at most; stopping there also keeps a long run of
        // letters from overflowing the number.
        if (++letters > 3)
            return -1;
    }
    return letters ? column - 1 : -1;
}

// Fills the sheet cell by cell. Row and cell references are optional in the format, so row and
// column remember the last position and a missing reference means the next one.
void readSheet(const ZipArchive& zip, const QString& member, const QString& fileName, Sheet& sheet,
               const std::vector<QString>& shared, const std::vector<CellStyle>& styles, bool date1904)
{
    const auto device = zip.open(member);
    QXmlStreamReader xml(device.get());
    qint64 row = -1;
    qint64 column = -1;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView name = xml.name();
        if (name == u"row") {
            bool ok = false;
            const qint64 r = xml.attributes().value(QLatin1StringView("r")).toLongLong(&ok);
            // After a row marked 5, which is index 4, an unmarked row gets index 5.
            row = ok && r > 0 ? r - 1 : row + 1;
            column = -1;
            continue;
        }
        if (name != u"c")
            continue;

        const auto attrs = xml.attributes();
        const int c = columnOfReference(attrs.value(QLatin1StringView("r")));
        // A reference that columnOfReference() rejects is treated like a missing one. The row
        // number in the reference is ignored; the enclosing row element decides.
        column = c >= 0 ? c : column + 1;
        if (row < 0)
            row = 0;
        const QStringView type = attrs.value(QLatin1StringView("t"));
        const int styleIndex = attrs.value(QLatin1StringView("s")).toInt();
        // A missing "s" reads as 0 and so picks the first style. A number outside the table gives
        // no style: the cell has no format and is not a date.
        const CellStyle* style =
            styleIndex >= 0 && size_t(styleIndex) < styles.size() ? &styles[size_t(styleIndex)] : nullptr;

        bool formula = false;
        QString value;
        bool hasValue = false;
        QString inlineText;
        bool hasInline = false;
        int depth = 1;
        // Every child element is consumed together with its end tag, so the first end tag seen
        // here is that of the cell itself.
        while (depth > 0 && !xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                if (xml.name() == u"v") {
                    value = xml.readElementText();
                    checkLength(value, fileName);
                    hasValue = true;
                } else if (xml.name() == u"f") {
                    // Only the presence of a formula is kept; its text is skipped and the stored
                    // result becomes the value.
                    formula = true;
                    xml.skipCurrentElement();
                } else if (xml.name() == u"is") {
                    readRichText(xml, inlineText, fileName);
                    hasInline = true;
                } else {
                    xml.skipCurrentElement();
                }
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        const QString format = style ? style->format : QString();

        Cell cell;
        // The order of the tests matters: inline text may come without a <v> element, so it has to
        // be handled before a missing value makes the cell blank.
        if (type == u"inlineStr" && (hasInline || hasValue)) {
            cell = Cell::ofText(hasInline ? inlineText : decodeXmlEscapes(value));
        } else if (!hasValue) {
            cell.type = CellType::Blank; // a formatted cell, or a formula without its result
        } else if (type == u"s") {
            bool ok = false;
            const int index = value.toInt(&ok);
            // A bad index means that the text is lost, so it throws instead of leaving the cell
            // empty.
            if (!ok || index < 0 || size_t(index) >= shared.size())
                throw SpreadsheetError(
                    QStringLiteral("%1 : %2 : chaîne partagée %3 inexistante").arg(fileName, member, value));
            cell = Cell::ofText(shared[size_t(index)]);
        } else if (type == u"str" || type == u"inlineStr") {
            cell = Cell::ofText(decodeXmlEscapes(value));
        } else if (type == u"b") {
            cell.type = CellType::Boolean;
            cell.number = isTrue(value) ? 1 : 0;
        } else if (type == u"e") {
            cell.type = CellType::Error;
            cell.string = value;
        } else if (type == u"d") {
            // The value is a written-out date, not a day count, so the 1904 offset is not added.
            // If it cannot be parsed, it is kept as text.
            if (const auto serial = isoDateToSerial(value)) {
                cell.type = CellType::Date;
                cell.number = *serial;
            } else {
                cell = Cell::ofText(value);
            }
        } else {
            bool ok = false;
            const double number = value.toDouble(&ok);
            if (!ok)
                throw SpreadsheetError(
                    QStringLiteral("%1 : %2 : nombre illisible « %3 »").arg(fileName, member, value));
            const bool date = style && style->date;
            // Workbooks counting from 1904 store smaller day numbers, which are shifted to the
            // common base. This applies only to cells with a date format; a plain number in the
            // same workbook stays as it is.
            cell = Cell::ofNumber(date && date1904 ? number + kDate1904Offset : number, format, date);
        }
        // Set after the branches because several of them replace the whole cell, which would wipe
        // out earlier settings.
        cell.format = format;
        cell.formula = formula;
        // The row is held in 64 bits and limited before it is narrowed, so that a huge row number
        // in the file cannot wrap round to a valid one.
        sheet.set(int(std::min<qint64>(row, Sheet::kMaxRows)), int(column), std::move(cell));
    }
    if (xml.hasError())
        fail(fileName, member, xml);
}

} // namespace

// Gives the sheets' member names in workbook order. It goes through readWorkbook() like read(), so
// both resolve the same names.
QStringList XlsxSheetMembers(const ZipArchive& zip, const QString& fileName)
{
    QStringList members;
    for (const Parts::SheetRef& s : readWorkbook(zip, fileName).sheets)
        members << s.target;
    return members;
}

void XlsxReader::read(const QString& fileName)
{
    const ZipArchive zip(fileName);
    // Tested first so that another kind of zip archive gets a clear message.
    if (!zip.contains(QStringLiteral("xl/workbook.xml")))
        throw SpreadsheetError(QStringLiteral("Le fichier %1 n'est pas un classeur .xlsx").arg(fileName));
    const Parts parts = readWorkbook(zip, fileName);
    const std::vector<QString> shared = readSharedStrings(zip, parts.sharedStrings, fileName, budget());
    const std::vector<CellStyle> styles = readStyles(zip, parts.styles, fileName);
    // Sheets are added one at a time as they are read, so when a later one throws, the earlier
    // ones have already been added.
    for (const auto& ref : parts.sheets) {
        Sheet& sheet = addSheet(ref.name);
        readSheet(zip, ref.target, fileName, sheet, shared, styles, parts.date1904);
    }
}

} // namespace vesk::spreadsheet
