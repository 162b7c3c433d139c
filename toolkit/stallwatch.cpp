/*
 * One thread stores the time of its latest beat in an atomic, and another compares that time with
 * the clock, turning a long silence into one stall change and the next beat into one answer
 * change.
 */
#include "toolkit/stallwatch.h"

#include <utility>

QString windowsStallText(const WindowsStallChange& change)
{
    if (const auto* stalled = std::get_if<WindowsStalled>(&change))
        return QStringLiteral("Pencereler %1 sn yanıtsız: izleme sürüyor; motoru durdurmak için "
                              "SIGTERM ya da Ctrl+C.")
            .arg(qint64(stalled->silent.count()));
    return QStringLiteral("Pencereler yeniden yanıt veriyor (%1 sn yanıtsız kaldı).")
        .arg(qint64(std::get<WindowsAnswered>(change).silent.count()));
}

StallWatch::StallWatch(MonotonicClock clock, std::chrono::nanoseconds threshold)
    : clock_(std::move(clock)), threshold_(threshold), lastBeat_(clock_().count())
{
}

void StallWatch::beat()
{
    lastBeat_.store(clock_().count());
}

std::optional<WindowsStallChange> StallWatch::poll(std::chrono::nanoseconds now)
{
    using std::chrono::duration_cast;
    using std::chrono::nanoseconds;
    using std::chrono::seconds;
    // Read once, so the test, the silence and the stored mark all concern the same beat.
    const std::int64_t last = lastBeat_.load();
    if (stalledAfter_) {
        if (last == *stalledAfter_)
            return std::nullopt;
        const nanoseconds silent(last - *stalledAfter_);
        stalledAfter_.reset();
        return WindowsAnswered{duration_cast<seconds>(silent)};
    }
    // Negative when a beat came after `now` was read: no stall either.
    const nanoseconds silent(now.count() - last);
    if (silent < threshold_)
        return std::nullopt;
    // With a 10 s threshold and the last beat at 100 s, a poll at 110 s tells the stall and one at
    // 111 s nothing; a beat at 113 s then gives 13 s.
    stalledAfter_ = last;
    return WindowsStalled{duration_cast<seconds>(silent)};
}
