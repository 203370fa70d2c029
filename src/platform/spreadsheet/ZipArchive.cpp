#include "ZipArchive.h"

#include "Cell.h"

#include <QFile>

#include <zip.h>

#include <limits>

namespace vesk::spreadsheet {

ZipArchive::ZipArchive(const QString& fileName) : m_fileName(fileName)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &error);
    if (!m_zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const QString reason = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        throw SpreadsheetError(QStringLiteral("Le fichier %1 n'est pas une archive lisible : %2").arg(fileName, reason));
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
    if (st.size > quint64(std::numeric_limits<int>::max() / 2))
        throw SpreadsheetError(QStringLiteral("%1 : élément %2 trop grand").arg(m_fileName, member));
    zip_file_t* f = zip_fopen(m_zip, name.constData(), 0);
    if (!f)
        throw SpreadsheetError(QStringLiteral("%1 : élément %2 illisible : %3")
                                   .arg(m_fileName, member, QString::fromUtf8(zip_strerror(m_zip))));
    QByteArray data(qsizetype(st.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(f, data.data(), st.size);
    const QString reason = got < 0 ? QString::fromUtf8(zip_file_strerror(f)) : QString();
    zip_fclose(f);
    if (got != zip_int64_t(st.size))
        throw SpreadsheetError(QStringLiteral("%1 : élément %2 endommagé %3").arg(m_fileName, member, reason));
    return data;
}

} // namespace vesk::spreadsheet
