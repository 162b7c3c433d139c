#pragma once

// Sine and cosine of one angle in radians, evaluated together.
//
// The x87 instructions behind sinl, cosl and sincosl take a few hundred
// nanoseconds each; the sun calculation needs five such pairs per call. This
// reduces the angle to [-pi/4, pi/4] and sums the Taylor series, which is
// several times faster and agrees with sincosl to a few units in the last
// place. Angles beyond 2^20 radians go to sincosl.
struct SinCos
{
    long double sin;
    long double cos;
};

SinCos sinCos(long double radians);
