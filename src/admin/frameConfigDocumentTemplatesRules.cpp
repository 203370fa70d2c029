/*
 * Tests template paths against the file system and derives a dialog's starting folder.
 */
#include "frameConfigDocumentTemplatesRules.h"

#include <QFileInfo>

namespace vesk {

QStringList MissingTemplateFiles(const QStringList& paths)
{
    QStringList missing;
    for (const QString& p : paths)
        if (!p.isEmpty() && !QFileInfo(p).isFile() && !missing.contains(p))
            missing << p;
    return missing;
}

QString TemplateStartFolder(const QString& path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace vesk
