#pragma once

#include "toolkit/clock.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <variant>

// The windows' thread has not beaten for the threshold or more.
struct WindowsStalled
{
    std::chrono::seconds silent{0}; // since its last beat, when the watch saw it
};

// The windows' thread beats again after a stall.
struct WindowsAnswered
{
    std::chrono::seconds silent{0}; // from its last beat before the stall to the new one
};

using WindowsStallChange = std::variant<WindowsStalled, WindowsAnswered>;

// One line in Turkish, the same for the journal and standard error:
// "Pencereler 10 sn yanıtsız: izleme sürüyor; motoru durdurmak için SIGTERM ya da Ctrl+C."
// "Pencereler yeniden yanıt veriyor (12 sn yanıtsız kaldı)."
QString windowsStallText(const WindowsStallChange& change);

inline constexpr std::chrono::seconds kWindowsStallThreshold{10};

// Notices from another thread that the windows' thread has stopped answering
// (a long file read, a display server that does not answer), and that it
// answers again. The windows' thread calls beat() from a timer; one other
// thread (the engine's) calls poll() about once a second, and tells each
// change once.
//
// The watch counts from its construction as from a beat, so a windows'
// thread that never beats at all is told too.
class StallWatch
{
public:
    explicit StallWatch(MonotonicClock clock = steadyMonotonicClock(),
                        std::chrono::nanoseconds threshold = kWindowsStallThreshold);

    // The watched thread: it is alive now. Never waits.
    void beat();

    // The polling thread: the change since its last poll, if any, at `now` on
    // the watch's clock. A stall is told once when the last beat is the
    // threshold old or more, its end once when a beat has come since; the
    // silence the end tells runs to the latest beat, at most a beat period
    // after the first one.
    std::optional<WindowsStallChange> poll(std::chrono::nanoseconds now);
    std::optional<WindowsStallChange> poll() { return poll(clock_()); }

private:
    const MonotonicClock clock_;
    const std::chrono::nanoseconds threshold_;
    // The last beat's time, in nanoseconds of the clock: all that the two
    // threads share.
    std::atomic<std::int64_t> lastBeat_;
    static_assert(std::atomic<std::int64_t>::is_always_lock_free);

    // The polling thread's alone: the last beat before the stall told, if
    // one is.
    std::optional<std::int64_t> stalledAfter_;
};
