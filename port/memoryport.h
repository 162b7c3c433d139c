#pragma once

#include "port/failingport.h"
#include "port/portbackend.h"

#include <QString>

#include <cstdint>
#include <vector>

// A port with no hardware behind it: the data register reads back as last
// written, the status byte is whatever the test sets, and every access is
// recorded in order. Told to fail, it fails as a real port whose adapter was
// pulled out: every access counts a failure, reads give the last bytes known
// and writes reach nothing (the lock-free off included).
class MemoryPort : public PortBackend, public FailingPort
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

    // Every access from now on fails with `error`, until recover().
    void fail(const QString& error) { failing_ = error; }
    void recover() { failing_.clear(); }
    QString lastError() const override { return lastError_; }
    int failureCount() const override { return failureCount_; }

    void setStatus(std::uint8_t status) { status_ = status; }
    void setData(std::uint8_t data) { data_ = data; }
    std::uint8_t data() const { return data_; }

    const std::vector<Access>& accesses() const { return accesses_; }
    int reads(std::uint16_t port) const { return count(Access::Kind::Read, port); }
    int writes(std::uint16_t port) const { return count(Access::Kind::Write, port); }
    void clearAccesses() { accesses_.clear(); }

private:
    int count(Access::Kind kind, std::uint16_t port) const;
    // Counts the failure of an access; false while the port works.
    bool failed();

    std::uint8_t data_;
    std::uint8_t status_;
    std::vector<Access> accesses_;
    int offNowCount_ = 0;
    QString failing_; // empty while the port works
    QString lastError_;
    int failureCount_ = 0;
};
