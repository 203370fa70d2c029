/*
 * Shows a document as PDF pages and prints, previews and saves it. m_dirty says that the loaded
 * PDF is out of date, m_pending that a rendering is already queued. markDirty() and showEvent()
 * queue render(), which has the source write a PDF into a fresh temporary folder and loads it into
 * m_document; the view and print() both draw from there. Saving bypasses the PDF and calls the
 * saver, so setSaver() has to come before save() or saveAs(), as setSource() has to before
 * render().
 */
#include "PdfDocumentView.h"

#include "platform/core/Failure.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk::docs {

namespace {
VESK_RESOURCESTRING(PdfDocumentView, Err_CannotShow, "Le document ne peut pas être affiché : %s");
} // namespace

PdfDocumentView::PdfDocumentView(QWidget* parent) : QWidget(parent), m_printer(QPrinter::HighResolution)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    toolBar = new QToolBar(this);
    aSave = toolBar->addAction(QStringLiteral("Enregistrer"));
    aSave->setObjectName(QStringLiteral("aSave"));
    aSaveAs = toolBar->addAction(QStringLiteral("Enregistrer sous..."));
    aSaveAs->setObjectName(QStringLiteral("aSaveAs"));
    toolBar->addSeparator();
    aPrint = toolBar->addAction(QStringLiteral("Imprimer..."));
    aPrint->setObjectName(QStringLiteral("aPrint"));
    aPrintPreview = toolBar->addAction(QStringLiteral("Aperçu avant impression"));
    aPrintPreview->setObjectName(QStringLiteral("aPrintPreview"));
    aPageSetup = toolBar->addAction(QStringLiteral("Mise en page..."));
    aPageSetup->setObjectName(QStringLiteral("aPageSetup"));
    layout->addWidget(toolBar);
    m_problem = new QLabel(this);
    m_problem->setWordWrap(true);
    m_problem->hide();
    // the problem said in the language chosen since
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] {
        // the document that could not be shown is tried again: its
        // failure, if it fails again, said in the new language
        if (!m_problemDetail.isEmpty())
            render();
    });
    layout->addWidget(m_problem);
    m_document = new QPdfDocument(this);
    m_view = new QPdfView(this);
    m_view->setDocument(m_document);
    m_view->setPageMode(QPdfView::PageMode::MultiPage);
    m_view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    layout->addWidget(m_view, 1);

    // Wraps a command so that an exception ends as a message in the view: it must not travel out
    // of a slot through Qt's event loop. The command is copied into the returned lambda, which
    // outlives the constructor.
    auto guarded = [this](auto f) {
        return [this, f] {
            try {
                f();
            } catch (const std::exception& e) {
                showProblem(QString::fromUtf8(e.what()));
            }
        };
    };
    connect(aPrint, &QAction::triggered, this, guarded([this] {
                // The view may never have been rendered, or be stale, when the command is chosen;
                // render() returns at once if the PDF is up to date.
                if (!render())
                    return;
                QPrintDialog dialog(&m_printer, this);
                if (dialog.exec() == QDialog::Accepted)
                    print(m_printer);
            }));
    connect(aPrintPreview, &QAction::triggered, this, guarded([this] {
                if (!render())
                    return;
                QPrintPreviewDialog preview(&m_printer, this);
                // The preview asks for the whole document again whenever its settings change, so
                // print() must be repeatable on the same printer.
                connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) { print(*p); });
                preview.exec();
            }));
    // The three printing commands share m_printer, so what is set here holds for the next print
    // and preview.
    connect(aPageSetup, &QAction::triggered, this, guarded([this] {
                QPageSetupDialog dialog(&m_printer, this);
                dialog.exec();
            }));
    connect(aSave, &QAction::triggered, this, guarded([this] { save(); }));
    connect(aSaveAs, &QAction::triggered, this, guarded([this] {
                const QString file =
                    QFileDialog::getSaveFileName(this, QStringLiteral("Enregistrer sous"), m_file,
                                                 QStringLiteral("Document Word (*.docx);;Document PDF (*.pdf)"));
                if (!file.isEmpty())
                    saveAs(file);
            }));
}

PdfDocumentView::~PdfDocumentView() = default;

void PdfDocumentView::setSource(Source source)
{
    m_source = std::move(source);
    markDirty();
}

void PdfDocumentView::markDirty()
{
    m_dirty = true;
    // The null event means "only queue the rendering": there is no real show event to pass to
    // QWidget.
    if (isVisible())
        showEvent(nullptr);
}

void PdfDocumentView::showEvent(QShowEvent* event)
{
    if (event)
        QWidget::showEvent(event);
    // later, once the window is settled: a window closed at once renders nothing
    if (!m_dirty || m_pending || !m_source)
        return;
    // Several markDirty() calls before the timer fires share one rendering.
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        // Checked again because render() may have been called directly, or the view hidden, in the
        // meantime. A hidden view stays dirty and queues anew when next shown.
        if (m_dirty && isVisible())
            render();
    });
}

void PdfDocumentView::showProblem(const QString& text)
{
    // Cleared for every problem, so that a language change renders again only when the message
    // shown is about rendering.
    m_problemDetail.clear();
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

void PdfDocumentView::showRenderProblem(const QString& detail)
{
    showProblem(Err_CannotShow.format({detail}));
    // Must follow showProblem(), which clears the detail.
    m_problemDetail = detail;
}

bool PdfDocumentView::render()
{
    if (!m_dirty)
        return true;
    if (!m_source)
        return false;
    // The old PDF is closed before its folder goes: assigning m_work deletes the previous
    // temporary folder with its contents.
    m_document->close();
    m_work = std::make_unique<QTemporaryDir>();
    try {
        m_pdf = m_source(m_work->path());
    } catch (const std::exception& e) {
        // m_dirty stays set on failure, so the next show, command or language change tries again.
        showRenderProblem(QString::fromUtf8(e.what()));
        return false;
    }
    if (m_document->load(m_pdf) != QPdfDocument::Error::None) {
        showRenderProblem(m_pdf);
        return false;
    }
    // Removes the message of an earlier failed attempt, with its detail.
    showProblem({});
    m_dirty = false;
    return true;
}

int PdfDocumentView::pageCount() const
{
    return m_document->pageCount();
}

void PdfDocumentView::print(QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw Failure(QStringLiteral("L'impression n'a pas pu commencer"));
    const QRect area = painter.viewport();
    for (int page = 0; page < m_document->pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        // each page at the printer's resolution, as large as the page allows
        QSizeF size = m_document->pagePointSize(page) * printer.resolution() / 72.0;
        size.scale(area.size(), Qt::KeepAspectRatio);
        const QImage image = m_document->render(page, size.toSize());
        painter.drawImage(QRect(area.topLeft(), image.size()), image);
    }
    painter.end();
}

void PdfDocumentView::save()
{
    if (m_file.isEmpty())
        throw Failure(QStringLiteral("Le document n'a pas de nom de fichier"));
    saveAs(m_file);
}

void PdfDocumentView::saveAs(const QString& file)
{
    if (!m_saver)
        throw Failure(QStringLiteral("Le document ne peut pas être enregistré"));
    m_saver(file);
    // Taken over only once the saver has returned: if it raises, save() keeps writing to the
    // former name.
    m_file = file;
}

} // namespace vesk::docs
