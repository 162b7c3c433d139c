#pragma once

#include "journal/journalrow.h"
#include "port/lines.h"
#include "tracker/trackerengine.h"

#include <QString>

#include <vector>

// What the runs are doing at one moment, as the journal follows them. Taken
// after every handler of the engine; two in a row give what happened between.
struct RunSnapshot
{
    ManualRunState manual = ManualRunState::Idle;
    AutomaticRunState automatic = AutomaticRunState::Idle;
    bool resetting = false;   // the reset timer runs
    bool nightReturn = false; // ... as automatic run's return for the night
    bool forwardMove = false; // automatic run's forward tick runs
    bool jogging = false;     // the settings window's calibration jog
    LineSnapshot lines;       // as the handler left them (TrackerEngine::lastLines)
    bool targetConverts = true;
    bool portFailureHeld = false; // a failing port stopped every run
    // Both drive lines found on by the monitor's last read: it switched them off.
    bool bothDrivesOn = false;
    // The lines d2 to d7 are left out: a heartbeat turns one over on every tick.
    bool operator==(const RunSnapshot&) const;
};

RunSnapshot runSnapshotOf(const TrackerEngine& engine, bool targetConverts);

struct RunEvent
{
    JournalEvent event;
    QString text; // why, in Turkish; empty where the event says it all
    bool operator==(const RunEvent&) const = default;
};

// The events between two snapshots, the handler that ran between them, in
// the order they are written: what ended before what began.
std::vector<RunEvent> runEventsBetween(const RunSnapshot& before, const RunSnapshot& after,
                                       TrackerEngine::Handler handler);
