/*
 * Evaluates the sun formulas in sequence with dsin, dcos and dtan called afresh for each use. The
 * equation of time and declination go into the result early because riseAndSet reads them back
 * from it, so both must be set before that last call.
 */
#include "solar/guneskonumureference.h"

#include "solar/solarrules.h"

using namespace solarrules;

gunessonucu guneskonumuReference(const gunesgirdisi& girdi)
{
    const Terms t = termsOf(girdi);
    gunessonucu r;

    // On day 81 B is 0, so both sines vanish and E is -7.53 / 60 = -0.1255 h.
    const long double B = (t.N - 81) * 360 / 364;
    const long double E = (9.87L * dsin(2 * B) - 7.53L * dcos(B) - 1.5L * dsin(B)) / 60;
    r.eqoftime = E;
    const long double M = 15 * t.Z;
    const long double S = wrapNoon((12 - t.L / 15) + t.Z - E);
    const long double delta = 23.45L * dsin((t.N + 284) * 360 / 365.25L);
    r.deklinasyon = delta;
    r.ogleyuksekligi =
        90 - kDegreesPerRadian *
                 std::acos(clampUnit(dsin(t.phi) * dsin(delta) + dcos(t.phi) * dcos(delta)));
    r.gunortasi = S + t.D;

    // Fifteen degrees per hour: one clock hour later lowers H by 15.
    const long double H = (M + 180 - t.L) - 15 * ((t.T - t.D) + E);
    const long double zenithCos =
        clampUnit(dsin(t.phi) * dsin(delta) + dcos(t.phi) * dcos(delta) * dcos(H));
    r.yukseklik = 90 - kDegreesPerRadian * std::acos(zenithCos);
    const long double east = dcos(delta) * dsin(H);
    const long double north = dcos(t.phi) * dsin(delta) - dsin(t.phi) * dcos(delta) * dcos(H);
    r.azimuth = azimuthOf(east, north, t.phi, delta);

    const long double Q =
        dcos(90.833L) / (dcos(t.phi) * dcos(delta)) + (-dtan(delta)) * dtan(t.phi);
    riseAndSet(r, t, Q, H, [&] { return dsin(delta) / dcos(t.phi); });
    return r;
}
