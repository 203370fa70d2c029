/*
 * Turns lines held in memory into a file's bytes and writes them in one go, puts the overwrite
 * question to the user, and converts day numbers to dates.
 */
#include "catalogexport_textfiles.h"

#include "catalogexport_files.h"
#include "lib_catalogexports.h"
#include "platform/i18n/ResourceString.h"
#include "shell/Prompter.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace vesk {

VESK_RESOURCESTRING(catalogexport_textfiles, Err_CannotWrite, "Impossible d'écrire le fichier %s : %s");

bool ConfirmOverwrite(const QString& path)
{
    return ConfirmOverwrite(
        [](const QString& question) {
            return Ask(question, {Answer::Yes, Answer::Cancel}, MessageKind::Warning) == Answer::Yes;
        },
        path);
}

QByteArray TXMLStringList::Bytes() const
{
    QString text;
    for (const QString& line : m_lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TXMLStringList::SaveToFile(const QString& path) const
{
    const QByteArray bytes = Bytes();
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw CatalogueExportError(Err_CannotWrite.format({path, out.errorString()}));
}

QDate DateOfDays(double days)
{
    // Rounding goes down, not towards zero: 1.75 gives 1899-12-31 and -0.5 gives 1899-12-29.
    return QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
}

} // namespace vesk
