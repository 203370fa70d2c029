#pragma once
// A laid-out report: pages of positioned items (texts, lines, boxes,
// pictures) in millimetres from the page's top-left corner, ready to be
// painted on a PDF writer, a printer or an image.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vesk::report {

// The lines drawn around an element.
struct Frame {
    bool left = false, top = false, right = false, bottom = false;
    double width = 0.2; // mm
    QColor color = Qt::black;

    bool any() const { return left || top || right || bottom; }
    static Frame all() { return {true, true, true, true}; }
    static Frame under() { return {false, false, false, true}; }
};

// How a text or box looks. Built by chaining: Style().bold().right().fill(0xE9E9E9).
struct Style {
    QString family = QStringLiteral("Arial");
    double pointSize = 9;
    bool isBold = false, isItalic = false, isUnderline = false;
    bool narrow = false; // a condensed face of the family
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor color = Qt::black;
    QColor background; // invalid: none
    bool wordWrap = false;
    Frame frame;
    double padding = 0.5; // mm, left and right of the text

    Style font(const QString& f, double size) const
    {
        Style s = *this;
        s.family = f;
        s.pointSize = size;
        return s;
    }
    Style size(double points) const
    {
        Style s = *this;
        s.pointSize = points;
        return s;
    }
    Style bold(bool on = true) const
    {
        Style s = *this;
        s.isBold = on;
        return s;
    }
    Style italic(bool on = true) const
    {
        Style s = *this;
        s.isItalic = on;
        return s;
    }
    Style underline(bool on = true) const
    {
        Style s = *this;
        s.isUnderline = on;
        return s;
    }
    Style condensed(bool on = true) const
    {
        Style s = *this;
        s.narrow = on;
        return s;
    }
    Style left() const { return align(Qt::AlignLeft); }
    Style right() const { return align(Qt::AlignRight); }
    Style center() const { return align(Qt::AlignHCenter); }
    Style align(Qt::Alignment horizontal) const
    {
        Style s = *this;
        s.alignment = (s.alignment & Qt::AlignVertical_Mask) | (horizontal & Qt::AlignHorizontal_Mask);
        return s;
    }
    Style top() const
    {
        Style s = *this;
        s.alignment = (s.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
        return s;
    }
    Style textColor(const QColor& c) const
    {
        Style s = *this;
        s.color = c;
        return s;
    }
    Style fill(const QColor& c) const
    {
        Style s = *this;
        s.background = c;
        return s;
    }
    Style fill(unsigned rgb) const { return fill(QColor::fromRgb(rgb)); }
    Style wrap(bool on = true) const
    {
        Style s = *this;
        s.wordWrap = on;
        return s;
    }
    Style framed(const Frame& f) const
    {
        Style s = *this;
        s.frame = f;
        return s;
    }

    // The font at its point size (device independent).
    QFont qfont() const;
};

struct PreparedItem {
    enum class Kind { Text, Line, Box, Picture };
    Kind kind = Kind::Text;
    QRectF rect;                        // mm on the page; a line runs corner to corner
    std::shared_ptr<const Style> style; // Text and Box
    QString text;                       // Text
    bool html = false;
    double lineWidth = 0.3; // Line
    QColor lineColor = Qt::black;
    QImage image; // Picture
    bool keepAspect = true;
};

struct PreparedPage {
    QSizeF paper{210, 297}; // mm, as given (portrait)
    bool landscape = false;
    QString section;
    std::vector<PreparedItem> items;

    QSizeF size() const { return landscape ? paper.transposed() : paper; }
    // The texts of the page, top to bottom and left to right.
    QStringList texts() const;
};

struct PreparedReport {
    QString title;
    std::vector<PreparedPage> pages;

    int pageCount() const { return int(pages.size()); }
};

} // namespace vesk::report
