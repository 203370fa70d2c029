/*
 * Makes, alters and reads back zip files with libzip directly, without going through ZipArchive.
 * The functions share nothing but the file name, and on a normal return the archive is closed, so
 * they can be called in turn on the same file. A failed open or a missing member throws
 * std::runtime_error.
 */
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
    std::vector<QByteArray> keep; // libzip reads the buffers at zip_close()
    keep.reserve(size_t(members.size()));
    for (const auto& [name, data] : members) {
        keep.push_back(data);
        // The final 0 tells libzip not to free the bytes, which stay owned by keep.
        zip_source_t* src = zip_source_buffer(z, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        if (!src || zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add failed");
    }
    // The archive is written only here, so errors in writing it show up here too.
    if (zip_close(z) != 0)
        throw std::runtime_error("zip_close failed");
}

// Replaces one member of an existing archive.
inline void replaceZipMember(const QString& fileName, const QString& member, const QByteArray& data)
{
    int error = 0;
    // Without ZIP_CREATE, a file that does not exist is an error.
    zip_t* z = zip_open(QFile::encodeName(fileName).constData(), 0, &error);
    if (!z)
        throw std::runtime_error("zip_open failed");
    const zip_int64_t index = zip_name_locate(z, member.toUtf8().constData(), 0);
    zip_source_t* src = zip_source_buffer(z, data.constData(), zip_uint64_t(data.size()), 0);
    // zip_close() comes last in the chain, so it commits only a successful replacement, and it
    // reads data while the caller's buffer is still alive.
    if (index < 0 || !src || zip_file_replace(z, zip_uint64_t(index), src, 0) < 0 || zip_close(z) != 0)
        throw std::runtime_error("zip_file_replace failed");
}

// One member of an archive, read with libzip.
inline QByteArray readZipMember(const QString& fileName, const QString& member)
{
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
    if (!z)
        throw std::runtime_error("zip_open failed");
    zip_stat_t st;
    zip_file_t* f =
        zip_stat(z, member.toUtf8().constData(), 0, &st) == 0 ? zip_fopen(z, member.toUtf8().constData(), 0) : nullptr;
    QByteArray data;
    if (f) {
        data.resize(qsizetype(st.size));
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
    }
    // Released before the throw below, so a missing member does not leave the archive open.
    zip_discard(z);
    if (!f)
        throw std::runtime_error("zip member missing");
    return data;
}
