/*
 * Routes the emergency switch-off through the drive guard while it lives.
 */
#include "app/guardedport.h"

GuardedPort::GuardedPort(PortBackend& backend, std::chrono::nanoseconds guardTime)
    : backend_(backend), emergency_(backend), guard_(backend, guardTime), stops_(&guard_)
{
    guard_.setSignalAction([this](int signalNumber) { StopSignals::act(guard_, signalNumber); });
    EmergencyOff::switchThrough(guard_);
    EmergencyOff::holdAtExitThrough(&guard_);
}

GuardedPort::~GuardedPort()
{
    // guard_ is destroyed after this body, so both static pointers must let go of it here.
    EmergencyOff::holdAtExitThrough(nullptr);
    EmergencyOff::switchBackTo(backend_);
}
