#pragma once

// The sun's position by the general solar-position formulas of NOAA's Global
// Monitoring Division: a Fourier series in the fractional year for the
// declination and the equation of time, the true solar time and hour angle,
// the zenith angle and azimuth, and sunrise and sunset for a zenith of
// 90.833 degrees (refraction and the sun's disc). Their series follow the sun
// far more closely than the program's one-term declination and three-term
// equation of time, which makes them a yardstick for those; the program itself
// never runs them.
//
// Times are minutes of universal time from 00:00 of the given day (they may
// be below 0 or past 1440); angles are degrees, longitudes east positive.
namespace noaa {

struct Day
{
    int year;
    int dayOfYear; // 1 on 1 January
};

// The fractional year, radians, at `minutes` of universal time of the day.
double fractionalYear(Day day, double minutes);
// Equation of time, minutes: true solar time less mean solar time.
double equationOfTime(double fractionalYear);
// Declination, degrees.
double declination(double fractionalYear);

struct Position
{
    double altitude;  // degrees above the horizon (no refraction)
    double azimuth;   // degrees from north, clockwise, [0, 360)
    double hourAngle; // degrees, negative before solar noon
};

Position position(Day day, double minutes, double latitude, double longitude);

// Solar noon, universal minutes (the day's series evaluated at noon).
double solarNoon(Day day, double longitude);

enum class Daylight
{
    risesAndSets,
    neverSets,
    neverRises
};

struct RiseAndSet
{
    Daylight daylight;
    double sunrise = 0;          // universal minutes, when it rises and sets
    double sunset = 0;           // universal minutes, when it rises and sets
    double sunriseHourAngle = 0; // degrees, 0 to 180, when it rises and sets
};

// Sunrise and sunset, each with the series evaluated at its own moment (two
// rounds from noon's values).
RiseAndSet riseAndSet(Day day, double latitude, double longitude);

} // namespace noaa
