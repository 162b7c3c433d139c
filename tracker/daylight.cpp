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

bool nightForReturn(bool gunduz, const DaylightClock& c)
{
    const bool sunNeverRises = c.sunset == c.sunrise;
    if (!gunduz)
        return sunNeverRises || pastSunset(c);
    return c.sunset > c.sunrise && c.now < c.sunrise;
}
