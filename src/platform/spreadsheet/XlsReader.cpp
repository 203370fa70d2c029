#include "XlsReader.h"

#include "CompoundFile.h"

#include <QByteArrayView>
#include <QFile>
#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vesk::spreadsheet {

namespace {

// Record types of the workbook stream.
constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kContinue = 0x003C;
constexpr quint16 kFilePass = 0x002F;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kSst = 0x00FC;
constexpr quint16 kLabelSst = 0x00FD;
constexpr quint16 kLabel = 0x0204;
constexpr quint16 kRString = 0x00D6;
constexpr quint16 kRk = 0x027E;
constexpr quint16 kMulRk = 0x00BD;
constexpr quint16 kNumber = 0x0203;
constexpr quint16 kBoolErr = 0x0205;
constexpr quint16 kFormula = 0x0006;
constexpr quint16 kString = 0x0207;
constexpr quint16 kBlank = 0x0201;
constexpr quint16 kMulBlank = 0x00BE;

constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kGlobals = 0x0005;

[[noreturn]] void damaged(const QString& what)
{
    throw DamagedFile(QStringLiteral("classeur endommagé (%1)").arg(what));
}

QString hex(quint16 type)
{
    return QStringLiteral("0x%1").arg(type, 4, 16, QLatin1Char('0'));
}

// One record's body, read with every offset checked against its length.
class Body {
public:
    Body(QByteArrayView data, quint16 type) : m_data(data), m_type(type) {}

    QByteArrayView data() const { return m_data; }
    qsizetype size() const { return m_data.size(); }
    void need(qsizetype bytes) const
    {
        if (m_data.size() < bytes)
            damaged(QStringLiteral("enregistrement %1 de %2 octets, %3 attendus")
                        .arg(hex(m_type))
                        .arg(m_data.size())
                        .arg(bytes));
    }
    quint8 u8(qsizetype at) const
    {
        need(at + 1);
        return quint8(m_data[at]);
    }
    quint16 u16(qsizetype at) const
    {
        need(at + 2);
        return qFromLittleEndian<quint16>(m_data.data() + at);
    }
    quint32 u32(qsizetype at) const
    {
        need(at + 4);
        return qFromLittleEndian<quint32>(m_data.data() + at);
    }
    double f64(qsizetype at) const
    {
        need(at + 8);
        const quint64 bits = qFromLittleEndian<quint64>(m_data.data() + at);
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }

private:
    QByteArrayView m_data;
    quint16 m_type;
};

// The records of the stream one after the other, from an offset.
// A little-endian number of a record stream, read byte by byte (the
// caller checked the size).
quint16 u16At(const QByteArray& d, qsizetype at)
{
    return quint16(uchar(d[at]) | uchar(d[at + 1]) << 8);
}

class Records {
public:
    Records(const QByteArray& stream, qsizetype at) : m_stream(stream), m_at(at) {}

    // The next record; false at the end of the stream.
    bool next(quint16& type, Body& body)
    {
        if (m_at + 4 > m_stream.size())
            return false;
        type = u16At(m_stream, m_at);
        const quint16 size = u16At(m_stream, m_at + 2);
        if (m_at + 4 + size > m_stream.size())
            damaged(QStringLiteral("enregistrement %1 tronqué à l'octet %2").arg(hex(type)).arg(m_at));
        body = Body(QByteArrayView(m_stream.constData() + m_at + 4, size), type);
        m_at += 4 + size;
        return true;
    }
    // The bodies of the continuation records that follow the last record.
    void continuations(std::vector<QByteArrayView>& parts)
    {
        while (m_at + 4 <= m_stream.size() && u16At(m_stream, m_at) == kContinue) {
            quint16 type;
            Body body(QByteArrayView(), kContinue);
            next(type, body);
            parts.push_back(body.data());
        }
    }
    qsizetype position() const { return m_at; }

private:
    const QByteArray& m_stream;
    qsizetype m_at;
};

// A record's data spread over the record and its continuation records, read
// as one sequence; the characters of a text cut by a record boundary go on
// after a byte giving their width again.
class Parts {
public:
    explicit Parts(std::vector<QByteArrayView> parts) : m_parts(std::move(parts)) {}

    bool atEnd()
    {
        while (m_at >= m_parts[m_part].size()) {
            if (m_part + 1 >= m_parts.size())
                return true;
            ++m_part;
            m_at = 0;
        }
        return false;
    }
    qsizetype bytesLeft() const
    {
        qsizetype n = m_parts[m_part].size() - m_at;
        for (size_t i = m_part + 1; i < m_parts.size(); ++i)
            n += m_parts[i].size();
        return n;
    }
    quint8 u8()
    {
        if (atEnd())
            truncated();
        return quint8(m_parts[m_part][m_at++]);
    }
    quint16 u16()
    {
        const quint16 lo = u8();
        return quint16(lo | (u8() << 8));
    }
    quint32 u32()
    {
        const quint32 lo = u16();
        return lo | (quint32(u16()) << 16);
    }
    void skip(quint64 bytes)
    {
        if (bytes > quint64(bytesLeft()))
            truncated();
        while (bytes > 0) {
            atEnd();
            const qsizetype n = qsizetype(std::min<quint64>(bytes, quint64(m_parts[m_part].size() - m_at)));
            m_at += n;
            bytes -= quint64(n);
        }
    }
    QString characters(int count, bool wide)
    {
        QString s;
        s.reserve(count);
        while (s.size() < count) {
            if (m_at >= m_parts[m_part].size()) {
                if (m_part + 1 >= m_parts.size())
                    truncated();
                ++m_part;
                m_at = 0;
                if (!m_parts[m_part].isEmpty())
                    wide = (quint8(m_parts[m_part][m_at++]) & 0x01) != 0;
                continue;
            }
            const QByteArrayView part = m_parts[m_part];
            const qsizetype width = wide ? 2 : 1;
            const qsizetype n = std::min<qsizetype>(count - s.size(), (part.size() - m_at) / width);
            if (n == 0)
                damaged(QStringLiteral("caractère coupé"));
            const char* p = part.data() + m_at;
            if (wide) {
                for (qsizetype i = 0; i < n; ++i)
                    s += QChar(char16_t(qFromLittleEndian<quint16>(p + 2 * i)));
            } else {
                s += QLatin1StringView(p, n);
            }
            m_at += n * width;
        }
        return s;
    }
    // A text with a 16-bit or 8-bit character count and its option byte;
    // rich=true for the strings of the shared table, which may carry
    // formatting runs and phonetic data after their characters.
    QString string(bool longCount, bool rich)
    {
        const int count = longCount ? u16() : u8();
        const quint8 options = u8();
        const quint16 runs = rich && (options & 0x08) ? u16() : 0;
        const quint32 extra = rich && (options & 0x04) ? u32() : 0;
        QString s = characters(count, (options & 0x01) != 0);
        skip(quint64(runs) * 4 + extra);
        return s;
    }

private:
    [[noreturn]] static void truncated() { damaged(QStringLiteral("texte tronqué")); }

    std::vector<QByteArrayView> m_parts;
    size_t m_part = 0;
    qsizetype m_at = 0;
};

QString errorCode(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

// The compressed number form: 30 bits of an integer or of the top of a
// double, possibly to be divided by 100.
double rkValue(quint32 rk)
{
    double v;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, 8);
    }
    return rk & 0x01 ? v / 100 : v;
}

struct Style {
    QString format;
    bool date = false;
};

struct Globals {
    bool date1904 = false;
    std::vector<QString> strings;
    std::vector<Style> styles;

    const Style& style(quint16 xf) const
    {
        static const Style general;
        return xf < styles.size() ? styles[xf] : general;
    }
    Cell number(double value, quint16 xf) const
    {
        const Style& s = style(xf);
        return Cell::ofNumber(s.date && date1904 ? value + kDate1904Offset : value, s.format, s.date);
    }
    Cell text(QString value, quint16 xf) const
    {
        Cell c = Cell::ofText(std::move(value));
        c.format = style(xf).format;
        return c;
    }
    Cell typed(CellType type, quint16 xf) const
    {
        Cell c;
        c.type = type;
        c.format = style(xf).format;
        return c;
    }
};

// The cells of one sheet's substream, from its BOF record to its EOF; the
// offset where it ends. Substreams nested in it (charts) are passed over.
qsizetype readSheet(const QByteArray& stream, qsizetype offset, const Globals& g, Sheet& sheet)
{
    Records records(stream, offset);
    quint16 type = 0;
    Body body(QByteArrayView(), 0);
    if (!records.next(type, body) || type != kBof)
        damaged(QStringLiteral("début de la feuille « %1 » absent").arg(sheet.name()));

    // A formula giving a text is followed by a STRING record holding it.
    struct Pending {
        bool active = false;
        int row = 0, column = 0;
        quint16 xf = 0;
    } pending;
    auto settle = [&] {
        if (pending.active) { // no text came: the result is unknown
            Cell c = g.typed(CellType::Blank, pending.xf);
            c.formula = true;
            sheet.set(pending.row, pending.column, std::move(c));
            pending.active = false;
        }
    };
    auto put = [&](const Body& b, Cell cell) { sheet.set(b.u16(0), b.u16(2), std::move(cell)); };

    int depth = 1;
    while (depth > 0 && records.next(type, body)) {
        if (type == kBof) {
            ++depth;
            continue;
        }
        if (type == kEof) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        const Body& b = body;
        switch (type) {
        case kString: {
            std::vector<QByteArrayView> parts{b.data()};
            records.continuations(parts);
            Parts p(std::move(parts));
            QString text = p.string(true, false);
            if (pending.active) {
                Cell c = g.text(std::move(text), pending.xf);
                c.formula = true;
                sheet.set(pending.row, pending.column, std::move(c));
                pending.active = false;
            }
            break;
        }
        case kLabelSst: {
            settle();
            const quint32 index = b.u32(6);
            if (index >= g.strings.size())
                damaged(QStringLiteral("chaîne partagée %1 inexistante").arg(index));
            put(b, g.text(g.strings[index], b.u16(4)));
            break;
        }
        case kLabel:
        case kRString: {
            settle();
            b.need(6);
            std::vector<QByteArrayView> parts{b.data().sliced(6)};
            records.continuations(parts);
            Parts p(std::move(parts));
            put(b, g.text(p.string(true, false), b.u16(4)));
            break;
        }
        case kNumber:
            settle();
            put(b, g.number(b.f64(6), b.u16(4)));
            break;
        case kRk:
            settle();
            put(b, g.number(rkValue(b.u32(6)), b.u16(4)));
            break;
        case kMulRk: {
            settle();
            if (b.size() < 12 || (b.size() - 6) % 6 != 0)
                damaged(QStringLiteral("enregistrement %1 de %2 octets").arg(hex(type)).arg(b.size()));
            const int row = b.u16(0), first = b.u16(2);
            for (qsizetype i = 0; i < (b.size() - 6) / 6; ++i)
                sheet.set(row, first + int(i), g.number(rkValue(b.u32(4 + 6 * i + 2)), b.u16(4 + 6 * i)));
            break;
        }
        case kBoolErr: {
            settle();
            const quint8 value = b.u8(6);
            Cell c = g.typed(b.u8(7) ? CellType::Error : CellType::Boolean, b.u16(4));
            if (c.type == CellType::Error)
                c.string = errorCode(value);
            else
                c.number = value ? 1 : 0;
            put(b, std::move(c));
            break;
        }
        case kBlank:
            settle();
            put(b, g.typed(CellType::Blank, b.u16(4)));
            break;
        case kMulBlank: {
            settle();
            if (b.size() < 8 || b.size() % 2 != 0)
                damaged(QStringLiteral("enregistrement %1 de %2 octets").arg(hex(type)).arg(b.size()));
            const int row = b.u16(0), first = b.u16(2);
            for (qsizetype i = 0; i < (b.size() - 6) / 2; ++i)
                sheet.set(row, first + int(i), g.typed(CellType::Blank, b.u16(4 + 2 * i)));
            break;
        }
        case kFormula: {
            settle();
            b.need(20);
            const quint16 xf = b.u16(4);
            Cell c;
            if (b.u16(12) != 0xFFFF) {
                c = g.number(b.f64(6), xf);
            } else {
                switch (b.u8(6)) {
                case 0: // a text, in the STRING record that follows
                    pending = {true, b.u16(0), b.u16(2), xf};
                    continue;
                case 1:
                    c = g.typed(CellType::Boolean, xf);
                    c.number = b.u8(8) ? 1 : 0;
                    break;
                case 2:
                    c = g.typed(CellType::Error, xf);
                    c.string = errorCode(b.u8(8));
                    break;
                case 3: c = g.text(QString(), xf); break;
                default: c = g.typed(CellType::Blank, xf); break;
                }
            }
            c.formula = true;
            put(b, std::move(c));
            break;
        }
        default:
            // Rows, column widths, DIMENSIONS and the like: the rows and
            // columns come from the cells themselves, so that no count in
            // the file sizes anything.
            break;
        }
    }
    settle();
    return records.position();
}

} // namespace

void XlsReader::read(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw SpreadsheetError(
            QStringLiteral("Impossible d'ouvrir le fichier %1 : %2").arg(fileName, file.errorString()));
    if (file.size() > kMaxFileSize)
        throw SpreadsheetError(QStringLiteral("Le fichier %1 est trop grand pour un classeur .xls").arg(fileName));
    const QByteArray data = file.readAll();
    file.close();
    try {
        if (!CompoundFile::hasSignature(data))
            throw DamagedFile(QStringLiteral("ce n'est pas un classeur Excel 97-2003"));
        const CompoundFile container(data);
        if (!container.contains(QStringLiteral("Workbook"))) {
            if (container.contains(QStringLiteral("Book")))
                throw DamagedFile(QStringLiteral("classeur Excel 5.0/95, format non pris en charge ; "
                                                 "enregistrez-le au format Excel 97-2003 ou .xlsx"));
            throw DamagedFile(QStringLiteral("le document ne contient pas de classeur"));
        }
        readWorkbookStream(container.stream(QStringLiteral("Workbook")));
    } catch (const DamagedFile& e) {
        throw SpreadsheetError(QStringLiteral("Le fichier %1 ne peut être lu : %2").arg(fileName, e.message()));
    }
}

void XlsReader::readWorkbookStream(const QByteArray& stream)
{
    Records records(stream, 0);
    quint16 type = 0;
    Body body(QByteArrayView(), 0);
    if (!records.next(type, body) || type != kBof)
        damaged(QStringLiteral("début du classeur absent"));
    if (body.u16(0) != kBiff8)
        throw DamagedFile(
            QStringLiteral("version %1 du format, seule la version Excel 97-2003 est lue").arg(hex(body.u16(0))));
    if (body.u16(2) != kGlobals)
        damaged(QStringLiteral("début du classeur absent"));

    Globals g;
    QHash<quint16, QString> formats;
    std::vector<quint16> xfFormats;
    struct SheetRef {
        quint32 offset;
        Sheet* sheet;
    };
    std::vector<SheetRef> sheets;
    bool ended = false;
    while (!ended && records.next(type, body)) {
        switch (type) {
        case kEof: ended = true; break;
        case kFilePass: throw DamagedFile(QStringLiteral("classeur protégé par un mot de passe"));
        case kDateMode: g.date1904 = body.u16(0) == 1; break;
        case kFormat: {
            body.need(2);
            Parts p({body.data().sliced(2)});
            formats.insert(body.u16(0), p.string(true, false));
            break;
        }
        case kXf: xfFormats.push_back(body.u16(2)); break;
        case kBoundSheet: {
            body.need(6);
            Parts p({body.data().sliced(6)});
            QString name = p.string(false, false);
            // the tabs a user sees: worksheets and macro sheets with their
            // cells, chart sheets empty; modules are no tabs
            const quint8 kind = body.u8(5);
            if (kind == 0 || kind == 1)
                sheets.push_back({body.u32(0), &addSheet(name)});
            else if (kind == 2)
                addSheet(name);
            break;
        }
        case kSst: {
            std::vector<QByteArrayView> parts{body.data()};
            records.continuations(parts);
            Parts p(std::move(parts));
            p.u32(); // references
            const quint32 count = p.u32();
            // at least three bytes a string: the count cannot reserve more
            g.strings.reserve(std::min<size_t>(count, size_t(p.bytesLeft() / 3)));
            for (quint32 i = 0; i < count && !p.atEnd(); ++i) {
                g.strings.push_back(p.string(true, true));
                budget().chargeText(g.strings.back());
            }
            break;
        }
        default: break;
        }
    }
    if (!ended)
        damaged(QStringLiteral("fin des données du classeur absente"));

    g.styles.reserve(xfFormats.size());
    for (quint16 id : xfFormats) {
        Style s;
        s.format = formats.contains(id) ? formats.value(id) : builtinFormatCode(id);
        s.date = isDateFormat(s.format);
        g.styles.push_back(std::move(s));
    }

    // Each sheet's cells lie after the globals and after the sheet before
    // it in the stream: read in that order, no byte is read twice.
    std::vector<SheetRef> byOffset = sheets;
    std::stable_sort(byOffset.begin(), byOffset.end(),
                     [](const SheetRef& a, const SheetRef& b) { return a.offset < b.offset; });
    qsizetype end = records.position();
    for (const SheetRef& ref : byOffset) {
        if (qsizetype(ref.offset) < end)
            damaged(QStringLiteral("feuille « %1 » à une position déjà lue").arg(ref.sheet->name()));
        end = readSheet(stream, qsizetype(ref.offset), g, *ref.sheet);
    }
}

} // namespace vesk::spreadsheet
