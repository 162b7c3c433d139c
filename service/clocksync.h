#pragma once

#include "toolkit/clock.h"
#include "toolkit/windowtimer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// Whether the kernel takes the system clock for synchronised (ntp_adjtime:
// neither TIME_ERROR nor STA_UNSYNC). A board without a real-time clock
// starts in the past until NTP (or the like) has set it.
bool kernelClockSynchronised();

inline constexpr std::chrono::seconds kClockSyncPoll{1};

// The service's start waits for a synchronised system clock, since the sun's
// place is reckoned from it: polled on a timer, so the event loop runs on,
// with a line on `sink` as the wait begins and each minute after. A clock
// the configuration trusts is not waited for.
class ClockSync : public QObject
{
    Q_OBJECT

public:
    using SyncSource = std::function<bool()>;
    using Sink = std::function<void(const QString& line)>;

    ClockSync(Sink sink, SyncSource synchronised = kernelClockSynchronised,
              MonotonicClock monotonic = steadyMonotonicClock(),
              std::chrono::milliseconds poll = kClockSyncPoll, QObject* parent = nullptr);

    // Begins the wait: `clockSynchronised` at once (inside this call) for a
    // trusted or synchronised clock, else at the first poll that finds it so.
    void start(bool trusted);
    // Looks once: the poll timer's tick.
    void poll();
    bool waiting() const { return timer_.isEnabled(); }

signals:
    void clockSynchronised();

private:
    void done();

    const Sink sink_;
    const SyncSource synchronised_;
    const MonotonicClock monotonic_;
    WindowTimer timer_;
    std::chrono::nanoseconds since_{0};
    std::optional<long long> minutesTold_;
};

// "zenitra-service: the system clock is not synchronised yet; waiting (3 min)",
// without the minutes at the start of the wait.
QString clockWaitLine(std::chrono::minutes waited);
