#pragma once
// The program's skins: for each skin name its widget style and its colour
// palettes. Widget-free: building a QPalette needs no display, so the
// table can be checked without one. Applying a skin is in Skins.h.

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesk::ui {

struct SkinColours {
    QRgb window;
    QRgb windowText;
    QRgb base;
    QRgb alternateBase;
    QRgb text;
    QRgb button;
    QRgb buttonText;
    QRgb highlight;
    QRgb highlightedText;
    QRgb disabledText;
    // Background of borderless group panels: the wait window and the
    // status lines of the main window's background are painted with it.
    QRgb panel;
};

struct SkinPaletteEntry {
    QString name;
    SkinColours colours;
};

struct SkinEntry {
    QString name;
    QString styleName;                // a QStyleFactory key
    QList<SkinPaletteEntry> palettes; // the first one is the skin's default
};

// "Office2007Blue": applied when no skin is stored or a stored one is unknown.
QString DefaultSkinName();

// Every skin name, in the order a chooser lists them.
QStringList SkinNames();

// The skin of that exact name, when there is one.
std::optional<SkinEntry> FindSkin(const QString& name);

// The colour palettes of a skin; empty for an unknown skin.
QStringList SkinPaletteNames(const QString& skinName);

QPalette BuildPalette(const SkinColours& colours);

} // namespace vesk::ui
