#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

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

    QDate today() const { return now().date(); }
    QTime timeOfDay() const { return now().time(); }
};

// The system's local date and time.
class SystemClock : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A time source that never goes back, for real durations: how long the motor
// has run, how long the reed line has been still. Never the program's clock,
// which a simulation may speed up.
using MonotonicClock = std::function<std::chrono::nanoseconds()>;
MonotonicClock steadyMonotonicClock();
