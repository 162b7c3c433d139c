#pragma once

#include <QString>

#include <functional>
#include <memory>

class Clock;
class FailingPort;
class GpioSystem;
class PpdevSystem;
class PortBackend;
class QTimer;
class SimulatedTracker;
class StateLogFile;
struct ProgramOptions;

// What the real ports reach the kernel through; none: the kernel itself.
// Tests give stand-ins (a port another program holds).
struct PortSystems
{
    PpdevSystem* ppdev = nullptr;
    std::function<std::unique_ptr<GpioSystem>()> gpio;
};

// The port the program runs on, chosen from its command line: the real
// parallel port, a board's GPIO lines, or the simulated tracker with its settings, faults and log.
class PortChoice
{
public:
    // Opens what the options ask for. Throws PortOpenError when the real port
    // cannot be opened or claimed or a GPIO line cannot be had, and zenitra::FileError when the
    // state log cannot be written or is no regular file (a pipe or a device could block the
    // windows' thread); the program does not start then.
    PortChoice(const ProgramOptions& options, const Clock& clock, const PortSystems& systems = {});
    ~PortChoice();
    PortChoice(const PortChoice&) = delete;
    PortChoice& operator=(const PortChoice&) = delete;

    PortBackend& backend() const { return *backend_; }
    // The simulated tracker, or nullptr on the real port.
    SimulatedTracker* simulator() const { return simulator_; }
    // The real port (parallel or GPIO), or nullptr in simulation.
    FailingPort* realPort() const { return realPort_; }

private:
    void openSimulator(const ProgramOptions& options, const Clock& clock);
    void wakeForStatusChanges(SimulatedTracker& simulator);

    std::unique_ptr<StateLogFile> log_;
    std::unique_ptr<PortBackend> backend_;
    // Wakes the simulated tracker when a status change is due, so the log has
    // it then and not at the next port access. Made after the tracker and
    // gone before it. The tracker tells it from whichever thread reached the
    // port; from the drive guard's, the timer is set on the windows' thread.
    std::unique_ptr<QTimer> wakeTimer_;
    SimulatedTracker* simulator_ = nullptr;
    FailingPort* realPort_ = nullptr;
};

// Applies a fault named on the command line (see simFaultNames()).
void applySimFault(SimulatedTracker& simulator, const QString& name);
