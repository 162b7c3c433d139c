#pragma once

#include <atomic>
#include <cstdint>

// The raw port operations under portoku and portyaz. Nothing else calls a
// backend's readByte and writeByte. Neither may fail or block: they run on
// every 1 ms tick.
//
// Two threads reach a backend: the tracker's thread, for every tick and
// handler, and the drive guard's, which switches the drive lines off when the
// tracker's thread has stopped answering. They never do so at the same time:
// the program hands the windows the guard, which passes every call on under
// one lock (see DriveGuard).
class PortBackend
{
public:
    virtual ~PortBackend() = default;

    virtual std::uint8_t readByte(std::uint16_t port) = 0;
    virtual void writeByte(std::uint16_t port, std::uint8_t value) = 0;

    // Writes the data port once with both drive lines off and the other data
    // lines as last written, without taking any lock and calling nothing
    // that is not async-signal-safe. It is for where the orderly way cannot
    // be taken: a crash signal's handler, exit(), and a guard whose lock is
    // held by a thread that crashed or is stuck. Every other way out uses
    // driveLinesOff(). It switches every line of stopMask() off.
    virtual void switchDriveLinesOffNow() noexcept = 0;

    // The data lines every way out switches off: both drive lines, and the
    // heartbeat line where one is used, so that a hardware stop watching it
    // sees it stop. Read without a lock by the off paths.
    virtual std::uint8_t stopMask() const { return stopMask_.load(); }
    void setStopMask(std::uint8_t mask) { stopMask_.store(mask); }

private:
    std::atomic<std::uint8_t> stopMask_{0x03}; // d0 and d1
};

// The standard PC parallel port at base 0x378.
inline constexpr std::uint16_t kDataPort = 888;
inline constexpr std::uint16_t kStatusPort = 889;
