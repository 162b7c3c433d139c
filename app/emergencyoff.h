#pragma once

class DriveGuard;
class PortBackend;

// Switches both drive lines off where the orderly way cannot run: in exit()
// (a library that ends the program itself, as Qt does when the display
// connection is lost) and in the handlers of the crash signals. It reaches
// only the backend, through its lock-free path, so it needs nothing made
// after it.
//
// Armed from construction to destruction, one at a time: the program makes it
// as soon as the port is open and destroys it just before the port closes. The
// exit handler is registered with the first one and stays, since exit handlers
// cannot be taken back; disarmed, it does nothing.
class EmergencyOff
{
public:
    explicit EmergencyOff(PortBackend& port);
    ~EmergencyOff();

    EmergencyOff(const EmergencyOff&) = delete;
    EmergencyOff& operator=(const EmergencyOff&) = delete;

    // From now on the lines go off through `port` (the drive guard, whose
    // lock-free off also holds every later write off, so that the tracker's
    // thread switches nothing on again while the program dies), until
    // `armed` is given back. Both must stay until then.
    static void switchThrough(PortBackend& port) noexcept;
    static void switchBackTo(PortBackend& armed) noexcept;
    // Both drive lines off now, if armed. Async-signal-safe.
    static void switchOffNow() noexcept;
    // What exit() runs: switchOffNow(), once per arming, and then, where a
    // guard is armed, both lines held off through it to the end: the
    // tracker's thread runs on while exit() runs, and no tick of it may
    // switch a line on again.
    static void onExit() noexcept;
    // The guard exit() holds the lines off through; none to disarm.
    static void holdAtExitThrough(DriveGuard* guard) noexcept;
};
