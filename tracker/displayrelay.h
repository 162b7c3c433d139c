#pragma once

#include "solar/sunfeed.h"
#include "tracker/calibrationjog.h"
#include "tracker/trackerengine.h"

#include <functional>
#include <mutex>
#include <optional>

class Mailbox;

// What the engine tells, carried from the engine's thread to the windows'. A
// run's state and the jog's buttons are shown at once, in the order told; the
// fast values (the motor angle, the line-watch row, automatic run's reading),
// which may change on every tick, wait in a snapshot that the windows take at
// most 25 times a second (`showLatest`), so that painting never keeps pace
// with the ticks.
class DisplayRelay : public TrackerDisplay, public JogDisplay
{
public:
    // `windows` runs work on the windows' thread, where `shown` shows.
    DisplayRelay(Mailbox& windows, TrackerDisplay& shown);

    // The engine's thread.
    void showMotorAngle(long double motoraci) override;
    void showManualRun(ManualRunState state) override;
    void showAutomaticRun(AutomaticRunState state) override;
    void showLineWatch(LineWatchRow row) override;
    void hideMotorState() override;
    void showJogRunning(bool forward, bool running) override;
    void showPulseCount(bool ileriyon, int darbesayac) override;
    void showReading(const SunReading& reading);

    // The windows' thread: who shows the jog (none while no settings window
    // does) and automatic run's reading.
    void setJogDisplay(JogDisplay* display) { jog_ = display; }
    void setReadingDisplay(std::function<void(const SunReading&)> show)
    {
        showReading_ = std::move(show);
    }
    // Shows the fast values told since the last call; automatic run's
    // reading only where `reading` says so (the windows take it less often:
    // ten fields to paint, which change every tick at a fast program clock).
    void showLatest(bool reading = true);

private:
    struct Fast
    {
        std::optional<long double> motoraci;
        std::optional<LineWatchRow> row;
        std::optional<SunReading> reading;
    };

    Mailbox& windows_;
    TrackerDisplay& shown_;
    JogDisplay* jog_ = nullptr;
    std::function<void(const SunReading&)> showReading_;
    std::mutex mutex_;
    Fast fast_; // under the mutex
};
