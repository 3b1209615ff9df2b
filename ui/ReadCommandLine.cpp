/*
 * Turns every control of a DesignWindow on or off. Both entry points share one loop and accept a
 * null window, which they leave alone.
 */
#include "ui/ReadCommandLine.h"

#include "ui/DesignWindow.h"

#include <QCoreApplication>

namespace ReadCommandLine {

namespace {
void setAllEnabled(DesignWindow *window, bool enabled)
{
    if (!window)
        return;
    // The count is read again on every pass, and events run after each control, so the window
    // repaints as it goes; a window with no controls does nothing.
    for (int i = 0; i <= window->controlCount() - 1; ++i) {
        if (QWidget *control = window->control(i))
            control->setEnabled(enabled);
        QCoreApplication::processEvents();
    }
}
} // namespace

void DisableAllControls(DesignWindow *window)
{
    setAllEnabled(window, false);
}

void EnableAllControls(DesignWindow *window)
{
    setAllEnabled(window, true);
}

} // namespace ReadCommandLine
