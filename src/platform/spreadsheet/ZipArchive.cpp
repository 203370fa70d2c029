/*
 * Keeps one libzip handle open read-only for the object's life and serves members from it, looked
 * up by their UTF-8 names. read() decompresses a member into memory in one go, while open() wraps
 * it in a MemberDevice that decompresses as its reader asks. open() relies on size() to tell a
 * missing member from an unreadable one. Failures in the constructor, read() and open() become
 * SpreadsheetError, with libzip's reason where there is one; size() answers -1 instead.
 */
#include "ZipArchive.h"

#include "Cell.h"

#include <QFile>

#include <zip.h>

#include <limits>

namespace vesk::spreadsheet {

namespace {

// Takes ownership of the open member and closes it when destroyed. It runs forward only, with no
// seeking.
class MemberDevice : public QIODevice {
public:
    MemberDevice(zip_file_t* file, qint64 size) : m_file(file), m_size(size) { QIODevice::open(QIODevice::ReadOnly); }
    ~MemberDevice() override { zip_fclose(m_file); }
    bool isSequential() const override { return true; }
    // QIODevice may still hold buffered bytes after the last zip_fread(), so both conditions are
    // needed.
    bool atEnd() const override { return m_done && QIODevice::atEnd(); }
    // Counts the buffered bytes plus those not yet decompressed. If a 100-byte member fails after
    // 60, the missing 40 stop counting once m_done is set, so a reader does not wait for them.
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (m_done ? 0 : m_size - m_read); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        if (m_done || max <= 0)
            return m_done ? -1 : 0;
        const zip_int64_t got = zip_fread(m_file, data, zip_uint64_t(max));
        if (got <= 0) { // the end, or damage: the reader sees the end
            m_done = true;
            return got == 0 ? 0 : -1;
        }
        m_read += got;
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    zip_file_t* m_file;
    qint64 m_size;
    qint64 m_read = 0;
    bool m_done = false;
};

} // namespace

ZipArchive::ZipArchive(const QString& fileName) : m_fileName(fileName)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        // The text is copied before zip_error_fini() releases what it may point to.
        const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw SpreadsheetError(
            QStringLiteral("Le fichier %1 n'est pas une archive lisible : %2").arg(fileName, reason));
    }
}

ZipArchive::~ZipArchive()
{
    if (m_zip)
        zip_discard(m_zip);
}

bool ZipArchive::contains(const QString& member) const
{
    return zip_name_locate(m_zip, member.toUtf8().constData(), 0) >= 0;
}

QByteArray ZipArchive::read(const QString& member) const
{
    const QByteArray name = member.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip, name.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        throw SpreadsheetError(QStringLiteral("%1 : élément %2 absent").arg(m_fileName, member));
    // The limit is 1073741823 bytes, checked before memory is allocated for the size the archive
    // declares.
    if (st.size > quint64(std::numeric_limits<int>::max() / 2))
        throw SpreadsheetError(QStringLiteral("%1 : élément %2 trop grand").arg(m_fileName, member));
    zip_file_t* f = zip_fopen(m_zip, name.constData(), 0);
    if (!f)
        throw SpreadsheetError(QStringLiteral("%1 : élément %2 illisible : %3")
                                   .arg(m_fileName, member, QString::fromUtf8(zip_strerror(m_zip))));
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, data.data(), st.size);
    // Fetched before zip_fclose(), since the message belongs to f. A short read without an error
    // leaves it empty.
    const QString reason = got < 0 ? QString::fromUtf8(zip_file_strerror(f)) : QString();
    zip_fclose(f);
    if (got != zip_int64_t(st.size))
        throw SpreadsheetError(QStringLiteral("%1 : élément %2 endommagé %3").arg(m_fileName, member, reason));
    return data;
}

qint64 ZipArchive::size(const QString& member) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(m_zip, member.toUtf8().constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return -1;
    // Capped so that a huge unsigned size cannot turn negative and pass for a missing member.
    return qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(std::numeric_limits<qint64>::max())));
}

std::unique_ptr<QIODevice> ZipArchive::open(const QString& member) const
{
    const qint64 bytes = size(member);
    zip_file_t* f = bytes >= 0 ? zip_fopen(m_zip, member.toUtf8().constData(), 0) : nullptr;
    if (!f)
        throw SpreadsheetError(bytes < 0 ? QStringLiteral("%1 : élément %2 absent").arg(m_fileName, member)
                                         : QStringLiteral("%1 : élément %2 illisible : %3")
                                               .arg(m_fileName, member, QString::fromUtf8(zip_strerror(m_zip))));
    return std::make_unique<MemberDevice>(f, bytes);
}

} // namespace vesk::spreadsheet
