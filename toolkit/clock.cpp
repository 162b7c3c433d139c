/*
 * Durations come from subtracting two readings of steady_clock, whose starting point is arbitrary.
 */
#include "toolkit/clock.h"

MonotonicClock steadyMonotonicClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}
