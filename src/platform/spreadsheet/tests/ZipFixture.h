#pragma once
// Small workbooks made in the test from literal XML, zipped with libzip.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>

#include <zip.h>

#include <stdexcept>
#include <vector>

inline void writeZip(const QString& fileName, const QList<QPair<QString, QByteArray>>& members)
{
    QFile::remove(fileName);
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(fileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        throw std::runtime_error("zip_open failed");
    std::vector<QByteArray> keep;  // libzip reads the buffers at zip_close()
    keep.reserve(size_t(members.size()));
    for (const auto& [name, data] : members) {
        keep.push_back(data);
        zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add failed");
    }
    if (zip_close(z) != 0)
        throw std::runtime_error("zip_close failed");
}
