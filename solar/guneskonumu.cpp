// The sun-position calculation.
//
// The x87 sine and cosine dominate the cost of the plain formulas, so each
// angle's sine and cosine are evaluated once, together, by sinCos
// (solar/sincos.h) and reused wherever the steps need them; sin(2B) is
// 2 sin B cos B, and dcos(90.833) is a constant. solar/guneskonumureference.cpp
// spells the same steps out with one library call per use; the tests and the
// benchmark hold the two to the same shown texts.
//
// Where a formula has no value, this is what the calculation gives (the rules
// live in solar/solarrules.h, shared with the reference form), so that no NaN
// or infinity ever reaches a result field:
// - Arccosine arguments carried a hair beyond +-1 by rounding are clamped to
//   [-1, 1].
// - The azimuth comes from the sun's east and north parts together, so it
//   covers the whole circle, in [0, 360). With the sun exactly overhead or at
//   the nadir (both parts 0) it is that of noon: 180 where phi >= delta, else 0.
// - Sunrise azimuth where |dsin(delta) / dcos(phi)| > 1 (latitudes just
//   poleward of 90 - |delta| that still see the sun thanks to the 0.833 degree
//   allowance): the argument is clamped, so the sun rises and sets due north
//   or due south.
// - Q exactly 1 (omega 0, a day of no length): hedefaci is 0 before solar
//   noon (H > 0), 180 after it (H < 0) and 90 at it.
// - batmaz (midnight sun): the whole day is daylight. dogus is 0 h (shows
//   "12:00 AM"), batis 24 h less one second (shows "11:59 PM"), hedefaci is
//   90 - 90 H / 180 (omega taken as 180, the value Q = -1 gives), and the
//   azimuths are those of the sun's lowest point: dogusazimuth 0 for a
//   northern latitude, 180 for a southern one, batisazimuth 360 - that.
// - dogmaz (polar night): no daylight. dogus = batis = 0 h (both show
//   "12:00 AM", so the safety monitor keeps the daylight flag off all day),
//   hedefaci 0 (the panel's sunrise side: the tracker does not follow), and
//   the azimuths those of the sun's highest point: dogusazimuth 180 where
//   phi >= delta, else 0, batisazimuth 360 - that.
// - dcos(phi) * dcos(delta), the divisor of the sunrise cosine Q, is never 0:
//   no long double is an odd multiple of pi/2, so cosl never returns 0, and
//   dcos(delta) is at least dcos(23.45). A latitude at or beyond a pole (90,
//   1000, 1e30) only makes Q large, and Q then says batmaz or dogmaz; Q
//   itself is no result. Exactly at a pole Q's sign is rounding's (tan(90)
//   is huge and of either sign), so there the status follows the sun's side
//   of the horizon: batmaz where latitude and declination share a sign,
//   dogmaz where they differ.
// - Solar noon below zero is moved on by whole days through an exact
//   remainder rather than a loop, so an absurd longitude cannot hang it.
// - A longitude so large that rounding swallows the day length is treated as
//   a day of no length (above); one near the long double limit, where 12 H
//   overflows, leaves the target at the largest finite value.

#include "solar/guneskonumu.h"

#include "solar/sincos.h"
#include "solar/solarrules.h"

using namespace solarrules;

const char* durumName(Durum durum)
{
    switch (durum) {
    case Durum::normal:
        return "normal";
    case Durum::batmaz:
        return "batmaz";
    case Durum::dogmaz:
        return "dogmaz";
    }
    return "normal";
}

long double dcos(long double degrees)
{
    return std::cos(degrees * kShortDegree);
}

long double dsin(long double degrees)
{
    return std::sin(degrees * kShortDegree);
}

long double dtan(long double degrees)
{
    return std::tan(degrees * kRadiansPerDegree);
}

namespace {

// dsin and dcos of the same angle in one evaluation.
SinCos dsincos(long double degrees)
{
    return sinCos(degrees * kShortDegree);
}

} // namespace

gunessonucu guneskonumu(const gunesgirdisi& girdi)
{
    const Terms t = termsOf(girdi);
    gunessonucu r;

    const long double B = (t.N - 81) * 360 / 364;
    const SinCos b = dsincos(B);
    const long double E = (9.87L * (2 * b.sin * b.cos) - 7.53L * b.cos - 1.5L * b.sin) / 60;
    r.eqoftime = E;
    const long double M = 15 * t.Z;
    const long double S = wrapNoon((12 - t.L / 15) + t.Z - E);
    const long double delta = 23.45L * dsincos((t.N + 284) * 360 / 365.25L).sin;
    r.deklinasyon = delta;

    const SinCos p = dsincos(t.phi);
    const SinCos d = dsincos(delta);
    const long double sinSin = p.sin * d.sin;
    const long double cosCos = p.cos * d.cos;
    r.ogleyuksekligi = 90 - kDegreesPerRadian * std::acos(clampUnit(sinSin + cosCos));
    r.gunortasi = S + t.D;

    const long double H = (M + 180 - t.L) - 15 * ((t.T - t.D) + E);
    const SinCos h = dsincos(H);
    const long double zenithCos = clampUnit(sinSin + cosCos * h.cos);
    r.yukseklik = 90 - kDegreesPerRadian * std::acos(zenithCos);
    r.azimuth = azimuthOf(d.cos * h.sin, p.cos * d.sin - p.sin * d.cos * h.cos, t.phi, delta);

    const long double Q = kCosSunriseZenith / cosCos + (-dtan(delta)) * dtan(t.phi);
    riseAndSet(r, t, Q, H, [&] { return d.sin / p.cos; });
    return r;
}

const char* sunMessageText(Durum durum)
{
    switch (durum) {
    case Durum::batmaz:
        return "Güneş asla batmayacak";
    case Durum::dogmaz:
        return "Güneş asla doğmayacak";
    case Durum::normal:
        break;
    }
    return "";
}
