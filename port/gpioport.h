#pragma once

#include "port/failingport.h"
#include "port/gpiosystem.h"
#include "port/portbackend.h"
#include "port/ppdevport.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// One line of the map: its offset on the chip and how it is taken.
struct GpioLine
{
    unsigned offset = 0;
    bool activeLow = false;         // the line reads or drives the inverse
    GpioBias bias = GpioBias::AsIs; // inputs only
    bool operator==(const GpioLine&) const = default;
};

// Which chip line carries which of the tracker's lines.
struct GpioLineMap
{
    GpioLine d0, d1, s3, s4, s5;
    // The heartbeat's data bit (2 to 6) and the output that carries it, when
    // the map names one.
    std::optional<int> heartbeatBit = std::nullopt;
    GpioLine heartbeat = {};
    bool operator==(const GpioLineMap&) const = default;
};

// The tracker on a Linux board's own GPIO chip, its five lines (six with a
// heartbeat) requested for this program alone (consumer "zenitra") from
// construction to destruction.
//
// The data port byte carries d0 and d1, and the heartbeat's bit on its line,
// as last written; its other bits read back as last written, 0 before any write. The status byte
// has s3, s4 and s5 in bits 3, 4 and 5 from one read of the inputs, every other bit 0. Other ports
// read 0 and ignore writes. The outputs start at 0 (off) in the request itself and are written 0
// again before they are given back.
//
// Once open, nothing throws or waits; a failing read or write is counted and
// remembered as the ppdev port's are, and a failed read gives the last status
// known. Throws PortOpenError, before anything is driven, when a line cannot be had.
class GpioPort : public PortBackend, public FailingPort
{
public:
    GpioPort(const QString& chip, const GpioLineMap& lines);
    GpioPort(const QString& chip, const GpioLineMap& lines, std::unique_ptr<GpioSystem> system);
    ~GpioPort() override;

    GpioPort(const GpioPort&) = delete;
    GpioPort& operator=(const GpioPort&) = delete;

    std::uint8_t readByte(std::uint16_t port) override;
    void writeByte(std::uint16_t port, std::uint8_t value) override;
    // One set-values ioctl of the outputs with the stop mask's bits at 0.
    void switchDriveLinesOffNow() noexcept override;

    QString lastError() const override;
    int failureCount() const override { return failureCount_.load(); }

private:
    void open();
    GpioSystem::OutputLevels levelsOf(std::uint8_t data) const noexcept;
    void fail(const QString& what);

    std::unique_ptr<GpioSystem> system_;
    QString chip_;
    GpioLineMap lines_;
    int outputsFd_ = -1;
    std::atomic<std::uint8_t> data_ = 0; // the data byte as last written
    std::uint8_t status_ = 0;            // the status byte as last read
    mutable std::mutex errorMutex_;
    QString lastError_;
    std::atomic<int> failureCount_ = 0;
};
