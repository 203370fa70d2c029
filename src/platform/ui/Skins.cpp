#include "Skins.h"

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
    const SkinPaletteEntry* chosen = &skin->palettes.front();
    for (const SkinPaletteEntry& p : skin->palettes)
        if (p.name == paletteName)
            chosen = &p;
    if (!paletteName.isEmpty() && chosen->name != paletteName)
        applied.paletteKnown = false;
    applied.palette = chosen->name;

    // Setting a style rebuilds every widget's look: only when it changes.
    const QStyle* style = QApplication::style();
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

} // namespace vesk::ui
