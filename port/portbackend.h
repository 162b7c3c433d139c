#pragma once

#include <cstdint>

// The two raw port operations under portoku and portyaz. Nothing else calls a
// backend. Neither operation may fail or block: they run on the user-interface
// thread on every 1 ms tick.
class PortBackend
{
public:
    virtual ~PortBackend() = default;

    virtual std::uint8_t readByte(std::uint16_t port) = 0;
    virtual void writeByte(std::uint16_t port, std::uint8_t value) = 0;
};

// The standard PC parallel port at base 0x378.
inline constexpr std::uint16_t kDataPort = 888;
inline constexpr std::uint16_t kStatusPort = 889;
