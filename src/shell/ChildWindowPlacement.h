#pragma once
// The main window's child windows open inside its work area at a useful
// size, and reopen where their user left them: each window's placement is
// kept per user under the program's key, in a subkey named after the window
// (Left, Top, Width, Height and Maximized), written whenever it closes.
#include "shell/FormPlacement.h"

#include <QString>

#include <optional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace vesk {

// The name a window's placement is kept under: its object name, else its
// class name without namespace.
QString FormPlacementName(const QWidget* form);

std::optional<FormPlacement> ReadFormPlacement(const QString& name);
void WriteFormPlacement(const QString& name, const FormPlacement& placement);

// Gives a child window just added to the area its place (the saved one, or
// `wanted`, the size the window asked for, kept within the area), and saves
// its placement each time it is hidden or closed.
void PlaceChildWindow(QMdiArea& area, QMdiSubWindow& sub, const QSize& wanted);

} // namespace vesk
