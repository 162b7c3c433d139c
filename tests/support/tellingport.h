#pragma once

#include "port/lines.h"
#include "port/portbackend.h"

#include <unistd.h>

#include <cstdint>

// For a child process's port: tells its parent, down its standard output,
// every data write ('D' with a drive line on, 'o' with both off) and every
// lock-free off ('X'), one character each, with nothing but write(2), so
// that a crash handler may tell it too.
class TellingPort : public PortBackend
{
public:
    std::uint8_t readByte(std::uint16_t port) override { return port == kDataPort ? data_ : 0; }
    void writeByte(std::uint16_t port, std::uint8_t value) override
    {
        if (port != kDataPort)
            return;
        data_ = value;
        tell(char(drivesOn() ? 'D' : 'o'));
    }
    void switchDriveLinesOffNow() noexcept override
    {
        data_ = static_cast<std::uint8_t>(data_ & ~lines::kDriveMask);
        tell('X');
    }

private:
    bool drivesOn() const { return (data_ & lines::kDriveMask) != 0; }
    static void tell(char c) { [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, &c, 1); }

    std::uint8_t data_ = 0x80;
};
