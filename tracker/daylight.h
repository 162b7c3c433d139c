#pragma once

#include <QString>
#include <QTime>

#include <functional>

// The daylight window that the safety monitor keeps and automatic run
// consults: pure rules over three clock values in hours of the day.
//
// The sunrise and sunset fields hold times of day, so where the sun sets after
// midnight by the zone's clock the sunset field reads earlier than the sunrise
// field. There the daylight window runs from sunrise over midnight to sunset.

struct DaylightClock
{
    long double now = 0;     // the clock time field
    long double sunrise = 0; // the sunrise field
    long double sunset = 0;  // the sunset field

    // The sunset field reads earlier than the sunrise field.
    bool setsAfterMidnight() const { return sunset < sunrise; }
};

// The clock time and the two fields' texts ("hh:nn AM/PM") in hours, the
// sunset field converted before the sunrise field. Throws zenitra::invalidTime
// for a text that is no time.
DaylightClock daylightClockOf(QTime now, const QString& sunriseText, const QString& sunsetText);

// Strictly after sunrise and before sunset; where the sun sets after midnight,
// after sunrise or before sunset.
bool inDaylightWindow(const DaylightClock& clock);

// Past sunset, as the monitor judges it: strictly later than sunset; where the
// sun sets after midnight, after sunset and before sunrise.
bool pastSunset(const DaylightClock& clock);

// The daylight flag after one monitor tick, from its value before:
// - in the daylight window with a target above 0: set;
// - past sunset: clear;
// - otherwise with a target above 180: clear;
// - otherwise as it was.
// `target` reads the target angle; it is asked only where the rule needs it
// and may throw, which leaves the decision to the caller.
bool nextGunduz(bool gunduz, const DaylightClock& clock,
                const std::function<long double()>& target);

// Whether automatic run should bring the panel home for the night: the clock
// before sunrise on a day whose sunset field reads later than its sunrise
// field (a panel left out overnight, or a sunset past midnight the day before
// that left the flag set until sunrise); otherwise the flag clear and the
// clock past sunset (where both fields read the same, a day the sun never
// rises, it is always past sunset). Where the sunset field reads earlier, a
// sunset after midnight, the small hours are past sunset.
bool nightForReturn(bool gunduz, const DaylightClock& clock);

// What automatic run does about the night on one tick.
enum class NightReturn
{
    None,           // no return: the panel is home, or it is day
    Halt,           // home for the night after sunset; the operator starts the next day
    WaitForMorning, // home before sunrise; the run goes on once the day has begun
};

// The return for the night with the panel out (the home switch open) or home.
NightReturn nightReturnOf(bool gunduz, const DaylightClock& clock, bool panelOut);
