/*
 * Fills a workbook template by editing its XML directly: a small scanner cuts the first sheet into
 * tags, its sheetData is taken apart into rows and cells and put together again with the given
 * texts in place. The constructor finds and loads that sheet, setText() only collects texts by
 * position, and save() does the work: it builds the new sheet, copies the template next to the
 * destination, swaps the changed members inside the copy with libzip and renames it over the
 * destination. save() changes nothing in the object, so more texts can be set and the workbook
 * saved again.
 */
#include "XlsxTemplate.h"

#include "Cell.h"
#include "XlsxReader.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <filesystem>
#include <functional>
#include <map>
#include <vector>

namespace vesk::spreadsheet {

namespace {

// One tag of an XML text: where it begins ('<') and ends (after '>').
struct Tag {
    qsizetype begin = -1, end = -1;
    QByteArray qname; // with its prefix ("x:row")
    QByteArray local; // without ("row")
    bool closing = false, selfClosing = false;
};

// The next element tag from `from` on; comments, processing instructions
// and CDATA sections are skipped. begin < 0 when there is none.
Tag nextTag(const QByteArray& xml, qsizetype from)
{
    Tag t;
    qsizetype i = xml.indexOf('<', from);
    while (i >= 0) {
        // Comments and CDATA are tested before the general "<!" case below, because they may hold
        // a '>' that does not end them. One that is never finished ends the search as if no tag
        // were left.
        if (xml.mid(i, 4) == "<!--") {
            const qsizetype e = xml.indexOf("-->", i + 4);
            i = e < 0 ? -1 : xml.indexOf('<', e + 3);
            continue;
        }
        if (xml.mid(i, 9) == "<![CDATA[") {
            const qsizetype e = xml.indexOf("]]>", i + 9);
            i = e < 0 ? -1 : xml.indexOf('<', e + 3);
            continue;
        }
        if (i + 1 < xml.size() && (xml[i + 1] == '?' || xml[i + 1] == '!')) {
            const qsizetype e = xml.indexOf('>', i + 2);
            i = e < 0 ? -1 : xml.indexOf('<', e + 1);
            continue;
        }
        break;
    }
    // Running out of tags is a plain answer, and the callers decide whether it is an error. A tag
    // that begins and never ends throws below instead.
    if (i < 0)
        return t;
    t.begin = i;
    qsizetype p = i + 1;
    if (p < xml.size() && xml[p] == '/') {
        t.closing = true;
        ++p;
    }
    const qsizetype nameStart = p;
    while (p < xml.size() && !QChar::isSpace(uchar(xml[p])) && xml[p] != '/' && xml[p] != '>')
        ++p;
    t.qname = xml.mid(nameStart, p - nameStart);
    const qsizetype colon = t.qname.indexOf(':');
    t.local = colon < 0 ? t.qname : t.qname.mid(colon + 1);
    // The end of the tag, attribute values skipped whole.
    char quote = 0;
    for (; p < xml.size(); ++p) {
        const char c = xml[p];
        // A '>' within quotes belongs to the attribute's value and must not end the tag; a double
        // quote inside single quotes, or the reverse, is plain text too.
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            // The scan stops on '>', so the character just before it tells an element without
            // content from a start tag.
            t.selfClosing = xml[p - 1] == '/';
            t.end = p + 1;
            return t;
        }
    }
    throw SpreadsheetError(QStringLiteral("Feuille de calcul mal formée : balise non fermée"));
}

// The value of an attribute of a start tag; null when absent.
QByteArray attribute(const QByteArray& tag, const QByteArray& name)
{
    qsizetype from = 0;
    while (true) {
        // The name is found as plain text, then checked to stand alone: white space before it, '='
        // after it. Looking for "r" in <row r="5"> first hits the r of "row", rejected because '<'
        // precedes it, and then the real attribute, giving 5.
        const qsizetype i = tag.indexOf(name, from);
        if (i < 0)
            return {};
        from = i + name.size();
        if (i == 0 || !QChar::isSpace(uchar(tag[i - 1])))
            continue;
        qsizetype p = from;
        while (p < tag.size() && QChar::isSpace(uchar(tag[p])))
            ++p;
        if (p >= tag.size() || tag[p] != '=')
            continue;
        ++p;
        while (p < tag.size() && QChar::isSpace(uchar(tag[p])))
            ++p;
        if (p >= tag.size() || (tag[p] != '"' && tag[p] != '\''))
            continue;
        const char q = tag[p];
        const qsizetype e = tag.indexOf(q, p + 1);
        if (e < 0)
            return {};
        // The value is returned as written in the XML, with its entities not decoded.
        return tag.mid(p + 1, e - p - 1);
    }
}

// Removes the attribute with the one space before it: <row r="5" spans="1:3"> without spans is
// <row r="5">. Both quote characters are tried, since attribute() gives the value without them. An
// attribute laid out otherwise, with spaces around '=' for example, is left in place and the tag
// comes back unchanged.
QByteArray withoutAttribute(QByteArray tag, const QByteArray& name)
{
    const QByteArray value = attribute(tag, name);
    if (value.isNull())
        return tag;
    for (const char q : {'"', '\''}) {
        const QByteArray text = ' ' + name + '=' + q + value + q;
        const qsizetype i = tag.indexOf(text);
        if (i >= 0)
            return tag.remove(i, text.size());
    }
    return tag;
}

// For text between tags only: quotes are not escaped, so the result does not fit inside an
// attribute. Tab, line feed and carriage return are kept; the other control characters are dropped
// without a message.
QByteArray escapeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '&')
            out += QStringLiteral("&amp;");
        else if (u == '<')
            out += QStringLiteral("&lt;");
        else if (u == '>')
            out += QStringLiteral("&gt;");
        else if (u < 0x20 && u != '\t' && u != '\n' && u != '\r')
            continue; // not allowed in XML 1.0
        else if (u == 0xFFFE || u == 0xFFFF)
            continue;
        else
            out += c;
    }
    return out.toUtf8();
}

// A cell of the sheet as its whole element, from start tag to end tag, ready to be copied out. The
// flag records whether it holds an f element, so that overwriting it can be noticed.
struct CellXml {
    QByteArray xml;
    bool formula = false;
};
// A row taken apart so that cells can be added or replaced. An empty startTag marks a row the
// template does not have, and the map keeps the cells in column order, the order they are written
// in.
struct RowXml {
    QByteArray startTag; // without "/" at its end
    bool modified = false;
    std::map<int, CellXml> cells; // by column
};

} // namespace

// Letters of either case, then a row number: "AB12" gives A = 1, then 1 * 26 + 2 = 28, so column
// 27 and row 11 counted from 0. The outputs are assigned only on success, so a caller's defaults
// survive a refused name.
bool XlsxTemplate::parseCellName(const QString& name, int& row, int& column)
{
    int i = 0, col = 0;
    while (i < name.size() && name[i].isLetter() && name[i].unicode() < 128) {
        col = col * 26 + (name[i].toUpper().unicode() - 'A' + 1);
        // Tested at each letter, so a long run of letters is refused before the number can
        // overflow. 16384 columns and 1048576 rows are the limits of the format.
        if (col > 16384)
            return false;
        ++i;
    }
    if (i == 0 || i == name.size())
        return false;
    bool ok = false;
    const int r = name.mid(i).toInt(&ok);
    // toInt() would take a sign, so "A+5" has to be refused by asking for a digit right after the
    // letters.
    if (!ok || r < 1 || r > 1048576 || !name[i].isDigit())
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

// The reverse of parseCellName(). The letters count without a zero, hence the c - 1: column 27
// starts as 28, gives 27 % 26 = 1, a B, then 27 / 26 = 1, an A in front, so "AB".
QString XlsxTemplate::cellName(int row, int column)
{
    QString letters;
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

XlsxTemplate::XlsxTemplate(const QString& fileName) : m_fileName(fileName)
{
    if (!QFileInfo(fileName).isFile())
        throw SpreadsheetError(QStringLiteral("Le modèle %1 est introuvable").arg(fileName));
    const ZipArchive zip(fileName);
    const QStringList sheets = XlsxSheetMembers(zip, fileName);
    if (sheets.isEmpty())
        throw SpreadsheetError(QStringLiteral("Le modèle %1 n'a aucune feuille").arg(fileName));
    // Only the sheet's XML is kept in memory. save() reads the rest of the template from disk
    // again, so the file must still be there, and unchanged, at that time.
    m_sheetMember = sheets.first();
    m_sheetXml = zip.read(m_sheetMember);
}

void XlsxTemplate::setText(const QString& cellName, const QString& text)
{
    int row = 0, column = 0;
    if (!parseCellName(cellName, row, column))
        throw SpreadsheetError(QStringLiteral("%1 n'est pas une cellule").arg(cellName));
    // insert() replaces the value of an existing key, which is how the last text for a cell wins.
    m_texts.insert({row, column}, text);
}

namespace {

// The sheet with the texts written: its sheetData rebuilt row by row, every
// row and cell left untouched copied as it was.
QByteArray fillSheet(const QByteArray& xml, const QMap<QPair<int, int>, QString>& texts, bool& formulaReplaced)
{
    Tag open;
    for (qsizetype p = 0;;) {
        open = nextTag(xml, p);
        if (open.begin < 0)
            throw SpreadsheetError(QStringLiteral("Feuille de calcul sans données (sheetData)"));
        if (!open.closing && open.local == "sheetData")
            break;
        p = open.end;
    }
    // The sheet may put a prefix on its elements ("x:sheetData"); new rows and cells must carry
    // the same one to be in the same namespace. It is empty in a sheet without prefixes.
    const QByteArray prefix = open.qname.left(open.qname.size() - open.local.size());
    qsizetype after = open.end;
    std::map<int, RowXml> rows;
    if (!open.selfClosing) {
        int lastRow = -1;
        qsizetype p = open.end;
        while (true) {
            const Tag t = nextTag(xml, p);
            if (t.begin < 0)
                throw SpreadsheetError(QStringLiteral("Feuille de calcul mal formée : sheetData non fermé"));
            if (t.closing && t.local == "sheetData") {
                after = t.end;
                break;
            }
            if (t.closing || t.local != "row") {
                p = t.end;
                continue;
            }
            QByteArray start = xml.mid(t.begin, t.end - t.begin);
            const QByteArray r = attribute(start, "r");
            // A row may leave out its number and then follows the one before it: after r="3"
            // (index 2) it gets index 3. lastRow starts at -1 so that a first row without a number
            // gets index 0.
            const int rowIndex = r.isNull() ? lastRow + 1 : r.toInt() - 1;
            lastRow = rowIndex;
            RowXml& row = rows[rowIndex];
            // A row without content is turned into a start tag, "/>" becoming ">", because the
            // output below gives every row an end tag and cells may be added to it.
            if (t.selfClosing) {
                start.chop(2);
                start += '>';
            }
            row.startTag = start;
            p = t.end;
            if (t.selfClosing)
                continue;
            int lastCol = -1;
            while (true) {
                const Tag c = nextTag(xml, p);
                if (c.begin < 0)
                    throw SpreadsheetError(QStringLiteral("Feuille de calcul mal formée : ligne non fermée"));
                if (c.closing && c.local == "row") {
                    p = c.end;
                    break;
                }
                if (c.closing || c.local != "c") {
                    p = c.end;
                    continue;
                }
                const QByteArray cellTag = xml.mid(c.begin, c.end - c.begin);
                // Defaults for a cell without a reference: the column after the previous cell.
                // Only the column is used afterwards; the row is that of the enclosing element.
                int cr = rowIndex, cc = lastCol + 1;
                const QByteArray ref = attribute(cellTag, "r");
                if (!ref.isNull() && !XlsxTemplate::parseCellName(QString::fromLatin1(ref), cr, cc))
                    throw SpreadsheetError(
                        QStringLiteral("Feuille de calcul mal formée : cellule %1").arg(QString::fromLatin1(ref)));
                lastCol = cc;
                CellXml cell;
                qsizetype cellEnd = c.end;
                if (!c.selfClosing) {
                    // Walks over the cell's content up to its own end tag, only to find where it
                    // ends and whether it has a formula. The content itself is not interpreted.
                    for (qsizetype q = c.end;;) {
                        const Tag inner = nextTag(xml, q);
                        if (inner.begin < 0)
                            throw SpreadsheetError(QStringLiteral("Feuille de calcul mal formée : cellule non fermée"));
                        if (inner.closing && inner.local == "c") {
                            cellEnd = inner.end;
                            break;
                        }
                        if (!inner.closing && inner.local == "f")
                            cell.formula = true;
                        q = inner.end;
                    }
                }
                cell.xml = xml.mid(c.begin, cellEnd - c.begin);
                row.cells[cc] = cell;
                p = cellEnd;
            }
        }
    }

    // The texts are laid over the parsed rows. A row the template lacks is created by the lookup,
    // and the ordered map puts it in its place among the others.
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const auto [r, c] = it.key();
        RowXml& row = rows[r];
        if (row.startTag.isEmpty())
            row.startTag = '<' + prefix + "row r=\"" + QByteArray::number(r + 1) + "\">";
        row.modified = true;
        QByteArray style;
        const auto old = row.cells.find(c);
        if (old != row.cells.end()) {
            // The style index is read from the cell's start tag alone, so nothing in its content
            // can be taken for it. A cell that did not exist gets no style.
            const qsizetype tagEnd = old->second.xml.indexOf('>');
            style = attribute(old->second.xml.left(tagEnd + 1), "s");
            formulaReplaced = formulaReplaced || old->second.formula;
        }
        QByteArray cell = '<' + prefix + "c r=\"" + XlsxTemplate::cellName(r, c).toLatin1() + '"';
        if (!style.isNull())
            cell += " s=\"" + style + '"';
        // An inline string holds its text in the cell itself, so the workbook's table of shared
        // strings needs no change. xml:space keeps blanks at the beginning and end of the text.
        cell += " t=\"inlineStr\"><" + prefix + "is><" + prefix + "t xml:space=\"preserve\">" + escapeText(it.value())
                + "</" + prefix + "t></" + prefix + "is></" + prefix + "c>";
        row.cells[c] = CellXml{cell, false};
    }

    QByteArray out = xml.left(open.begin);
    QByteArray openTag = xml.mid(open.begin, open.end - open.begin);
    // An empty sheetData written as one tag has to be opened, since rows may now follow and an end
    // tag is written after them.
    if (open.selfClosing) {
        openTag.chop(2);
        openTag += '>';
    }
    out += openTag;
    const QByteArray rowQName = prefix + "row";
    for (const auto& [index, row] : rows) {
        // A row's spans only hint at its columns: dropped where cells changed.
        out += row.modified ? withoutAttribute(row.startTag, "spans") : row.startTag;
        for (const auto& [col, cell] : row.cells)
            out += cell.xml;
        out += "</" + rowQName + '>';
    }
    out += "</" + open.qname + '>';
    out += xml.mid(after);
    return out;
}

// The text without the first tag that `match` accepts.
QByteArray withoutTag(const QByteArray& xml, const std::function<bool(const QByteArray&)>& match)
{
    for (qsizetype p = 0;;) {
        const Tag t = nextTag(xml, p);
        if (t.begin < 0)
            return xml;
        const QByteArray text = xml.mid(t.begin, t.end - t.begin);
        // Only elements written as a single tag are considered: removing a start tag alone would
        // leave its end tag behind. With no match the text is returned as it came.
        if (!t.closing && t.selfClosing && match(text))
            return xml.left(t.begin) + xml.mid(t.end);
        p = t.end;
    }
}

// Swaps the content of a member that must already exist; a missing one throws. The last argument 0
// leaves the buffer in our hands, so the bytes are stored in keep, which has to live until the
// archive is closed or discarded.
void replaceMember(zip_t* z, const QString& member, const QByteArray& data, std::vector<QByteArray>& keep)
{
    keep.push_back(data);
    zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
    const zip_int64_t index = zip_name_locate(z, member.toUtf8().constData(), 0);
    if (!src || index < 0 || zip_file_replace(z, zip_uint64_t(index), src, 0) < 0) {
        // The archive takes over the source only when the replacement succeeds; otherwise it is
        // still ours to free.
        if (src)
            zip_source_free(src);
        throw SpreadsheetError(
            QStringLiteral("Écriture de %1 impossible : %2").arg(member, QString::fromUtf8(zip_strerror(z))));
    }
}

// The whole member, uncompressed, or a null array when it is absent, cannot be opened or gives
// fewer bytes than announced.
QByteArray readMember(zip_t* z, const char* member)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z, member, 0, &st) != 0)
        return {};
    zip_file_t* f = zip_fopen(z, member, 0);
    if (!f)
        return {};
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, data.data(), st.size);
    zip_fclose(f);
    return got == zip_int64_t(st.size) ? data : QByteArray();
}

} // namespace

void XlsxTemplate::save(const QString& fileName) const
{
    bool formulaReplaced = false;
    // The sheet is built before any file is created, so a malformed template fails without
    // touching the destination's folder.
    const QByteArray sheet = fillSheet(m_sheetXml, m_texts, formulaReplaced);

    QFile source(m_fileName);
    if (!source.open(QIODevice::ReadOnly))
        throw SpreadsheetError(QStringLiteral("Le modèle %1 est illisible : %2").arg(m_fileName, source.errorString()));
    const QByteArray bytes = source.readAll();
    const QFileInfo target(fileName);
    // The working copy lies in the destination's own folder, so that the final rename stays within
    // one file system. Until then any exception lets the temporary file delete itself.
    QTemporaryFile tmp(target.absoluteDir().filePath(QStringLiteral("XXXXXX.xlsx")));
    if (!tmp.open() || tmp.write(bytes) != bytes.size() || !tmp.flush())
        throw SpreadsheetError(QStringLiteral("Impossible d'écrire %1 : %2").arg(fileName, tmp.errorString()));
    // Closed but not deleted: libzip opens the file by its name.
    tmp.close();

    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(tmp.fileName()).constData(), 0, &error);
    if (!z)
        throw SpreadsheetError(QStringLiteral("Impossible d'écrire %1").arg(fileName));
    std::vector<QByteArray> keep; // libzip reads the buffers when it closes
    keep.reserve(4);
    try {
        replaceMember(z, m_sheetMember, sheet, keep);
        // A formula written over: the calculation chain would name it still;
        // the spreadsheet program rebuilds the chain without it.
        const zip_int64_t chain = zip_name_locate(z, "xl/calcChain.xml", 0);
        // The chain goes together with its two mentions, the content type and the workbook's
        // relationship; a mention left behind would name a member that no longer exists. When no
        // formula was overwritten all three stay.
        if (formulaReplaced && chain >= 0) {
            zip_delete(z, zip_uint64_t(chain));
            const QByteArray types = readMember(z, "[Content_Types].xml");
            replaceMember(
                z, QStringLiteral("[Content_Types].xml"),
                withoutTag(types, [](const QByteArray& t) { return attribute(t, "PartName") == "/xl/calcChain.xml"; }),
                keep);
            const QByteArray rels = readMember(z, "xl/_rels/workbook.xml.rels");
            replaceMember(
                z, QStringLiteral("xl/_rels/workbook.xml.rels"),
                withoutTag(rels, [](const QByteArray& t) { return attribute(t, "Target").endsWith("calcChain.xml"); }),
                keep);
        }
    } catch (...) {
        // Discarding drops the pending changes without writing them, and frees the archive before
        // the exception goes on.
        zip_discard(z);
        throw;
    }
    if (zip_close(z) != 0) {
        // The message belongs to the archive, so it is copied before the discard. A failed
        // zip_close() leaves the archive open, which makes the discard necessary.
        const QString reason = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        throw SpreadsheetError(QStringLiteral("Impossible d'écrire %1 : %2").arg(fileName, reason));
    }
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(tmp.fileName()).toStdString(),
                            QFile::encodeName(target.absoluteFilePath()).toStdString(), ec);
    if (ec)
        throw SpreadsheetError(
            QStringLiteral("Impossible d'écrire %1 : %2").arg(fileName, QString::fromLocal8Bit(ec.message())));
    // The file now bears the destination's name, so the temporary object has nothing left to
    // delete.
    tmp.setAutoRemove(false);
}

} // namespace vesk::spreadsheet
