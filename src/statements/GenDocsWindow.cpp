/*
 * Puts a document generator into a window with a toolbar, a preview tab and a message tab. The
 * generating calls go through run, which brings up the messages, lets the engine work and then
 * refreshes log and preview, also when the engine raises. The preview gets a callback, renderPdf,
 * that supplies a PDF of the engine's current document. m_changed links the two sides: it tells
 * whether that document has moved away from the file last written, and so whether the file can be
 * shown as it is.
 */
#include "GenDocsWindow.h"

#include "shell/Prompter.h"

#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"

#include "platform/docs/PdfConverter.h"
#include "platform/docs/PdfDocumentView.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

namespace vesk {

namespace GenDocsWindow {
// Filled in by showCounters, which runs again when the language changes.
VESK_RESOURCESTRING(GenDocs, Cap_Warnings, "Avertissements : %d");
VESK_RESOURCESTRING(GenDocs, Cap_Errors, "Erreurs : %d");
} // namespace GenDocsWindow

namespace {
// An empty variable counts as not set. The constructor needs this folder while it initialises
// m_engine, before its body runs.
QString programFolder()
{
    const QString named = qEnvironmentVariable("VESK_PROGRAM_FOLDER");
    return named.isEmpty() ? QCoreApplication::applicationDirPath() : named;
}
} // namespace

TFGenDocs::TFGenDocs(db::Connection& APgConn, QWidget* parent) : QWidget(parent), m_engine(APgConn, programFolder())
{
    setObjectName(QStringLiteral("FGenDocs"));
    setWindowTitle(QStringLiteral("Générateur de documents"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    aOpen = bar->addAction(QStringLiteral("Ouvrir le document"));
    aOpen->setObjectName(QStringLiteral("aOpen"));
    aExportToPDF = bar->addAction(QStringLiteral("Export PDF"));
    aExportToPDF->setObjectName(QStringLiteral("aExportToPDF"));
    BTest = bar->addAction(QStringLiteral("Test"));
    BTest->setObjectName(QStringLiteral("BTest"));
    layout->addWidget(bar);

    tabs = new QTabWidget(this);
    // Created without a parent; addTab and the layouts take ownership of these widgets.
    auto* messages = new QWidget;
    messages->setObjectName(QStringLiteral("tsMessages"));
    auto* ml = new QVBoxLayout(messages);
    auto* box = new QGroupBox(QStringLiteral("Problèmes rencontrés"));
    box->setObjectName(QStringLiteral("gbProblems"));
    auto* bl = new QVBoxLayout(box);
    mMessages = new QPlainTextEdit;
    mMessages->setObjectName(QStringLiteral("mMessages"));
    mMessages->setReadOnly(true);
    bl->addWidget(mMessages);
    ml->addWidget(box);
    lWarnings = new QLabel;
    lErrors = new QLabel;
    ml->addWidget(lWarnings);
    ml->addWidget(lErrors);
    document = new docs::PdfDocumentView;
    document->setObjectName(QStringLiteral("doc"));
    document->setSaver([this](const QString& file) { saveDocument(file); });
    // The order matters: run selects the messages by index 1.
    tabs->addTab(document, QStringLiteral("Document généré"));
    tabs->addTab(messages, QStringLiteral("Messages"));
    layout->addWidget(tabs);
    showCounters(0, 0);
    // Rebuilds the labels from the last stored counts, since the engine sends nothing when the
    // language changes.
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this,
            [this] { showCounters(m_warnings, m_errors); });

    // The engine works in the window's own thread, so pending events are handled at each log line
    // to repaint the counters. User input is held back until later, which keeps a click from
    // starting another action in the middle of a run.
    connect(&m_engine, &TGenDocs::countersChanged, this, [this](int w, int e) {
        showCounters(w, e);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    connect(aOpen, &QAction::triggered, this, [this] {
        if (!m_engine.Filename.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(m_engine.Filename));
    });
    // Exporting can raise, and an exception must not pass from a slot into Qt's event loop.
    connect(aExportToPDF, &QAction::triggered, this, [this] { ShowFailures([this] { aExportToPDFExecute(); }); });
    connect(BTest, &QAction::triggered, this, [this] { BTestClick(); });

    QSettings s;
    // With nothing stored yet the array is empty and the window keeps its default geometry.
    // closeEvent writes the same key.
    restoreGeometry(s.value(QStringLiteral("Rapports/geometry")).toByteArray());
}

TFGenDocs::~TFGenDocs() = default;

void TFGenDocs::closeEvent(QCloseEvent* e)
{
    QSettings().setValue(QStringLiteral("Rapports/geometry"), saveGeometry());
    e->accept();
}

void TFGenDocs::showCounters(int warnings, int errors)
{
    m_warnings = warnings;
    m_errors = errors;
    lWarnings->setText(GenDocsWindow::Cap_Warnings.format({QString::number(warnings)}));
    lErrors->setText(GenDocsWindow::Cap_Errors.format({QString::number(errors)}));
}

// Brings the window in line with the engine after a run. m_changed is cleared before the view is
// marked dirty, because renderPdf reads it. With errors in the log the message tab that run
// selected stays in front.
void TFGenDocs::showResult()
{
    mMessages->setPlainText(m_engine.messages().join(u'\n'));
    m_changed = false;
    document->setFileName(m_engine.Filename);
    // shown once there is a document: the window opened alone has none
    document->setSource([this](const QString& folder) { return renderPdf(folder); });
    document->markDirty();
    if (m_engine.nbErrors == 0) {
        tabs->setCurrentWidget(document);
        document->setFocus();
    }
}

// The local object calls showResult from its destructor, so the refresh comes after f has produced
// its result and also while an exception unwinds. For that reason showResult must not let an
// exception out: it would end the program. Returning f() directly also serves calls without a
// result.
template<typename F> auto TFGenDocs::run(F&& f)
{
    tabs->setCurrentIndex(1);
    struct Show {
        TFGenDocs* w;
        ~Show() { w->showResult(); }
    } show{this};
    return f();
}

QString TFGenDocs::Generate(const QString& modele, const QString& Afilename, const QString& Context,
                            const QString& fileformat, int objectid, bool AlwaysOverwrite)
{
    return run([&] { return m_engine.Generate(modele, Afilename, Context, fileformat, objectid, AlwaysOverwrite); });
}

QStringList TFGenDocs::GenerateAll(const QList<GenDocsJob>& jobs, const QString& fileformat, bool AlwaysOverwrite)
{
    return run([&] { return m_engine.GenerateAll(jobs, fileformat, AlwaysOverwrite); });
}

void TFGenDocs::GenerateAssembled(const QList<GenDocsJob>& jobs, const QString& fileformat, const QString& output,
                                  bool AlwaysOverwrite)
{
    run([&] { m_engine.GenerateAssembled(jobs, fileformat, output, AlwaysOverwrite); });
}

// Does not go through run: joining files adds no log line and leaves the engine's document alone,
// so there is nothing to refresh.
void TFGenDocs::AssembleDocuments(const QString& fileformat, const QString& output, const QStringList& files)
{
    m_engine.AssembleDocuments(fileformat, output, files);
}

void TFGenDocs::aExportToPDFExecute()
{
    if (m_engine.Filename.isEmpty())
        return;
    const QFileInfo target(m_engine.Filename);
    const QString pdf = target.dir().filePath(target.completeBaseName() + QStringLiteral(".pdf"));
    QTemporaryDir work;
    const QString docx = QDir(work.path()).filePath(target.completeBaseName() + QStringLiteral(".docx"));
    docs::WordDocument copy = m_engine.document();
    copy.save(docx);
    const QStringList made = docs::PdfConverter::toPdf({docx}, work.path());
    // Removed only once the conversion has returned, so one that raises leaves the earlier PDF in
    // place.
    QFile::remove(pdf);
    if (!QFile::rename(made.first(), pdf) && !QFile::copy(made.first(), pdf))
        throw Failure(QStringLiteral("Impossible d'écrire le fichier %1").arg(pdf));
}

// Changes the engine's own document, not a copy, so later exports and saves see the result.
// Setting m_changed makes renderPdf convert again instead of showing the PDF on disk.
void TFGenDocs::BTestClick()
{
    docs::WordDocument& doc = m_engine.document();
    doc.removeMarkers(QStringLiteral("&&RemoveMe&&"), false);
    m_changed = true;
    document->markDirty();
}

// Returns the path of a PDF for the preview: the generated file itself, or a new conversion made
// in folder. The conversion is needed after a DOCX run, after a change in memory, or when the file
// is gone. Before any run there is no name, and "document" stands in for it.
QString TFGenDocs::renderPdf(const QString& folder)
{
    // the PDF just written is the document as it stands
    if (!m_changed && m_engine.Filename.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
        && QFileInfo::exists(m_engine.Filename))
        return m_engine.Filename;
    const QString base =
        m_engine.Filename.isEmpty() ? QStringLiteral("document") : QFileInfo(m_engine.Filename).completeBaseName();
    const QString docx = QDir(folder).filePath(base + QStringLiteral(".docx"));
    docs::WordDocument copy = m_engine.document();
    copy.save(docx);
    return docs::PdfConverter::toPdf({docx}, folder).first();
}

// The name decides the format: .pdf in any case copies the view's PDF, and every other ending gets
// a DOCX.
void TFGenDocs::saveDocument(const QString& file)
{
    if (file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        // Rendering comes first because pdfFile() is the source of the copy below.
        if (!document->render())
            throw Failure(QStringLiteral("Le document ne peut pas être converti en PDF"));
        // renderPdf may have returned the generated file itself. Saving onto that same path has to
        // stop here, or the removal below would delete the source before it is copied.
        if (QFileInfo(file).absoluteFilePath() == QFileInfo(document->pdfFile()).absoluteFilePath())
            return;
        QFile::remove(file);
        if (!QFile::copy(document->pdfFile(), file))
            throw Failure(QStringLiteral("Impossible d'écrire le fichier ") + file);
        return;
    }
    docs::WordDocument copy = m_engine.document();
    copy.save(file);
}

} // namespace vesk
