#pragma once

#include "port/failingport.h"
#include "port/portbackend.h"
#include "toolkit/errors.h"

#include <QString>

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The system calls the ppdev port makes, so that tests can stand in for the
// kernel. A failing call returns -1 and leaves its reason in errno.
class PpdevSystem
{
public:
    virtual ~PpdevSystem() = default;

    virtual int open(const char* path, int flags) = 0;
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual int close(int fd) = 0;
    // Only asked once opening or claiming has failed, to tell the operator why.
    // By default it knows nothing (ENOSYS), and the failure's errno alone decides.
    virtual int stat(const char* path, struct stat* info);
};

// The real ::open, ::ioctl and ::close.
class LinuxPpdevSystem : public PpdevSystem
{
public:
    int open(const char* path, int flags) override;
    int ioctl(int fd, unsigned long request, void* arg) override;
    int close(int fd) override;
    int stat(const char* path, struct stat* info) override;
};

// A parallel port that could not be opened or claimed. The text names the
// device and the system's reason, then the one fix for that cause: no such
// device, no permission, not a parallel port, or held by another program or
// driver; an unusual reason gets no guessed fix. The program does not start.
class PortOpenError : public zenitra::HandlerError
{
public:
    using HandlerError::HandlerError;
};

// The PC's parallel port through the kernel's ppdev driver (/dev/parportN),
// claimed for this program alone from construction to destruction.
//
// readByte(888) is PPRDATA, readByte(889) PPRSTATUS, writeByte(888) PPWDATA;
// other ports read 0 and ignore writes. The port is released and closed on
// destruction; switching the drive lines off before that is the program's job.
//
// Once open, no operation throws or waits: the ticks call them every
// millisecond. A failing ioctl is remembered in lastError(), a failed read
// returns the last byte known for that port (0 before any), and the next call
// tries again. The tracker's thread and the drive guard's reach it in turn,
// under the guard's lock; the failure watch reads the failures from the
// windows' thread, so they have a lock of their own.
class PpdevPort : public PortBackend, public FailingPort
{
public:
    static constexpr const char* kDefaultDevice = "/dev/parport0";

    // Throws PortOpenError.
    explicit PpdevPort(const QString& device = QString::fromLatin1(kDefaultDevice));
    PpdevPort(const QString& device, PpdevSystem& system);
    ~PpdevPort() override;

    PpdevPort(const PpdevPort&) = delete;
    PpdevPort& operator=(const PpdevPort&) = delete;

    std::uint8_t readByte(std::uint16_t port) override;
    void writeByte(std::uint16_t port, std::uint8_t value) override;
    // One PPWDATA ioctl of the data register as last read or written, both
    // drive lines off.
    void switchDriveLinesOffNow() noexcept override;

    const QString& device() const { return device_; }
    // The text of the latest failed operation since opening; empty while none failed.
    QString lastError() const override;
    int failureCount() const override { return failureCount_.load(); }

private:
    void openAndClaim();
    bool call(unsigned long request, void* arg, const QString& what);

    std::unique_ptr<PpdevSystem> owned_; // the real calls, unless a test passed its own
    PpdevSystem* system_;
    QString device_;
    int fd_ = -1;
    std::atomic<std::uint8_t> data_ = 0; // the data register as last read or written
    std::uint8_t status_ = 0;            // the status register as last read
    mutable std::mutex errorMutex_;
    QString lastError_;
    std::atomic<int> failureCount_ = 0;
};
