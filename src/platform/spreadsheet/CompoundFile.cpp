/*
 * Opens a compound document held in memory and returns its named streams as byte arrays. The
 * constructor needs its order: header fields, the list of allocation sectors, the table they form,
 * then the directory and the mini table, whose chains run through that first table. stream() looks
 * up an entry by name and gathers its sectors from the file or, for small streams, from the mini
 * stream that the root entry owns. Visited marks keep looping links from running on.
 */
#include "CompoundFile.h"

#include <algorithm>

namespace vesk::spreadsheet {

namespace {

constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kNoEntry = 0xFFFFFFFF;
constexpr quint32 kMiniSector = 64;
constexpr int kHeaderFatEntries = 109;
constexpr qsizetype kEntrySize = 128;
const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

[[noreturn]] void damaged(const QString& what)
{
    throw DamagedFile(QStringLiteral("conteneur endommagé (%1)").arg(what));
}

// Little-endian numbers read byte by byte (the callers checked the size).
quint16 u16(const QByteArray& d, qsizetype at)
{
    return quint16(uchar(d[at]) | uchar(d[at + 1]) << 8);
}

quint32 u32(const QByteArray& d, qsizetype at)
{
    // Each half is widened to quint32 before the shift, because a promoted int would overflow for
    // an upper half of 0x8000 or more.
    return quint32(u16(d, at)) | quint32(u16(d, at + 2)) << 16;
}

void appendTable(std::vector<quint32>& table, const QByteArray& bytes)
{
    for (qsizetype at = 0; at + 4 <= bytes.size(); at += 4)
        table.push_back(u32(bytes, at));
}

} // namespace

bool CompoundFile::hasSignature(const QByteArray& data)
{
    return data.startsWith(QByteArray::fromRawData(kSignature, 8));
}

CompoundFile::CompoundFile(QByteArray data) : m_data(std::move(data))
{
    // 512 bytes cover the whole fixed header, up to the last table slot at 76 + 4 * 108 = 508, so
    // the header reads below need no further size check.
    if (m_data.size() < 512 || !hasSignature(m_data))
        damaged(QStringLiteral("en-tête absent"));
    if (u16(m_data, 28) != 0xFFFE)
        damaged(QStringLiteral("ordre des octets"));
    const quint16 shift = u16(m_data, 30);
    if (shift != 9 && shift != 12)
        damaged(QStringLiteral("taille de secteur"));
    if (u16(m_data, 32) != 6)
        damaged(QStringLiteral("taille de mini-secteur"));
    m_sectorSize = 1u << shift;
    // The header fills one sector that is not counted, while a partial last sector is. With
    // 512-byte sectors, 1300 bytes give 1299 / 512 = 2 sectors.
    m_sectorCount = m_data.size() > m_sectorSize
                        ? quint32((quint64(m_data.size()) - m_sectorSize + m_sectorSize - 1) / m_sectorSize)
                        : 0;
    const quint32 fatSectors = u32(m_data, 44);
    const quint32 firstDirectory = u32(m_data, 48);
    m_miniCutoff = u32(m_data, 56);
    const quint32 firstMiniFat = u32(m_data, 60);
    const quint32 miniFatSectors = u32(m_data, 64);
    quint32 difat = u32(m_data, 68);
    if (fatSectors == 0 || fatSectors > m_sectorCount)
        damaged(QStringLiteral("nombre de secteurs d'allocation"));

    // The sectors of the allocation table: 109 in the header, the others in
    // a chain of extension sectors, each ending with the next one's number.
    std::vector<quint32> fatList;
    fatList.reserve(fatSectors);
    for (int i = 0; i < kHeaderFatEntries && fatList.size() < fatSectors; ++i)
        fatList.push_back(u32(m_data, 76 + 4 * i));
    std::vector<bool> seen(m_sectorCount, false);
    const quint32 perSector = m_sectorSize / 4;
    while (fatList.size() < fatSectors) {
        if (difat >= m_sectorCount || seen[difat])
            damaged(QStringLiteral("table d'allocation étendue"));
        seen[difat] = true;
        QByteArray sector;
        readSector(difat, sector);
        // The last slot links to the next extension sector, so a 512-byte sector lists 127
        // numbers. Of 200 table sectors, 109 come from the header and 91 from one extension
        // sector.
        for (quint32 k = 0; k + 1 < perSector && fatList.size() < fatSectors; ++k)
            fatList.push_back(u32(sector, 4 * qsizetype(k)));
        difat = u32(sector, 4 * qsizetype(perSector - 1));
    }
    m_fat.reserve(size_t(fatSectors) * perSector);
    // The list order matters: a position in m_fat is the number of the sector it describes. With
    // 512-byte sectors, the second table sector starts at entry 128.
    for (quint32 s : fatList) {
        if (s >= m_sectorCount)
            damaged(QStringLiteral("secteur d'allocation %1").arg(s));
        QByteArray sector;
        readSector(s, sector);
        appendTable(m_fat, sector);
    }

    const QByteArray directory = wholeChain(firstDirectory);
    for (qsizetype at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
        Entry e;
        const int nameBytes = std::min<int>(u16(directory, at + 64), 64);
        for (int i = 0; i + 1 < nameBytes; i += 2) {
            const quint16 c = u16(directory, at + i);
            if (c == 0)
                break;
            e.name += QChar(char16_t(c));
        }
        e.type = quint8(directory.at(at + 66));
        e.left = u32(directory, at + 68);
        e.right = u32(directory, at + 72);
        e.child = u32(directory, at + 76);
        e.start = u32(directory, at + 116);
        e.size = u32(directory, at + 120);
        if (m_sectorSize > 512) // the high half of the size counts from version 4 only
            e.size |= quint64(u32(directory, at + 124)) << 32;
        m_entries.push_back(std::move(e));
    }
    // chain() and find() take the first entry as the root without checking again.
    if (m_entries.empty() || m_entries.front().type != 5)
        damaged(QStringLiteral("répertoire"));
    if (miniFatSectors > 0 && firstMiniFat != kEndOfChain)
        appendTable(m_miniFat, wholeChain(firstMiniFat));
}

void CompoundFile::readSector(quint32 sector, QByteArray& out) const
{
    if (sector >= m_sectorCount)
        damaged(QStringLiteral("secteur %1 hors du fichier").arg(sector));
    // The + 1 steps over the header sector. The check above keeps the offset inside the data, so
    // at least one byte is left to copy.
    const qsizetype offset = qsizetype(sector + 1) * m_sectorSize;
    const qsizetype n = std::min<qsizetype>(m_sectorSize, m_data.size() - offset);
    out.append(m_data.constData() + offset, n);
    if (n < qsizetype(m_sectorSize)) // a last sector cut short reads as zeros
        out.append(QByteArray(m_sectorSize - n, '\0'));
}

// Follows a chain to its end mark, for the directory and the mini table, which are read without a
// byte size. The result is a whole number of sectors.
QByteArray CompoundFile::wholeChain(quint32 start) const
{
    QByteArray out;
    std::vector<bool> seen(m_fat.size(), false);
    for (quint32 s = start; s != kEndOfChain; s = m_fat[s]) {
        if (s >= m_fat.size() || seen[s])
            damaged(QStringLiteral("chaîne de secteurs"));
        seen[s] = true;
        readSector(s, out);
    }
    return out;
}

// The loop stops on the size, not on the end mark. A chain that is too short reaches the mark as a
// sector number past the table, and throws. With mini set, the root's stream is first read through
// m_fat, a single level of recursion.
QByteArray CompoundFile::chain(const std::vector<quint32>& table, quint32 start, quint64 size, bool mini) const
{
    QByteArray miniStream;
    if (mini) {
        const Entry& root = m_entries.front();
        miniStream = chain(m_fat, root.start, root.size, false);
    }
    const quint64 available = mini ? quint64(miniStream.size()) : quint64(m_data.size());
    // Checked before the reserve, so a false size cannot ask for more memory than the file itself
    // takes.
    if (size > available)
        damaged(QStringLiteral("flux plus long que le fichier"));
    QByteArray out;
    out.reserve(qsizetype(size));
    std::vector<bool> seen(table.size(), false);
    for (quint32 s = start; quint64(out.size()) < size; s = table[s]) {
        if (s >= table.size() || seen[s])
            damaged(QStringLiteral("chaîne de secteurs"));
        seen[s] = true;
        if (!mini) {
            readSector(s, out);
            continue;
        }
        const quint64 offset = quint64(s) * kMiniSector;
        if (offset + kMiniSector > available)
            damaged(QStringLiteral("mini-secteur %1 hors du flux").arg(s));
        out.append(miniStream.constData() + offset, kMiniSector);
    }
    // A stream of 100 bytes gathers two mini-sectors, 128 bytes, and is cut back to 100 here.
    out.truncate(qsizetype(size));
    return out;
}

const CompoundFile::Entry* CompoundFile::find(const QString& name) const
{
    // The root's children form a tree by their left and right links.
    std::vector<bool> seen(m_entries.size(), false);
    std::vector<quint32> pending{m_entries.front().child};
    while (!pending.empty()) {
        const quint32 id = pending.back();
        pending.pop_back();
        // Links that are absent, out of range or already followed are passed over without an
        // error. Both sides are walked, so the search does not depend on the tree's sort order.
        if (id == kNoEntry || id >= m_entries.size() || seen[id])
            continue;
        seen[id] = true;
        const Entry& e = m_entries[id];
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    return nullptr;
}

bool CompoundFile::contains(const QString& name) const
{
    return find(name) != nullptr;
}

QByteArray CompoundFile::stream(const QString& name) const
{
    const Entry* e = find(name);
    if (!e)
        throw DamagedFile(QStringLiteral("flux %1 absent").arg(name));
    // With a cut-off of 4096, a stream of 4095 bytes lies in mini-sectors and one of 4096 in
    // ordinary sectors. The start number counts in a different table for each.
    if (e->size < m_miniCutoff)
        return chain(m_miniFat, e->start, e->size, true);
    return chain(m_fat, e->start, e->size, false);
}

} // namespace vesk::spreadsheet
