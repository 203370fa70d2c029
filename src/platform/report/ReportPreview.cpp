/*
 * Draws one page of a finished layout as an image inside a scroll area, and sends the same layout
 * to a printer or a PDF file. The toolbar, the keys and outside callers go through the same
 * setters, which store the page or zoom and call render(). That draws the image and ends in
 * updateControls(), which writes the state back into the toolbar with signals blocked, so control
 * does not loop. Pages count from 0 in here and from 1 in the page box and for printing.
 */
#include "ReportPreview.h"

#include "Render.h"
#include "Report.h"

#include "platform/i18n/ResourceString.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace vesk::report {

namespace {
VESK_RESOURCESTRING(ReportPreview, Cap_Preview, "Aperçu");
VESK_RESOURCESTRING(ReportPreview, Cap_Print, "Imprimer");
VESK_RESOURCESTRING(ReportPreview, Cap_ExportPdf, "Exporter en PDF");
VESK_RESOURCESTRING(ReportPreview, Hint_FirstPage, "Première page");
VESK_RESOURCESTRING(ReportPreview, Hint_PreviousPage, "Page précédente");
VESK_RESOURCESTRING(ReportPreview, Hint_NextPage, "Page suivante");
VESK_RESOURCESTRING(ReportPreview, Hint_LastPage, "Dernière page");
VESK_RESOURCESTRING(ReportPreview, Cap_Close, "Fermer");
VESK_RESOURCESTRING(ReportPreview, Msg_PdfFilter, "Documents PDF (*.pdf)");
VESK_RESOURCESTRING(ReportPreview, Msg_NoPage, "Le rapport n'a aucune page");
// The %s takes the saved file's path, which onExport() passes in native separators.
VESK_RESOURCESTRING(ReportPreview, Msg_Saved, "Le document a été enregistré dans %s");
} // namespace

namespace {
struct ZoomChoice {
    const char* label;
    ReportPreview::ZoomMode mode;
    // Read for Fixed entries only; the fitting modes work their factor out in render().
    double factor;
};
// The order is that of the zoom box's entries: an index in the box is an index in here, and the
// constructor selects entry 4, the 100 % that matches the initial m_zoom of 1.
const ZoomChoice kZooms[] = {
    {"Page entière", ReportPreview::ZoomMode::WholePage, 0},
    {"Largeur de page", ReportPreview::ZoomMode::PageWidth, 0},
    {"50 %", ReportPreview::ZoomMode::Fixed, 0.5},
    {"75 %", ReportPreview::ZoomMode::Fixed, 0.75},
    {"100 %", ReportPreview::ZoomMode::Fixed, 1},
    {"150 %", ReportPreview::ZoomMode::Fixed, 1.5},
    {"200 %", ReportPreview::ZoomMode::Fixed, 2},
};
} // namespace

ReportPreview::ReportPreview(PreparedReport report, QWidget* parent) : QDialog(parent), m_report(std::move(report))
{
    setWindowTitle(m_report.title.isEmpty() ? Cap_Preview.text()
                                            : Cap_Preview.text() + QStringLiteral(" - ") + m_report.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(900, 1000);

    auto* bar = new QToolBar(this);
    bar->addAction(Cap_Print.text(), this, &ReportPreview::onPrint)->setObjectName(QStringLiteral("aPrint"));
    bar->addAction(Cap_ExportPdf.text(), this, &ReportPreview::onExport)->setObjectName(QStringLiteral("aExportPdf"));
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("cbZoom"));
    for (const ZoomChoice& z : kZooms)
        m_zoomBox->addItem(QString::fromUtf8(z.label));
    m_zoomBox->setCurrentIndex(4);
    bar->addWidget(m_zoomBox);
    // activated fires on the user's choice only, not when updateControls() sets the index.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) {
        const ZoomChoice& z = kZooms[i];
        if (z.mode == ZoomMode::Fixed)
            setZoom(z.factor);
        else
            setZoomMode(z.mode);
    });
    bar->addSeparator();
    m_first = bar->addAction(QStringLiteral("|<"), this, &ReportPreview::firstPage);
    m_first->setToolTip(Hint_FirstPage.text());
    m_prev = bar->addAction(QStringLiteral("<"), this, &ReportPreview::previousPage);
    m_prev->setToolTip(Hint_PreviousPage.text());
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("sePage"));
    // An empty report still gets the range 1 to 1.
    m_pageBox->setRange(1, std::max(1, pageCount()));
    bar->addWidget(m_pageBox);
    m_pageTotal = new QLabel(bar);
    bar->addWidget(m_pageTotal);
    // Connected after setRange(), which moves the box from its initial 0 to 1 and emits
    // valueChanged: setCurrentPage() would then render while m_view is still null.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { setCurrentPage(v - 1); });
    m_next = bar->addAction(QStringLiteral(">"), this, &ReportPreview::nextPage);
    m_next->setToolTip(Hint_NextPage.text());
    m_last = bar->addAction(QStringLiteral(">|"), this, &ReportPreview::lastPage);
    m_last->setToolTip(Hint_LastPage.text());
    bar->addSeparator();
    bar->addAction(Cap_Close.text(), this, &QDialog::close);

    m_view = new QLabel;
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setObjectName(QStringLiteral("pageView"));
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    // The label fills the viewport, so a small page is centred, and a page larger than the
    // viewport scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_scroll, 1);

    // Default hooks, which a caller may replace, or clear: they are tested before use.
    askExportFileName = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, Cap_ExportPdf.text(), suggested, Msg_PdfFilter.text());
    };
    showError = [this](const QString& message) { QMessageBox::warning(this, windowTitle(), message); };
    showDone = [this](const QString& message) { QMessageBox::information(this, Cap_ExportPdf.text(), message); };

    // Comes last, since it needs the view and the toolbar's controls. The mode is still Fixed, so
    // the viewport's size, not settled before the window shows, plays no part.
    render();
}

ReportPreview::~ReportPreview() = default;

// Logical dots per inch, so that 100 % follows the desktop's scaling; 96 when there is no screen.
double ReportPreview::screenDpi() const
{
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    return s ? s->logicalDotsPerInch() : 96;
}

void ReportPreview::setCurrentPage(int index)
{
    // Clamping lets previousPage() and nextPage() step without checks: on the last of 3 pages,
    // next asks for index 3, gets 2 and returns below. With no pages the index is 0.
    index = std::clamp(index, 0, std::max(0, pageCount() - 1));
    if (index == m_page && !m_image.isNull())
        return;
    m_page = index;
    render();
}

void ReportPreview::setZoom(double factor)
{
    m_mode = ZoomMode::Fixed;
    // The limits bound the size of the image that render() allocates.
    m_zoom = std::clamp(factor, 0.1, 8.0);
    render();
}

void ReportPreview::setZoomMode(ZoomMode mode)
{
    m_mode = mode;
    render();
}

void ReportPreview::render()
{
    // Without pages there is nothing to index in m_report.pages; the message replaces the image,
    // and the controls are still refreshed.
    if (pageCount() == 0) {
        m_image = {};
        m_view->setText(Msg_NoPage.text());
        updateControls();
        return;
    }
    const QSizeF mm = m_report.pages[size_t(m_page)].size();
    const double dpi = screenDpi();
    if (m_mode != ZoomMode::Fixed) {
        // The 16 pixels keep a fitted page clear of the viewport's edges.
        const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
        // Room divided by the page's size in pixels at 100 %. A page 210 mm wide at 96 dpi takes
        // 210 / 25.4 * 96 = 794 pixels, so 884 pixels of room give a zoom of 1.11.
        const double byWidth = room.width() / (mm.width() / 25.4 * dpi);
        const double byHeight = room.height() / (mm.height() / 25.4 * dpi);
        // The smaller ratio makes both sides fit. The floor of 0.1 also covers a viewport under 16
        // pixels, where the room is negative. The result is kept in m_zoom, so zoom() reports the
        // fitted factor.
        m_zoom = std::max(0.1, m_mode == ZoomMode::PageWidth ? byWidth : std::min(byWidth, byHeight));
    }
    m_image = renderPage(m_report, m_page, dpi * m_zoom);
    m_view->setPixmap(QPixmap::fromImage(m_image));
    updateControls();
}

void ReportPreview::updateControls()
{
    const int n = pageCount();
    // setRange() and setValue() would otherwise emit valueChanged and enter setCurrentPage() again
    // from within render().
    const QSignalBlocker block(m_pageBox);
    m_pageBox->setRange(1, std::max(1, n));
    m_pageBox->setValue(m_page + 1);
    m_pageTotal->setText(QStringLiteral(" / %1 ").arg(n));
    m_first->setEnabled(m_page > 0);
    m_prev->setEnabled(m_page > 0);
    m_next->setEnabled(m_page + 1 < n);
    m_last->setEnabled(m_page + 1 < n);
    const QSignalBlocker blockZoom(m_zoomBox);
    for (int i = 0; i < int(std::size(kZooms)); ++i)
        if (kZooms[i].mode == m_mode && (m_mode != ZoomMode::Fixed || std::abs(kZooms[i].factor - m_zoom) < 1e-6))
            m_zoomBox->setCurrentIndex(i);
}

QImage ReportPreview::pageImage() const
{
    return m_image;
}

// Only a ReportError becomes a message and false; other exceptions pass through to the caller.
bool ReportPreview::exportPdf(const QString& fileName)
{
    try {
        writePdf(m_report, fileName);
        return true;
    } catch (const ReportError& e) {
        if (showError)
            showError(e.message());
    }
    return false;
}

bool ReportPreview::print(QPrinter& printer, int from, int to)
{
    try {
        printer.setDocName(m_report.title);
        renderTo(m_report, printer, from, to);
        return true;
    } catch (const ReportError& e) {
        if (showError)
            showError(e.message());
    }
    return false;
}

void ReportPreview::onPrint()
{
    if (pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // 1 to 0 means the whole report, and stays so unless the dialog chose a range or the current
    // page.
    int from = 1, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        // m_page counts from 0, print() from 1.
        from = to = m_page + 1;
    }
    print(printer, from, to);
}

void ReportPreview::onExport()
{
    if (!askExportFileName)
        return;
    QString suggested = m_report.title.isEmpty() ? QStringLiteral("rapport") : m_report.title;
    // Replaces characters that Windows refuses in file names: "Ventes 01/02" is suggested as
    // "Ventes 01_02.pdf".
    suggested.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|]")), QStringLiteral("_"));
    const QString name = askExportFileName(suggested + QStringLiteral(".pdf"));
    // An empty name means the dialog was cancelled. A failed export has already shown its error,
    // so showDone is skipped.
    if (!name.isEmpty() && exportPdf(name) && showDone)
        showDone(Msg_Saved.format({QDir::toNativeSeparators(name)}));
}

void ReportPreview::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // A fixed zoom does not depend on the window's size, so its image stays valid.
    if (m_mode != ZoomMode::Fixed)
        render();
}

void ReportPreview::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_PageUp: previousPage(); return;
    case Qt::Key_Home:
        // Home and End need Ctrl to change page; alone they go on to QDialog, as do other keys
        // such as Escape, which closes the window.
        if (e->modifiers() & Qt::ControlModifier) {
            firstPage();
            return;
        }
        break;
    case Qt::Key_End:
        if (e->modifiers() & Qt::ControlModifier) {
            lastPage();
            return;
        }
        break;
    default: break;
    }
    QDialog::keyPressEvent(e);
}

ReportPreview* ShowPreview(PreparedReport report, bool modal, QWidget* parent)
{
    auto* w = new ReportPreview(std::move(report), parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    if (modal) {
        // exec() honours WA_DeleteOnClose and deletes the dialog before it returns, so w is
        // dangling here and null is returned.
        w->exec();
        return nullptr;
    }
    w->show();
    return w;
}

} // namespace vesk::report
