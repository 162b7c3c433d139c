#pragma once

#include "web/laterqueue.h"
#include "web/netaddress.h"
#include "web/webcommands.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class WebHandler;
struct MHD_Daemon;

// Where and how the server listens.
struct WebServerSettings
{
    ListenAddress address;
    // Both set: HTTPS with them (PEM); both empty: plain HTTP.
    QByteArray tlsCertificate;
    QByteArray tlsPrivateKey;
};

// The web interface's HTTP server, on libmicrohttpd's threads: never the
// engine's, and never waiting on it or on a wrong key's delay with a thread of
// its own held. A command's connection is suspended while the command waits
// for the engine on a thread of the command queue; a wrong key's, while its
// delay runs out on the delay queue's.
//
// Bounds: kMostConnections in all and kMostPerAddress from one address (more
// are closed as they come), kIdleSeconds without a byte closes a connection,
// and the request's headers, counted as libmicrohttpd keeps them, end in a
// refusal past kConnectionMemory.
class WebServer
{
public:
    // Runs a command for a peer ("web 192.168.1.20"), waiting at most about
    // a second for the engine: on a command queue's thread, never the server's.
    using RunCommand = std::function<WebCommandAnswer(WebCommand command, const QString& origin)>;

    WebServer(const WebHandler& handler, RunCommand run);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Listens: empty, or one line saying why not ("cannot listen on
    // 127.0.0.1:8780: Address already in use").
    QString start(const WebServerSettings& settings);
    // Answers the suspended connections, then closes every connection.
    void stop();

    // The port listened on (a port 0 asked for is the kernel's choice).
    std::uint16_t port() const { return port_; }

    static constexpr unsigned kMostConnections = 32;
    static constexpr unsigned kMostPerAddress = 8;
    static constexpr unsigned kIdleSeconds = 10;
    // A connection's buffer: the request line and its headers (8 KiB of
    // them are taken, the policy refuses more) with room to spare.
    static constexpr std::size_t kConnectionMemory = 16 * 1024;
    // Commands waiting for the engine at once, each on a thread of its own,
    // and wrong keys' answers waiting for their delay.
    static constexpr int kCommandThreads = 4;
    static constexpr int kMostWaitingAnswers = 256;

    // libmicrohttpd's calls, on its threads.
    struct Calls;

private:
    const WebHandler& handler_;
    const RunCommand run_;
    bool tls_ = false;
    std::uint16_t port_ = 0;
    MHD_Daemon* daemon_ = nullptr;
    std::unique_ptr<LaterQueue> commands_;
    std::unique_ptr<LaterQueue> delays_;
};
