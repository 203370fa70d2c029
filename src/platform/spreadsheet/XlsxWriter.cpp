/*
 * Writes workbooks through libxlsxwriter, then corrects what that library cannot express: empty
 * texts and numbers of 17 significant digits. Each write method hands its cell to the library and
 * records in m_mends, per sheet, whether the cell needs a correction. save() closes the library's
 * workbook into a temporary file, mendSheets() edits the sheets' XML there with libzip, and the
 * result is copied over the destination through QSaveFile. A writer saves once: afterwards the
 * workbook pointer is null and further calls for sheets or cells throw.
 */
#include "XlsxWriter.h"

#include <QFile>
#include <QSaveFile>

#include <xlsxwriter.h>
#include <zip.h>

#include <charconv>
#include <cmath>

namespace vesk::spreadsheet {

namespace {

QString lxwMessage(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Whether an escape sequence _xHHHH_ starts at the position.
bool escapeAt(const QString& text, qsizetype at)
{
    // The sequence is seven characters long, "_x", four digits and "_". The length is tested
    // first, so the fixed offsets stay inside the text.
    if (at + 7 > text.size() || text.at(at) != u'_' || text.at(at + 1) != u'x' || text.at(at + 6) != u'_')
        return false;
    return isHex(text.at(at + 2)) && isHex(text.at(at + 3)) && isHex(text.at(at + 4)) && isHex(text.at(at + 5));
}

// The significant digits of a number's decimal text.
int significantDigits(std::string_view text)
{
    int digits = 0;
    bool leading = true;
    for (char c : text) {
        // The exponent is not part of the precision. Signs, the decimal point and leading zeros
        // are passed over: "0.30000000000000004" has 17 digits, "1e-05" has one. Zeros at the end
        // do count, which at worst has an exact text written where the library's would have done.
        if (c == 'e' || c == 'E')
            break;
        if (c < '0' || c > '9')
            continue;
        if (leading && c == '0')
            continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// "AB12" -> (11, 27): row and column from 0.
std::pair<int, int> cellOfReference(const char* ref, const char* end)
{
    // Expects a well-formed reference with capital letters, as the library writes it; nothing is
    // checked. The letters of AB give 1 * 26 + 2 = 28, less one is 27.
    int column = 0, row = 0;
    while (ref < end && *ref >= 'A' && *ref <= 'Z')
        column = column * 26 + (*ref++ - 'A' + 1);
    while (ref < end && *ref >= '0' && *ref <= '9')
        row = row * 10 + (*ref++ - '0');
    return {row - 1, column - 1};
}

// Writes the mended values into a sheet's XML, as the library wrote it:
// cells in row and column order, each <c r="A1" ...> with its value in <v>,
// a blank as <c r="A1" .../>.
QByteArray mendSheet(const QByteArray& xml, const std::map<std::pair<int, int>, QByteArray>& mends)
{
    QByteArray out;
    out.reserve(xml.size() + qsizetype(mends.size()) * 24);
    // Two sequences in the same order are walked side by side, the cells of the XML and the mends;
    // the map's key compares row first, then column. copied is the end of the source already taken
    // over, and what lies between two mends is copied unchanged.
    auto next = mends.begin();
    qsizetype copied = 0;
    for (qsizetype at = xml.indexOf("<c r=\""); at >= 0 && next != mends.end(); at = xml.indexOf("<c r=\"", at + 1)) {
        const qsizetype refStart = at + 6;
        const qsizetype refEnd = xml.indexOf('"', refStart);
        const qsizetype tagEnd = xml.indexOf('>', refStart);
        if (refEnd < 0 || tagEnd < 0)
            break;
        const auto cell = cellOfReference(xml.constData() + refStart, xml.constData() + refEnd);
        // Mends before the current cell have no cell in the XML and are passed over, so that one
        // of them cannot block those after it.
        while (next != mends.end() && next->first < cell)
            ++next;
        if (next == mends.end() || next->first != cell)
            continue;
        const QByteArrayView tag(xml.constData() + at, tagEnd + 1 - at);
        if (next->second.isEmpty()) { // an empty text, written as a blank
            if (!tag.endsWith("/>"))
                continue;
            // The tag is copied without its "/>" and gets a type and content: <c r="B3" s="1"/>
            // becomes <c r="B3" s="1" t="inlineStr"><is><t></t></is></c>. The style stays.
            out.append(xml.constData() + copied, tagEnd - 1 - copied);
            out.append(" t=\"inlineStr\"><is><t></t></is></c>");
            copied = tagEnd + 1;
        } else { // a number
            const qsizetype value = tagEnd + 1;
            // A plain number has no t attribute and its value directly after the tag. Anything
            // else, such as a formula, is left as the library wrote it.
            if (tag.contains(" t=\"") || !QByteArrayView(xml).sliced(value).startsWith("<v>"))
                continue;
            const qsizetype valueEnd = xml.indexOf("</v>", value);
            if (valueEnd < 0)
                break;
            // Copies up to and including "<v>", three characters, then the exact number. The old
            // digits are skipped, and the copy resumes at "</v>": <v>0.3</v> becomes
            // <v>0.30000000000000004</v>.
            out.append(xml.constData() + copied, value + 3 - copied);
            out.append(next->second);
            copied = valueEnd;
        }
    }
    out.append(xml.constData() + copied, xml.size() - copied);
    return out;
}

} // namespace

// Escapes the units that XML or a C string cannot carry: NUL, which would cut the text short in
// the library's call, U+FFFE, U+FFFF and surrogates without their other half. An underscore that
// starts something like an escape is escaped as well, so "_x0041_" becomes "_x005F_x0041_" and is
// read back as typed. Other control characters pass through unchanged.
QString encodeXmlEscapes(const QString& text)
{
    QString out;
    qsizetype done = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const bool lone = QChar::isSurrogate(u)
                          && !(QChar::isHighSurrogate(u) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                          && !(QChar::isLowSurrogate(u) && i > 0 && text.at(i - 1).isHighSurrogate());
        if (u != 0 && u != 0xFFFE && u != 0xFFFF && !lone && !(u == u'_' && escapeAt(text, i)))
            continue;
        if (out.isEmpty())
            out.reserve(text.size() + 16);
        out += QStringView(text).mid(done, i - done);
        out += u"_x" + QString::number(u, 16).toUpper().rightJustified(4, u'0') + u'_';
        done = i + 1;
    }
    // done is at least 1 after any replacement, so 0 means the text had nothing to escape and can
    // be returned without a copy of its characters.
    if (done == 0)
        return text;
    out += QStringView(text).mid(done);
    return out;
}

// The shortest decimal text that reads back as the same double, with a point whatever the locale.
// The longest such text has 24 characters, so the buffer suffices. Infinities and NaN give words,
// not numbers; writeNumber() keeps them out.
QByteArray shortestNumberText(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QByteArray(buffer, result.ptr - buffer);
}

XlsxWriter::XlsxWriter()
{
    if (!m_dir.isValid())
        throw SpreadsheetError(QStringLiteral("Dossier temporaire impossible à créer : %1").arg(m_dir.errorString()));
    m_tempDirName = QFile::encodeName(m_dir.path());
    m_tempName = QFile::encodeName(m_dir.filePath(QStringLiteral("workbook.xlsx")));
    lxw_workbook_options options{};
    // With constant memory the library would write out each row as soon as a later one begins.
    // Turned off, cells can be written in any order and written again.
    options.constant_memory = LXW_FALSE;
    options.tmpdir = m_tempDirName.data();
    options.use_zip64 = LXW_TRUE; // large exports must not fail at 4 GB of XML
    m_workbook = workbook_new_opt(m_tempName.constData(), &options);
    if (!m_workbook)
        throw SpreadsheetError(QStringLiteral("Classeur impossible à créer"));
}

XlsxWriter::~XlsxWriter()
{
    // Reached with a workbook only when it was never closed by save(); it is then freed without
    // being written.
    if (m_workbook)
        lxw_workbook_free(m_workbook);
}

int XlsxWriter::addSheet(const QString& name)
{
    if (!m_workbook)
        throw SpreadsheetError(QStringLiteral("Classeur déjà enregistré"));
    const QByteArray utf8 = name.toUtf8();
    // An empty name skips the check and lets the library choose one.
    if (!name.isEmpty()) {
        const lxw_error error = workbook_validate_sheet_name(m_workbook, utf8.constData());
        if (error != LXW_NO_ERROR)
            throw SpreadsheetError(QStringLiteral("Nom de feuille « %1 » refusé : %2").arg(name, lxwMessage(error)));
    }
    lxw_worksheet* ws = workbook_add_worksheet(m_workbook, name.isEmpty() ? nullptr : utf8.constData());
    if (!ws)
        throw SpreadsheetError(QStringLiteral("Feuille « %1 » impossible à ajouter").arg(name));
    m_sheets.push_back(ws);
    // The two lists grow together: the returned index finds both the sheet and its mends, and
    // index i is also the member sheet(i + 1).xml in mendSheets().
    m_mends.emplace_back();
    return int(m_sheets.size()) - 1;
}

// The gate of the methods that touch a sheet: the pointers in m_sheets are valid only as long as
// the workbook is open, so a closed workbook is refused before the index is looked at.
lxw_worksheet* XlsxWriter::worksheet(int sheet) const
{
    if (!m_workbook)
        throw SpreadsheetError(QStringLiteral("Classeur déjà enregistré"));
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        throw SpreadsheetError(QStringLiteral("Pas de feuille numéro %1 dans le classeur").arg(sheet));
    return m_sheets[size_t(sheet)];
}

// One library format per distinct look, shared by its cells. The key is B or - followed by the
// number format, so a bold "0.00" is kept under "B0.00". Null stands for no formatting. The
// workbook must be open, which the callers ensure by calling worksheet() first.
lxw_format* XlsxWriter::format(const CellFormat& f)
{
    if (!f.bold && f.numberFormat.isEmpty())
        return nullptr;
    const QString key = (f.bold ? u'B' : u'-') + f.numberFormat;
    if (lxw_format* existing = m_formats.value(key))
        return existing;
    lxw_format* created = workbook_add_format(m_workbook);
    if (f.bold)
        format_set_bold(created);
    if (!f.numberFormat.isEmpty())
        format_set_num_format(created, f.numberFormat.toUtf8().constData());
    m_formats.insert(key, created);
    return created;
}

static void check(lxw_error error, int row, int column)
{
    if (error != LXW_NO_ERROR)
        throw SpreadsheetError(
            QStringLiteral("Cellule ligne %1, colonne %2 : %3").arg(row + 1).arg(column + 1).arg(lxwMessage(error)));
}

// Records or withdraws the correction of a cell. An empty array is a correction too, meaning an
// empty text; only nullopt means none. The write methods call this after check(), so a refused
// write leaves the earlier record alone.
void XlsxWriter::mend(int sheet, int row, int column, std::optional<QByteArray> value)
{
    auto& mends = m_mends[size_t(sheet)];
    if (value)
        mends[{row, column}] = std::move(*value);
    else if (!mends.empty())
        mends.erase({row, column}); // written again: the library's value stands
}

void XlsxWriter::writeText(int sheet, int row, int column, const QString& text, const CellFormat& f)
{
    lxw_worksheet* ws = worksheet(sheet);
    // The length is counted in UTF-16 units of the text as given, before the escapes make it
    // longer.
    if (text.size() > kMaxTextLength)
        throw SpreadsheetError(
            QStringLiteral("Cellule ligne %1, colonne %2 : texte de %3 caractères, une cellule en tient %4 au plus")
                .arg(row + 1)
                .arg(column + 1)
                .arg(text.size())
                .arg(kMaxTextLength));
    lxw_format* fmt = format(f);
    if (text.isEmpty()) {
        // The library writes no cell for an empty text; a blank cell is
        // written and becomes an empty text at save().
        if (!fmt && !(fmt = m_plain))
            fmt = m_plain = workbook_add_format(m_workbook);
        check(worksheet_write_blank(ws, lxw_row_t(row), lxw_col_t(column), fmt), row, column);
        mend(sheet, row, column, QByteArray());
        return;
    }
    check(
        worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(column), encodeXmlEscapes(text).toUtf8().constData(), fmt),
        row, column);
    mend(sheet, row, column, std::nullopt);
}

void XlsxWriter::writeNumber(int sheet, int row, int column, double value, const CellFormat& f)
{
    lxw_worksheet* ws = worksheet(sheet);
    check(worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(column), value, format(f)), row, column);
    // The library keeps 16 significant digits: a number that needs 17 gets
    // its shortest exact text at save().
    std::optional<QByteArray> exact;
    // For example 0.1 + 0.2 is 0.30000000000000004, which the library would write as 0.3. A value
    // that is not finite has no such text and is left to the library.
    if (std::isfinite(value)) {
        QByteArray text = shortestNumberText(value);
        if (significantDigits(std::string_view(text.constData(), size_t(text.size()))) > 16)
            exact = std::move(text);
    }
    mend(sheet, row, column, std::move(exact));
}

void XlsxWriter::writeSum(int sheet, int row, int column, const CellRange& range, double result, const CellFormat& f)
{
    // The range is checked before it is turned into a reference: counted from 0, ordered, and
    // inside the sheet. A single cell is a valid range.
    if (range.firstRow < 0 || range.firstColumn < 0 || range.lastRow < range.firstRow
        || range.lastColumn < range.firstColumn || range.lastRow >= LXW_ROW_MAX || range.lastColumn >= LXW_COL_MAX)
        throw SpreadsheetError(QStringLiteral("Plage de cellules invalide pour la somme ligne %1, colonne %2")
                                   .arg(row + 1)
                                   .arg(column + 1));
    lxw_worksheet* ws = worksheet(sheet);
    const QByteArray formula = (QStringLiteral("=SUM(") + a1Range(range) + QLatin1Char(')')).toLatin1();
    // The result is stored beside the formula, so a program that does not recalculate still has a
    // value to show.
    check(worksheet_write_formula_num(ws, lxw_row_t(row), lxw_col_t(column), formula.constData(), format(f), result),
          row, column);
    mend(sheet, row, column, std::nullopt);
}

void XlsxWriter::writeBoolean(int sheet, int row, int column, bool value, const CellFormat& f)
{
    lxw_worksheet* ws = worksheet(sheet);
    check(worksheet_write_boolean(ws, lxw_row_t(row), lxw_col_t(column), value ? 1 : 0, format(f)), row, column);
    // Clears a mend left by an earlier text or number in the same cell.
    mend(sheet, row, column, std::nullopt);
}

// Must run after workbook_close(), when the temporary file exists, and before it is copied to the
// destination. Without mends the archive is not opened at all.
void XlsxWriter::mendSheets()
{
    bool any = false;
    for (const auto& m : m_mends)
        any = any || !m.empty();
    if (!any)
        return;
    int error = 0;
    zip_t* z = zip_open(m_tempName.constData(), 0, &error);
    if (!z)
        throw SpreadsheetError(QStringLiteral("Classeur temporaire illisible (erreur %1)").arg(error));
    std::vector<QByteArray> keep; // libzip reads the buffers at zip_close()
    keep.reserve(m_mends.size());
    QString failure;
    // Errors are gathered in failure rather than thrown on the spot, so that the archive is
    // discarded in one place below.
    for (size_t i = 0; i < m_mends.size() && failure.isEmpty(); ++i) {
        if (m_mends[i].empty())
            continue;
        const QByteArray member = "xl/worksheets/sheet" + QByteArray::number(qulonglong(i + 1)) + ".xml";
        zip_stat_t st;
        zip_file_t* f = zip_stat(z, member.constData(), 0, &st) == 0 ? zip_fopen(z, member.constData(), 0) : nullptr;
        if (!f) {
            failure = QString::fromUtf8(zip_strerror(z));
            break;
        }
        // The member is read whole, since mendSheet() works on a complete text; a short read
        // counts as a failure rather than producing a cut sheet.
        QByteArray xml(qsizetype(st.size), Qt::Uninitialized);
        const zip_int64_t got = zip_fread(f, xml.data(), st.size);
        zip_fclose(f);
        if (got != zip_int64_t(st.size)) {
            failure = QStringLiteral("%1 tronqué").arg(QString::fromLatin1(member));
            break;
        }
        keep.push_back(mendSheet(xml, m_mends[i]));
        zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!src || zip_file_replace(z, zip_uint64_t(zip_name_locate(z, member.constData(), 0)), src, 0) < 0) {
            // A source the archive did not accept still belongs to us.
            if (src)
                zip_source_free(src);
            failure = QString::fromUtf8(zip_strerror(z));
        }
    }
    if (!failure.isEmpty()) {
        zip_discard(z);
        throw SpreadsheetError(QStringLiteral("Classeur temporaire impossible à compléter : %1").arg(failure));
    }
    if (zip_close(z) != 0) {
        // The reason is copied out first, because discarding the archive releases its error text.
        const QString reason = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        throw SpreadsheetError(QStringLiteral("Classeur temporaire impossible à compléter : %1").arg(reason));
    }
}

void XlsxWriter::setColumnWidth(int sheet, int column, double width)
{
    lxw_worksheet* ws = worksheet(sheet);
    // The library takes a range of columns; the same column at both ends sets just one.
    const lxw_error error = worksheet_set_column(ws, lxw_col_t(column), lxw_col_t(column), width, nullptr);
    if (error != LXW_NO_ERROR)
        throw SpreadsheetError(QStringLiteral("Colonne %1 : %2").arg(column + 1).arg(lxwMessage(error)));
}

void XlsxWriter::setRowHeight(int sheet, int row, double points)
{
    lxw_worksheet* ws = worksheet(sheet);
    lxw_error error = LXW_NO_ERROR;
    // A height of zero or less hides the row. It keeps the default height, which applies if the
    // row is shown again.
    if (points <= 0) {
        lxw_row_col_options hidden{};
        hidden.hidden = LXW_TRUE;
        error = worksheet_set_row_opt(ws, lxw_row_t(row), LXW_DEF_ROW_HEIGHT, nullptr, &hidden);
    } else {
        error = worksheet_set_row(ws, lxw_row_t(row), points, nullptr);
    }
    if (error != LXW_NO_ERROR)
        throw SpreadsheetError(QStringLiteral("Ligne %1 : %2").arg(row + 1).arg(lxwMessage(error)));
}

void XlsxWriter::save(const QString& fileName)
{
    if (!m_workbook)
        throw SpreadsheetError(QStringLiteral("Classeur déjà enregistré"));
    if (m_sheets.empty())
        addSheet(); // a workbook holds at least one sheet
    lxw_workbook* wb = m_workbook;
    m_workbook = nullptr; // workbook_close() releases it, whatever the outcome
    const lxw_error error = workbook_close(wb);
    if (error != LXW_NO_ERROR)
        throw SpreadsheetError(QStringLiteral("Classeur %1 impossible à écrire : %2").arg(fileName, lxwMessage(error)));
    mendSheets();

    QFile temp(QFile::decodeName(m_tempName));
    // QSaveFile writes beside the destination and replaces it only in commit(), so an error before
    // that leaves an existing file intact.
    QSaveFile out(fileName);
    if (!temp.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        throw SpreadsheetError(QStringLiteral("Classeur %1 impossible à écrire : %2")
                                   .arg(fileName, temp.isOpen() ? out.errorString() : temp.errorString()));
    while (!temp.atEnd()) {
        // Copied in pieces of 1 MiB (1 << 20 bytes), so the size of the workbook does not decide
        // the memory needed here.
        const QByteArray chunk = temp.read(1 << 20);
        if (out.write(chunk) != chunk.size()) {
            out.cancelWriting(); // commit() then fails and keeps the old file
            break;
        }
    }
    if (!out.commit())
        throw SpreadsheetError(QStringLiteral("Classeur %1 impossible à écrire : %2").arg(fileName, out.errorString()));
    // Frees the disk space at once rather than when the writer goes away.
    temp.remove();
}

} // namespace vesk::spreadsheet
