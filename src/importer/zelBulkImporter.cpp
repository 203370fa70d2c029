/*
 * Reads a delimited text file or a workbook into rows of optional texts, then hands each data row
 * to callbacks as a JSON object. Shown sets defaults, LoadPreview fills Names, Captions and Rows,
 * MakeHeadersUnique repairs the names, and Import walks the rows. Names supplies the JSON keys, so
 * MakeHeadersUnique has to run after LoadPreview, which rebuilds them, and before Import. Import
 * sends what is in Rows and does not read the file again.
 */
#include "importer/zelBulkImporter.h"

#include "importer/zelImporter_Text.h"
#include "platform/spreadsheet/WorkbookReader.h"
#include "shell/Ravav32.h"

#include <QFileInfo>

namespace vesk {

// Takes a zero-based column. For 26, 26 / 26 gives "A" and the remainder 0 gives "A", hence "AA";
// 200 gives 7 and 18, hence "GS". Two letters reach as far as 701, "ZZ".
QString TBulkImporterModel::ColumnLetters(int c)
{
    if (c < 0)
        return QStringLiteral("?");
    if (c < 26)
        return QString(QChar(char16_t(65 + c)));
    return QString(QChar(char16_t(64 + c / 26))) + QChar(char16_t(65 + c % 26));
}

// Reduces a header to a key: "Unit Price #2" becomes "unitprice2". Accents are handled first
// because the filter drops every character outside a to z, digits and the underscore. The result
// can be empty or equal another column's.
QString TBulkImporterModel::FieldName(const QString& header)
{
    const QString folded = RemoveAccents(header).toLower();
    QString r;
    for (QChar ch : folded)
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'_')
            r += ch;
    return r;
}

void TBulkImporterModel::Shown()
{
    if (EMaxLine.isEmpty())
        EMaxLine = QStringLiteral("300");
    if (!EFilename.isEmpty()) {
        const QString ext = QFileInfo(EFilename).suffix().toLower();
        // The extension overrides a type chosen earlier; anything but xls and xlsx counts as CSV.
        EType = ext == u"xls" || ext == u"xlsx" ? QStringLiteral("XLS") : QStringLiteral("CSV");
    }
}

int TBulkImporterModel::maxLines() const
{
    return StrToIntOrZero(EMaxLine);
}

void TBulkImporterModel::LoadPreview()
{
    if (EFilename.isEmpty())
        return;
    // The old preview is dropped before loading, so an unknown type or a missing file leaves the
    // lists empty.
    Names.clear();
    Captions.clear();
    Rows.clear();
    if (EType == u"CSV")
        loadCsv();
    else if (EType == u"XLS")
        loadWorkbook();
}

void TBulkImporterModel::loadCsv()
{
    if (!QFileInfo::exists(EFilename))
        return;
    const QStringList lines = ReadAllLines(EFilename, QStringLiteral("UTF8"), false);
    QChar delim(0);
    if (!EDelim.isEmpty()) {
        // A delimiter written as "$" and two digits is a character code: "$09" stands for the tab.
        delim = EDelim.startsWith(u'$') ? QChar(char16_t(StrToIntOrZero(EDelim.mid(1, 2)) & 0xFFFF)) : EDelim[0];
    } else if (!lines.isEmpty()) {
        // The delimiter found most often in the first line wins. The strict comparison lets the
        // earlier candidate win a tie: "a,b;c" gives the comma.
        const QString candidates = QStringLiteral(",;\t:|");
        qsizetype best = 0;
        for (QChar c : candidates) {
            const qsizetype n = lines[0].count(c);
            if (n > best) {
                best = n;
                delim = c;
            }
        }
        // The guess is stored in EDelim, so a later load uses it instead of guessing again. The
        // tab is stored in its "$09" form, which the branch above can read back.
        if (best > 0)
            EDelim = delim == u'\t' ? QStringLiteral("$09") : QString(delim);
    }
    // Without any delimiter a line is one field.
    // Each line split once; field n as icwq gives it.
    std::vector<QString> fields;
    // Fills the shared fields buffer. It must run for a line before field is called on that line,
    // or field would work with the parts of the previous one.
    auto split = [&](const QString& line) {
        if (delim != QChar(0))
            SplitQuotedFields(line, delim, u'"', fields);
    };
    auto field = [&](const QString& line, int n) {
        if (delim == QChar(0))
            return n == 1 ? line : QString();
        return QuotedFieldOf(fields, line, n, delim, u'"');
    };
    QString header;
    if (EHeaderH > 0) {
        if (EHeaderH > lines.size())
            throw Failure(QStringLiteral("Index de liste hors limites (%1)").arg(EHeaderH - 1));
        header = lines[EHeaderH - 1];
    }
    int n = int(lines.size());
    // The limit counts from the top of the file, header included; below 1 it means no limit.
    if (maxLines() >= 1)
        n = std::min(n, maxLines());
    // A fixed width is read first, as lines may differ in length; the unused columns on the right
    // are cut off at the end.
    constexpr int Columns = 201;
    split(header);
    for (int c = 0; c < Columns; ++c) {
        const QString h = EHeaderH > 0 ? field(header, c + 1) : QString();
        Captions << ColumnLetters(c) + u'.' + QString::number(c + 1) + u' ' + h;
        Names << FieldName(h);
    }
    int lastUsed = 0;
    for (int i = 1; i <= n; ++i) {
        QString line = lines[i - 1];
        // Removes one pair of quotes around the whole line, so that delimiters inside it separate
        // fields again. The size test keeps a lone quote from matching as both start and end.
        if (cbUnQuote && line.size() > 1 && line.startsWith(u'"') && line.endsWith(u'"'))
            line = line.mid(1, line.size() - 2);
        std::vector<std::optional<QString>> row(Columns);
        split(line);
        for (int c = 0; c < Columns; ++c) {
            const QString v = field(line, c + 1);
            if (!v.isEmpty()) {
                row[std::size_t(c)] = v;
                lastUsed = std::max(lastUsed, c);
            }
        }
        Rows.push_back(std::move(row));
    }
    // lastUsed starts at 0, so at least one column remains even if all fields are empty. Names,
    // Captions and every row are cut to the same width to keep their indexes aligned.
    const int keep = lastUsed + 1;
    Names = Names.mid(0, keep);
    Captions = Captions.mid(0, keep);
    for (auto& row : Rows)
        row.resize(std::size_t(keep));
}

void TBulkImporterModel::loadWorkbook()
{
    // A workbook no reader takes raises its SpreadsheetError to the caller.
    const std::unique_ptr<spreadsheet::WorkbookReader> book = spreadsheet::WorkbookReader::open(EFilename);
    XlsTabs = book->sheetNames();
    if (book->sheetCount() == 0)
        return;
    // A tab name that is not found leaves the index at 0, the first sheet.
    int index = 0;
    for (int i = 0; i < XlsTabs.size(); ++i)
        if (XlsTabs[i] == EXlsTab) {
            index = i;
            break;
        }
    const spreadsheet::Sheet& sheet = book->sheet(index);
    int n = sheet.lastRow() + 1;
    if (maxLines() >= 1)
        n = std::min(n, maxLines());
    for (int c = 0; c <= sheet.lastColumn(); ++c) {
        const QString h = EHeaderH > 0 ? sheet.cell(EHeaderH - 1, c).text() : QString();
        Captions << ColumnLetters(c) + u'.' + QString::number(c + 1) + u' ' + h;
        Names << FieldName(h);
    }
    for (int r = 0; r < n; ++r) {
        std::vector<std::optional<QString>> row;
        for (int c = 0; c <= sheet.lastColumn(); ++c) {
            const spreadsheet::Cell& cell = sheet.cell(r, c);
            // A cell without a value stays nullopt; one holding just blanks becomes an empty text.
            // RowJson writes both as "".
            if (!cell.hasValue())
                row.emplace_back();
            else
                row.emplace_back(cell.text().trimmed());
        }
        Rows.push_back(std::move(row));
    }
}

// Works from left to right and compares with names already settled. "", "a", "a", "" become "col",
// "a", "a1", "col1". A made-up name can collide with a later header: "a", "a", "a1" ends as "a",
// "a1", "a11".
void TBulkImporterModel::MakeHeadersUnique()
{
    for (int c = 0; c < Names.size(); ++c) {
        QString name = Names[c].trimmed();
        if (name.isEmpty())
            name = QStringLiteral("col");
        const QStringList left = Names.mid(0, c);
        if (left.contains(name)) {
            int k = 1;
            while (left.contains(name + QString::number(k)))
                ++k;
            name += QString::number(k);
        }
        Names[c] = name;
    }
}

// Takes a one-based row number; at() throws for a row outside the list. Every name gets an entry,
// with an empty string where the row has no value. Names made by FieldName hold no character that
// JSON needs escaped, unlike the values.
QString TBulkImporterModel::RowJson(int r) const
{
    QString json = QStringLiteral("{");
    const auto& row = Rows.at(std::size_t(r - 1));
    for (int c = 0; c < Names.size(); ++c) {
        if (c > 0)
            json += u',';
        const std::optional<QString>& v = c < int(row.size()) ? row[std::size_t(c)] : std::nullopt;
        json += u'"' + Names[c] + QStringLiteral("\":\"") + JsonEscape(v.value_or(QString())) + u'"';
    }
    return json + u'}';
}

// The column in the definition is one-based: index 2 gives col="3". An index out of range yields
// an empty ghregex.
QString TBulkImporterModel::CopyDefinition(int c) const
{
    return QStringLiteral("<field name=\"\" col=\"%1\" ghregex=\"%2\" />")
        .arg(c + 1)
        .arg(Names.value(c).toHtmlEscaped());
}

QString TBulkImporterModel::Import(void* sender, const TBulkImporterStartCallback& start,
                                   const TBulkImporterPostCallback& post, const TBulkImporterStopCallback& stop,
                                   const std::function<void(int)>& progress)
{
    const QString tab = !EXlsTab.isEmpty() ? EXlsTab : XlsTabs.value(0);
    // Called before the try block, so an exception from start reaches the caller and stop is not
    // called.
    if (start)
        start(sender, EFilename, tab);
    int i = 0;
    try {
        // Rows still holds the header and any lines above it, so reading starts after them. With
        // EHeaderH 1 and four rows, r runs from 2 to 4 while i counts 1 to 3.
        for (int r = std::max(EHeaderH, 0) + 1; r <= int(Rows.size()); ++r) {
            ++i;
            if (progress)
                progress(i);
            if (post)
                post(sender, i, RowJson(r));
        }
    } catch (const std::exception& e) {
        // The first failure ends the import. Rows already posted stay posted; stop gets false and
        // the error text is returned instead of thrown.
        if (stop)
            stop(sender, false);
        return FailureText(e);
    }
    // Outside the try block, so an exception thrown here does not lead to a second call of stop.
    if (stop)
        stop(sender, true);
    return QStringLiteral("Import done, %1 line(s)").arg(i);
}

} // namespace vesk
