#pragma once

#include "solar/guneskonumu.h"

#include <cmath>
#include <limits>
#include <numbers>

// The constants and the rules for the places where a formula has no value,
// shared by the calculation and by its step-by-step reference form, so the two
// can only differ in how they evaluate the trigonometry.
namespace solarrules {

// The degree multiplier of dcos and dsin (13 significant digits, on purpose).
inline constexpr long double kShortDegree = 0.01745329251994L;
inline constexpr long double kRadiansPerDegree = std::numbers::pi_v<long double> / 180;
inline constexpr long double kDegreesPerRadian = 180 / std::numbers::pi_v<long double>;
inline constexpr long double kPi = std::numbers::pi_v<long double>;

// dcos(90.833), the cosine of the sun centre's zenith angle at sunrise and
// sunset, exactly as cosl gives it; the tests hold it to dcos(90.833).
inline constexpr long double kCosSunriseZenith = -0xe.e3121136d6ddd5ap-10L;

// Rounding can carry an arccosine or arcsine argument a hair beyond +-1.
inline long double clampUnit(long double x)
{
    return x > 1 ? 1 : (x < -1 ? -1 : x);
}

// Zone-time solar noon: below zero it moves on by whole days until it is not
// negative (exact remainder, so even an absurd longitude ends). 24 or more stays.
inline long double wrapNoon(long double noon)
{
    if (!(noon < 0))
        return noon;
    const long double remainder = std::fmod(noon, 24.0L); // exact, in (-24, 0]
    return remainder < 0 ? remainder + 24 : 0;
}

// The azimuth in degrees from north, clockwise, in [0, 360), from the parts of
// the sun's horizontal direction toward east (dcos(delta) dsin(H): H is
// positive before noon, with the sun in the east) and toward north (dcos(phi)
// dsin(delta) - dsin(phi) dcos(delta) dcos(H)). Both parts together give the
// quadrant; the sine of the azimuth alone tells east from west but not the
// pole's side of the east-west line from the equator's. With the sun exactly
// overhead or underfoot both parts are 0 and the direction is undefined: the
// azimuth is then that of noon, 180 where phi >= delta and 0 where phi < delta.
inline long double azimuthOf(long double east, long double north, long double latitude,
                             long double declination)
{
    if (east == 0 && north == 0)
        return latitude - declination < 0 ? 0 : 180;
    long double degrees = kDegreesPerRadian * std::atan2(east, north);
    if (degrees < 0)
        degrees += 360;
    // -0 (due north, a hair west of it) and a sum rounded up to 360 are due north.
    if (degrees == 0 || degrees >= 360)
        return 0;
    return degrees;
}

// 90 - 12 H / (batis - dogus). A day of no length (Q exactly 1, or a longitude
// so large that rounding swallows the day) puts the target on the side of the
// sun: the sunrise side before noon, the sunset side after it, 90 at it. Only a
// longitude near the long double limit can overflow 12 H; the target then
// stays at the largest finite value.
inline long double targetAngle(long double hourAngle, long double dayHours)
{
    if (dayHours == 0)
        return hourAngle > 0 ? 0 : (hourAngle < 0 ? 180 : 90);
    const long double target = 90 - (hourAngle * 12) / dayHours;
    if (std::isinf(target))
        return std::copysign(std::numeric_limits<long double>::max(), target);
    return target;
}

// The inputs as reals, under the names the formulas use.
struct Terms
{
    long double T;   // clock time, hours
    long double Z;   // zone, hours
    long double D;   // daylight saving, hours
    long double phi; // latitude
    long double L;   // longitude
    long double N;   // day of the year
};

inline Terms termsOf(const gunesgirdisi& girdi)
{
    Terms t;
    t.T = girdi.saat;
    t.Z = girdi.saatdilimi;
    t.D = girdi.gunisigi;
    t.phi = girdi.enlem;
    t.L = girdi.boylam;
    t.N = girdi.tarih.dayOfYear();
    return t;
}

// Midnight sun: the whole day is daylight, sunrise at 0 h and sunset one
// second before midnight, the target mapped over the whole hour angle as if
// omega were 180, and the sun "rises" and "sets" at its lowest point, due
// north in the north and due south in the south.
inline void fillMidnightSun(gunessonucu& r, long double hourAngle, long double latitude)
{
    r.durum = Durum::batmaz;
    r.dogus = 0;
    r.batis = 24 - 1.0L / 3600;
    r.hedefaci = 90 - hourAngle / 2;
    r.dogusazimuth = latitude < 0 ? 180 : 0;
    r.batisazimuth = 360 - r.dogusazimuth;
}

// Polar night: no daylight at all (sunrise and sunset both at 0 h), the
// target parked at the sunrise side, the azimuths those of the sun's highest
// point, which lies where the azimuth formula puts it at solar noon.
inline void fillPolarNight(gunessonucu& r, long double latitude, long double declination)
{
    r.durum = Durum::dogmaz;
    r.dogus = 0;
    r.batis = 0;
    r.hedefaci = 0;
    r.dogusazimuth = latitude - declination < 0 ? 0 : 180;
    r.batisazimuth = 360 - r.dogusazimuth;
}

// From the sunrise hour-angle cosine Q on: the status and, on a day the sun
// rises and sets, sunrise and sunset, their azimuths and the target. E and
// delta are read from r. sunriseAzimuthCos() gives dsin(delta) / dcos(phi); it
// is asked only on such a day.
template <typename SunriseAzimuthCos>
void riseAndSet(gunessonucu& r, const Terms& t, long double Q, long double H,
                SunriseAzimuthCos sunriseAzimuthCos)
{
    // At a pole tan(90) comes out as a huge number of either sign, and Q with
    // it. There the sun stands at the same height all day, on the pole's side
    // of the horizon when the declination has the latitude's sign.
    if (t.phi == 90 || t.phi == -90) {
        if (t.phi * r.deklinasyon >= 0)
            fillMidnightSun(r, H, t.phi);
        else
            fillPolarNight(r, t.phi, r.deklinasyon);
        return;
    }
    if (Q < -1) {
        fillMidnightSun(r, H, t.phi);
        return;
    }
    if (Q > 1) {
        fillPolarNight(r, t.phi, r.deklinasyon);
        return;
    }
    const long double M = 15 * t.Z;
    const long double E = r.eqoftime;
    const long double omega = kDegreesPerRadian * std::acos(Q);
    r.dogus = t.D + (M + (180 - omega) - t.L) / 15 - E;
    r.batis = t.D + (M + (omega + 180) - t.L) / 15 - E;
    r.dogusazimuth = kDegreesPerRadian * std::acos(clampUnit(sunriseAzimuthCos()));
    r.batisazimuth = 360 - r.dogusazimuth;
    r.hedefaci = targetAngle(H, r.batis - r.dogus);
}

} // namespace solarrules
