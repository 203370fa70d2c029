#pragma once
// The hourglass while a piece of work runs: shown when made, taken back
// when it goes, however the work ends (an exception included). Nested ones
// stack. Without a window system it does nothing.

namespace vesk {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool m_shown = false;
};

} // namespace vesk
