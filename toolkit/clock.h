#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <chrono>
#include <functional>

// The program's idea of the present: today's date and the time of day. The
// windows ask this, never the system directly, so tests and demonstrations can
// step or speed it.
class Clock
{
public:
    virtual ~Clock() = default;

    virtual QDateTime now() const = 0;
    // The zone whose clock now() reads, which the zone choice "Sistem" names:
    // the system's unless the program was given another.
    virtual QTimeZone timeZone() const { return QTimeZone::systemTimeZone(); }

    QDate today() const { return now().date(); }
    QTime timeOfDay() const { return now().time(); }
};

// The system's local date and time.
class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// The system's date and time on the clock of a named zone.
class ZoneClock : public Clock
{
public:
    explicit ZoneClock(QTimeZone zone) : zone_(std::move(zone)) {}
    QDateTime now() const override { return QDateTime::currentDateTimeUtc().toTimeZone(zone_); }
    QTimeZone timeZone() const override { return zone_; }

private:
    QTimeZone zone_;
};

// A time source that never goes back, for real durations: how long the motor
// has run, how long the reed line has been still. Never the program's clock,
// which a simulation may speed up.
using MonotonicClock = std::function<std::chrono::nanoseconds()>;
MonotonicClock steadyMonotonicClock();
