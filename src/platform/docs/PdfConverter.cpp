/*
 * Turns DOCX files into PDFs by running an external office program, and judges success by the
 * files it leaves rather than by its exit code. toPdf() cuts the list into batches and gives each
 * to convertBatch() with one shared profile folder; convertBatch() works out the expected PDF
 * names, clears leftovers, runs the process and checks the results. Both block the calling thread.
 * The first batch that fails raises Failure and ends the loop, while the PDFs of earlier batches
 * stay in outDir.
 */
#include "PdfConverter.h"

#include "platform/core/Failure.h"
#include "platform/i18n/ResourceString.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

namespace vesk::docs {

namespace {
VESK_RESOURCESTRING(PdfConverter, Err_NoTemporaryFolder,
                    "Impossible de créer le dossier temporaire de la conversion en PDF");
VESK_RESOURCESTRING(PdfConverter, Err_ConverterDoesNotStart, "Le convertisseur PDF (%s) ne démarre pas : %s");
VESK_RESOURCESTRING(PdfConverter, Err_ConversionFailed, "La conversion en PDF a échoué pour %s (code %d) : %s");
VESK_RESOURCESTRING(PdfConverter, Txt_AndOthers, "%s et %d autres");
} // namespace

QString PdfConverter::program()
{
    const QString named = qEnvironmentVariable("VESK_SOFFICE");
    return named.isEmpty() ? QStringLiteral("soffice") : named;
}

QStringList PdfConverter::toPdf(const QStringList& docxFiles, const QString& outDir)
{
    // one start of the converter leaves off after a few hundred files (it
    // stopped at 243 of 1 000 here, saying nothing): a start per batch
    constexpr qsizetype kBatch = 200;
    QStringList pdfs;
    if (docxFiles.isEmpty())
        return pdfs;
    // the batches follow each other: they share this call's profile
    QTemporaryDir profile;
    if (!profile.isValid())
        throw Failure(Err_NoTemporaryFolder);
    // 450 files make batches of 200, 200 and 50, as mid() stops at the end of the list. Appending
    // in turn keeps result i paired with docxFiles[i].
    for (qsizetype i = 0; i < docxFiles.size(); i += kBatch)
        pdfs << convertBatch(docxFiles.mid(i, kBatch), outDir, profile.path());
    return pdfs;
}

QStringList PdfConverter::convertBatch(const QStringList& docxFiles, const QString& outDir, const QString& profile)
{
    QStringList pdfs;
    QDir().mkpath(outDir);
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("--norestore"),
                     QStringLiteral("--nologo"),
                     QStringLiteral("--nodefault"),
                     QStringLiteral("--nolockcheck"),
                     QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("pdf:writer_pdf_Export"),
                     QStringLiteral("--outdir"),
                     outDir};
    for (const QString& f : docxFiles) {
        const QFileInfo fi(f);
        args << fi.absoluteFilePath();
        // Only the last suffix is replaced, as the converter does it: "a.v2.docx" is expected as
        // "a.v2.pdf".
        pdfs << QDir(outDir).filePath(fi.completeBaseName() + QStringLiteral(".pdf"));
        // A PDF left by an earlier run would pass the check below even if this conversion failed.
        QFile::remove(pdfs.last());
    }
    QProcess p;
    // The converter gets nothing of the database connection: libpq's
    // variables (the password of PGPASSWORD, the files of PGPASSFILE and the
    // service files among them) are not passed on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys())
        if (name.startsWith(QLatin1String("PG")))
            env.remove(name);
    env.insert(QStringLiteral("HOME"), profile);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program(), args);
    if (!p.waitForStarted(30000))
        throw Failure(Err_ConverterDoesNotStart.format({program(), p.errorString()}));
    // In milliseconds, growing with the batch: 10 files get 120000 + 50000, that is 170 s.
    const int timeout = 120000 + 5000 * int(docxFiles.size());
    if (!p.waitForFinished(timeout)) {
        p.kill();
        // The process must be gone before the caller's temporary profile folder is deleted.
        p.waitForFinished(5000);
        throw Failure(QStringLiteral("Le convertisseur PDF n'a pas fini en %1 s").arg(timeout / 1000));
    }
    const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
    QStringList missing;
    // pdfs and docxFiles run in parallel, so a missing or empty PDF is reported under its source's
    // name.
    for (qsizetype i = 0; i < pdfs.size(); ++i)
        if (!QFileInfo(pdfs.at(i)).isFile() || QFileInfo(pdfs.at(i)).size() == 0)
            missing << docxFiles.at(i);
    if (!missing.isEmpty())
        throw Failure(Err_ConversionFailed.format(
            {missing.size() <= 3 ? missing.join(QStringLiteral(", "))
                                 : Txt_AndOthers.format({missing.mid(0, 3).join(QStringLiteral(", ")),
                                                         QString::number(missing.size() - 3)}),
             QString::number(p.exitCode()), output.right(2000)}));
    return pdfs;
}

} // namespace vesk::docs
