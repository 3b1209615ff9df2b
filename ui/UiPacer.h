#pragma once
// Keeps the window alive during a long job on the GUI thread: on a tick, once
// enough time has passed since the last pump, it runs its pre-pump step
// (such as showing the rows counted so far) and lets the event loop handle
// pending events. It also measures the longest stretch without a pump.

#include "core/walk/Pacer.h"

#include <QElapsedTimer>

#include <functional>

class UiPacer final : public Pacer {
public:
    // Default time between pumps; well under the 50 ms a user would notice.
    static constexpr qint64 kDefaultIntervalMs = 20;

    explicit UiPacer(std::function<void()> beforePump = {}, qint64 intervalMs = kDefaultIntervalMs);

    bool tick() override;
    // Pumps now, whatever the time.
    void pump();
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

    // Longest time between two pumps so far, in milliseconds.
    double longestGapMs() const { return static_cast<double>(m_longestGapNs) / 1e6; }
    qint64 pumps() const { return m_pumps; }

private:
    std::function<void()> m_beforePump;
    qint64 m_intervalNs;
    QElapsedTimer m_sincePump;
    qint64 m_longestGapNs = 0;
    qint64 m_pumps = 0;
    bool m_stopped = false;
};
