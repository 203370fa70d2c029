#include "catalogexport_textfiles.h"

#include "lib_catalogexports.h"
#include "platform/i18n/ResourceString.h"
#include "shell/Prompter.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace vesk {

VESK_RESOURCESTRING(catalogexport_textfiles, Ask_Overwrite, "Le fichier %s existe déjà, l'écraser ?");
VESK_RESOURCESTRING(catalogexport_textfiles, Err_CannotWrite, "Impossible d'écrire le fichier %s : %s");

namespace {
// Puts the values in place of the %s of a message, left to right; a %s
// inside a value stays as it is.
QString fillIn(const QString& pattern, const QStringList& values)
{
    QString out;
    qsizetype from = 0;
    for (const QString& v : values) {
        const qsizetype at = pattern.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        out += pattern.mid(from, at - from);
        out += v;
        from = at + 2;
    }
    out += pattern.mid(from);
    return out;
}
} // namespace

bool ConfirmOverwrite(const QString& path)
{
    if (!QFile::exists(path))
        return true;
    return Ask(fillIn(Ask_Overwrite.text(), {path}), {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
           == Answer::Yes;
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
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw CatalogueExportError(fillIn(Err_CannotWrite.text(), {path, out.errorString()}));
}

QDate DateOfDays(double days)
{
    return QDate(1899, 12, 30).addDays(qint64(std::floor(days)));
}

} // namespace vesk
