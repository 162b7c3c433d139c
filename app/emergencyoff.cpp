#include "app/emergencyoff.h"

#include "port/portbackend.h"

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace {

// A signal handler and exit() can reach nothing but what is here; a lock-free
// atomic is safe in both.
std::atomic<PortBackend*> armedPort = nullptr;
std::atomic<bool> offAtExit = false;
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

void EmergencyOff::switchOffNow() noexcept
{
    if (PortBackend* port = armedPort.load())
        port->switchDriveLinesOffNow();
}

void EmergencyOff::onExit() noexcept
{
    if (!offAtExit.exchange(true))
        switchOffNow();
}
