#pragma once
// The small window long operations show while they run.

#include <QString>

class QWidget;

namespace vesk {

// Shows the text centred; with a maximum above 0, a progress bar below it.
// Null in a process without windows; the other two accept null.
QWidget* ShowWaitWindow(const QString& text, int maximum);
// Moves the progress bar, when the window has one.
void SetWaitProgress(QWidget* window, int position);
void CloseWaitWindow(QWidget* window);

} // namespace vesk
