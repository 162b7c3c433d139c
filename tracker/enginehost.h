#pragma once

#include <chrono>
#include <functional>

class EngineInputs;
class StatusReports;
class TrackerEngine;

// Who holds the tracker engine and its inputs: the main window in the
// desktop program, the service's own holder on a board with no screen. The
// journal's recorder and the program's ways out reach the engine through it.
class EngineHost
{
public:
    virtual ~EngineHost() = default;

    virtual TrackerEngine& engine() const = 0;
    virtual EngineInputs& engineInputs() const = 0;
    // Status panel 1's reports (the service writes them on stderr).
    virtual StatusReports& statusReports() = 0;
    // The cause under which the sun's messages are reported.
    virtual const void* sunMessagesCause() = 0;
    // Runs work on the engine's thread: at once when called there or when
    // the engine has no thread of its own; otherwise in order, later.
    virtual void toEngine(std::function<void()> work) = 0;
    // Stops the engine's thread within kEngineRetireLimit, with every run
    // stopped and the engine handed back to the host's thread; whether it
    // stopped. Once stopped the engine runs nothing more.
    virtual bool retireEngine() = 0;

    static constexpr std::chrono::milliseconds kEngineRetireLimit{1000};
};
