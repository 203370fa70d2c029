#pragma once
// DOCX to PDF through LibreOffice headless, started as a child process with
// an argument list (never a shell) and a profile of its own in a temporary
// folder, so that two conversions never share one. Its environment is the
// program's without the database's variables (PGPASSWORD ...). One start
// converts a batch of files: the start costs seconds, a file a few
// hundredths.

#include <QString>
#include <QStringList>

namespace vesk::docs {

class PdfConverter {
public:
    // The converter: the program named by VESK_SOFFICE, else "soffice".
    static QString program();
    // Converts each file into outDir under its base name with ".pdf" and
    // returns the PDF files, in the order of the list. Raises Failure when
    // the converter cannot start, runs past its time, or leaves a file
    // without its PDF.
    static QStringList toPdf(const QStringList& docxFiles, const QString& outDir);

private:
    static QStringList convertBatch(const QStringList& docxFiles, const QString& outDir, const QString& profile);
};

} // namespace vesk::docs
