#include "service/systemdnotify.h"

#include "tracker/trackerengine.h"

#include <systemd/sd-daemon.h>

#include <QByteArray>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// $NOTIFY_SOCKET names a socket by its path, or in the abstract namespace
// with a leading '@'. Returns the address's length, 0 for no usable address.
socklen_t notifyAddress(const QByteArray& name, sockaddr_un& address)
{
    address.sun_family = AF_UNIX;
    if (name.size() < 2 || (name.front() != '/' && name.front() != '@'))
        return 0;
    // A path needs room for its terminating zero, an abstract name none.
    const bool abstract = name.front() == '@';
    const auto size = std::size_t(name.size());
    if (size + (abstract ? 0 : 1) > sizeof(address.sun_path))
        return 0;
    std::memcpy(address.sun_path, name.constData(), size);
    if (abstract)
        address.sun_path[0] = '\0';
    return socklen_t(offsetof(sockaddr_un, sun_path) + size + (abstract ? 0 : 1));
}

} // namespace

SystemdNotify::SystemdNotify(MonotonicClock monotonic) : monotonic_(std::move(monotonic))
{
    addressLength_ = notifyAddress(qgetenv("NOTIFY_SOCKET"), address_);
    if (addressLength_ == 0)
        return;
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket_ < 0)
        return;
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0) {
        interval_ = std::chrono::microseconds(usec);
        period_ = std::min<std::chrono::nanoseconds>(kLongestBeatPeriod, *interval_ / 2);
    }
}

SystemdNotify::~SystemdNotify()
{
    QObject::disconnect(monitor_);
    if (socket_ >= 0)
        ::close(socket_);
}

void SystemdNotify::ready()
{
    send(QByteArrayLiteral("READY=1"));
}

void SystemdNotify::status(const QString& text)
{
    QByteArray line = text.toUtf8();
    line.replace('\n', ' ');
    send("STATUS=" + line);
}

void SystemdNotify::extendStart(std::chrono::microseconds more)
{
    send("EXTEND_TIMEOUT_USEC=" + QByteArray::number(qint64(more.count())));
}

void SystemdNotify::stopping()
{
    send(QByteArrayLiteral("STOPPING=1"));
}

void SystemdNotify::beat()
{
    if (!period_)
        return;
    const std::chrono::nanoseconds now = monotonic_();
    if (nextBeat_ && now < *nextBeat_)
        return;
    // A beat dropped for a full queue is not tried again before its period:
    // a systemd that reads again meets the next one.
    send(QByteArrayLiteral("WATCHDOG=1"));
    nextBeat_ = now + *period_;
}

void SystemdNotify::followMonitor(TrackerEngine& engine)
{
    QObject::disconnect(monitor_);
    monitor_ = QObject::connect(
        &engine, &TrackerEngine::handled, &engine,
        [this](TrackerEngine::Handler handler) {
            if (handler == TrackerEngine::Handler::Monitor)
                beat();
        },
        Qt::DirectConnection);
}

void SystemdNotify::send(const QByteArray& message) const
{
    if (socket_ < 0)
        return;
    // Never waits: the socket does not block, and MSG_DONTWAIT says so again.
    // A datagram that finds no room is dropped: systemd's own sd_notify()
    // would wait here.
    (void)::sendto(socket_, message.constData(), std::size_t(message.size()),
                   MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address_),
                   addressLength_);
}
