#pragma once
// Drops onto a window's grid: which drags it takes, and what a drop does.

#include <functional>

class QEvent;
class QObject;

namespace vesk::reports {

// Handles a drag entering or moving over a drop target, and a drop on it:
// a drag is taken when `accepts` says so of its source; a drop taken runs
// `drop` on its source, a failure reaching the user as a message. Returns
// true when `event` was one of these (and so is consumed).
bool HandleDropEvent(QEvent* event, const std::function<bool(QObject* source)>& accepts,
                     const std::function<void(QObject* source)>& drop);

} // namespace vesk::reports
