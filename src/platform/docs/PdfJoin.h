#pragma once
// Joins PDF files, their pages in list order, into one file, and sets a
// file's document information (qpdf).

#include <QString>
#include <QStringList>

namespace vesk::docs {

// Raises Failure when a file cannot be read, when the list is empty, or
// when the result cannot be written.
void JoinPdfFiles(const QStringList& files, const QString& output);

// Sets the document information of a PDF file (empty texts are left as
// they are); raises Failure when the file cannot be read or written.
void SetPdfInfo(const QString& file, const QString& title, const QString& author, const QString& creator);

} // namespace vesk::docs
