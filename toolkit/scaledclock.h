#pragma once

#include "toolkit/clock.h"

#include <QDateTime>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A clock for demonstrations and end-to-end runs: it starts at a chosen local
// time and runs a fixed number of times faster than real time. Timers, and so
// the panel, keep real time; only the date, the time of day and the sun race.
class ScaledClock : public Clock
{
public:
    // Time since some fixed point that never jumps; steady_clock by default.
    using MonotonicSource = std::function<std::chrono::nanoseconds()>;

    static std::chrono::nanoseconds steadyNow();

    // Throws std::invalid_argument for an invalid start or a rate that is not
    // a finite number above 0.
    ScaledClock(QDateTime start, double rate, MonotonicSource source = steadyNow);

    // The start plus rate times the real time since construction, cut down to
    // the millisecond. Each call is worked out afresh from the start, so
    // nothing accumulates however often it is asked.
    QDateTime now() const override;

    double rate() const { return rate_; }
    // The start's zone: the system's for a start in local time.
    QTimeZone timeZone() const override;

private:
    QDateTime start_;
    double rate_;
    MonotonicSource source_;
    std::chrono::nanoseconds origin_;
};

// The clock the program runs on: the system's, unless a start or a rate other
// than 1 asks for a scaled one (a rate without a start starts at the present),
// read in the zone given, or in the system's. The start is an instant: a
// scaled clock keeps counting from it across any change of summer time.
std::unique_ptr<Clock> makeProgramClock(const std::optional<QDateTime>& start, double rate,
                                        const std::optional<QTimeZone>& zone = std::nullopt);
