#pragma once
// Rules of the document templates page, without widgets.

#include <QString>
#include <QStringList>

namespace vesk {

// The paths, among those given, that name no existing file; an empty path
// names none and is not listed.
QStringList MissingTemplateFiles(const QStringList& paths);
// The folder a file dialog starts in for a template's path: the path's
// folder, or empty for an empty path.
QString TemplateStartFolder(const QString& path);

} // namespace vesk
