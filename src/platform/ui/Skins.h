#pragma once
// Applying a skin application-wide: its widget style and one of its colour
// palettes become the application's, so every open and future window takes
// them.

#include "SkinTable.h"

namespace vesk::ui {

struct AppliedSkin {
    QString skin;         // the skin now in effect
    QString palette;      // its palette now in effect
    bool skinKnown;       // false: the asked skin is unknown, the default one was applied
    bool paletteKnown;    // false: a palette was asked that the skin lacks; its first one was applied
};

// An empty palette name takes the skin's first palette (not a fallback).
AppliedSkin ApplySkin(const QString& skinName, const QString& paletteName = {});

// Empty until a skin was applied.
QString CurrentSkinName();
QString CurrentSkinPaletteName();
// Colour of borderless group panels in the current skin (the default
// skin's before any was applied).
QColor CurrentSkinPanelColor();

} // namespace vesk::ui
