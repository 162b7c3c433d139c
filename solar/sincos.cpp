#include "solar/sincos.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <math.h> // sincosl

namespace {

// pi/2 in two parts: the first has 44 significant bits, so n * kHalfPiHigh is
// exact for every quadrant count n below 2^20 and the reduction loses nothing.
constexpr long double kHalfPiHigh = 0xc.90fdaa2216p-3L;
constexpr long double kHalfPiLow = 0x8.c234c4c6628b80ep-47L;
constexpr long double kTwoOverPi = 0xa.2f9836e4e44152ap-4L;
constexpr long double kReducedRange = 0x1p20L;
// Adding and taking away 1.5 * 2^63 rounds a long double to a whole number.
constexpr long double kRoundingShift = 0x1.8p63L;

// The series in z = r^2, coefficients (-1)^k / (2k+1)! and (-1)^k / (2k)! from
// k = 1 and k = 2. On [-pi/4, pi/4] the first left-out terms (r^21 / 21!,
// r^22 / 22!) stay below 1e-22, far under the last place of a long double.
constexpr long double kSin[] = {-0.1666666666666666666666667L,    0.008333333333333333333333333L,
                                -0.0001984126984126984126984127L, 0.000002755731922398589065255732L,
                                -2.505210838544171877505211e-8L,  1.605904383682161459939238e-10L,
                                -7.647163731819816475901132e-13L, 2.811457254345520763198946e-15L,
                                -8.220635246624329716955981e-18L};
constexpr long double kCos[] = {
    0.04166666666666666666666667L,    -0.001388888888888888888888889L,
    0.00002480158730158730158730159L, -0.0000002755731922398589065255732L,
    2.087675698786809897921009e-9L,   -1.14707455977297247138517e-11L,
    4.779477332387385297438207e-14L,  -1.561920696858622646221636e-16L,
    4.110317623312164858477991e-19L};

// A polynomial of degree 8 in z, by Estrin's scheme: x87 adds and multiplies
// have a long latency, and short independent chains hide it. (Inlined by hand
// from the call site's point of view: passing long doubles to a call costs
// more than the series.)
[[gnu::always_inline]] inline long double series(const long double (&a)[9], long double z,
                                                 long double z2, long double z4)
{
    return ((a[0] + a[1] * z) + z2 * (a[2] + a[3] * z)) +
           z4 * (((a[4] + a[5] * z) + z2 * (a[6] + a[7] * z)) + z4 * a[8]);
}

} // namespace

SinCos sinCos(long double radians)
{
    if (!(std::fabs(radians) < kReducedRange)) {
        SinCos result;
        sincosl(radians, &result.sin, &result.cos);
        return result;
    }
    // The shifted value holds n in the low bits of its mantissa (the first 8
    // bytes on x86), which gives the quadrant without a slow x87 conversion.
    const long double shifted = radians * kTwoOverPi + kRoundingShift;
    const long double n = shifted - kRoundingShift;
    std::uint64_t mantissa = 0;
    std::memcpy(&mantissa, &shifted, sizeof mantissa);
    const long double r = (radians - n * kHalfPiHigh) - n * kHalfPiLow;
    const long double z = r * r;
    const long double z2 = z * z;
    const long double z4 = z2 * z2;
    const long double s = r + r * z * series(kSin, z, z2, z4);
    const long double c = 1 - z / 2 + z2 * series(kCos, z, z2, z4);
    switch (mantissa & 3) {
    case 0:
        return {s, c};
    case 1:
        return {c, -s};
    case 2:
        return {-s, -c};
    default:
        return {-c, s};
    }
}
