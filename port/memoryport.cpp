/*
 * Simulates the port registers in two bytes and logs reads and writes in order, with one failure
 * check shared by both.
 */
#include "port/memoryport.h"

#include "port/lines.h"

#include <algorithm>

// Ports other than the data and status ports read 0 and ignore writes.
std::uint8_t MemoryPort::readByte(std::uint16_t port)
{
    // The result is ignored because a failing read still returns the last byte held.
    failed();
    std::uint8_t value = 0;
    if (port == kDataPort)
        value = data_;
    else if (port == kStatusPort)
        value = status_;
    accesses_.push_back({Access::Kind::Read, port, value});
    return value;
}

void MemoryPort::writeByte(std::uint16_t port, std::uint8_t value)
{
    if (port == kDataPort && !failed())
        data_ = value;
    // Logged even when the write failed or was ignored, so writes() counts attempts, not changes
    // to data_.
    accesses_.push_back({Access::Kind::Write, port, value});
}

int MemoryPort::count(Access::Kind kind, std::uint16_t port) const
{
    return static_cast<int>(std::count_if(accesses_.begin(), accesses_.end(), [&](const Access& a) {
        return a.kind == kind && a.port == port;
    }));
}

bool MemoryPort::failed()
{
    if (failing_.isEmpty())
        return false;
    ++failureCount_;
    // Outlives recover(), which clears only failing_.
    lastError_ = failing_;
    return true;
}

void MemoryPort::switchDriveLinesOffNow() noexcept
{
    // A failing port keeps data_, and offNowCount_ stays unchanged.
    if (!failing_.isEmpty())
        return;
    data_ = static_cast<std::uint8_t>((data_ & ~stopMask()) | lines::mask(lines::kHeldHighBit));
    ++offNowCount_;
}
