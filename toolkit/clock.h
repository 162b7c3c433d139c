#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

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
