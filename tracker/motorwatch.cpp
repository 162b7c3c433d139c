/*
 * Times how long a driven motor goes without a reed change, carrying state between looks.
 */
#include "tracker/motorwatch.h"

bool MotorWatch::stalled(const LineSnapshot& lines, std::chrono::nanoseconds now,
                         std::chrono::nanoseconds limit)
{
    const bool driving = lines.d0 == '1' || lines.d1 == '1';
    driveStarted_ = driving && !driving_;
    if (!driving) {
        driving_ = false;
        return false;
    }
    // A drive's first look takes the current reed level as its baseline.
    if (driveStarted_ || lines.s3 != reed_) {
        driving_ = true;
        reed_ = lines.s3;
        stillSince_ = now;
        return false;
    }
    return now - stillSince_ >= limit;
}
