#pragma once
// Joins PDF files, their pages in list order, into one file (qpdf).

#include <QString>
#include <QStringList>

namespace vesk::docs {

// Raises DocsError when a file cannot be read, when the list is empty, or
// when the result cannot be written.
void JoinPdfFiles(const QStringList& files, const QString& output);

} // namespace vesk::docs
