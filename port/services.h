#pragma once

#include "toolkit/clock.h"

#include <chrono>
#include <optional>

class Dialogs;
class DriveGuard;
class FailingPort;
class PortBackend;
class QThread;

// How the operator asked the tracker to be run; both are off unless given on
// the command line.
struct RunOptions
{
    // --motor-watch: every run stops when a drive line has been on this long
    // without a level change of the reed line.
    std::optional<std::chrono::nanoseconds> motorWatch;
    // --unattended: automatic run waits through the night instead of halting,
    // and nothing a tick raises waits for a click.
    bool unattended = false;
    // --heartbeat: the data line (2 to 6) the monitor toggles on every tick,
    // for a hardware stop that keeps the motor driver powered only while it
    // changes.
    std::optional<int> heartbeat;
};

// What the windows need from outside themselves. The program passes the real
// ones; tests pass scripted ones.
struct Services
{
    Dialogs& dialogs;
    Clock& clock;
    // The port as the windows reach it: the drive guard, in the program.
    PortBackend& port;
    RunOptions run = {};
    // Real time, for the motor watch; read on every monitor tick.
    MonotonicClock monotonic = steadyMonotonicClock();
    // The drive guard behind `port`, which the monitor tells that the
    // windows' thread is alive; none in most tests and the benchmarks.
    DriveGuard* guard = nullptr;
    // The thread the main window moves the tracker engine to, in the program;
    // none in most tests, where the engine runs on the windows' thread.
    QThread* engineThread = nullptr;
    // The real port behind `port`, whose failures stop every run; none on
    // the simulated tracker.
    const FailingPort* failingPort = nullptr;
};
