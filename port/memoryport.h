#pragma once
// Temporary stand-in until the port backends land.
#include "port/portbackend.h"

class MemoryPort : public PortBackend
{
public:
    std::uint8_t readByte(std::uint16_t port) override { return port == kDataPort ? data : status; }
    void writeByte(std::uint16_t port, std::uint8_t value) override
    {
        if (port == kDataPort)
            data = value;
    }
    std::uint8_t data = 0;
    std::uint8_t status = 0;
};
