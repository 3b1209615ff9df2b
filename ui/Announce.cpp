/*
 * Keeps one process-wide observer in a function-local static and calls it before posting the
 * accessibility NameChanged event for a control.
 */
#include "ui/Announce.h"

#include <QAccessible>
#include <QWidget>

namespace Announce {

namespace {
Observer &observer()
{
    static Observer current;
    return current;
}
} // namespace

void nameChanged(QWidget *control)
{
    if (observer())
        observer()(control);
    QAccessibleEvent event(control, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void setObserver(Observer o)
{
    observer() = std::move(o);
}

} // namespace Announce
