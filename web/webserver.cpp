/*
 * Serves HTTP or HTTPS through libmicrohttpd and lets the handler decide a step for a request: an
 * answer, a command, or reading the body first. begin makes the request's Exchange, answer is
 * called several times to advance it, and end deletes it. Where a step needs a delay or the
 * engine, carryOut suspends the connection and posts a job to one of two queues; the job leaves
 * its reply in the Exchange, and the resumed connection sends it. start sets up the queues before
 * the daemon, and stop ends their work before the daemon's.
 */
#include "web/webserver.h"

#include "web/requestpolicy.h"
#include "web/webhandler.h"

#include <microhttpd.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <tuple>

namespace {

// One request, from its request line to its end.
struct Exchange
{
    QByteArray target; // as sent, with its query
    bool began = false;
    bool readingBody = false;
    std::optional<WebStep> early; // decided at the headers, answered at the next call
    bool suspended = false;
    bool closeAfterResume = false;
    WebRequest request;
    QByteArray body;
    bool bodyTooLong = false;

    // Set on a queue's thread before the connection is resumed.
    std::mutex mutex;
    std::optional<WebReply> later; // under the mutex
};

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::optional<NetAddress> peerOf(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (info == nullptr || info->client_addr == nullptr)
        return std::nullopt;
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET) {
        const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
        return NetAddress::fromIpv4(ntohl(ipv4->sin_addr.s_addr));
    }
    if (address->sa_family == AF_INET6) {
        const auto* ipv6 = reinterpret_cast<const sockaddr_in6*>(address);
        NetAddress peer;
        std::memcpy(peer.bytes.data(), ipv6->sin6_addr.s6_addr, peer.bytes.size());
        return peer;
    }
    return std::nullopt;
}

MHD_Result collectHeader(void* list, MHD_ValueKind, const char* key, size_t keySize,
                         const char* value, size_t valueSize)
{
    static_cast<QList<HttpHeader>*>(list)->append(
        {QByteArray(key, static_cast<qsizetype>(keySize)),
         QByteArray(value == nullptr ? "" : value, static_cast<qsizetype>(valueSize))});
    return MHD_YES;
}

// The body's size as the headers declare it: 0 with none, -1 for a chunked
// one (the policy refuses a body of no declared size) or one that does not read.
qint64 declaredBodySize(const QList<HttpHeader>& headers)
{
    // "Content-Length: 12" gives 12, while "12x" or "-5" gives -1; a Transfer-Encoding gives -1
    // whatever length stands beside it.
    qint64 size = 0;
    for (const HttpHeader& header : headers) {
        if (QByteArrayView(header.first).compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            return -1;
        if (QByteArrayView(header.first).compare("Content-Length", Qt::CaseInsensitive) == 0) {
            bool read = false;
            size = header.second.trimmed().toLongLong(&read);
            if (!read || size < 0)
                return -1;
        }
    }
    return size;
}

MHD_Result send(MHD_Connection* connection, const WebReply& reply)
{
    // The body is copied because the reply may be a local of answer, gone before the daemon's
    // thread has sent it.
    MHD_Response* response = MHD_create_response_from_buffer(
        static_cast<size_t>(reply.body.size()), const_cast<char*>(reply.body.constData()),
        MHD_RESPMEM_MUST_COPY);
    if (response == nullptr)
        return MHD_NO;
    for (const auto& [name, value] : kAnswerHeaders)
        MHD_add_response_header(response, name, value);
    for (const HttpHeader& header : reply.headers)
        MHD_add_response_header(response, header.first.constData(), header.second.constData());
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    // Queueing takes its own reference to the response, so this drops only ours.
    MHD_destroy_response(response);
    return queued;
}

// Resumes a connection suspended for a reply made elsewhere.
void resumeWith(MHD_Connection* connection, Exchange& exchange, WebReply reply)
{
    {
        // The reply is stored before the resume, since the daemon's thread may call answer
        // straight away. The lock ends first as well: once resumed, the request can finish and end
        // can delete the exchange, mutex included, so nothing here may touch it after
        // MHD_resume_connection.
        const std::lock_guard lock(exchange.mutex);
        exchange.later = std::move(reply);
    }
    MHD_resume_connection(connection);
}

size_t keepEscaped(void*, MHD_Connection*, char* text)
{
    // The policy compares the path as sent, so that no spelling of it
    // (%2e%2e, %2F) reaches a route by decoding; a query is refused anyway.
    return std::strlen(text);
}

void quietLog(void*, const char*, va_list)
{
}

// A socket listening on `address`, or the reason there is none.
int listenOn(const ListenAddress& address, QString& error, std::uint16_t& port)
{
    sockaddr_storage storage{};
    socklen_t size = 0;
    const bool ipv4 = address.address.isIpv4();
    if (ipv4) {
        auto* ipv4Address = reinterpret_cast<sockaddr_in*>(&storage);
        ipv4Address->sin_family = AF_INET;
        ipv4Address->sin_port = htons(address.port);
        std::memcpy(&ipv4Address->sin_addr.s_addr, address.address.bytes.data() + 12, 4);
        size = sizeof(sockaddr_in);
    } else {
        auto* ipv6Address = reinterpret_cast<sockaddr_in6*>(&storage);
        ipv6Address->sin6_family = AF_INET6;
        ipv6Address->sin6_port = htons(address.port);
        std::memcpy(ipv6Address->sin6_addr.s6_addr, address.address.bytes.data(), 16);
        size = sizeof(sockaddr_in6);
    }
    const int fd =
        ::socket(ipv4 ? AF_INET : AF_INET6, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = systemText(errno);
        return -1;
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The socket then takes IPv6 peers only, whatever the system's default, so listening on ::
    // does not also take IPv4.
    if (!ipv4)
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&storage), size) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        // errno is read before close, which may overwrite it.
        error = systemText(errno);
        ::close(fd);
        return -1;
    }
    // The address is read back because a port of 0 becomes a real one only once the socket is
    // bound.
    sockaddr_storage bound{};
    socklen_t boundSize = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundSize);
    port = ntohs(bound.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&bound)->sin_port
                                            : reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port);
    return fd;
}

} // namespace

struct WebServer::Calls
{
    // Sends the step's answer now, or suspends the connection for the
    // queue that makes it.
    static MHD_Result carryOut(WebServer& server, MHD_Connection* connection, Exchange& exchange,
                               const WebStep& step)
    {
        // An answer without a delay needs no suspension. A step that is not an Answer is run below
        // as a command, so a ReadBody step from the headers must be dealt with before this call.
        if (step.kind == WebStep::Kind::Answer && step.wait.count() <= 0)
            return send(connection, step.reply);

        // Both come before the post: a queue's thread may run the job and resume before post
        // returns, and the next call of answer must find suspended set. The job's references hold
        // because a suspended request does not complete, so end does not delete its exchange
        // meanwhile.
        exchange.suspended = true;
        MHD_suspend_connection(connection);
        bool posted = false;
        if (step.kind == WebStep::Kind::Answer) {
            posted = server.delays_->post(
                [connection, &exchange, reply = step.reply] {
                    resumeWith(connection, exchange, reply);
                },
                LaterQueue::Clock::now() + step.wait);
            if (!posted) {
                // Too many wrong keys wait already: this one is not answered
                // sooner for it, and is not answered at all.
                exchange.closeAfterResume = true;
                // A suspended connection has to be resumed even to be closed; answer then sees
                // closeAfterResume and returns MHD_NO, so this empty reply is not sent.
                resumeWith(connection, exchange, WebReply{});
            }
            return MHD_YES;
        }
        const QString origin = webOrigin(exchange.request.peer);
        const WebCommand command = step.command;
        posted = server.commands_->post([&server, connection, &exchange, command, origin] {
            resumeWith(connection, exchange, commandReply(server.run_(command, origin)));
        });
        // The connection is suspended already, so the 503 too goes through a resume rather than a
        // direct send.
        if (!posted)
            resumeWith(connection, exchange,
                       errorReply(503,
                                  QStringLiteral("other commands are waiting for the "
                                                 "tracker; try again"),
                                  {{"Retry-After", "1"}}));
        return MHD_YES;
    }

    // Each request's own state, from its request line on.
    static void* begin(void*, const char* uri, MHD_Connection*)
    {
        // libmicrohttpd calls this before it reads the headers, and the pointer returned becomes
        // the request's state, which answer and end get as *state.
        auto* exchange = new Exchange;
        exchange->target = QByteArray(uri == nullptr ? "" : uri);
        return exchange;
    }

    static void end(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode)
    {
        // Called when a request is over, answered or broken off; the next request on a kept
        // connection gets a new Exchange from begin.
        delete static_cast<Exchange*>(*state);
        *state = nullptr;
    }

    static MHD_Result answer(void* cls, MHD_Connection* connection, const char*, const char* method,
                             const char*, const char* upload, size_t* uploadSize, void** state)
    {
        // Where onHeaders asks for a 20-byte body that holds a command, the first call has only
        // the headers, the next appends the 20 bytes, the one with size 0 calls onBody and
        // suspends, and the one after the resume sends the reply. A body may also come in several
        // pieces.
        auto& server = *static_cast<WebServer*>(cls);
        auto* exchange = static_cast<Exchange*>(*state);
        if (exchange == nullptr)
            return MHD_NO;

        // Tested first, since readingBody is still set after a resume: going on below would call
        // onBody again and run the command twice.
        if (exchange->suspended) {
            std::optional<WebReply> reply;
            {
                const std::lock_guard lock(exchange->mutex);
                reply = std::move(exchange->later);
            }
            if (!reply || exchange->closeAfterResume)
                return MHD_NO;
            return send(connection, *reply);
        }

        if (!exchange->began) {
            exchange->began = true;
            WebRequest& request = exchange->request;
            request.method = QByteArray(method == nullptr ? "" : method);
            std::tie(request.path, request.query) = splitTarget(exchange->target);
            MHD_get_connection_values_n(connection, MHD_HEADER_KIND, collectHeader,
                                        &request.headers);
            request.bodySize = declaredBodySize(request.headers);
            // A peer whose address cannot be read is closed on before the handler sees the
            // request.
            const std::optional<NetAddress> peer = peerOf(connection);
            if (!peer)
                return MHD_NO;
            request.peer = *peer;
            request.tls = server.tls_;
            WebStep step = server.handler_.onHeaders(request);
            if (step.kind == WebStep::Kind::ReadBody) {
                exchange->readingBody = true;
                return MHD_YES;
            }
            // An answer queued at the headers' call closes the connection
            // after it; one queued at the next call keeps it for the next
            // request. A request with a body it refuses is answered at once,
            // so that nothing more of it is read.
            if (request.bodySize == 0) {
                exchange->early = std::move(step);
                return MHD_YES;
            }
            return carryOut(server, connection, *exchange, step);
        }

        if (*uploadSize != 0) {
            // The size is checked before the append, so body never grows past kMostBodyBytes: a
            // piece that fills it exactly is kept, one byte more sets the flag. The 0 in
            // *uploadSize tells libmicrohttpd that the bytes are taken; otherwise it would offer
            // them again.
            if (exchange->body.size() + static_cast<qsizetype>(*uploadSize) > kMostBodyBytes)
                exchange->bodyTooLong = true;
            else
                exchange->body.append(upload, static_cast<qsizetype>(*uploadSize));
            *uploadSize = 0;
            return MHD_YES;
        }
        if (exchange->early) {
            const WebStep step = std::move(*exchange->early);
            exchange->early.reset();
            return carryOut(server, connection, *exchange, step);
        }
        if (!exchange->readingBody)
            return MHD_NO;
        // The refusal waits for the upload's end, because libmicrohttpd takes no response during
        // the calls that deliver body bytes.
        if (exchange->bodyTooLong)
            return send(connection,
                        errorReply(413, QStringLiteral("the request's body is too large")));
        return carryOut(server, connection, *exchange,
                        server.handler_.onBody(exchange->request, exchange->body));
    }
};

WebServer::WebServer(const WebHandler& handler, RunCommand run)
    : handler_(handler), run_(std::move(run))
{
}

WebServer::~WebServer()
{
    stop();
}

QString WebServer::start(const WebServerSettings& settings)
{
    stop();
    QString error;
    const int fd = listenOn(settings.address, error, port_);
    if (fd < 0)
        return QStringLiteral("cannot listen on %1: %2").arg(settings.address.text(), error);

    // What answer reads is set before the daemon starts, since its thread may take a request
    // before MHD_start_daemon returns. One thread is enough for the delays, as their jobs only
    // store a reply and resume.
    tls_ = !settings.tlsCertificate.isEmpty() && !settings.tlsPrivateKey.isEmpty();
    commands_ = std::make_unique<LaterQueue>(kCommandThreads, kCommandThreads);
    delays_ = std::make_unique<LaterQueue>(1, kMostWaitingAnswers);

    // One internal thread polls all the connections, so a call of answer that waited would hold up
    // the others; suspending them has to be allowed here.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (!settings.address.address.isIpv4())
        flags |= MHD_USE_IPv6;
    if (tls_)
        flags |= MHD_USE_TLS;
    // The PEM texts stay alive while the daemon starts, which copies them.
    const QByteArray certificate = settings.tlsCertificate;
    const QByteArray privateKey = settings.tlsPrivateKey;
    MHD_OptionItem tlsOptions[] = {
        {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(certificate.constData())},
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(privateKey.constData())},
        {MHD_OPTION_END, 0, nullptr},
    };
    MHD_OptionItem plainOptions[] = {{MHD_OPTION_END, 0, nullptr}};

    // The port argument is 0 because the bound socket is passed as an option instead. The
    // certificate and key come through MHD_OPTION_ARRAY, which gets an empty list for plain HTTP.
    daemon_ = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Calls::answer, this, MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_CONNECTION_LIMIT, kMostConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        kMostPerAddress, MHD_OPTION_CONNECTION_TIMEOUT, kIdleSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_URI_LOG_CALLBACK,
        &Calls::begin, this, MHD_OPTION_NOTIFY_COMPLETED, &Calls::end, this,
        MHD_OPTION_UNESCAPE_CALLBACK, &keepEscaped, nullptr, MHD_OPTION_EXTERNAL_LOGGER, &quietLog,
        nullptr, MHD_OPTION_ARRAY, tls_ ? tlsOptions : plainOptions, MHD_OPTION_END);
    // With daemon_ null, stop() returns early, so the queues are taken down here.
    if (daemon_ == nullptr) {
        ::close(fd);
        commands_.reset();
        delays_.reset();
        return QStringLiteral("cannot serve on %1: the HTTP server did not start%2")
            .arg(settings.address.text(),
                 tls_ ? QStringLiteral(" (its TLS certificate or key was not taken)") : QString());
    }
    return QString();
}

void WebServer::stop()
{
    if (daemon_ == nullptr)
        return;
    // No connection more; then every suspended one answered and resumed,
    // which the daemon must have seen before it stops.
    const int listening = MHD_quiesce_daemon(daemon_);
    commands_->stop();
    delays_->stop();
    MHD_stop_daemon(daemon_);
    // MHD_quiesce_daemon handed the socket back, so closing it falls to this method, after the
    // daemon's thread, which may still have been polling it, has ended.
    if (listening >= 0)
        ::close(listening);
    daemon_ = nullptr;
    // The queues go after the daemon, since a connection open until MHD_stop_daemon may still have
    // carryOut post to them.
    commands_.reset();
    delays_.reset();
}
