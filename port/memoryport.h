#pragma once

#include "port/portbackend.h"

#include <cstdint>
#include <vector>

// A port with no hardware behind it: the data register reads back as last
// written, the status byte is whatever the test sets, and every access is
// recorded in order.
class MemoryPort : public PortBackend
{
public:
    struct Access
    {
        enum class Kind
        {
            Read,
            Write
        };
        Kind kind;
        std::uint16_t port;
        std::uint8_t value; // the byte read or written

        bool operator==(const Access&) const = default;
    };

    explicit MemoryPort(std::uint8_t data = 0, std::uint8_t status = 0)
        : data_(data), status_(status)
    {
    }

    std::uint8_t readByte(std::uint16_t port) override;
    void writeByte(std::uint16_t port, std::uint8_t value) override;
    // Not recorded as an access (recording allocates); counted instead.
    void switchDriveLinesOffNow() noexcept override;
    int offNowCount() const { return offNowCount_; }

    void setStatus(std::uint8_t status) { status_ = status; }
    void setData(std::uint8_t data) { data_ = data; }
    std::uint8_t data() const { return data_; }

    const std::vector<Access>& accesses() const { return accesses_; }
    int reads(std::uint16_t port) const { return count(Access::Kind::Read, port); }
    int writes(std::uint16_t port) const { return count(Access::Kind::Write, port); }
    void clearAccesses() { accesses_.clear(); }

private:
    int count(Access::Kind kind, std::uint16_t port) const;

    std::uint8_t data_;
    std::uint8_t status_;
    std::vector<Access> accesses_;
    int offNowCount_ = 0;
};
