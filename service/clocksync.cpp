#include "service/clocksync.h"

#include <sys/timex.h>

#include <utility>

bool kernelClockSynchronised()
{
    // Modes 0 only reads: any user may ask. A kernel that does not answer
    // says nothing of the clock, which then counts as not synchronised.
    timex state{};
    const int clock = ntp_adjtime(&state);
    return clock >= 0 && clock != TIME_ERROR && (state.status & STA_UNSYNC) == 0;
}

QString clockWaitLine(std::chrono::minutes waited)
{
    const QString line =
        QStringLiteral("zenitra-service: the system clock is not synchronised yet; waiting");
    if (waited.count() == 0)
        return line;
    return line + QStringLiteral(" (%1 min)").arg(qint64(waited.count()));
}

ClockSync::ClockSync(Sink sink, SyncSource synchronised, MonotonicClock monotonic,
                     std::chrono::milliseconds poll, QObject* parent)
    : QObject(parent), sink_(std::move(sink)), synchronised_(std::move(synchronised)),
      monotonic_(std::move(monotonic)), timer_(QStringLiteral("clocksynctmr"), poll, this)
{
    connect(&timer_, &WindowTimer::tick, this, &ClockSync::poll);
}

void ClockSync::start(bool trusted)
{
    since_ = monotonic_();
    minutesTold_.reset();
    if (trusted)
        return done();
    timer_.setEnabled(true);
    // A clock synchronised already stops the timer here.
    poll();
}

void ClockSync::poll()
{
    if (synchronised_())
        return done();
    // On the monotonic clock: the system clock may well jump when it is set.
    const auto waited = std::chrono::duration_cast<std::chrono::minutes>(monotonic_() - since_);
    if (minutesTold_ && waited.count() <= *minutesTold_)
        return;
    minutesTold_ = waited.count();
    sink_(clockWaitLine(waited));
}

void ClockSync::done()
{
    timer_.setEnabled(false);
    emit clockSynchronised();
}
