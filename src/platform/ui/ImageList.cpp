/*
 * Turns a glyph index into a QIcon whose picture is drawn by code on request. ImageList::icon
 * checks the index against the Indexes table and hands it to a GlyphEngine. When Qt asks for a
 * paint or a pixmap, the engine maps the 16-unit grid onto the target rectangle and calls
 * drawGlyph, which picks the drawing by index. Pens carries the painter and the disabled flag
 * through the helpers, so greying happens in one place. A new glyph needs an enumerator, a case in
 * drawGlyph and an entry in Indexes.
 */
#include "ImageList.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <array>

namespace vesk::ui {

namespace {

// Every glyph is drawn on a 16 × 16 grid; the engine scales it to the size
// asked for and greys it for a disabled button.
struct Pens {
    QPainter& p;
    bool disabled;
    QColor c(QColor color) const
    {
        if (!disabled)
            return color;
        // Green (46, 139, 60) becomes grey 94 and Red (200, 40, 40) grey 95, so disabled glyphs
        // differ by shape and not by hue; alpha 140 lets the background through.
        const int g = qGray(color.rgb());
        return QColor(g, g, g, 140);
    }
    // stroke and fill each set both pen and brush, so a step does not inherit the fill or outline
    // of the step before it.
    void stroke(QColor color, qreal width) const
    {
        p.setPen(QPen(c(color), width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    void fill(QColor color, QColor outline = {}) const
    {
        // An invalid colour, the default argument, means no outline.
        p.setPen(outline.isValid() ? QPen(c(outline), 1) : Qt::NoPen);
        p.setBrush(c(color));
    }
};

const QColor Green(46, 139, 60), Red(200, 40, 40), Blue(40, 100, 190), Ink(60, 60, 60), Paper(252, 252, 248),
    Gold(220, 170, 40);

// The top right corner is cut by 3 units on both axes: for {4, 1.5, 8, 5} the cut runs from (9,
// 1.5) to (12, 4.5).
void page(const Pens& d, QRectF r)
{
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    d.fill(Paper, Ink);
    d.p.drawPath(path);
}

void plus(const Pens& d, QPointF c, qreal half, qreal width, QColor color)
{
    d.stroke(color, width);
    d.p.drawLine(QPointF(c.x() - half, c.y()), QPointF(c.x() + half, c.y()));
    d.p.drawLine(QPointF(c.x(), c.y() - half), QPointF(c.x(), c.y() + half));
}

// dir must have length 1, as it scales the head: tip (13, 8) with dir (1, 0) gives n (0, 1) and
// the back corners (10, 10.2) and (10, 5.8).
void arrowHead(const Pens& d, QPointF tip, QPointF dir, QColor color)
{
    const QPointF n(-dir.y(), dir.x());
    d.fill(color);
    d.p.drawPolygon(QPolygonF{tip, tip - dir * 3 + n * 2.2, tip - dir * 3 - n * 2.2});
}

// Later shapes cover earlier ones, so the order of the calls within a case matters. An index
// without a case paints nothing.
void drawGlyph(int index, const Pens& d)
{
    QPainter& p = d.p;
    switch (index) {
    case ImageList::Add: plus(d, {8, 8}, 5.5, 3, Green); break;
    case ImageList::Edit: {
        d.fill(Gold, Ink);
        p.drawPolygon(QPolygonF{{3, 11}, {11, 3}, {13, 5}, {5, 13}});
        d.fill(Ink);
        p.drawPolygon(QPolygonF{{3, 11}, {5, 13}, {2, 14}});
        break;
    }
    case ImageList::Delete:
        d.stroke(Red, 3);
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        break;
    case ImageList::Refresh:
        d.stroke(Blue, 2);
        // Arc angles count in sixteenths of a degree, counter-clockwise from three o'clock: this
        // one starts at the top and ends at the right, leaving the upper right quarter open for
        // the arrow.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        arrowHead(d, {11.5, 2.2}, {1, 0}, Blue);
        break;
    case ImageList::Search:
        d.stroke(Ink, 1.5);
        p.drawEllipse(QRectF(2, 2, 8, 8));
        d.stroke(Ink, 3);
        p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
        break;
    case ImageList::Group:
        // Back to front: i = 2 lies at (6, 2), and the tinted i = 0 comes last at (2, 5), on top.
        for (int i = 2; i >= 0; --i) {
            d.fill(i == 0 ? QColor(250, 220, 120) : Paper, Ink);
            p.drawRect(QRectF(2 + i * 2, 5 - i * 1.5, 9, 8));
        }
        break;
    case ImageList::Payment:
        d.fill(Gold, Ink);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        d.stroke(Ink, 1.2);
        p.drawArc(QRectF(5, 4.5, 7, 7), 45 * 16, 270 * 16);
        p.drawLine(QPointF(4, 7), QPointF(9, 7));
        p.drawLine(QPointF(4, 9), QPointF(9, 9));
        break;
    case ImageList::NewContract:
        page(d, {2, 1.5, 10, 13});
        d.stroke(Ink, 1);
        for (qreal y : {5.0, 7.5, 10.0})
            p.drawLine(QPointF(4, y), QPointF(9, y));
        plus(d, {12, 12}, 3, 2, Green);
        break;
    case ImageList::Print:
        page(d, {4, 1.5, 8, 5});
        d.fill(QColor(170, 170, 170), Ink);
        p.drawRect(QRectF(1.5, 6.5, 13, 5.5));
        // Drawn after the grey body, which ends at 12, so that the sheet overlaps it from 10 down.
        page(d, {4, 10, 8, 4.5});
        break;
    case ImageList::Certificate:
        d.stroke(Ink, 1.8);
        p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
        p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
        p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
        d.fill(Gold, Ink);
        p.drawRect(QRectF(3, 7.5, 10, 7));
        break;
    case ImageList::Duplicate:
        page(d, {5, 1.5, 9, 11});
        page(d, {2, 4.5, 9, 10});
        break;
    case ImageList::Save:
        d.fill(Blue, Ink);
        p.drawRect(QRectF(2, 2, 12, 12));
        d.fill(Paper);
        p.drawRect(QRectF(4, 2.5, 8, 4.5));
        d.fill(QColor(200, 200, 200));
        p.drawRect(QRectF(5, 9.5, 6, 4.5));
        break;
    case ImageList::Filter:
        d.fill(QColor(90, 140, 210), Ink);
        p.drawPolygon(QPolygonF{{1.5, 2.5}, {14.5, 2.5}, {9.5, 8}, {9.5, 13.5}, {6.5, 12}, {6.5, 8}});
        break;
    case ImageList::CollapseAll:
    case ImageList::ExpandAll:
        d.fill(Paper, Ink);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        d.stroke(Ink, 1.8);
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
        if (index == ImageList::ExpandAll)
            p.drawLine(QPointF(8, 5), QPointF(8, 11));
        break;
    case ImageList::Spreadsheet:
        d.fill(QColor(232, 245, 233), Green);
        p.drawRect(QRectF(1.5, 2.5, 13, 11));
        d.stroke(Green, 1);
        for (qreal y : {5.5, 8.5, 11.0})
            p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
        for (qreal x : {5.5, 10.0})
            p.drawLine(QPointF(x, 2.5), QPointF(x, 13.5));
        break;
    case ImageList::Document:
        page(d, {2.5, 1.5, 11, 13});
        d.stroke(Blue, 1.2);
        for (qreal y : {5.0, 7.5, 10.0, 12.5})
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        break;
    case ImageList::FitWidths:
        d.stroke(Ink, 1.5);
        p.drawLine(QPointF(1.5, 2), QPointF(1.5, 14));
        p.drawLine(QPointF(14.5, 2), QPointF(14.5, 14));
        d.stroke(Blue, 1.5);
        // Ends one unit short of the arrow tips at 3 and 13, so that the round caps do not reach
        // past them.
        p.drawLine(QPointF(4, 8), QPointF(12, 8));
        arrowHead(d, {3, 8}, {-1, 0}, Blue);
        arrowHead(d, {13, 8}, {1, 0}, Blue);
        break;
    case ImageList::View:
        d.fill(Paper, Ink);
        p.drawEllipse(QRectF(1, 4, 14, 8));
        d.fill(Blue);
        p.drawEllipse(QRectF(5.5, 5.5, 5, 5));
        break;
    case ImageList::Invoice:
        page(d, {2.5, 1.5, 11, 13});
        d.stroke(Green, 1.3);
        p.drawArc(QRectF(6, 5, 6, 6), 45 * 16, 270 * 16);
        p.drawLine(QPointF(5, 7.3), QPointF(9, 7.3));
        p.drawLine(QPointF(5, 8.9), QPointF(9, 8.9));
        break;
    default: break;
    }
}

class GlyphEngine final : public QIconEngine {
public:
    explicit GlyphEngine(int index) : m_index(index) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // The painter is the caller's: restore() puts its hint, transform, pen and brush back.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The largest centred square: a 32 × 20 rectangle gives side 20, a shift of 6 to the right
        // and a scale of 1.25.
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2);
        painter->scale(side / 16.0, side / 16.0);
        // Active and Selected look like Normal, and the on/off state is ignored.
        drawGlyph(m_index, Pens{*painter, mode == QIcon::Disabled});
        painter->restore();
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap pm(size);
        // A new QPixmap starts with undefined pixels, and the glyphs leave much of the square
        // unpainted.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        paint(&p, QRect(QPoint(0, 0), size), mode, state);
        return pm;
    }
    QIconEngine* clone() const override { return new GlyphEngine(m_index); }

private:
    int m_index;
};

// Has to match the cases of drawGlyph: an index listed here without a case gives an icon that is
// not null but blank, and a case missing here cannot be reached through icon().
constexpr std::array Indexes{ImageList::Add,      ImageList::Edit,        ImageList::Delete,    ImageList::Refresh,
                             ImageList::Search,   ImageList::Group,       ImageList::Payment,   ImageList::NewContract,
                             ImageList::Print,    ImageList::Certificate, ImageList::Duplicate, ImageList::Save,
                             ImageList::Filter,   ImageList::CollapseAll, ImageList::ExpandAll, ImageList::Spreadsheet,
                             ImageList::Document, ImageList::FitWidths,   ImageList::View,      ImageList::Invoice};

} // namespace

const ImageList& ImageList::general()
{
    static const ImageList list;
    return list;
}

bool ImageList::hasGlyph(int index) const
{
    return std::find(Indexes.begin(), Indexes.end(), index) != Indexes.end();
}

QList<int> ImageList::indexes() const
{
    return QList<int>(Indexes.begin(), Indexes.end());
}

QIcon ImageList::icon(int index) const
{
    // The QIcon takes ownership of the engine.
    return hasGlyph(index) ? QIcon(new GlyphEngine(index)) : QIcon();
}

} // namespace vesk::ui
