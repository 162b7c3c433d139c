#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

// The socket systemd would listen on: by a path, or in the abstract namespace.
class NotifyListener
{
public:
    explicit NotifyListener(bool abstract)
    {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        name_ = abstract ? QByteArrayLiteral("@zenitra-notify-test-") + QByteArray::number(getpid())
                         : QFile::encodeName(folder_.filePath(QStringLiteral("notify")));
        std::memcpy(address.sun_path, name_.constData(), std::size_t(name_.size()));
        socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + name_.size());
        if (abstract)
            address.sun_path[0] = '\0';
        else
            ++length;
        bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    }
    ~NotifyListener() { close(); }
    NotifyListener(const NotifyListener&) = delete;
    NotifyListener& operator=(const NotifyListener&) = delete;

    bool bound() const { return bound_; }
    // For a wait on it with poll(2).
    int fd() const { return fd_; }
    // What $NOTIFY_SOCKET says.
    QByteArray name() const { return name_; }
    // Every datagram waiting, in order.
    QList<QByteArray> take()
    {
        QList<QByteArray> taken;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(fd_, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (got < 0)
                return taken;
            taken.append(QByteArray(buffer, got));
        }
    }
    // Gone: a sender that waits for its queue gets an error instead.
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    QTemporaryDir folder_;
    QByteArray name_;
    int fd_ = -1;
    bool bound_ = false;
};
