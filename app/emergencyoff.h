#pragma once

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

    // Both drive lines off now, if armed. Async-signal-safe.
    static void switchOffNow() noexcept;
    // What exit() runs: switchOffNow(), once per arming.
    static void onExit() noexcept;
};
