/*
 * Keeps the port that can still cut the drive lines in static atomics, where exit() and signal
 * handlers reach it without an object. Construction arms it, switchThrough() and switchBackTo()
 * swap it, and destruction clears it.
 */
#include "app/emergencyoff.h"

#include "port/driveguard.h"
#include "port/portbackend.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace {

// A signal handler and exit() can reach nothing but what is here; a lock-free
// atomic is safe in both.
std::atomic<PortBackend*> armedPort = nullptr;
std::atomic<bool> offAtExit = false;
std::atomic<DriveGuard*> heldAtExit = nullptr;
std::atomic<bool> registered = false;

void exitHandler()
{
    EmergencyOff::onExit();
}

} // namespace

EmergencyOff::EmergencyOff(PortBackend& port)
{
    static_assert(std::atomic<PortBackend*>::is_always_lock_free);
    PortBackend* none = nullptr;
    // A second instance finds a non-null pointer and throws before it changes anything, so the
    // first stays armed.
    if (!armedPort.compare_exchange_strong(none, &port))
        throw std::logic_error("EmergencyOff: only one may exist at a time");
    offAtExit = false;
    if (!registered.exchange(true))
        std::atexit(exitHandler);
}

EmergencyOff::~EmergencyOff()
{
    armedPort = nullptr;
}

void EmergencyOff::switchThrough(PortBackend& port) noexcept
{
    armedPort = &port;
}

void EmergencyOff::switchBackTo(PortBackend& armed) noexcept
{
    armedPort = &armed;
}

void EmergencyOff::switchOffNow() noexcept
{
    // Loaded once: disarming between test and call cannot make it null.
    if (PortBackend* port = armedPort.load())
        port->switchDriveLinesOffNow();
}

void EmergencyOff::onExit() noexcept
{
    // writeExitRow() and exitHandler() can both come here in one exit(); the second returns at
    // once.
    if (offAtExit.exchange(true))
        return;
    switchOffNow();
    if (DriveGuard* guard = heldAtExit.load()) {
        try {
            guard->holdOffToTheEnd();
        } catch (...) {
            // the lock-free off above stands
        }
    }
}

void EmergencyOff::holdAtExitThrough(DriveGuard* guard) noexcept
{
    heldAtExit = guard;
}
