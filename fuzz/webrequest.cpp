// The web interface's request policy under a fuzzer. The input's first
// byte picks the peer, TLS and --web-control; the rest is a request as on
// the wire: "METHOD TARGET", header lines, an empty line, the body.
// Whatever it holds, the decision is an allowed route or a refusal with a
// known status and a one-line reason that tells nothing of the key; an
// allowed request came by its route's method to its exact path with no
// query, within the sizes, to this server's Host, and with the key unless
// it reads from loopback, from beyond the allowed networks only over TLS;
// header names in another case decide the same; and a command's body is
// allowed only as one known command, a moving one only with control.
//
// Then the same request goes through the server's own handling (its answer
// at the headers, then at the body, as the server asks it): the answer's
// status is the policy's, its body one JSON object; only an allowed request
// is answered 200 or runs a command, and only the command its body names; a
// wrong key's answer waits, at most the longest wait; no answer tells the key.

#include "web/requestpolicy.h"
#include "web/webcommands.h"
#include "web/webhandler.h"

#include <QJsonDocument>

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QByteArray* currentInput = nullptr;

const QByteArray kKey = "0123456789abcdef0123456789abcdef";

[[noreturn]] void fail(const char* what, const QString& detail = QString())
{
    const QByteArray input = currentInput != nullptr ? *currentInput : QByteArray();
    std::fprintf(stderr, "fuzz_webrequest: %s %s; input (%lld bytes) begins %s\n", what,
                 qPrintable(detail), static_cast<long long>(input.size()),
                 input.left(64).toHex(' ').constData());
    std::abort();
}

const char* const kPeers[] = {"127.0.0.1", "::ffff:127.0.0.1", "::1",         "10.8.0.5",
                              "fd00::5",   "192.168.1.50",     "2001:db8::9", "::ffff:10.8.0.9"};

void checkRefusal(const WebDecision& decision, std::initializer_list<int> statuses)
{
    if (!decision.refusal)
        return;
    const WebRefusal& refusal = *decision.refusal;
    if (std::find(statuses.begin(), statuses.end(), refusal.status) == statuses.end())
        fail("an unknown status", QString::number(refusal.status));
    if (refusal.reason.isEmpty() || refusal.reason.contains(u'\n'))
        fail("a reason empty or of more than one line", refusal.reason);
    if (refusal.reason.contains(QString::fromLatin1(kKey.first(8))))
        fail("the reason tells the key", refusal.reason);
    if (decision.wrongKey && refusal.status != 403)
        fail("a wrong key not refused with 403");
}

void checkReply(const WebReply& reply)
{
    // The page's files and a day's CSV are not JSON.
    if (reply.status == 200 && !reply.headers.isEmpty() &&
        !reply.headers.front().second.startsWith("application/json"))
        return;
    if (!QJsonDocument::fromJson(reply.body).isObject())
        fail("an answer that is not one JSON object", QString::fromUtf8(reply.body.left(80)));
    if (reply.body.contains(kKey.first(8)))
        fail("an answer tells the key");
    if (reply.headers.isEmpty() || reply.headers.front().first != "Content-Type")
        fail("an answer without its Content-Type first");
}

// The server's handling of the request whose policy decision is `decision`.
void checkHandling(const WebRequest& request, QByteArrayView body,
                   const WebPolicySettings& settings, const WebDecision& decision)
{
    static std::int64_t now = 0;
    KeyFailures failures([] { return std::chrono::nanoseconds(now += 1'000'000'000); });
    WebSources sources;
    sources.status = [] { return QByteArray(R"({"sequence":1})"); };
    sources.journalDay = [](QDate) { return QStringLiteral("/nonexistent/zenitra-journal.csv"); };
    sources.page = [](WebPage) {
        return WebPageFile{"text/html; charset=utf-8", "<!DOCTYPE html>"};
    };
    const WebHandler handler(settings, sources, failures);

    const WebStep first = handler.onHeaders(request);
    if (first.kind == WebStep::Kind::Answer) {
        checkReply(first.reply);
        const int expected = decision.refusal ? decision.refusal->status : 200;
        // A day with no file has no CSV to give.
        const bool noFile = decision.allowed() && decision.route == WebRoute::JournalCsv &&
                            first.reply.status == 404;
        if (first.reply.status != expected && !noFile)
            fail("the handling's status is not the policy's", QString::number(first.reply.status));
        if ((first.wait.count() > 0) != decision.wrongKey || first.wait > KeyFailures::kMostDelay)
            fail("a wait that is not a wrong key's");
        return;
    }
    if (!decision.allowed() || decision.route != WebRoute::Command ||
        first.kind != WebStep::Kind::ReadBody)
        fail("a body read for a request the policy did not allow as a command");
    const WebStep second = handler.onBody(request, body);
    const WebDecision command = decideCommand(body, settings);
    if (second.kind == WebStep::Kind::Answer) {
        checkReply(second.reply);
        if (second.reply.status == 200)
            fail("a command's body answered 200 without running it");
        if (command.allowed() && body.size() <= request.bodySize)
            fail("an allowed command not run");
        return;
    }
    if (second.kind != WebStep::Kind::RunCommand || !command.allowed() ||
        second.command != command.command || body.size() > request.bodySize)
        fail("a command run that its body does not allow");
    WebCommandAnswer answer;
    answer.command = second.command;
    answer.outcome = WebCommandAnswer::Outcome::NoAnswer;
    answer.text = QStringLiteral("no answer");
    const WebReply reply = commandReply(answer);
    checkReply(reply);
    if (reply.status != 503)
        fail("no answer from the tracker not answered 503");
}

bool holdsKey(const QList<HttpHeader>& headers)
{
    for (const HttpHeader& header : headers) {
        const QByteArray name = header.first.toLower();
        if ((name == "authorization" || name == "x-api-key") && header.second.contains(kKey))
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    currentInput = &bytes;

    const auto flags = static_cast<unsigned char>(bytes[0]);
    WebPolicySettings settings{
        *ApiKey::fromHex(kKey),
        *parseListenAddress(QStringLiteral("0.0.0.0:8780")).address,
        {QStringLiteral("tracker.lan")},
        *parseAllowedNetworks(QStringLiteral("10.8.0.0/24,fd00::/8")).networks,
        (flags & 0x10) != 0};
    WebRequest request;
    request.peer = *NetAddress::parse(QString::fromLatin1(kPeers[flags & 7]));
    request.tls = (flags & 8) != 0;

    const QByteArrayView rest = QByteArrayView(bytes).sliced(1);
    const qsizetype end = rest.indexOf("\n\n");
    const QByteArrayView head = end < 0 ? rest : rest.first(end);
    const QByteArrayView body = end < 0 ? QByteArrayView() : rest.sliced(end + 2);
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    const QByteArrayView first = lines.front();
    const qsizetype space = first.indexOf(' ');
    request.method = (space < 0 ? first : first.first(space)).toByteArray();
    std::tie(request.path, request.query) =
        splitTarget(space < 0 ? QByteArrayView() : first.sliced(space + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            request.headers += {lines[i], QByteArray()};
        else
            request.headers += {lines[i].first(colon), lines[i].sliced(colon + 1)};
    }
    // Bodies far past what is taken, without the bytes: the first byte's top bits.
    request.bodySize = body.size() + ((flags & 0x20) != 0 ? kMostBodyBytes : 0);

    const WebDecision decision = decideRequest(request, settings);
    checkRefusal(decision, {400, 401, 403, 404, 405, 413, 421, 431});
    checkHandling(request, body, settings, decision);
    if (decision.allowed()) {
        const bool reading = request.method == "GET";
        if (request.query)
            fail("a query was taken");
        if (request.bodySize > kMostBodyBytes || (reading && request.bodySize != 0))
            fail("a body past its bound was taken");
        qint64 headerBytes = 0;
        for (const HttpHeader& header : request.headers)
            headerBytes += header.first.size() + header.second.size() + 4;
        if (headerBytes > kMostHeaderBytes)
            fail("headers past their bound were taken");
        const bool routed =
            (decision.route == WebRoute::Status && request.path == "/api/status" && reading) ||
            (decision.route == WebRoute::Command && request.path == "/api/command" &&
             request.method == "POST") ||
            (decision.route == WebRoute::JournalDay && reading && decision.day.isValid() &&
             request.path == "/api/journal/" + decision.day.toString(Qt::ISODate).toLatin1()) ||
            (decision.route == WebRoute::JournalCsv && reading && decision.day.isValid() &&
             request.path ==
                 "/api/journal/" + decision.day.toString(Qt::ISODate).toLatin1() + ".csv") ||
            (decision.route == WebRoute::Page && reading &&
             (request.path == "/" || request.path == "/zenitra.js" ||
              request.path == "/zenitra.css"));
        if (!routed)
            fail("a request was taken off its route", QString::fromLatin1(request.path));
        const PeerKind peer = classifyPeer(request.peer, settings.allowed);
        const bool keyless =
            reading && (peer == PeerKind::Loopback || decision.route == WebRoute::Page);
        if (!keyless && !holdsKey(request.headers))
            fail("a request was taken without the key");
        if (peer == PeerKind::Elsewhere && !request.tls)
            fail("plain HTTP was taken from elsewhere");
    }

    // Header names are read in any case.
    WebRequest flipped = request;
    for (HttpHeader& header : flipped.headers)
        header.first = header.first.toUpper();
    const WebDecision again = decideRequest(flipped, settings);
    if (again.allowed() != decision.allowed() ||
        (decision.refusal && again.refusal->status != decision.refusal->status))
        fail("upper-case header names decide otherwise");

    const WebDecision command = decideCommand(body, settings);
    checkRefusal(command, {400, 403, 413});
    if (command.allowed()) {
        if (!body.contains(webCommandName(command.command).toLatin1()) && !body.contains('\\'))
            fail("a command allowed that the body does not name");
        if (!settings.control &&
            (command.command == WebCommand::AutomaticStart || command.command == WebCommand::Reset))
            fail("a moving command allowed without control");
    }
    QString refusal;
    if (parseCommand(body, refusal).has_value() == !refusal.isEmpty())
        fail("parseCommand gave a command and a refusal, or neither", refusal);
    currentInput = nullptr;
    return 0;
}
