// Each glyph of the shared list draws something at every size, in colour
// when enabled and without colour when disabled; an index without glyph
// gives a null icon.
#include "platform/ui/ImageList.h"
#include "testsupport/TestMain.h"

#include <QImage>
#include <QPixmap>

using namespace vesk::ui;

namespace {
// A count of what an icon actually draws. Comparing counts with thresholds avoids reference
// pictures, which would differ with scaling and smoothing.
struct Ink {
    int painted = 0;   // pixels not transparent
    int saturated = 0; // pixels with a visible colour
};
Ink inkOf(const QPixmap& pm)
{
    Ink ink;
    // One known format with an alpha channel, whatever format the pixmap delivers.
    const QImage img = pm.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Of 255, so the faint pixels along smoothed edges don't count as drawn.
            if (c.alpha() > 40) {
                ++ink.painted;
                // Also of 255. A pure grey has saturation 0, and the margin up to 60 tolerates a
                // slight tint.
                if (c.hsvSaturation() > 60)
                    ++ink.saturated;
            }
        }
    return ink;
}
} // namespace

class TestImageList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyGlyphDraws()
    {
        const ImageList& list = ImageList::general();
        QVERIFY(list.indexes().size() >= 20);
        for (int index : list.indexes()) {
            const QIcon icon = list.icon(index);
            QVERIFY2(!icon.isNull(), qPrintable(QString::number(index)));
            for (int side : {16, 32}) {
                const Ink normal = inkOf(icon.pixmap(side, side));
                // At least a twentieth of the area must be exceeded: more than 12 pixels at 16 x
                // 16 (256 / 20) and more than 51 at 32 x 32 (1024 / 20).
                QVERIFY2(normal.painted > side * side / 20,
                         qPrintable(QStringLiteral("glyph %1 at %2 px").arg(index).arg(side)));
                const Ink disabled = inkOf(icon.pixmap(QSize(side, side), QIcon::Disabled));
                // The disabled form must lose its colour without vanishing, so both counts are
                // checked.
                QCOMPARE(disabled.saturated, 0);
                QVERIFY(disabled.painted > 0);
            }
        }
    }
    void glyphsDiffer()
    {
        const ImageList& list = ImageList::general();
        QSet<QByteArray> seen;
        for (int index : list.indexes()) {
            const QImage img = list.icon(index).pixmap(16, 16).toImage();
            // The constructor copies the pixels, so the key stays valid after the image is gone.
            // Two indexes with exactly the same picture would meet in the set and fail, naming the
            // second one.
            const QByteArray bytes(reinterpret_cast<const char*>(img.constBits()), int(img.sizeInBytes()));
            QVERIFY2(!seen.contains(bytes), qPrintable(QString::number(index)));
            seen.insert(bytes);
        }
    }
    void unknownIndexIsNull()
    {
        // Covers a negative index, gaps among the low numbers and one far beyond the list. A glyph
        // added at one of these indexes has to be taken out here.
        for (int index : {-1, 0, 1, 6, 1000}) {
            QVERIFY(!ImageList::general().hasGlyph(index));
            QVERIFY(ImageList::general().icon(index).isNull());
        }
    }
};

VESK_GUI_TEST_MAIN(TestImageList)
#include "tst_imagelist.moc"
