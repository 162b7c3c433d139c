#pragma once

#include <functional>

class SimulatedTracker;
class Tanaf;
class ZenitraApplication;
struct ProgramOptions;

// What a test program adds to a run of the whole program: the executable
// passes none. A test that starts the program as its own child uses it to
// start a run as the operator would, then watches the way out from outside.
struct ProgramHooks
{
    // Once the main window is shown, before the event loop runs; the
    // simulated tracker is null on a real port.
    std::function<void(Tanaf& window, SimulatedTracker* simulator)> started;
};

// Runs the program on the port its options choose until it ends; returns its
// exit status. Whatever way it ends, both drive lines go off first.
int runProgram(ZenitraApplication& app, const ProgramOptions& options,
               const ProgramHooks& hooks = {});
