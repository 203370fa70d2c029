#pragma once
// Read access to the members of a zip archive (the container of .xlsx and
// .ods workbooks), on libzip.

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

struct zip;

namespace vesk::spreadsheet {

class ZipArchive {
public:
    // Throws SpreadsheetError when the file is not a readable zip archive.
    explicit ZipArchive(const QString& fileName);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    bool contains(const QString& member) const;
    // The whole member; throws SpreadsheetError when it is missing or damaged.
    QByteArray read(const QString& member) const;
    // The member as a device read as it is uncompressed, so that a large
    // member is never held whole; throws SpreadsheetError when it is
    // missing. A damaged member ends early (its reader then sees the end).
    // The archive must outlive the device.
    std::unique_ptr<QIODevice> open(const QString& member) const;
    // The uncompressed size of a member; -1 when it is missing.
    qint64 size(const QString& member) const;

private:
    QString m_fileName;
    zip* m_zip = nullptr;
};

} // namespace vesk::spreadsheet
