#pragma once
// Applying a skin application-wide: its widget style and one of its colour
// palettes become the application's, so every open and future window takes
// them.

#include "SkinTable.h"

namespace vesk::ui {

struct AppliedSkin {
    QString skin;      // the skin now in effect
    QString palette;   // its palette now in effect
    bool skinKnown;    // false: the asked skin is unknown, the default one was applied
    bool paletteKnown; // false: a palette was asked that the skin lacks; its first one was applied
};

// An empty palette name takes the skin's first palette (not a fallback).
AppliedSkin ApplySkin(const QString& skinName, const QString& paletteName = {});

// Empty until a skin was applied.
QString CurrentSkinName();
QString CurrentSkinPaletteName();
// Colour of borderless group panels in the current skin (the default
// skin's before any was applied).
QColor CurrentSkinPanelColor();

// The contrast of two colours, from 1 (the same) to 21 (black on white), by
// their relative luminance.
double ContrastRatio(const QColor& a, const QColor& b);
// A text colour of the same hue as `wanted` that reads on `background`
// (contrast at least 4.5): `wanted` itself when it does, else made lighter
// on a dark background or darker on a light one.
QColor LegibleOn(const QColor& wanted, const QColor& background);

} // namespace vesk::ui
