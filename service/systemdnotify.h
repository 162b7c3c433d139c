#pragma once

#include "toolkit/clock.h"

#include <QMetaObject>
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <optional>

class TrackerEngine;

// The most time between two watchdog beats, whatever systemd's interval:
// a few a second.
inline constexpr std::chrono::milliseconds kLongestBeatPeriod{250};

// The service's word to systemd on $NOTIFY_SOCKET: READY=1, STATUS=,
// STOPPING=1, and the watchdog's WATCHDOG=1 beats, which the tracker's
// monitor sends through beat(), so that a tracker's thread that hangs sends
// none and systemd restarts the service. Without $NOTIFY_SOCKET every call
// does nothing.
//
// Nothing here waits: libsystemd's sd_notify() sends on a blocking socket, so
// a systemd that reads its socket no more (its queue full) would hold the
// tracker's thread in a beat. The datagrams go out without waiting instead,
// and one that finds the queue full is dropped: the next beat is as good.
//
// beat() belongs to the tracker's thread alone; the others to the service's.
class SystemdNotify
{
public:
    // Reads $NOTIFY_SOCKET, and the watchdog's interval from $WATCHDOG_USEC
    // (and $WATCHDOG_PID) as libsystemd reads them, once.
    explicit SystemdNotify(MonotonicClock monotonic = steadyMonotonicClock());
    ~SystemdNotify();
    SystemdNotify(const SystemdNotify&) = delete;
    SystemdNotify& operator=(const SystemdNotify&) = delete;

    // The port is open and the start's reset has begun: the caller decides when.
    void ready();
    // One line for `systemctl status`: a line break in `text` becomes a space.
    void status(const QString& text);
    // The start takes longer than systemd's start time-out (the wait for the
    // clock's synchronisation): it is to wait `more` from now.
    void extendStart(std::chrono::microseconds more);
    // The service is on its way out.
    void stopping();

    // The tracker's thread is alive: a WATCHDOG=1 once the beat period has
    // passed since the last one sent, else nothing but a look at the clock.
    void beat();
    // Calls beat() after each tick of `engine`'s monitor, on its thread,
    // until this object goes (once the engine's thread has retired).
    void followMonitor(TrackerEngine& engine);

    // Whether systemd listens, and the watchdog's interval if it keeps one
    // for this process.
    bool listening() const { return socket_ >= 0; }
    std::optional<std::chrono::microseconds> watchdogInterval() const { return interval_; }
    // The time between two beats: half the interval or less.
    std::optional<std::chrono::nanoseconds> beatPeriod() const { return period_; }

private:
    void send(const QByteArray& message) const;

    const MonotonicClock monotonic_;
    int socket_ = -1;
    sockaddr_un address_{};
    socklen_t addressLength_ = 0;
    std::optional<std::chrono::microseconds> interval_;
    std::optional<std::chrono::nanoseconds> period_;
    // When the next beat is due; the first beat() sends at once.
    std::optional<std::chrono::nanoseconds> nextBeat_;
    QMetaObject::Connection monitor_;
};
