#pragma once
// The program's prompter: message boxes, input dialogs and alert toasts over
// the active window. Without a QApplication it answers as the console does.

namespace vesk {

// Makes it the prompter used while no other is installed.
void InstallMessageBoxPrompter();

} // namespace vesk
