#include "tracker/daylight.h"

#include "toolkit/numbers.h"

DaylightClock daylightClockOf(QTime now, const QString& sunriseText, const QString& sunsetText)
{
    DaylightClock clock;
    clock.now = zenitra::hoursOf(now);
    clock.sunset = zenitra::hoursOf(zenitra::textToClockTime(sunsetText));
    clock.sunrise = zenitra::hoursOf(zenitra::textToClockTime(sunriseText));
    return clock;
}

bool inDaylightWindow(const DaylightClock& c)
{
    if (c.setsAfterMidnight())
        return c.sunrise < c.now || c.now < c.sunset;
    return c.sunrise < c.now && c.now < c.sunset;
}

bool pastSunset(const DaylightClock& c)
{
    if (c.setsAfterMidnight())
        return c.sunset < c.now && c.now < c.sunrise;
    return c.now > c.sunset;
}

bool nextGunduz(bool gunduz, const DaylightClock& clock, const std::function<long double()>& target)
{
    if (inDaylightWindow(clock) && target() > 0)
        return true;
    if (pastSunset(clock))
        return false;
    if (target() > 180)
        return false;
    return gunduz;
}

namespace {

// Before this day's sunrise, on a day whose sunrise comes before its sunset
// by the clock. Where the sun sets after midnight the small hours belong to
// the night before, and the rule for the flag decides.
bool beforeSunrise(const DaylightClock& c)
{
    return !c.setsAfterMidnight() && c.now < c.sunrise;
}

} // namespace

bool nightForReturn(bool gunduz, const DaylightClock& c)
{
    if (beforeSunrise(c))
        return true;
    const bool sunNeverRises = c.sunset == c.sunrise;
    return !gunduz && (sunNeverRises || pastSunset(c));
}

NightReturn nightReturnOf(bool gunduz, const DaylightClock& c, bool panelOut)
{
    if (!panelOut || !nightForReturn(gunduz, c))
        return NightReturn::None;
    // Started before sunrise, the run was started for the day to come.
    return beforeSunrise(c) ? NightReturn::WaitForMorning : NightReturn::Halt;
}
