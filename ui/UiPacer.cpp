/*
 * Decides, on each tick from a long job, whether enough time has passed to run the event loop, and
 * counts pumps and the longest gap between them.
 */
#include "ui/UiPacer.h"

#include <QCoreApplication>

UiPacer::UiPacer(std::function<void()> beforePump, qint64 intervalMs)
    : m_beforePump(std::move(beforePump)), m_intervalNs(intervalMs * 1000000)
{
    m_sincePump.start();
}

bool UiPacer::tick()
{
    if (m_sincePump.nsecsElapsed() >= m_intervalNs)
        pump();
    // The job goes on until stop() is called, possibly by an event handled during the pump.
    return !m_stopped;
}

void UiPacer::pump()
{
    if (m_beforePump)
        m_beforePump();
    // The gap is read after the pre-pump step, so that step's time counts toward it; the restart
    // after processEvents leaves event handling out of the next gap.
    m_longestGapNs = std::max(m_longestGapNs, m_sincePump.nsecsElapsed());
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    ++m_pumps;
    m_sincePump.restart();
}
