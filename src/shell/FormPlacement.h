#pragma once
// Where a child window goes in the main window's work area: the place and
// size its user left it at, kept inside the area; else the size the window
// asks for, never below a useful size, cascaded from the area's top left.
// Widget-free: the main window hands the area and the sizes over.
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace vesk {

struct FormPlacement {
    QRect rect; // in the work area's coordinates
    bool maximized = false;
};

// The size below which a list or a sheet is of no use (its buttons out of
// sight): the smaller of this and the work area.
inline constexpr QSize MinimumChildSize{640, 420};
// The size a window that asks for nothing useful opens at, within the area.
inline constexpr QSize DefaultChildSize{1100, 720};
// The step between windows opened one after the other.
inline constexpr int CascadeStep = 28;

// The rectangle of a window opened in `area`: `saved` when there is one,
// moved and shrunk so that it lies inside; otherwise `wanted` (the size the
// window gave itself or its size hint; invalid for none), grown to the
// useful minimum and to the default when it asks for less, at the
// `cascade`-th step from the area's top left. Always at least
// MinimumChildSize unless the area is smaller, and always inside the area.
QRect PlaceInWorkArea(const std::optional<QRect>& saved, const QSize& wanted, const QRect& area, int cascade);

// The registry key of a window's placement: the program's key, a
// backslash and the window's name.
QString FormPlacementKey(const QString& prefix, const QString& formName);

} // namespace vesk
