#pragma once

#include "app/Unit1.h"
#include "app/startup.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "support/placesfolder.h"
#include "support/scripted.h"
#include "toolkit/windowtimer.h"

#include <chrono>
#include <memory>

// The whole program's windows on the simulated tracker, with scripted dialogs,
// a standing program clock and a stepped motor clock: the panel moves only
// when the test moves time on, and no timer ticks unless the test runs the
// event loop, so each tick is the test's own call of its handler. The run
// options (services.run) are read on every tick: a test may set them at any
// time.
struct TrackerFixture
{
    explicit TrackerFixture(SimulatorSettings settings = {},
                            QDateTime now = QDateTime(QDate(2007, 6, 21), QTime(14, 30, 0)))
        : clock(std::move(now)),
          tracker(settings, [this] { return monotonic; }), services{dialogs, clock, tracker},
          windows(std::make_unique<ProgramWindows>(services))
    {
        // The motor watch times the same stepped motor clock.
        services.monotonic = [this] { return monotonic; };
        // The monitor is enabled at creation; a test that wants it runs its
        // handler or the event loop itself.
        main().engine().guvenliktmr->setEnabled(false);
    }

    Tanaf& main() const { return windows->main(); }

    // Moves the motor's time on (the panel turns while one drive line is on).
    void advance(std::chrono::nanoseconds step) { monotonic += step; }

    PlacesFolder places; // first: the windows load their places at creation
    ScriptedDialogs dialogs;
    ScriptedClock clock;
    std::chrono::nanoseconds monotonic{0};
    SimulatedTracker tracker;
    Services services;
    std::unique_ptr<ProgramWindows> windows;
};
