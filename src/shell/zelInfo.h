#pragma once
// The splash window of the start-up, while it exists.

#include "platform/ui/SplashWindow.h"

namespace vesk {

using TFInfo = ui::SplashWindow;
// Non-null from the program's start until the main window has been made;
// every step report tests it first.
extern TFInfo* FInfo;

} // namespace vesk
