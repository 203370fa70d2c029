#pragma once
// Read access to the members of a zip archive (the container of .xlsx and
// .ods workbooks), on libzip.

#include <QByteArray>
#include <QString>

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

private:
    QString m_fileName;
    zip* m_zip = nullptr;
};

} // namespace vesk::spreadsheet
