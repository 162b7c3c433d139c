#include "port/ppdevport.h"

#include "port/lines.h"

#include <fcntl.h>
#include <linux/major.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

int PpdevSystem::stat(const char*, struct stat*)
{
    errno = ENOSYS;
    return -1;
}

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

int LinuxPpdevSystem::stat(const char* path, struct stat* info)
{
    return ::stat(path, info);
}

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why a port could not be had, as far as the operator can do something about it.
enum class Cause
{
    NoDevice,   // no device file, or no ppdev driver or port behind it
    Permission, // the user may not open the device
    NotAPort,   // the path names something other than a ppdev device
    Busy,       // another program or driver holds the port
    BadPath,    // the path itself cannot be followed: a link loop, too long
    Unusual     // none of these: the system's reason is all we know
};

// Whether the path names a file that is not a ppdev device: a folder, a plain
// file, /dev/null, the printer's /dev/lp0. A path that cannot be looked at
// tells nothing; then the error decides.
bool namesSomethingElse(PpdevSystem& system, const QString& device, struct stat* info)
{
    if (system.stat(device.toLocal8Bit().constData(), info) != 0)
        return false;
    return !S_ISCHR(info->st_mode) || major(info->st_rdev) != PP_MAJOR;
}

Cause causeOf(int error, bool claiming, bool somethingElse)
{
    // Before the error: opening a file that is no port can fail for a reason
    // of its own (no permission to /etc/shadow, ENXIO for a socket), and
    // sending the operator to group lp or to the module would not help.
    if (somethingElse)
        return Cause::NotAPort;
    switch (error) {
    case ENOENT:
    case ENODEV:
        return Cause::NoDevice;
    case EACCES:
    case EPERM:
        return Cause::Permission;
    case EISDIR:
    case ENOTTY: // the file takes no ppdev requests
        return Cause::NotAPort;
    case EBUSY:
        return Cause::Busy;
    case ELOOP:
    case ENAMETOOLONG:
    case ENOTDIR: // a part of the path before its end is no folder
        return Cause::BadPath;
    case ENXIO:
        // Opening: no driver behind the device's number. Claiming: another
        // driver (lp) is registered on the port, which refuses us the
        // exclusive use we ask for.
        return claiming ? Cause::Busy : Cause::NoDevice;
    default:
        return Cause::Unusual;
    }
}

QString fixFor(Cause cause)
{
    switch (cause) {
    case Cause::NoDevice:
        return QStringLiteral("ppdev modülünü yükleyin (sudo modprobe ppdev) ve aygıt adını "
                              "denetleyin (ls /dev/parport*).");
    case Cause::Permission:
        return QStringLiteral("Kullanıcınızı lp grubuna ekleyin (sudo adduser $USER lp) ve "
                              "oturumu kapatıp yeniden açın.");
    case Cause::NotAPort:
        return QStringLiteral("Bu bir paralel port (ppdev) aygıtı değil: paralel portun aygıt "
                              "yolunu verin, örneğin --port /dev/parport0.");
    case Cause::Busy:
        return QStringLiteral("Portu başka bir program ya da sürücü tutuyor: o programı "
                              "kapatın; yazıcı sürücüsü yüklüyse kaldırın "
                              "(sudo modprobe -r lp).");
    case Cause::BadPath:
        return QStringLiteral("Aygıt yolu izlenemiyor: yolu ve içindeki sembolik bağları "
                              "denetleyin (ls -ld), ya da paralel portun aygıt yolunu "
                              "doğrudan verin, örneğin --port /dev/parport0.");
    case Cause::Unusual:
        break;
    }
    return QStringLiteral("Beklenmeyen bir hata: ayrıntı için çekirdeğin iletilerine bakın "
                          "(sudo dmesg).");
}

PortOpenError openError(PpdevSystem& system, const QString& device, int error, bool claiming)
{
    const QString what = claiming ? QStringLiteral("Paralel port kullanıma alınamadı")
                                  : QStringLiteral("Paralel port açılamadı");
    struct stat info = {};
    const Cause cause = causeOf(error, claiming, namesSomethingElse(system, device, &info));
    return PortOpenError(what + QStringLiteral(": ") + device + QStringLiteral(": ") +
                         reason(error) + QStringLiteral(".\n") + fixFor(cause));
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
    // A path that names something other than a ppdev device is never opened:
    // opening a serial line raises its modem lines, a tape may rewind, and
    // another driver would be sent ppdev's requests.
    struct stat info = {};
    if (namesSomethingElse(*system_, device_, &info)) {
        const int error = S_ISDIR(info.st_mode) ? EISDIR : ENOTTY;
        throw openError(*system_, device_, error, false);
    }
    fd_ = system_->open(device_.toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        throw openError(*system_, device_, error, false);
    }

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
        throw openError(*system_, device_, error, true);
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

// ioctl(2) is a plain system call, safe in a signal handler; the descriptor
// stays open from construction to destruction, and data_ is an atomic. A
// failure is not recorded: recording allocates, and nobody could act on it.
void PpdevPort::switchDriveLinesOffNow() noexcept
{
    const int savedErrno = errno;
    unsigned char byte = static_cast<unsigned char>(data_.load() & ~stopMask());
    if (system_->ioctl(fd_, PPWDATA, &byte) == 0)
        data_ = byte;
    errno = savedErrno;
}

QString PpdevPort::lastError() const
{
    const std::lock_guard lock(errorMutex_);
    return lastError_;
}

bool PpdevPort::call(unsigned long request, void* arg, const QString& what)
{
    if (system_->ioctl(fd_, request, arg) == 0)
        return true;
    const int error = errno;
    const std::lock_guard lock(errorMutex_);
    lastError_ = QStringLiteral("Paralel port ") + device_ + QStringLiteral(": ") + what +
                 QStringLiteral(": ") + reason(error);
    ++failureCount_;
    return false;
}
