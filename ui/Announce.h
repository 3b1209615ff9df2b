#pragma once
// Tells assistive technology that a control's name has changed (for a label,
// its text), so a screen reader can speak the new one. Qt delivers the event
// only while an accessibility bridge is active; an observer, for tests, sees
// every announcement either way.

#include <functional>

class QWidget;

namespace Announce {

void nameChanged(QWidget *control);

using Observer = std::function<void(QWidget *control)>;
// Installs the observer (an empty one removes it).
void setObserver(Observer observer);

} // namespace Announce
