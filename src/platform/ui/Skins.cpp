/*
 * Makes a skin the application's style and palette, remembers what was applied, and offers helpers
 * to judge and fix text contrast. Applying resolves the names first, falling back to defaults, and
 * then sets the style, the palette and the remembered state in that order. The getters read only
 * that state, which is empty until the first skin is applied.
 */
#include "Skins.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace vesk::ui {

namespace {
struct Current {
    QString skin;
    QString palette;
    QRgb panel = 0;
};
Current& current()
{
    static Current c;
    return c;
}
} // namespace

AppliedSkin ApplySkin(const QString& skinName, const QString& paletteName)
{
    AppliedSkin applied{skinName, paletteName, true, true};
    std::optional<SkinEntry> skin = FindSkin(skinName);
    if (!skin) {
        skin = FindSkin(DefaultSkinName());
        applied.skin = skin->name;
        applied.skinKnown = false;
    }
    // Points into the local copy held by `skin`, which must stay alive until the end of the
    // function. The first palette is the default, so an empty list isn't allowed.
    const SkinPaletteEntry* chosen = &skin->palettes.front();
    for (const SkinPaletteEntry& p : skin->palettes)
        if (p.name == paletteName)
            chosen = &p;
    // An empty name asks for the default palette and so doesn't count as unknown.
    if (!paletteName.isEmpty() && chosen->name != paletteName)
        applied.paletteKnown = false;
    applied.palette = chosen->name;

    // Setting a style rebuilds every widget's look: only when it changes.
    const QStyle* style = QApplication::style();
    // Style names are compared without regard to case. If the factory can't create the style, the
    // present one stays and the palette is still applied.
    if (!style || style->name().compare(skin->styleName, Qt::CaseInsensitive) != 0)
        if (QStyle* next = QStyleFactory::create(skin->styleName))
            QApplication::setStyle(next);
    QApplication::setPalette(BuildPalette(chosen->colours));

    current() = {applied.skin, applied.palette, chosen->colours.panel};
    return applied;
}

QString CurrentSkinName()
{
    return current().skin;
}

QString CurrentSkinPaletteName()
{
    return current().palette;
}

QColor CurrentSkinPanelColor()
{
    if (current().skin.isEmpty())
        return QColor::fromRgba(FindSkin(DefaultSkinName())->palettes.front().colours.panel);
    return QColor::fromRgba(current().panel);
}

namespace {
// Relative luminance as WCAG defines it: the sRGB channels are made linear and then weighted,
// giving 0 for black and 1 for white.
double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    // The 0.05 keeps the divisor above zero: white on black gives 1.05 / 0.05 = 21.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor LegibleOn(const QColor& wanted, const QColor& background)
{
    constexpr double enough = 4.5;
    if (ContrastRatio(wanted, background) >= enough)
        return wanted;
    // Near 0.18 black and white contrast about equally with the background. White on 0.18 gives
    // 1.05 / 0.23, about 4.57, and black gives 0.23 / 0.05 = 4.6, so the last resort below reaches
    // 4.5 on either side.
    const bool darkBackground = luminance(background) < 0.18;
    QColor c = wanted.toHsl();
    // Twenty steps of 13 make 260, enough to cross the whole lightness range of 0 to 255. Hue and
    // saturation are kept.
    for (int step = 0; step < 20 && ContrastRatio(c, background) < enough; ++step) {
        const int l = c.lightness();
        c.setHsl(c.hslHue(), c.hslSaturation(), darkBackground ? std::min(255, l + 13) : std::max(0, l - 13));
    }
    if (ContrastRatio(c, background) < enough)
        c = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
    return c.toRgb();
}

} // namespace vesk::ui
