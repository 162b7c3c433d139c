#pragma once

#include "port/lines.h"

#include <chrono>

// Whether the motor has been driven too long without the reed line moving: a
// stuck reed sensor, or a panel held at a mechanical stop whose end switch
// never closed. It looks only at the lines it is shown, whoever drives them.
class MotorWatch
{
public:
    // One look at the lines at `now` (real, monotonic time). True when a drive
    // line has been on for at least `limit` and the reed line has kept its
    // level all that time. A drive that starts again, and every reed change,
    // start the time anew; so does a look that finds both drive lines off.
    bool stalled(const LineSnapshot& lines, std::chrono::nanoseconds now,
                 std::chrono::nanoseconds limit);

    // Whether the last look found a drive line on that the one before did not.
    bool driveStarted() const { return driveStarted_; }

private:
    bool driving_ = false;
    bool driveStarted_ = false;
    char reed_ = '0';
    std::chrono::nanoseconds stillSince_{0};
};
