/*
 * Collects cells in memory and turns them into an old-format Excel file when save() is called. The
 * write methods store each cell in its sheet and put texts, format codes and cell formats in
 * tables shared by the whole workbook, which cells refer to by index. workbookStream() writes
 * those tables and then the sheets as one run of records, and compoundDocument() wraps that run in
 * the sector layout the file needs. Indexes are handed out while cells are collected, so the
 * tables must be written in the same order. A sheet has to be added before it can be written to.
 */
#include "XlsWriter.h"

#include <QSaveFile>
#include <QtEndian>

#include <cstring>

namespace vesk::spreadsheet {

namespace {

// The limit is on the body of a record; the four bytes of type and length come on top.
// sharedStrings() measures its splits against it.
constexpr int kMaxRecordData = 8224;
// These indexes follow from the order in workbookStream(): fifteen style formats take 0 to 14, the
// plain cell format is 15 and the custom ones start at 16. A change to that order must be made
// here too.
constexpr quint16 kDefaultCellXf = 15;
constexpr quint16 kFirstCustomXf = 16;
constexpr quint16 kFirstCustomFormat = 164;
// The numbering has no 4, so the fifth font record, the bold one written after four plain ones,
// goes by index 5.
constexpr int kBoldFont = 5; // font records are numbered 0, 1, 2, 3, 5, ...

// Builds record bodies low byte first, whatever the machine's own byte order. Each call returns
// the object, so a body reads as one chain in field order. The method name fixes the width of the
// field, and a wider value passed in is cut to it without notice.
class Bytes {
public:
    Bytes& u8(quint8 v)
    {
        data.append(char(v));
        return *this;
    }
    Bytes& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
        return *this;
    }
    Bytes& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
        return *this;
    }
    Bytes& f64(double v)
    {
        // The byte order conversion is done on an integer, so the bits of the double are copied
        // into one unchanged.
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
        return *this;
    }
    Bytes& utf16(const QString& s)
    {
        for (QChar c : s)
            u16(c.unicode());
        return *this;
    }
    // Text with an 8-bit (short) or 16-bit character count, stored as UTF-16.
    Bytes& shortString(const QString& s) { return u8(quint8(s.size())).u8(0x01).utf16(s); }
    // The count is in UTF-16 units, not characters: a character outside the basic plane counts as
    // two.
    Bytes& longString(const QString& s) { return u16(quint16(s.size())).u8(0x01).utf16(s); }
    QByteArray data;
};

// The length field has 16 bits and nothing is split here, so the body must already fit in one
// record.
void record(QByteArray& stream, quint16 type, const QByteArray& body)
{
    Bytes header;
    header.u16(type).u16(quint16(body.size()));
    stream += header.data;
    stream += body;
}

// Every section of the stream opens with this record and closes with an empty 0x000A record:
// 0x0005 opens the globals, 0x0010 a sheet.
QByteArray bof(quint16 substream)
{
    Bytes b;
    b.u16(0x0600).u16(substream).u16(0x0DBB).u16(0x07CC).u32(0).u32(0x00000006);
    return b.data;
}

QByteArray font(bool bold)
{
    Bytes b;
    b.u16(200).u16(0).u16(0x7FFF).u16(bold ? 700 : 400).u16(0).u8(0).u8(0).u8(0).u8(0);
    b.u8(5).u8(0x00); // "Arial", 8-bit characters
    // Appended directly because shortString() would write two bytes a character. The count of 5
    // written before it must match the length of the name.
    b.data.append("Arial");
    return b.data;
}

// The body is 20 bytes whichever kind is asked for. In the third field a cell format names style
// format 0 as its parent, while a style format carries 0xFFF there, which means no parent.
QByteArray xf(quint16 fontIndex, quint16 formatId, bool style)
{
    Bytes b;
    b.u16(fontIndex).u16(formatId).u16(style ? 0xFFF5 : 0x0001).u8(0x20).u8(0).u8(0);
    b.u8(style ? 0x00 : 0xFC); // a cell format sets all its attributes itself
    b.u32(0).u32(0).u16(0x20C0);
    return b.data;
}

// The shared string table, split into CONTINUE records where it outgrows one
// record; a string cut by the split carries its flags again. Texts of Latin-1
// characters are stored with one byte a character, as Excel does. A string
// that does not fit in what is left of a record starts the next one, so
// that strings are cut as seldom as they can be (some readers misread a
// string cut more than once).
void sharedStrings(QByteArray& stream, const QStringList& strings, quint32 references)
{
    Bytes current;
    // The first number counts text writes, repeats included, and the second the distinct texts:
    // "a" written three times and "b" once give 4 and 2.
    current.u32(references).u32(quint32(strings.size()));
    quint16 type = 0x00FC;
    // The first record out has the table's own type and any later one is a CONTINUE, which is why
    // the type changes only after a record has been written.
    auto flush = [&] {
        record(stream, type, current.data);
        current.data.clear();
        type = 0x003C; // CONTINUE
    };
    for (const QString& s : strings) {
        bool latin1 = true;
        for (QChar c : s)
            latin1 = latin1 && c.unicode() <= 0xFF;
        const qsizetype charSize = latin1 ? 1 : 2;
        const qsizetype whole = 3 + s.size() * charSize;
        const qsizetype left = kMaxRecordData - current.data.size();
        // A record is fresh when it holds no string yet: 8 bytes of counts in the first one,
        // nothing in a CONTINUE. Flushing a fresh record would gain no room worth having and would
        // leave a record without strings, so a text too long for any record starts in it and is
        // cut.
        const bool fresh = current.data.size() == (type == 0x00FC ? 8 : 0);
        if (!fresh && whole > left)
            flush();
        // The header of 3 bytes is never cut: either the whole string fits, or the record is fresh
        // and has ample room. An empty string is just this header.
        current.u16(quint16(s.size())).u8(latin1 ? 0x00 : 0x01);
        qsizetype done = 0;
        while (done < s.size()) {
            // For a Latin-1 text of 20000 characters in a fresh CONTINUE, the header leaves room
            // for 8221. The next record loses one byte to the repeated flags and takes 8223, and
            // the last takes the remaining 3556.
            const qsizetype room = (kMaxRecordData - current.data.size()) / charSize;
            if (room <= 0) {
                flush();
                current.u8(latin1 ? 0x00 : 0x01);
                continue;
            }
            qsizetype n = std::min(room, s.size() - done);
            if (n > 1 && done + n < s.size() && s.at(done + n - 1).isHighSurrogate())
                --n; // a character of two units stays in one record
            if (latin1)
                current.data.append(s.mid(done, n).toLatin1());
            else
                current.utf16(s.mid(done, n));
            done += n;
        }
    }
    // Writes the record still being filled. With no strings at all this is the only one, holding
    // two zero counts.
    flush();
}

// The limit of 31 also keeps the name within the 8-bit count that shortString() writes.
bool validSheetName(const QString& name)
{
    if (name.isEmpty() || name.size() > 31 || name.startsWith(u'\'') || name.endsWith(u'\''))
        return false;
    for (QChar c : name)
        if (QStringView(u"[]:*?/\\").contains(c))
            return false;
    return true;
}

} // namespace

// Returns the index that the other methods expect as their sheet argument. An empty name asks for
// a generated one; a given name that is malformed or already used throws and adds nothing.
int XlsWriter::addSheet(const QString& name)
{
    QString n = name;
    if (n.isEmpty()) {
        // The search starts at the number the new sheet would have and moves up past names in use:
        // if the only sheet is called "Sheet2", the new one becomes "Sheet3".
        for (int i = int(m_sheets.size()) + 1;; ++i) {
            n = QStringLiteral("Sheet%1").arg(i);
            bool taken = false;
            for (const auto& s : m_sheets)
                taken = taken || s.name.compare(n, Qt::CaseInsensitive) == 0;
            if (!taken)
                break;
        }
    }
    if (!validSheetName(n))
        throw SpreadsheetError(
            QStringLiteral("Nom de feuille « %1 » refusé : 31 caractères au plus, sans [ ] : * ? / \\").arg(n));
    // Excel treats names that differ only in case as the same, so "Data" and "DATA" cannot both be
    // in one workbook.
    for (const auto& s : m_sheets)
        if (s.name.compare(n, Qt::CaseInsensitive) == 0)
            throw SpreadsheetError(QStringLiteral("Nom de feuille « %1 » déjà pris").arg(n));
    m_sheets.push_back({n, {}, {}});
    return int(m_sheets.size()) - 1;
}

// The reference points into a vector, so it must not be kept across a call to addSheet(), which
// may move the sheets.
XlsWriter::XSheet& XlsWriter::sheetAt(int sheet)
{
    if (sheet < 0 || sheet >= int(m_sheets.size()))
        throw SpreadsheetError(QStringLiteral("Pas de feuille numéro %1 dans le classeur").arg(sheet));
    return m_sheets[size_t(sheet)];
}

// Turns a format into the index a cell record stores, adding it to the tables on first use. In a
// new writer, bold alone gets 16; a first number format that is not bold then gets format id 164
// and index 17; the same format in bold shares id 164 and gets 18.
quint16 XlsWriter::xfFor(const CellFormat& format)
{
    if (!format.bold && format.numberFormat.isEmpty())
        return kDefaultCellXf;
    // Format id 0 is the built-in General format, used here for cells that are only bold.
    quint16 formatId = 0;
    if (!format.numberFormat.isEmpty()) {
        qsizetype i = m_formatCodes.indexOf(format.numberFormat);
        if (i < 0) {
            m_formatCodes << format.numberFormat;
            i = m_formatCodes.size() - 1;
        }
        formatId = quint16(kFirstCustomFormat + i);
    }
    for (size_t i = 0; i < m_xfs.size(); ++i)
        if (m_xfs[i].bold == format.bold && m_xfs[i].formatId == formatId)
            return quint16(kFirstCustomXf + i);
    if (m_xfs.size() >= 4000)
        throw SpreadsheetError(QStringLiteral("Trop de formats de cellule dans le classeur"));
    m_xfs.push_back({format.bold, formatId});
    return quint16(kFirstCustomXf + m_xfs.size() - 1);
}

// Rows and columns count from 0, but the message shows them from 1. Negative positions throw,
// while those past the limits of the format are dropped silently, so a table that is too large
// loses its excess instead of failing. A second write to a position replaces the first.
void XlsWriter::put(int sheet, int row, int column, XCell cell)
{
    XSheet& s = sheetAt(sheet);
    if (row < 0 || column < 0)
        throw SpreadsheetError(
            QStringLiteral("Cellule ligne %1, colonne %2 hors de la feuille").arg(row + 1).arg(column + 1));
    if (row >= kMaxRows || column >= kMaxColumns)
        return; // beyond what the format can hold
    s.cells[{row, column}] = cell;
}

void XlsWriter::writeText(int sheet, int row, int column, const QString& text, const CellFormat& format)
{
    // Called for its check alone: a bad sheet number must throw before the text enters the shared
    // table.
    sheetAt(sheet);
    // The most a cell holds, cut between two characters.
    qsizetype length = std::min<qsizetype>(text.size(), kMaxTextLength);
    if (length < text.size() && text.at(length - 1).isHighSurrogate() && text.at(length).isLowSurrogate())
        --length;
    const QString t = text.left(length);
    // The lookup uses the shortened text, so two long texts that differ only past the limit share
    // one entry. The hash gives the position in m_strings, and the two must grow together.
    auto it = m_stringIndex.constFind(t);
    quint32 index;
    if (it == m_stringIndex.constEnd()) {
        index = quint32(m_strings.size());
        m_strings << t;
        m_stringIndex.insert(t, index);
    } else {
        index = *it;
    }
    ++m_stringRefs;
    put(sheet, row, column, {Kind::Text, xfFor(format), index, 0});
}

void XlsWriter::writeNumber(int sheet, int row, int column, double value, const CellFormat& format)
{
    put(sheet, row, column, {Kind::Number, xfFor(format), 0, value});
}

void XlsWriter::writeBoolean(int sheet, int row, int column, bool value, const CellFormat& format)
{
    put(sheet, row, column, {Kind::Boolean, xfFor(format), 0, value ? 1.0 : 0.0});
}

// The result is stored as the caller gives it and is not checked against the cells of the range.
// The range has both ends included, and unlike a cell position it throws when it passes the
// sheet's limits.
void XlsWriter::writeSum(int sheet, int row, int column, const CellRange& range, double result,
                         const CellFormat& format)
{
    if (range.firstRow < 0 || range.firstColumn < 0 || range.lastRow < range.firstRow
        || range.lastColumn < range.firstColumn || range.lastRow >= kMaxRows || range.lastColumn >= kMaxColumns)
        throw SpreadsheetError(QStringLiteral("Plage de cellules invalide pour la somme ligne %1, colonne %2")
                                   .arg(row + 1)
                                   .arg(column + 1));
    put(sheet, row, column, {Kind::Sum, xfFor(format), 0, result, range});
}

void XlsWriter::setColumnWidth(int sheet, int column, double width)
{
    XSheet& s = sheetAt(sheet);
    if (column < 0 || column >= kMaxColumns)
        return;
    // The file holds the width in 1/256ths of a character in 16 bits: the largest, 255, becomes
    // 65280, which still fits.
    s.widths[column] = std::clamp(width, 0.0, 255.0);
}

// Changes nothing in the writer, so it can be called again after more cells have been added.
QByteArray XlsWriter::workbookStream() const
{
    QByteArray globals;
    record(globals, 0x0809, bof(0x0005));
    record(globals, 0x0042, Bytes().u16(1200).data); // code page: UTF-16
    record(globals, 0x003D,
           Bytes().u16(0).u16(0).u16(0x4000).u16(0x2000).u16(0x0038).u16(0).u16(0).u16(1).u16(0x0258).data);
    record(globals, 0x0022, Bytes().u16(0).data); // dates count from 1900
    // Four plain fonts come first so that the bold one lands on the index in kBoldFont.
    for (int i = 0; i < 4; ++i)
        record(globals, 0x0031, font(false));
    record(globals, 0x0031, font(true));
    // The id is computed from the position in the list, as in xfFor(), so the list must not be
    // reordered once cells refer to it.
    for (qsizetype i = 0; i < m_formatCodes.size(); ++i)
        record(globals, 0x041E, Bytes().u16(quint16(kFirstCustomFormat + i)).longString(m_formatCodes[i]).data);
    for (int i = 0; i < 15; ++i)
        record(globals, 0x00E0, xf(0, 0, true));
    record(globals, 0x00E0, xf(0, 0, false));
    for (const XfKey& k : m_xfs)
        record(globals, 0x00E0, xf(k.bold ? kBoldFont : 0, k.formatId, false));
    record(globals, 0x0293, Bytes().u16(0x8000).u8(0).u8(0xFF).data); // the Normal style

    // The sheet records point at their sheet's start: written with a
    // placeholder, filled in once the length of the globals is known.
    const bool noSheet = m_sheets.empty();
    const std::vector<XSheet> implicit{XSheet{QStringLiteral("Sheet1"), {}, {}}};
    const std::vector<XSheet>& sheets = noSheet ? implicit : m_sheets;
    std::vector<qsizetype> offsetPositions;
    for (const XSheet& s : sheets) {
        // The offset is the first field of the body, so its place is four bytes past the start of
        // the record, after type and length.
        offsetPositions.push_back(globals.size() + 4);
        record(globals, 0x0085, Bytes().u32(0).u8(0).u8(0).shortString(s.name).data);
    }
    sharedStrings(globals, m_strings, m_stringRefs);
    record(globals, 0x000A, {});

    // The sheets go after a copy of the globals, so the positions noted above are valid in this
    // array as well.
    QByteArray stream = globals;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const XSheet& s = sheets[i];
        // The size so far is exactly where this sheet's opening record will start, so it must be
        // filled in before that record is written.
        qToLittleEndian(quint32(stream.size()), stream.data() + offsetPositions[i]);
        record(stream, 0x0809, bof(0x0010));
        for (const auto& [column, width] : s.widths)
            record(stream, 0x007D,
                   Bytes()
                       .u16(quint16(column))
                       .u16(quint16(column))
                       .u16(quint16(width * 256))
                       .u16(kDefaultCellXf)
                       .u16(0)
                       .u16(0)
                       .data);
        // The bounds are written with the end one past the last cell, so -1 gives 0 for an empty
        // sheet. Cells at (2, 1) and (5, 0) give rows 2 to 6 and columns 0 to 2.
        int firstRow = 0, lastRow = -1, firstCol = 0, lastCol = -1;
        if (!s.cells.empty()) {
            firstRow = s.cells.begin()->first.first;
            lastRow = s.cells.rbegin()->first.first;
            // The map is sorted by row first, so its ends give the rows, but the columns have to
            // be searched for.
            firstCol = kMaxColumns;
            for (const auto& [pos, cell] : s.cells) {
                firstCol = std::min(firstCol, pos.second);
                lastCol = std::max(lastCol, pos.second);
            }
        }
        record(stream, 0x0200,
               Bytes()
                   .u32(quint32(firstRow))
                   .u32(quint32(lastRow + 1))
                   .u16(quint16(firstCol))
                   .u16(quint16(lastCol + 1))
                   .u16(0)
                   .data);
        for (const auto& [pos, cell] : s.cells) {
            Bytes b;
            b.u16(quint16(pos.first)).u16(quint16(pos.second)).u16(cell.xf);
            switch (cell.kind) {
            case Kind::Text: record(stream, 0x00FD, b.u32(cell.sst).data); break;
            case Kind::Number: record(stream, 0x0203, b.f64(cell.number).data); break;
            case Kind::Boolean: record(stream, 0x0205, b.u8(cell.number != 0 ? 1 : 0).u8(0).data); break;
            case Kind::Sum: {
                // FORMULA: its last result, "always compute", then the parsed
                // formula: a relative area (tAreaR) and SUM with one argument
                // (tFuncVar, function 4).
                Bytes rgce;
                // The two top bits of each column field mark row and column as relative, which
                // makes the reference read A1 and not $A$1.
                rgce.u8(0x25)
                    .u16(quint16(cell.range.firstRow))
                    .u16(quint16(cell.range.lastRow))
                    .u16(quint16(0xC000 | cell.range.firstColumn))
                    .u16(quint16(0xC000 | cell.range.lastColumn));
                rgce.u8(0x42).u8(1).u16(4);
                // The formula's length stands before its bytes, so rgce is built separately first.
                // It is 13 bytes here: 9 for the area and 4 for the function.
                b.f64(cell.number).u16(0x0001).u32(0).u16(quint16(rgce.data.size()));
                b.data += rgce.data;
                record(stream, 0x0006, b.data);
                break;
            }
            }
        }
        const quint16 options = i == 0 ? 0x06B6 : 0x00B6; // the first sheet is the selected one
        record(stream, 0x023E, Bytes().u16(options).u16(0).u16(0).u16(0x40).u16(0).u16(0).u16(0).u16(0).u16(0).data);
        record(stream, 0x000A, {});
    }
    return stream;
}

// Lays the file out as a 512-byte header followed by numbered sectors: the stream from sector 0,
// one directory sector, the allocation table (FAT), then the sectors (DIFAT) that list table
// sectors the header has no room for. Sector n starts at byte (n + 1) * 512.
QByteArray XlsWriter::compoundDocument(const QByteArray& workbookStream)
{
    constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD, kDifatSector = 0xFFFFFFFC;
    constexpr int kSector = 512;
    // Streams under 4096 bytes would belong in the mini stream; the workbook
    // stream is padded past that size so that one allocation table serves.
    QByteArray data = workbookStream;
    if (data.size() < 4096)
        data.append(QByteArray(4096 - data.size(), '\0'));
    // Taken after the padding to 4096, so that the directory never announces a size that belongs
    // in the mini stream, but before the padding to a full sector, which is not part of the
    // stream.
    const quint32 streamSize = quint32(data.size());
    if (data.size() % kSector)
        data.append(QByteArray(kSector - data.size() % kSector, '\0'));
    const quint32 streamSectors = quint32(data.size() / kSector);

    // The table must also cover its own sectors, so its size is found by repetition. With 127
    // stream sectors, one table sector makes 129 in all, which needs two; two make 130, which
    // still needs two, and the loop ends.
    quint32 fatSectors = 1, difatSectors = 0;
    while (true) {
        const quint32 total = streamSectors + 1 + fatSectors + difatSectors;
        const quint32 needFat = (total + 127) / 128;
        // The header lists 109 table sectors. Each extra sector lists 127 more, its last slot
        // being the link to the next: 110 table sectors need one, 237 need two.
        const quint32 needDifat = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 dirSector = streamSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fatSectors;

    std::vector<quint32> fat(size_t(fatSectors) * 128, kFree);
    // Each entry holds the number of the sector that follows in the chain, so the stream is one
    // unbroken run ending in kEnd.
    for (quint32 i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? i + 1 : kEnd;
    fat[dirSector] = kEnd;
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = kFatSector;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = kDifatSector;

    Bytes header;
    header.data.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.data.append(QByteArray(16, '\0'));
    header.u16(0x003E).u16(0x0003).u16(0xFFFE).u16(9).u16(6);
    header.data.append(QByteArray(6, '\0'));
    header.u32(0).u32(fatSectors).u32(dirSector).u32(0).u32(4096).u32(kEnd).u32(0);
    header.u32(difatSectors ? firstDifat : kEnd).u32(difatSectors);
    // These slots bring the header to exactly 512 bytes; unused ones are marked free.
    for (quint32 i = 0; i < 109; ++i)
        header.u32(i < fatSectors ? firstFat + i : kFree);

    // Writes one directory entry of 128 bytes. The name field is fixed at 64 bytes with its
    // closing zero, and the length stored for it counts bytes with that zero: 22 for "Root Entry".
    auto entry = [](Bytes& dir, const QString& name, quint8 type, quint32 child, quint32 start, quint32 size) {
        Bytes n;
        n.utf16(name).u16(0);
        n.data.append(QByteArray(64 - n.data.size(), '\0'));
        dir.data += n.data;
        dir.u16(quint16((name.size() + 1) * 2)).u8(type).u8(1); // black node
        dir.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(child);
        dir.data.append(QByteArray(16 + 4 + 16, '\0')); // class id, state bits, times
        dir.u32(start).u32(size).u32(0);
    };
    Bytes dir;
    // The child number 1 is the position of the "Workbook" entry below, so the two must stay in
    // this order. The root has no mini stream, hence no start sector.
    entry(dir, QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    entry(dir, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, streamSize);
    while (dir.data.size() < kSector) { // unused entries
        dir.data.append(QByteArray(64 + 2 + 2, '\0'));
        dir.u32(0xFFFFFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF);
        dir.data.append(QByteArray(16 + 4 + 16 + 4 + 8, '\0'));
    }

    // The parts must follow in the order used for numbering the sectors above.
    QByteArray out = header.data;
    out += data;
    out += dir.data;
    Bytes fatBytes;
    for (quint32 v : fat)
        fatBytes.u32(v);
    out += fatBytes.data;
    for (quint32 d = 0; d < difatSectors; ++d) {
        Bytes sector;
        for (quint32 k = 0; k < 127; ++k) {
            const quint32 fatIndex = 109 + d * 127 + k;
            sector.u32(fatIndex < fatSectors ? firstFat + fatIndex : kFree);
        }
        sector.u32(d + 1 < difatSectors ? firstDifat + d + 1 : kEnd);
        out += sector.data;
    }
    return out;
}

void XlsWriter::save(const QString& fileName)
{
    // The whole file is built before the target is opened. QSaveFile replaces the target only on
    // commit, so a failed write leaves an existing file as it was.
    const QByteArray bytes = compoundDocument(workbookStream());
    QSaveFile out(fileName);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw SpreadsheetError(QStringLiteral("Classeur %1 impossible à écrire : %2").arg(fileName, out.errorString()));
}

} // namespace vesk::spreadsheet
