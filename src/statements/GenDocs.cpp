// The generation itself: a run of documents, saving, PDF conversion,
// assembling, the log and its counters.
#include "GenDocs.h"

#include "shell/Prompter.h"

#include "platform/core/Failure.h"
#include "platform/db/Error.h"
#include "platform/docs/PdfConverter.h"
#include "platform/docs/PdfJoin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace vesk {

// The returned index is the position in the list, so it holds only until an entry before it is
// deleted.
int TActiveDatasetList::Add(std::unique_ptr<TActiveDataset> d)
{
    m_items.push_back(std::move(d));
    return int(m_items.size()) - 1;
}

namespace {
// mergeOne strips this marker after each merge. The window's BTestClick spells out the same text,
// so the two must change together.
const QString kMarker = QStringLiteral("&&RemoveMe&&");

} // namespace

// Only keeps a reference to the connection, which must outlive the generator. The definitions are
// not read here but at the start of each run.
TGenDocs::TGenDocs(db::Connection& conn, const QString& programFolder, QObject* parent)
    : QObject(parent), m_conn(conn), m_programFolder(programFolder)
{}

TGenDocs::~TGenDocs() = default;

// The line is stored before the signals go out, so a slot that reads messages() already finds it.
// LogWarning and LogError raise their counter before calling this, so countersChanged carries the
// new count.
void TGenDocs::note(const QString& line)
{
    m_messages << line;
    Q_EMIT logLine(line);
    Q_EMIT countersChanged(nbWarnings, nbErrors);
}

void TGenDocs::Log(const QString& text)
{
    note(text);
}

void TGenDocs::LogWarning(const QString& text)
{
    ++nbWarnings;
    note(QStringLiteral("Avert: ") + text);
}

// Records the failure without raising, which lets a run go on with its next document.
void TGenDocs::LogError(const QString& text)
{
    ++nbErrors;
    note(QStringLiteral("Erreur: ") + text);
}

// Leaves the log lines alone; GenerateAll clears those itself.
void TGenDocs::ResetCounters()
{
    nbWarnings = 0;
    nbErrors = 0;
    Q_EMIT countersChanged(0, 0);
}

QString TGenDocs::FormatNumberEN(double value, int digits)
{
    if (digits < 0 || digits > 20)
        throw std::range_error("FormatNumberEN: digits out of range");
    // the C library's printf rounds the binary value exactly, ties to even
    char buffer[400];
    // The longest output fits the buffer: a sign, 309 digits, the point and 20 decimals.
    std::snprintf(buffer, sizeof buffer, "%.*f", digits, value);
    QString s = QString::fromLatin1(buffer);
    const bool negative = s.startsWith(u'-');
    // The sign is taken off before grouping and put back at the end; otherwise -123456 would get a
    // blank right after the minus.
    if (negative)
        s.remove(0, 1);
    const qsizetype point = s.indexOf(u'.');
    QString whole = point < 0 ? s : s.left(point);
    const QString rest = point < 0 ? QStringLiteral(".") : s.mid(point);
    // Inserts from the right, so the positions still to come do not shift: 1234567 becomes "1234
    // 567", then "1 234 567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u' ');
    return (negative ? QStringLiteral("-") : QString()) + whole + rest;
}

// GenerateAll calls this for every run, so an edited gendocs.xml counts from the next run on. A
// file that cannot be opened raises, while one that does not parse leaves an empty definition and
// the run continues.
void TGenDocs::LoadDefinitions()
{
    const QString path = QDir(m_programFolder).filePath(QStringLiteral("gendocs.xml"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("Impossible d'ouvrir %1 : %2").arg(path, f.errorString()));
    m_xml = QDomDocument();
    if (!m_xml.setContent(f.readAll()))
        m_xml = QDomDocument(); // merged without data; the fields tell
}

// A run with one job. The name comes back even when nothing was written, so the caller has to look
// at nbErrors or the log.
QString TGenDocs::Generate(const QString& modele, const QString& Afilename, const QString& Context,
                           const QString& fileformat, int objectid, bool AlwaysOverwrite)
{
    GenerateAll({GenDocsJob{modele, Afilename, Context, objectid}}, fileformat, AlwaysOverwrite);
    return Afilename;
}

// Leaves the merged result in m_doc for SaveResult. m_doc is replaced on every path, by an empty
// document if the template is missing or unreadable, so a job never starts from the previous one's
// content.
void TGenDocs::mergeOne(const GenDocsJob& job)
{
    // the template is merged in place: it becomes the document
    if (QFileInfo(job.modele).isFile()) {
        try {
            m_doc = docs::WordDocument::load(job.modele);
        } catch (const Failure& e) {
            LogError(QStringLiteral("Exception/MailMerge: ") + e.message());
            m_doc = docs::WordDocument::empty();
        }
    } else {
        LogError(QStringLiteral("Modèle introuvable : %1").arg(job.modele));
        m_doc = docs::WordDocument::empty();
    }
    int index = -1;
    std::unique_ptr<DataSetMerge> data;
    // Outside any try block: an exception from here leaves GenerateAll and ends the run. If the
    // context does not open or its query is not active, data stays null and the merge runs without
    // records.
    if (OpenContext(index, QStringLiteral("doc"), job.context, {}, {}, {}, {}, {job.objectid})
        && adsl.GetItem(index)->q->isActive())
        data = std::make_unique<DataSetMerge>(*adsl.GetItem(index)->q);
    // The template's path is on top of DirStack while the fields are computed. The catch below
    // keeps a failed merge from skipping the pop.
    DirStack.push(job.modele);
    try {
        docs::mergeDocument(m_doc, data.get(), this);
        m_doc.removeMarkers(kMarker, true);
    } catch (const std::exception& e) {
        LogError(QStringLiteral("Exception/MailMerge: ") + FailureText(e));
    }
    DirStack.pop();
}

// Returns false only when the user declines to overwrite. A DOCX goes straight to its place; for
// PDF a DOCX is put in pdfDir and queued in toConvert.
bool TGenDocs::SaveResult(const QString& file, const QString& fileformat, bool AlwaysOverwrite, const QString& pdfDir,
                          QStringList& toConvert)
{
    if (QFileInfo::exists(file) && !AlwaysOverwrite
        && Ask(QStringLiteral("%1 existe déjà, l'écraser ?").arg(Filename), {Answer::Yes, Answer::No},
               MessageKind::Confirmation)
               != Answer::Yes)
        return false;
    if (fileformat == u"DOCX") {
        m_doc.save(file);
        return true;
    }
    // Numbered names keep outputs of the same name from different folders apart: the third queued
    // document is 3.docx.
    const QString docx = QDir(pdfDir).filePath(QStringLiteral("%1.docx").arg(toConvert.size() + 1));
    m_doc.save(docx);
    // Queued only after the save went through, so a failed save leaves no entry and toConvert
    // stays in step with targets in GenerateAll.
    toConvert << docx;
    return true;
}

QStringList TGenDocs::GenerateAll(const QList<GenDocsJob>& jobs, const QString& fileformat, bool AlwaysOverwrite)
{
    // Checked before anything is reset, so an unknown format leaves the previous log and counters
    // as they were.
    if (fileformat != u"DOCX" && fileformat != u"PDF")
        throw Failure(QStringLiteral("Unknown fileformat %1").arg(fileformat));
    ResetCounters();
    m_messages.clear();
    LoadDefinitions();
    QStringList names;
    // the merged DOCX of PDF documents wait here for their conversion; the
    // folder goes, whatever happens
    QTemporaryDir work;
    QStringList toConvert, targets;
    for (const GenDocsJob& job : jobs) {
        Filename = job.filename;
        mergeOne(job);
        try {
            // targets grows only when SaveResult has queued a DOCX, so entry i of both lists
            // belongs to the same document.
            if (SaveResult(job.filename, fileformat, AlwaysOverwrite, work.path(), toConvert) && fileformat == u"PDF")
                targets << job.filename;
        } catch (const std::exception& e) {
            LogError(QStringLiteral("Exception/SaveFile: ") + FailureText(e));
        }
        names << job.filename;
    }
    if (!toConvert.isEmpty()) {
        try {
            const QStringList pdfs =
                docs::PdfConverter::toPdf(toConvert, QDir(work.path()).filePath(QStringLiteral("pdf")));
            for (qsizetype i = 0; i < pdfs.size(); ++i) {
                // Neither rename nor copy replaces an existing file, so the old one has to go
                // first.
                QFile::remove(targets.at(i));
                docs::SetPdfInfo(pdfs.at(i), PdfTitle, PdfAuthor, PdfCreator);
                if (!QFile::rename(pdfs.at(i), targets.at(i)) && !QFile::copy(pdfs.at(i), targets.at(i)))
                    throw Failure(QStringLiteral("Impossible d'écrire le fichier %1").arg(targets.at(i)));
            }
        } catch (const std::exception& e) {
            LogError(QStringLiteral("Exception/SaveFile: ") + FailureText(e));
        }
    }
    return names;
}

void TGenDocs::GenerateAssembled(const QList<GenDocsJob>& jobs, const QString& fileformat, const QString& output,
                                 bool AlwaysOverwrite)
{
    if (fileformat != u"PDF") {
        AssembleDocuments(fileformat, output, {});
        return;
    }
    // Asked before the merges, so a refusal costs no work and leaves output untouched.
    if (QFileInfo::exists(output) && !AlwaysOverwrite
        && Ask(QStringLiteral("%1 existe déjà, l'écraser ?").arg(output), {Answer::Yes, Answer::No},
               MessageKind::Confirmation)
               != Answer::Yes)
        return;
    QTemporaryDir parts;
    if (!parts.isValid())
        throw Failure(QStringLiteral("Impossible de créer un dossier temporaire"));
    QList<GenDocsJob> inParts = jobs;
    for (qsizetype i = 0; i < inParts.size(); ++i)
        inParts[i].filename = QDir(parts.path()).filePath(QStringLiteral("%1.pdf").arg(i + 1));
    // Overwriting is allowed because the parts go into a fresh folder; the user was already asked
    // about output. That folder must last until the join below is done.
    const QStringList files = GenerateAll(inParts, fileformat, true);
    AssembleDocuments(fileformat, output, files);
}

// Asks nothing about an existing output; GenerateAssembled does that before it gets here.
void TGenDocs::AssembleDocuments(const QString& fileformat, const QString& output, const QStringList& files)
{
    if (fileformat == u"PDF")
        docs::JoinPdfFiles(files, output);
    else if (fileformat == u"DOCX")
        ShowMessage(QStringLiteral("Assembling DOCX documents is not supported yet. Please use PDF format"));
}

} // namespace vesk
