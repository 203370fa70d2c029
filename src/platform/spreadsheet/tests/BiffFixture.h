#pragma once
// .xls workbooks made record by record in the tests: the records the
// program's writer never writes (compressed numbers, cell texts, formulas,
// continued strings, nested substreams) and damaged ones.

#include "platform/spreadsheet/XlsWriter.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <cstring>
#include <vector>

namespace biff {

struct Bytes {
    QByteArray data;
    Bytes& u8(int v)
    {
        data.append(char(quint8(v)));
        return *this;
    }
    Bytes& u16(int v)
    {
        char b[2];
        qToLittleEndian(quint16(v), b);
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
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
        return *this;
    }
    Bytes& raw(const QByteArray& b)
    {
        data += b;
        return *this;
    }
    // Characters only: one byte each (Latin-1) or two (UTF-16).
    Bytes& chars(const QString& s, bool wide)
    {
        if (wide)
            for (QChar c : s)
                u16(c.unicode());
        else
            data += s.toLatin1();
        return *this;
    }
    // A text with a 16-bit count and its option byte.
    Bytes& string(const QString& s, bool wide) { return u16(int(s.size())).u8(wide ? 1 : 0).chars(s, wide); }
    Bytes& shortString(const QString& s, bool wide) { return u8(int(s.size())).u8(wide ? 1 : 0).chars(s, wide); }
    operator QByteArray() const { return data; }
};

inline QByteArray record(int type, const QByteArray& body)
{
    return Bytes().u16(type).u16(int(body.size())).raw(body);
}

inline QByteArray bof(int kind, int version = 0x0600)
{
    return record(0x0809, Bytes().u16(version).u16(kind).u16(0x0DBB).u16(0x07CC).u32(0).u32(6));
}

inline QByteArray eof()
{
    return record(0x000A, {});
}

// Cell records: row, column, format index first.
inline Bytes cell(int row, int column, int xf)
{
    return Bytes().u16(row).u16(column).u16(xf);
}

// A workbook stream: the global records given, a sheet entry for each
// sheet (its position filled in), then the sheets' records.
struct SheetRecords {
    QString name;
    QByteArray records; // between the sheet's BOF and EOF
    int type = 0;       // 0 worksheet, 2 chart
};

inline QByteArray workbook(const QByteArray& globals, const std::vector<SheetRecords>& sheets)
{
    QByteArray head = bof(0x0005) + globals;
    std::vector<qsizetype> positions;
    for (const SheetRecords& s : sheets) {
        positions.push_back(head.size() + 4);
        head += record(0x0085, Bytes().u32(0).u8(0).u8(s.type).shortString(s.name, true));
    }
    head += eof();
    QByteArray stream = head;
    for (size_t i = 0; i < sheets.size(); ++i) {
        qToLittleEndian(quint32(stream.size()), stream.data() + positions[i]);
        stream += bof(sheets[i].type == 2 ? 0x0020 : 0x0010) + sheets[i].records + eof();
    }
    return stream;
}

// The usual formats: 15 style formats, then cell formats of the ids given
// (index 15 is General).
inline QByteArray formats(const std::vector<int>& ids)
{
    QByteArray out;
    for (int i = 0; i < 15; ++i)
        out += record(0x00E0, Bytes().u16(0).u16(0).u16(0xFFF5).raw(QByteArray(14, '\0')));
    out += record(0x00E0, Bytes().u16(0).u16(0).u16(0x0001).raw(QByteArray(14, '\0')));
    for (int id : ids)
        out += record(0x00E0, Bytes().u16(0).u16(id).u16(0x0001).raw(QByteArray(14, '\0')));
    return out;
}

// A compound document holding the stream in its mini stream (streams under
// 4096 bytes belong there).
inline QByteArray miniContainer(const QByteArray& stream)
{
    constexpr quint32 kEnd = 0xFFFFFFFE, kFree = 0xFFFFFFFF, kFat = 0xFFFFFFFD;
    QByteArray mini = stream;
    mini.append(QByteArray((64 - mini.size() % 64) % 64, '\0'));
    const quint32 miniSectors = quint32(mini.size() / 64);
    QByteArray data = mini;
    data.append(QByteArray((512 - data.size() % 512) % 512, '\0'));
    const quint32 dataSectors = quint32(data.size() / 512);
    const quint32 dir = dataSectors, fat = dir + 1, miniFat = fat + 1;

    Bytes header;
    header.raw(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)).raw(QByteArray(16, '\0'));
    header.u16(0x3E).u16(3).u16(0xFFFE).u16(9).u16(6).raw(QByteArray(6, '\0'));
    header.u32(0).u32(1).u32(dir).u32(0).u32(4096).u32(miniFat).u32(1).u32(kEnd).u32(0);
    header.u32(fat);
    for (int i = 1; i < 109; ++i)
        header.u32(kFree);

    auto entry = [](Bytes& d, const QString& name, int type, quint32 child, quint32 start, quint32 size) {
        Bytes n;
        n.chars(name, true).u16(0);
        n.data.append(QByteArray(64 - n.data.size(), '\0'));
        d.raw(n).u16(int(name.size() + 1) * 2).u8(type).u8(1).u32(kFree).u32(kFree).u32(child);
        d.raw(QByteArray(36, '\0')).u32(start).u32(size).u32(0);
    };
    Bytes directory;
    entry(directory, QStringLiteral("Root Entry"), 5, 1, 0, miniSectors * 64);
    entry(directory, QStringLiteral("Workbook"), 2, kFree, 0, quint32(stream.size()));
    while (directory.data.size() < 512)
        directory.raw(QByteArray(68, '\0')).u32(kFree).u32(kFree).u32(kFree).raw(QByteArray(48, '\0'));

    Bytes fatSector;
    for (quint32 i = 0; i < 128; ++i) {
        quint32 v = kFree;
        if (i < dataSectors)
            v = i + 1 < dataSectors ? i + 1 : kEnd;
        else if (i == dir || i == miniFat)
            v = kEnd;
        else if (i == fat)
            v = kFat;
        fatSector.u32(v);
    }
    Bytes miniFatSector;
    for (quint32 i = 0; i < 128; ++i)
        miniFatSector.u32(i < miniSectors ? (i + 1 < miniSectors ? i + 1 : kEnd) : kFree);
    return header.data + data + directory.data + fatSector.data + miniFatSector.data;
}

// The program's writer's container (no mini stream, the stream padded).
inline QByteArray container(const QByteArray& stream)
{
    return vesk::spreadsheet::XlsWriter::compoundDocument(stream);
}

inline QByteArray formula(int row, int column, int xf, const QByteArray& value)
{
    return record(0x0006, Bytes().raw(cell(row, column, xf)).raw(value).u16(0).u32(0).u16(0));
}

inline QByteArray resultOf(int type, int value = 0)
{
    return Bytes().u8(type).u8(0).u8(value).u8(0).u8(0).u8(0).u16(0xFFFF);
}

inline quint32 rk(double value, bool times100)
{
    quint64 bits;
    std::memcpy(&bits, &value, 8);
    return (quint32(bits >> 32) & 0xFFFFFFFCu) | (times100 ? 1u : 0u);
}

inline quint32 rkInteger(int value, bool times100)
{
    return (quint32(value) << 2) | 2u | (times100 ? 1u : 0u);
}

// A workbook stream holding every kind of cell record, for the tests of the
// reader: its cells are listed by the .xls reader test.

// Format indexes of the rich workbook.
constexpr int kGeneral = 15, kDate = 16, kPercent = 17, kDateTime = 18;

inline QByteArray richGlobals()
{
    QByteArray g = record(0x0022, Bytes().u16(0));
    g += record(0x041E, Bytes().u16(164).string(QStringLiteral("0.00%"), false));
    g += record(0x041E, Bytes().u16(165).string(QStringLiteral("yyyy-mm-dd hh:mm"), true));
    g += formats({14, 164, 165});
    // The shared strings: the second one cut between two records, its end
    // in wide characters; the third with formatting runs and phonetic data
    // reaching into the next record; the fourth starting a record.
    Bytes sst;
    sst.u32(5).u32(4).string(QStringLiteral("court"), false).u16(10).u8(0).chars(QStringLiteral("abcd"), false);
    Bytes c1;
    c1.u8(1)
        .chars(QStringLiteral("éfg東hi"), true)
        .u16(3)
        .u8(0x0C)
        .u16(2)
        .u32(10)
        .chars(QStringLiteral("xyz"), false)
        .u32(0x00010000);
    Bytes c2;
    c2.u32(0x00020001).raw(QByteArray(10, '\x07'));
    g += record(0x00FC, sst) + record(0x003C, c1) + record(0x003C, c2)
         + record(0x003C, Bytes().string(QStringLiteral("suite"), false));
    return g;
}

inline QByteArray richSheet()
{
    QByteArray s = record(0x0200, Bytes().u32(0).u32(0xFFFFFFFF).u16(0).u16(0xFFFF).u16(0)); // no size is trusted
    for (int i = 0; i < 4; ++i)
        s += record(0x00FD, Bytes().raw(cell(0, i, kGeneral)).u32(quint32(i)));
    s += record(0x0204, Bytes().raw(cell(1, 0, kGeneral)).string(QStringLiteral("étiquette"), false));
    s += record(0x0204, Bytes().raw(cell(1, 1, kGeneral)).string(QStringLiteral("東京"), true));
    s += record(0x00D6, Bytes().raw(cell(1, 2, kGeneral)).string(QStringLiteral("riche"), false).u16(1).u32(0));
    s += record(0x027E, Bytes().raw(cell(2, 0, kGeneral)).u32(rkInteger(42, false)));
    s += record(0x027E, Bytes().raw(cell(2, 1, kGeneral)).u32(rkInteger(4250, true)));
    s += record(0x027E, Bytes().raw(cell(2, 2, kGeneral)).u32(rk(0.5, false)));
    s += record(0x027E, Bytes().raw(cell(2, 3, kGeneral)).u32(rk(1234, true)));
    s += record(0x027E, Bytes().raw(cell(2, 4, kGeneral)).u32(rkInteger(-7, false)));
    s += record(0x00BD, Bytes()
                            .u16(3)
                            .u16(0)
                            .u16(kGeneral)
                            .u32(rkInteger(1, false))
                            .u16(kDate)
                            .u32(rkInteger(45351, false))
                            .u16(kPercent)
                            .u32(rkInteger(25, true))
                            .u16(2));
    s += record(0x0203, Bytes().raw(cell(4, 0, kDateTime)).f64(45351.5));
    s += record(0x0203, Bytes().raw(cell(4, 1, kGeneral)).f64(-0.1));
    s += record(0x0205, Bytes().raw(cell(5, 0, kGeneral)).u8(1).u8(0));
    s += record(0x0205, Bytes().raw(cell(5, 1, kGeneral)).u8(0x2A).u8(1));
    s += record(0x0205, Bytes().raw(cell(5, 2, kGeneral)).u8(0x07).u8(1));
    s += record(0x0201, cell(6, 0, kGeneral));
    s += record(0x00BE, Bytes().u16(6).u16(1).u16(kGeneral).u16(kDate).u16(kGeneral).u16(3));
    s += formula(7, 0, kGeneral, Bytes().f64(3.5));
    s += formula(7, 1, kGeneral, resultOf(0)) + record(0x0207, Bytes().string(QStringLiteral("résultat"), false));
    s += formula(7, 2, kGeneral, resultOf(0)) + record(0x04BC, QByteArray(12, '\0'))
         + record(0x0207, Bytes().u16(6).u8(0).chars(QStringLiteral("long"), false))
         + record(0x003C, Bytes().u8(1).chars(QStringLiteral("東京"), true));
    s += formula(7, 3, kGeneral, resultOf(1, 1));
    s += formula(7, 4, kGeneral, resultOf(2, 0x17));
    s += formula(7, 5, kGeneral, resultOf(3));
    s += formula(7, 6, kGeneral, resultOf(0));                                            // its text never comes
    s += bof(0x0020) + record(0x0203, Bytes().raw(cell(8, 0, kGeneral)).f64(99)) + eof(); // an embedded chart
    s += record(0x0203, Bytes().raw(cell(10, 5, kGeneral)).f64(1));
    s += record(0x0203, Bytes().raw(cell(9, 0, kGeneral)).f64(2));
    s += record(0x0203, Bytes().raw(cell(10, 1, kGeneral)).f64(3));
    s += record(0x0203, Bytes().raw(cell(10, 5, kGeneral)).f64(4)); // the same cell again
    return s;
}

inline QByteArray richStream()
{
    return workbook(richGlobals(),
                    {{QStringLiteral("Données"), richSheet()},
                     {QStringLiteral("Graphique"), {}, 2},
                     {QStringLiteral("Deuxième"), record(0x0203, Bytes().raw(cell(0, 0, kGeneral)).f64(1))}});
}

} // namespace biff
