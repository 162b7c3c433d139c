/*
 * Hands the engine's news to the windows' thread by two routes. Fast values overwrite one another
 * in a snapshot under the mutex until showLatest takes them; run states and jog news are each
 * posted as work of their own. Nothing orders one route against the other.
 */
#include "tracker/displayrelay.h"

#include "toolkit/mailbox.h"

DisplayRelay::DisplayRelay(Mailbox& windows, TrackerDisplay& shown)
    : windows_(windows), shown_(shown)
{
}

void DisplayRelay::showMotorAngle(long double motoraci)
{
    const std::lock_guard lock(mutex_);
    // Only the newest value survives: after 10.0 and then 10.5 between two takes, 10.5 alone is
    // painted.
    fast_.motoraci = motoraci;
}

void DisplayRelay::showLineWatch(LineWatchRow row)
{
    const std::lock_guard lock(mutex_);
    fast_.row = row;
}

void DisplayRelay::showReading(const SunReading& reading)
{
    const std::lock_guard lock(mutex_);
    fast_.reading = reading;
}

void DisplayRelay::showManualRun(ManualRunState state)
{
    windows_.post([this, state] { shown_.showManualRun(state); });
}

void DisplayRelay::showAutomaticRun(AutomaticRunState state)
{
    windows_.post([this, state] { shown_.showAutomaticRun(state); });
}

void DisplayRelay::hideMotorState()
{
    windows_.post([this] { shown_.hideMotorState(); });
}

void DisplayRelay::showJogRunning(bool forward, bool running)
{
    windows_.post([this, forward, running] {
        // Tested when the work runs, not when it is posted, since the settings window may have
        // come or gone meanwhile.
        if (jog_ != nullptr)
            jog_->showJogRunning(forward, running);
    });
}

void DisplayRelay::showPulseCount(bool ileriyon, int darbesayac)
{
    windows_.post([this, ileriyon, darbesayac] {
        if (jog_ != nullptr)
            jog_->showPulseCount(ileriyon, darbesayac);
    });
}

void DisplayRelay::showLatest(bool reading)
{
    Fast latest;
    {
        const std::lock_guard lock(mutex_);
        // Swapping with an empty snapshot keeps the lock short: painting happens after its
        // release, so the engine's thread never waits for it.
        std::swap(latest, fast_);
        // Puts an unwanted reading back for a later call, under the same lock, so that it cannot
        // overwrite a newer one.
        if (!reading)
            std::swap(latest.reading, fast_.reading);
    }
    if (latest.reading && showReading_)
        showReading_(*latest.reading);
    if (latest.motoraci)
        shown_.showMotorAngle(*latest.motoraci);
    if (latest.row)
        shown_.showLineWatch(*latest.row);
}
