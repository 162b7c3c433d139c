#include "toolkit/scaledclock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

std::chrono::nanoseconds ScaledClock::steadyNow()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

ScaledClock::ScaledClock(QDateTime start, double rate, MonotonicSource source)
    : start_(std::move(start)), rate_(rate), source_(std::move(source))
{
    if (!start_.isValid())
        throw std::invalid_argument("ScaledClock: invalid start time");
    if (!std::isfinite(rate_) || rate_ <= 0.0)
        throw std::invalid_argument("ScaledClock: the rate must be a finite number above 0");
    origin_ = source_();
}

QDateTime ScaledClock::now() const
{
    const std::chrono::nanoseconds elapsed = source_() - origin_;
    // The product is taken to the nearest nanosecond in extended precision
    // first: a rate such as 0.3 is a hair below 0.3 in binary, and cutting the
    // raw product down would lose a whole millisecond on exact boundaries.
    const long double scaledNs =
        std::roundl(static_cast<long double>(elapsed.count()) * static_cast<long double>(rate_));
    // Far beyond any run, but a conversion out of range would be undefined.
    constexpr long double kLimitMs = 9.0e18L;
    const long double ms = std::clamp(std::floor(scaledNs / 1.0e6L), -kLimitMs, kLimitMs);
    return start_.addMSecs(static_cast<qint64>(ms));
}

QTimeZone ScaledClock::timeZone() const
{
    return start_.timeSpec() == Qt::TimeZone ? start_.timeZone() : QTimeZone::systemTimeZone();
}

std::unique_ptr<Clock> makeProgramClock(const std::optional<QDateTime>& start, double rate,
                                        const std::optional<QTimeZone>& zone)
{
    if (!start && rate == 1.0) {
        if (zone)
            return std::make_unique<ZoneClock>(*zone);
        return std::make_unique<SystemClock>();
    }
    QDateTime from = start.value_or(QDateTime::currentDateTime());
    if (zone)
        from = from.toTimeZone(*zone);
    return std::make_unique<ScaledClock>(from, rate);
}
