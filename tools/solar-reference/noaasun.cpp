/*
 * Turns a day, a time and a place into the sun's altitude and azimuth, and into the minutes of
 * noon, sunrise and sunset. Each result starts from the fractional year, which feeds the series
 * for declination and equation of time. Both drift with the moment asked about, so noon and the
 * two events are found by repetition: a guess gives the series, the series a better guess. No
 * state is kept between calls.
 */
#include "noaasun.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace noaa {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRadians = kPi / 180;
constexpr double kSunriseZenith = 90.833;

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

double clampUnit(double x)
{
    return std::clamp(x, -1.0, 1.0);
}

// The cosine of the hour angle at which the sun stands at the sunrise zenith:
// below -1 where it never sets, above 1 where it never rises.
double sunriseHourAngleCos(double latitude, double declinationDegrees)
{
    const double phi = latitude * kRadians;
    const double delta = declinationDegrees * kRadians;
    return std::cos(kSunriseZenith * kRadians) / (std::cos(phi) * std::cos(delta)) -
           std::tan(phi) * std::tan(delta);
}

} // namespace

double fractionalYear(Day day, double minutes)
{
    const double daysInYear = isLeap(day.year) ? 366 : 365;
    const double hour = minutes / 60;
    // Zero falls at noon on 1 January: day 1 at 720 minutes gives 1 - 1 + 0. Minutes below 0 or
    // past 1440 simply run into the neighbouring day.
    return 2 * kPi / daysInYear * (day.dayOfYear - 1 + (hour - 12) / 24);
}

double equationOfTime(double g)
{
    return 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                     0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g));
}

double declination(double g)
{
    const double radians = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) -
                           0.006758 * std::cos(2 * g) + 0.000907 * std::sin(2 * g) -
                           0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
    return radians / kRadians;
}

Position position(Day day, double minutes, double latitude, double longitude)
{
    const double g = fractionalYear(day, minutes);
    const double delta = declination(g) * kRadians;
    const double phi = latitude * kRadians;
    // True solar time, minutes, and the hour angle from it.
    const double trueSolarTime = minutes + equationOfTime(g) + 4 * longitude;
    // Four minutes are one degree, so 720 true solar minutes give 0. The result is not wrapped and
    // can lie outside -180 to 180.
    const double hourAngle = trueSolarTime / 4 - 180;
    const double h = hourAngle * kRadians;
    // Rounding could push the sum just past 1, where acos would give NaN.
    const double zenithCos =
        clampUnit(std::sin(phi) * std::sin(delta) + std::cos(phi) * std::cos(delta) * std::cos(h));
    const double zenith = std::acos(zenithCos);
    Position p;
    p.altitude = 90 - zenith / kRadians;
    p.hourAngle = hourAngle;
    // The published form gives the azimuth's cosine, which covers half the
    // circle; the hour angle tells morning (east) from afternoon (west).
    const double azimuthCos = clampUnit((std::sin(delta) - std::sin(phi) * zenithCos) /
                                        (std::cos(phi) * std::sin(zenith)));
    const double fromNorth = std::acos(azimuthCos) / kRadians;
    // Folds the unwrapped angle first: 190 becomes -170, which is morning, not afternoon.
    const bool afternoon = std::remainder(hourAngle, 360.0) > 0;
    p.azimuth = afternoon ? 360 - fromNorth : fromNorth;
    if (p.azimuth >= 360)
        p.azimuth -= 360;
    return p;
}

double solarNoon(Day day, double longitude)
{
    double noon = 720 - 4 * longitude;
    for (int round = 0; round < 2; ++round)
        noon = 720 - 4 * longitude - equationOfTime(fractionalYear(day, noon));
    return noon;
}

RiseAndSet riseAndSet(Day day, double latitude, double longitude)
{
    RiseAndSet result;
    const double noon = solarNoon(day, longitude);
    const double noonYear = fractionalYear(day, noon);
    const double noonCos = sunriseHourAngleCos(latitude, declination(noonYear));
    if (noonCos < -1) {
        result.daylight = Daylight::neverSets;
        return result;
    }
    if (noonCos > 1) {
        result.daylight = Daylight::neverRises;
        return result;
    }
    result.daylight = Daylight::risesAndSets;
    result.sunriseHourAngle = std::acos(noonCos) / kRadians;
    // Each event with the declination and equation of time of its own moment.
    for (const int side : {+1, -1}) {
        // Adding the hour angle to the longitude makes the event earlier, so +1 is sunrise: at
        // longitude 0 with 90 degrees it gives 360, and -1 gives 1080, before the equation of
        // time.
        double when =
            720 - 4 * (longitude + side * result.sunriseHourAngle) - equationOfTime(noonYear);
        for (int round = 0; round < 2; ++round) {
            const double g = fractionalYear(day, when);
            // Near the polar limits the event's own declination can carry the cosine past 1 or -1
            // although noon's did not; the clamp then holds the angle at 0 or 180.
            const double cosine = clampUnit(sunriseHourAngleCos(latitude, declination(g)));
            const double hourAngle = std::acos(cosine) / kRadians;
            when = 720 - 4 * (longitude + side * hourAngle) - equationOfTime(g);
        }
        (side > 0 ? result.sunrise : result.sunset) = when;
    }
    return result;
}

} // namespace noaa
