/*
 * Turns pages measured in millimetres into device pixels and paints their items in list order, so
 * a later item covers an earlier one. Both renderTo and renderPage end in paintPage and differ in
 * where the scale k, in pixels per millimetre, comes from: the device's resolution or the
 * requested dpi. writePdf wraps renderTo in a save file. Failures in renderTo and writePdf surface
 * as ReportError, while renderPage answers a bad index with a null image.
 */
#include "Render.h"

#include "Report.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cmath>

namespace vesk::report {

namespace {

QRectF toDevice(const QRectF& mm, double k)
{
    return QRectF(mm.left() * k, mm.top() * k, mm.width() * k, mm.height() * k);
}

void drawFrame(QPainter& p, const QRectF& r, const Frame& f, double k)
{
    if (!f.any())
        return;
    QPen pen(f.color);
    // A thin line never drops below one device pixel: 0.2 mm at 96 dpi would be 0.76 pixels and is
    // raised to 1.
    pen.setWidthF(std::max(1.0, f.width * k));
    p.setPen(pen);
    if (f.top)
        p.drawLine(r.topLeft(), r.topRight());
    if (f.bottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
    if (f.left)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (f.right)
        p.drawLine(r.topRight(), r.bottomRight());
}

// Fonts resolved once per style while a page is painted.
class FontCache {
public:
    // Only the latest style is remembered, and it is recognised by address, not by content. A
    // style must therefore stay alive and unchanged while the cache is in use; the page's items
    // hold theirs for the whole of paintPage.
    const QFont& font(const Style& s)
    {
        if (&s != m_style) {
            m_style = &s;
            m_font = s.qfont();
        }
        return m_font;
    }

private:
    const Style* m_style = nullptr;
    QFont m_font;
};

// Needs an item with a style. The background goes first and the frame last, so neither the fill
// nor the text covers the frame.
void drawText(QPainter& p, const PreparedItem& item, double k, FontCache& fonts)
{
    const Style& s = *item.style;
    const QRectF r = toDevice(item.rect, k);
    if (s.background.isValid())
        p.fillRect(r, s.background);
    if (!item.text.isEmpty()) {
        const QRectF inner = r.adjusted(s.padding * k, 0, -s.padding * k, 0);
        p.save();
        // The clip leaves half a millimetre above and below so that tall letters in a tight row
        // are not cut, but stops at the sides to keep long text out of the next column. The save
        // and restore around it keep it from reaching later items.
        p.setClipRect(r.adjusted(0, -0.5 * k, 0, 0.5 * k));
        if (item.html) {
            QTextDocument doc;
            // Must come before the layout is computed: point sizes are then measured at the
            // target's resolution, matching the pixel width set below.
            doc.documentLayout()->setPaintDevice(p.device());
            doc.setDefaultFont(s.qfont());
            doc.setDocumentMargin(0);
            doc.setHtml(item.text);
            doc.setTextWidth(inner.width());
            p.translate(inner.topLeft());
            doc.drawContents(&p);
        } else {
            p.setFont(fonts.font(s));
            p.setPen(s.color);
            p.drawText(inner, int(s.alignment) | (s.wordWrap ? int(Qt::TextWordWrap) : 0), item.text);
        }
        p.restore();
    }
    drawFrame(p, r, s.frame, k);
}

QPageLayout layoutOf(const PreparedPage& page)
{
    // The paper goes in unturned because the orientation turns it. Margins are zero since item
    // positions count from the paper's corner.
    return QPageLayout(QPageSize(page.paper, QPageSize::Millimeter),
                       page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

} // namespace

void paintPage(QPainter& p, const PreparedPage& page, double k)
{
    FontCache fonts;
    for (const PreparedItem& item : page.items) {
        switch (item.kind) {
        case PreparedItem::Kind::Text: drawText(p, item, k, fonts); break;
        case PreparedItem::Kind::Line: {
            QPen pen(item.lineColor);
            pen.setWidthF(std::max(1.0, item.lineWidth * k));
            p.setPen(pen);
            const QRectF r = toDevice(item.rect, k);
            p.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case PreparedItem::Kind::Box: {
            const QRectF r = toDevice(item.rect, k);
            if (item.style && item.style->background.isValid())
                p.fillRect(r, item.style->background);
            if (item.style)
                drawFrame(p, r, item.style->frame, k);
            break;
        }
        case PreparedItem::Kind::Picture: {
            QRectF r = toDevice(item.rect, k);
            if (item.keepAspect) {
                // The picture takes the largest size that fits and stays at the top-left corner:
                // 200 by 100 pixels in a 40 by 40 area become 40 by 20.
                const QSizeF s = QSizeF(item.image.size()).scaled(r.size(), Qt::KeepAspectRatio);
                r = QRectF(r.topLeft(), s);
            }
            p.drawImage(r, item.image);
            break;
        }
        }
    }
}

void renderTo(const PreparedReport& report, QPagedPaintDevice& device, int from, int to)
{
    const int n = report.pageCount();
    // Of 5 pages, a request for 4 to 9 paints 4 and 5, and one starting at 6 throws.
    if (to <= 0 || to > n)
        to = n;
    from = std::max(from, 1);
    if (n == 0 || from > to)
        throw ReportError(QStringLiteral("Le rapport n'a aucune page à imprimer"));
    // The first page opens when the painter begins, so its layout has to be set before that; later
    // layouts are set before newPage for the same reason.
    if (!device.setPageLayout(layoutOf(report.pages[size_t(from - 1)])))
        throw ReportError(QStringLiteral("Le périphérique refuse le format de page du rapport"));
    QPainter p;
    if (!p.begin(&device))
        throw ReportError(QStringLiteral("Impossible d'imprimer le rapport sur ce périphérique"));
    for (int i = from; i <= to; ++i) {
        const PreparedPage& page = report.pages[size_t(i - 1)];
        if (i > from) {
            device.setPageLayout(layoutOf(page));
            if (!device.newPage()) {
                p.end();
                throw ReportError(QStringLiteral("Impossible de commencer la page %1 du rapport").arg(i));
            }
        }
        paintPage(p, page, device.logicalDpiX() / 25.4);
    }
    if (!p.end())
        throw ReportError(QStringLiteral("L'impression du rapport a échoué"));
}

void writePdf(const PreparedReport& report, const QString& fileName)
{
    // Data goes to a temporary file until commit, so an exception from renderTo leaves an existing
    // file untouched.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(fileName, file.errorString()));
    {
        // The inner scope destroys the writer before the commit, while its file is still open.
        QPdfWriter writer(&file);
        writer.setResolution(600);
        writer.setTitle(report.title);
        writer.setCreator(QStringLiteral("Vesk"));
        renderTo(report, writer);
    }
    if (!file.commit())
        throw ReportError(QStringLiteral("Impossible d'écrire le fichier %1 : %2").arg(fileName, file.errorString()));
}

QImage renderPage(const PreparedReport& report, int index, double dpi)
{
    if (index < 0 || index >= report.pageCount())
        return {};
    const PreparedPage& page = report.pages[size_t(index)];
    const double k = dpi / 25.4;
    const QSizeF mm = page.size();
    // Rounded up so that no part of the page is lost: 210 by 297 mm at 96 dpi is 793.7 by 1122.5
    // and gives 794 by 1123 pixels.
    QImage img(int(std::ceil(mm.width() * k)), int(std::ceil(mm.height() * k)), QImage::Format_RGB32);
    // Fonts are sized in points, so the image must carry the same resolution as k before the
    // painter starts, or text would not match the boxes around it.
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(p, page, k);
    return img;
}

} // namespace vesk::report
