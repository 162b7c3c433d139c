#include "port/ppdevport.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int LinuxPpdevSystem::open(const char* path, int flags)
{
    return ::open(path, flags);
}

int LinuxPpdevSystem::ioctl(int fd, unsigned long request, void* arg)
{
    return ::ioctl(fd, request, arg);
}

int LinuxPpdevSystem::close(int fd)
{
    return ::close(fd);
}

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

const QString kGroupFix = QStringLiteral("Kullanıcınızı lp grubuna ekleyin (sudo adduser $USER lp) "
                                         "ve oturumu kapatıp yeniden açın.");
const QString kModuleFix = QStringLiteral("ppdev modülünü yükleyin (sudo modprobe ppdev) ve aygıt "
                                          "adını denetleyin (ls /dev/parport*).");
const QString kBusyFix = QStringLiteral("Portu başka bir program ya da sürücü tutuyor: o programı "
                                        "kapatın; yazıcı sürücüsü yüklüyse kaldırın "
                                        "(sudo modprobe -r lp).");

// The usual remedy for a reason; all of them when the reason is an unusual one.
QString fixFor(int error, bool claiming)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return kGroupFix;
    case ENOENT:
    case ENODEV:
        return kModuleFix;
    case EBUSY:
        return kBusyFix;
    case ENXIO:
        // Opening: no port behind the device. Claiming: no port, or another
        // driver registered on it, which refuses us exclusive use.
        return claiming ? kBusyFix + u' ' + kModuleFix : kModuleFix;
    default:
        return kGroupFix + u' ' + kModuleFix + u' ' + kBusyFix;
    }
}

PortOpenError openError(const QString& device, int error, bool claiming)
{
    const QString what = claiming ? QStringLiteral("Paralel port kullanıma alınamadı")
                                  : QStringLiteral("Paralel port açılamadı");
    return PortOpenError(what + QStringLiteral(": ") + device + QStringLiteral(": ") +
                         reason(error) + QStringLiteral(".\n") + fixFor(error, claiming));
}

} // namespace

PpdevPort::PpdevPort(const QString& device)
    : owned_(std::make_unique<LinuxPpdevSystem>()), system_(owned_.get()), device_(device)
{
    openAndClaim();
}

PpdevPort::PpdevPort(const QString& device, PpdevSystem& system) : system_(&system), device_(device)
{
    openAndClaim();
}

void PpdevPort::openAndClaim()
{
    fd_ = system_->open(device_.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        throw openError(device_, errno, false);

    // Exclusive, so that the claim fails at once instead of waiting while
    // another program or driver shares the port, and nobody else can drive
    // the motor lines while we hold it.
    bool claimed = false;
    int forward = 0;
    const auto step = [&](unsigned long request, void* arg) {
        if (system_->ioctl(fd_, request, arg) == 0)
            return;
        const int error = errno;
        if (claimed)
            system_->ioctl(fd_, PPRELEASE, nullptr);
        system_->close(fd_);
        fd_ = -1;
        throw openError(device_, error, true);
    };
    step(PPEXCL, nullptr);
    step(PPCLAIM, nullptr);
    claimed = true;
    // The tracker is wired as an output: the PC drives the data lines. A
    // bidirectional port may have been left in reverse by its last user; then
    // the lines would float, the motor would not follow our writes, and reading
    // the data register back would not give what we wrote (the other lines
    // keep their values only because every write puts back what was read).
    step(PPDATADIR, &forward);
}

PpdevPort::~PpdevPort()
{
    system_->ioctl(fd_, PPRELEASE, nullptr);
    system_->close(fd_);
}

std::uint8_t PpdevPort::readByte(std::uint16_t port)
{
    unsigned char value = 0;
    if (port == kDataPort) {
        if (call(PPRDATA, &value, QStringLiteral("veri portu okunamadı")))
            data_ = value;
        return data_;
    }
    if (port == kStatusPort) {
        if (call(PPRSTATUS, &value, QStringLiteral("durum portu okunamadı")))
            status_ = value;
        return status_;
    }
    return 0;
}

void PpdevPort::writeByte(std::uint16_t port, std::uint8_t value)
{
    if (port != kDataPort)
        return;
    unsigned char byte = value;
    if (call(PPWDATA, &byte, QStringLiteral("veri portu yazılamadı")))
        data_ = value;
}

bool PpdevPort::call(unsigned long request, void* arg, const QString& what)
{
    if (system_->ioctl(fd_, request, arg) == 0)
        return true;
    const int error = errno;
    lastError_ = QStringLiteral("Paralel port ") + device_ + QStringLiteral(": ") + what +
                 QStringLiteral(": ") + reason(error);
    ++failureCount_;
    return false;
}
