#pragma once
// Read access to the streams of a compound document, the container of .xls
// workbooks: a file of fixed-size sectors chained by an allocation table
// (whose own sectors are listed by the header and its extension sectors), a
// directory of named streams, and a mini stream of 64-byte sectors for
// streams under the cut-off size. Every sector number, chain and size is
// checked against the file before it is used: a damaged file gives a
// DamagedFile error, never a read outside it or an endless chain.

#include "Cell.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace vesk::spreadsheet {

// A damaged container or stream, with the reason; the reader that reads the
// file puts its name in front.
class DamagedFile : public SpreadsheetError {
public:
    using SpreadsheetError::SpreadsheetError;
};

class CompoundFile {
public:
    // Whether the data starts with the container's signature.
    static bool hasSignature(const QByteArray& data);

    // Reads the header, the allocation tables and the directory; throws
    // DamagedFile when they are damaged.
    explicit CompoundFile(QByteArray data);

    // Whether the root storage holds a stream of that name (letter case
    // ignored, as the format wants).
    bool contains(const QString& name) const;
    // The whole stream; throws DamagedFile when it is missing or damaged.
    QByteArray stream(const QString& name) const;

private:
    struct Entry {
        QString name;
        quint8 type = 0; // 1 storage, 2 stream, 5 root
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    const Entry* find(const QString& name) const;
    QByteArray chain(const std::vector<quint32>& table, quint32 start, quint64 size, bool mini) const;
    QByteArray wholeChain(quint32 start) const;
    void readSector(quint32 sector, QByteArray& out) const;

    QByteArray m_data;
    quint32 m_sectorSize = 512;
    quint32 m_sectorCount = 0; // sectors present in the file
    quint32 m_miniCutoff = 4096;
    std::vector<quint32> m_fat;
    std::vector<quint32> m_miniFat;
    std::vector<Entry> m_entries;
    QByteArray m_miniStream;
};

} // namespace vesk::spreadsheet
