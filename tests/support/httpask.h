#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>

// A test's HTTP client over a plain socket, so that a request can be
// anything at all: a forged Host, a header past the bounds, a body longer
// than it says, bytes a second apart.

// One connection to an IPv4 address, closed with the object.
class HttpConnection
{
public:
    HttpConnection(const QByteArray& address, std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, address.constData(), &to.sin_addr);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~HttpConnection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    bool connected() const { return fd_ >= 0; }

    bool send(const QByteArray& bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.constData() + sent,
                                     static_cast<size_t>(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // What came back until the peer closed or `limit` passed; `closed` says
    // which.
    QByteArray receive(std::chrono::milliseconds limit, bool* closed = nullptr)
    {
        QByteArray got;
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd waiting{fd_, POLLIN, 0};
            if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[65536];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (closed != nullptr)
                    *closed = true;
                return got;
            }
            got.append(buffer, n);
            if (answerComplete(got))
                break;
        }
        if (closed != nullptr)
            *closed = false;
        return got;
    }

    // Whether `bytes` hold an answer's head and as much body as it declares.
    static bool answerComplete(const QByteArray& bytes)
    {
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QByteArray head = bytes.first(headEnd).toLower();
        const qsizetype at = head.indexOf("\r\ncontent-length:");
        if (at < 0)
            return true;
        const qsizetype lineEnd = head.indexOf("\r\n", at + 2);
        const qsizetype length =
            head.mid(at + 17, lineEnd < 0 ? -1 : lineEnd - at - 17).trimmed().toLongLong();
        return bytes.size() - headEnd - 4 >= length;
    }

private:
    int fd_ = -1;
};

struct HttpAnswer
{
    int status = 0; // 0: no answer
    bool closed = false;
    QByteArray head; // the status line and headers
    QByteArray body;

    // A header's value, its name in any case; empty where there is none.
    QByteArray header(const QByteArray& name) const
    {
        for (const QByteArray& line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.first(colon).trimmed().toLower() == name.toLower())
                return line.sliced(colon + 1).trimmed();
        }
        return {};
    }
};

inline HttpAnswer parseHttpAnswer(const QByteArray& bytes, bool closed)
{
    HttpAnswer answer;
    answer.closed = closed;
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    if (!bytes.startsWith("HTTP/1.") || headEnd < 0)
        return answer;
    answer.head = bytes.first(headEnd);
    answer.body = bytes.sliced(headEnd + 4);
    answer.status = bytes.mid(9, 3).toInt();
    return answer;
}

// Sends `request` whole on a new connection and reads the answer.
inline HttpAnswer askHttp(const QByteArray& address, std::uint16_t port, const QByteArray& request,
                          std::chrono::milliseconds limit = std::chrono::seconds(15))
{
    HttpConnection connection(address, port);
    if (!connection.connected() || !connection.send(request))
        return {};
    bool closed = false;
    const QByteArray got = connection.receive(limit, &closed);
    return parseHttpAnswer(got, closed);
}

// A request as a browser would write it, with the given headers and body.
inline QByteArray httpRequest(const QByteArray& method, const QByteArray& target,
                              const QByteArray& host, const QList<QByteArray>& headers = {},
                              const QByteArray& body = {})
{
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray& header : headers)
        request += header + "\r\n";
    if (!body.isEmpty() || method == "POST")
        request +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    request += "Connection: close\r\n\r\n" + body;
    return request;
}

// The machine's first IPv4 address that is not loopback, if it has one.
inline std::optional<QByteArray> ownNonLoopbackAddress()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return std::nullopt;
    std::optional<QByteArray> found;
    for (ifaddrs* entry = list; entry != nullptr && !found; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(address->sin_addr.s_addr) >> 24) == 127)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        found = QByteArray(text);
    }
    ::freeifaddrs(list);
    return found;
}

// A port no one listens on now, from the kernel.
inline std::uint16_t freeTcpPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}
