/*
 * Assembles PDF files and rewrites their document information through qpdf, whose exceptions are
 * turned into Failure. JoinPdfFiles() gathers the pages of all inputs in one empty document and
 * writes it once; SetPdfInfo() reads a file, changes its information dictionary and writes the
 * result beside it before putting it in place.
 */
#include "PdfJoin.h"

#include "platform/core/Failure.h"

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
        throw Failure(QStringLiteral("Aucun document PDF à assembler"));
    try {
        // the inputs stay open until the writer has copied their pages
        // qpdf keeps the file names it is given: they live as long as it does
        std::vector<QByteArray> names;
        // The order of declaration matters: locals are destroyed in reverse, so the writer and
        // result go first, then the inputs, then the names they point to. Growing names moves the
        // QByteArray handles but not their characters, so earlier pointers stay valid.
        std::vector<std::unique_ptr<QPDF>> inputs;
        QPDF result;
        result.emptyPDF();
        QPDFPageDocumentHelper target(result);
        for (const QString& f : files) {
            auto in = std::make_unique<QPDF>();
            names.push_back(QFile::encodeName(f));
            in->processFile(names.back().constData());
            QPDFPageDocumentHelper pages(*in);
            // false appends the page at the end, which keeps list order across files and page
            // order within each.
            for (QPDFPageObjectHelper& page : pages.getAllPages())
                target.addPage(page, false);
            inputs.push_back(std::move(in));
        }
        const QByteArray outputName = QFile::encodeName(output);
        QPDFWriter w(result, outputName.constData());
        w.write();
    } catch (const std::exception& e) {
        throw Failure(QStringLiteral("Assemblage des PDF impossible : %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

void SetPdfInfo(const QString& file, const QString& title, const QString& author, const QString& creator)
{
    // qpdf still reads from the input while it writes, so the output needs a name of its own.
    const QString written = file + QStringLiteral(".info");
    try {
        // qpdf keeps the file names it is given: they outlive it
        const QByteArray inputName = QFile::encodeName(file);
        const QByteArray outputName = QFile::encodeName(written);
        {
            QPDF pdf;
            pdf.processFile(inputName.constData());
            QPDFObjectHandle trailer = pdf.getTrailer();
            QPDFObjectHandle info = trailer.getKey("/Info");
            // A PDF may lack this dictionary; the new one is made an indirect object, as the
            // format requires of the trailer's /Info.
            if (!info.isDictionary()) {
                info = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
                trailer.replaceKey("/Info", info);
            }
            // An existing entry survives an empty value. newUnicodeString() expects UTF-8, which
            // toStdString() gives.
            auto set = [&info](const char* key, const QString& value) {
                if (!value.isEmpty())
                    info.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.toStdString()));
            };
            set("/Title", title);
            set("/Author", author);
            set("/Creator", creator);
            QPDFWriter w(pdf, outputName.constData());
            w.write();
        }
        QFile::remove(file);
        if (!QFile::rename(written, file))
            throw Failure(QStringLiteral("Impossible d'écrire le fichier %1").arg(file));
    } catch (const Failure&) {
        QFile::remove(written);
        throw;
    } catch (const std::exception& e) {
        QFile::remove(written);
        throw Failure(QStringLiteral("%1 : %2").arg(file, QString::fromLocal8Bit(e.what())));
    }
}

} // namespace vesk::docs
