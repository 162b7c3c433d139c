#pragma once

#include "app/emergencyoff.h"
#include "app/stopsignals.h"
#include "port/driveguard.h"

#include <chrono>

class PortBackend;

// The port as both programs drive it once it is open: behind the drive
// guard, with every way out that switches the lines off armed for as long as
// this lives. An exit() from inside a library and a crash signal go through
// the backend's lock-free path, everything else through the guard. Made as
// soon as the port is open; gone just before it closes.
class GuardedPort
{
public:
    GuardedPort(PortBackend& backend, std::chrono::nanoseconds guardTime);
    ~GuardedPort();
    GuardedPort(const GuardedPort&) = delete;
    GuardedPort& operator=(const GuardedPort&) = delete;

    DriveGuard& guard() { return guard_; }

private:
    PortBackend& backend_;
    EmergencyOff emergency_;
    DriveGuard guard_;
    StopSignals stops_;
};
