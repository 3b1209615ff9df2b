#pragma once
// Operations shared by the windows: switching every control of a window off
// or on around a long job. Each walks the window's controls by index,
// re-reading their number on every pass, and lets the event loop run after
// each control so the change shows at once.

class DesignWindow;

namespace ReadCommandLine {
void DisableAllControls(DesignWindow *window);
void EnableAllControls(DesignWindow *window);
} // namespace ReadCommandLine
