#include "PdfJoin.h"

#include "DocsError.h"

#include <QFile>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <vector>

namespace vesk::docs {

void JoinPdfFiles(const QStringList& files, const QString& output)
{
    if (files.isEmpty())
        throw DocsError(QStringLiteral("Aucun document PDF à assembler"));
    try {
        // the inputs stay open until the writer has copied their pages
        std::vector<std::unique_ptr<QPDF>> inputs;
        QPDF result;
        result.emptyPDF();
        QPDFPageDocumentHelper target(result);
        for (const QString& f : files) {
            auto in = std::make_unique<QPDF>();
            in->processFile(QFile::encodeName(f).constData());
            QPDFPageDocumentHelper pages(*in);
            for (QPDFPageObjectHelper& page : pages.getAllPages())
                target.addPage(page, false);
            inputs.push_back(std::move(in));
        }
        QPDFWriter w(result, QFile::encodeName(output).constData());
        w.write();
    } catch (const std::exception& e) {
        throw DocsError(QStringLiteral("Assemblage des PDF impossible : %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

} // namespace vesk::docs
