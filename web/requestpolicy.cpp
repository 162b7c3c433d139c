/*
 * Decides from a request's facts alone whether it is answered, and by which route; it does no I/O
 * and keeps no state between calls. decideRequest() runs its checks in a fixed order and the first
 * that fails gives the refusal: sizes, Host, path, query, method, key headers, peer, and the key
 * last. For a command, decideCommand() comes second, once the body is there, and parses it and
 * applies the control setting. It does not repeat the Host, peer or key checks, so it relies on
 * decideRequest() having allowed the request first.
 */
#include "web/requestpolicy.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace {

constexpr QByteArrayView kStatusPath = "/api/status";
constexpr QByteArrayView kCommandPath = "/api/command";
constexpr QByteArrayView kJournalPath = "/api/journal/";
constexpr qsizetype kDateLength = 10; // YYYY-MM-DD
constexpr QByteArrayView kCsvSuffix = ".csv";
struct PagePath
{
    QByteArrayView path;
    WebPage page;
};
// Matched whole and case-sensitively by routeOf(); a new page needs a row here and a WebPage
// value.
constexpr PagePath kPagePaths[] = {
    {"/", WebPage::Document},
    {"/zenitra.js", WebPage::Script},
    {"/zenitra.css", WebPage::StyleSheet},
};
constexpr QByteArrayView kBearer = "Bearer";
constexpr QByteArrayView kLocalhost = "localhost";

// The route of a refusal stays at its default, Status, so callers must test allowed() before they
// read the route.
WebDecision refuse(int status, const char* reason, QList<HttpHeader> headers = {})
{
    WebDecision decision;
    decision.refusal = WebRefusal{status, QString::fromUtf8(reason), std::move(headers)};
    return decision;
}

QByteArrayView trimmedValue(QByteArrayView value)
{
    while (!value.isEmpty() && (value.front() == ' ' || value.front() == '\t'))
        value = value.sliced(1);
    while (!value.isEmpty() && (value.back() == ' ' || value.back() == '\t'))
        value.chop(1);
    return value;
}

// The values of every header named `name`, in any case.
QList<QByteArrayView> valuesOf(const QList<HttpHeader>& headers, QByteArrayView name)
{
    // The views point into `headers`, which must outlive them. Repeated headers are all returned,
    // so that the caller can refuse duplicates instead of silently picking one.
    QList<QByteArrayView> values;
    for (const HttpHeader& header : headers) {
        if (QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0)
            values += trimmedValue(header.second);
    }
    return values;
}

qint64 headerBytes(const QList<HttpHeader>& headers)
{
    qint64 bytes = 0;
    // The 4 is for ": " and CRLF: a Host header with the value "localhost" counts 4 + 9 + 4 = 17
    // bytes.
    for (const HttpHeader& header : headers)
        bytes += header.first.size() + header.second.size() + 4;
    return bytes;
}

std::optional<int> digitsOf(QByteArrayView text)
{
    // Five digits hold any port and cannot overflow an int. 99999 does get through, but equals no
    // 16-bit port. Signs and spaces are refused, so "+80" is no number.
    if (text.isEmpty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isWildcard(const NetAddress& address)
{
    return address == NetAddress{} || address == NetAddress::fromIpv4(0);
}

// Whether `host` (a Host header) names this server: its address, with or
// without its port, localhost likewise, or a --web-name name with any port
// (a proxy in front answers on a port of its own). Anything else is a name
// an attacker's DNS may have pointed here, for a page of its own to read
// through the operator's browser.
bool hostAccepted(QByteArrayView host, const WebPolicySettings& settings)
{
    QByteArrayView name = host;
    std::optional<QByteArrayView> port;
    bool bracketed = false;
    // "[::1]:8780" has its ']' at 4, which gives the name "::1" and the rest ":8780", so the port
    // is "8780". After the bracket only a colon or the end may follow.
    if (host.startsWith('[')) {
        const qsizetype close = host.indexOf(']');
        if (close < 0)
            return false;
        name = host.sliced(1, close - 1);
        const QByteArrayView rest = host.sliced(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(':'))
                return false;
            port = rest.sliced(1);
        }
        bracketed = true;
    } else if (const qsizetype colon = host.lastIndexOf(':'); colon >= 0) {
        name = host.first(colon);
        port = host.sliced(colon + 1);
    }
    // An IPv6 address without brackets is refused: "::1" splits at its last colon into ":" and
    // "1", and the name still holds a colon.
    if (name.isEmpty() || (!bracketed && name.contains(':')))
        return false;
    std::optional<int> portNumber;
    // A colon with nothing after it, as in "localhost:", sets an empty port, which digitsOf()
    // refuses.
    if (port) {
        portNumber = digitsOf(*port);
        if (!portNumber)
            return false;
    }
    // A Host without a port passes as the server's own; one that is given must equal the bound
    // port.
    const bool ownPort = !portNumber || *portNumber == settings.bound.port;

    const QString nameText = QString::fromLatin1(name);
    if (const auto address = NetAddress::parse(nameText);
        address && bracketed == name.contains(':')) {
        // Bound to every address, the server is reached by any of the
        // machine's; a literal address is never a rebound name.
        return ownPort &&
               (*address == settings.bound.address || isWildcard(settings.bound.address));
    }
    if (bracketed)
        return false;
    if (name.compare(kLocalhost, Qt::CaseInsensitive) == 0)
        return ownPort;
    // `ownPort` is left out on purpose for these names, though a malformed port has already been
    // refused above.
    for (const QString& given : settings.names) {
        if (nameText.compare(given, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The route at exactly `path`, or nothing: no decoding, no second spelling.
std::optional<WebDecision> routeOf(QByteArrayView path)
{
    // A fresh decision is already the Status route with no refusal, which is why the first match
    // returns it unchanged.
    WebDecision decision;
    if (path == kStatusPath)
        return decision;
    if (path == kCommandPath) {
        decision.route = WebRoute::Command;
        return decision;
    }
    for (const PagePath& page : kPagePaths) {
        if (path == page.path) {
            decision.route = WebRoute::Page;
            decision.page = page.page;
            return decision;
        }
    }
    if (!path.startsWith(kJournalPath))
        return std::nullopt;
    QByteArrayView date = path.sliced(kJournalPath.size());
    decision.route = WebRoute::JournalDay;
    // "2024-05-01.csv" loses its 4-byte suffix and leaves the 10 bytes of the date. What remains
    // goes through the same checks for both journal routes.
    if (date.endsWith(kCsvSuffix)) {
        date.chop(kCsvSuffix.size());
        decision.route = WebRoute::JournalCsv;
    }
    // The exact length must be checked first: the indexes and slices below rely on ten bytes being
    // there.
    if (date.size() != kDateLength)
        return std::nullopt;
    if (date[4] != '-' || date[7] != '-')
        return std::nullopt;
    const auto year = digitsOf(date.first(4));
    const auto month = digitsOf(date.sliced(5, 2));
    const auto day = digitsOf(date.sliced(8, 2));
    if (!year || !month || !day || date.first(4).size() != 4)
        return std::nullopt;
    decision.day = QDate(*year, *month, *day);
    // QDate knows the calendar, so 2023-02-30 has the right shape and still gives no route, which
    // decideRequest() answers with 404.
    if (!decision.day.isValid())
        return std::nullopt;
    return decision;
}

// The key offered in Authorization: Bearer KEY; nothing when that header
// is not of that form.
std::optional<QByteArrayView> bearerKey(QByteArrayView value)
{
    // The length test comes first so that the byte after "Bearer" exists when it is read. The
    // scheme is matched in any case, but a space must follow it, so "Bearerabc" is refused.
    if (value.size() <= kBearer.size() ||
        value.first(kBearer.size()).compare(kBearer, Qt::CaseInsensitive) != 0 ||
        value[kBearer.size()] != ' ')
        return std::nullopt;
    const QByteArrayView key = trimmedValue(value.sliced(kBearer.size()));
    if (key.isEmpty() || key.contains(' ') || key.contains('\t'))
        return std::nullopt;
    return key;
}

} // namespace

std::pair<QByteArray, std::optional<QByteArray>> splitTarget(QByteArrayView target)
{
    // "/api/status?" gives an empty query, not a missing one, and decideRequest() refuses it as it
    // does any query. Later question marks stay in the query: "/a?b?c" splits into "/a" and "b?c".
    const qsizetype mark = target.indexOf('?');
    if (mark < 0)
        return {target.toByteArray(), std::nullopt};
    return {target.first(mark).toByteArray(), target.sliced(mark + 1).toByteArray()};
}

WebDecision decideRequest(const WebRequest& request, const WebPolicySettings& settings)
{
    // Sizes are checked before anything looks at the contents, so an oversized request costs no
    // further work.
    if (headerBytes(request.headers) > kMostHeaderBytes)
        return refuse(431, "the request's headers are too large");
    if (request.bodySize > kMostBodyBytes)
        return refuse(413, "the request's body is too large");
    if (request.bodySize < 0)
        return refuse(400, "the request's body has no size");

    const QList<QByteArrayView> hosts = valuesOf(request.headers, "Host");
    if (hosts.isEmpty())
        return refuse(400, "the request has no Host header");
    if (hosts.size() > 1)
        return refuse(400, "the request has more than one Host header");
    if (!hostAccepted(hosts.front(), settings))
        return refuse(421, "this server is not reached by that name");

    std::optional<WebDecision> routed = routeOf(request.path);
    if (!routed)
        return refuse(404, "there is no such page");
    WebDecision decision = *routed;
    // Nothing is taken from a query: a key there would end in a proxy's
    // log, a browser's history and the Referer of the next page.
    if (request.query)
        return refuse(400, "a query string is not taken here; a key goes in a header");

    const bool reading = request.method == "GET";
    // Methods are compared case-sensitively, and HEAD is refused along with the rest. Allow names
    // the one method the route takes, so PUT on /api/command is told POST.
    if (!reading && request.method != "POST")
        return refuse(405, "only GET and POST are answered",
                      {{"Allow", decision.route == WebRoute::Command ? "POST" : "GET"}});
    if (reading && decision.route == WebRoute::Command)
        return refuse(405, "a command is sent by POST", {{"Allow", "POST"}});
    if (!reading && decision.route != WebRoute::Command)
        return refuse(405, "this page is read by GET", {{"Allow", "GET"}});
    if (reading && request.bodySize > 0)
        return refuse(400, "a GET request has no body");

    const QList<QByteArrayView> authorizations = valuesOf(request.headers, "Authorization");
    const QList<QByteArrayView> apiKeys = valuesOf(request.headers, "X-Api-Key");
    // Two headers of the same name are refused even when their values agree; one of each kind is
    // allowed if both give the same key.
    if (authorizations.size() > 1 || apiKeys.size() > 1)
        return refuse(400, "the key is given in one header, once");
    std::optional<QByteArrayView> offered;
    if (!authorizations.isEmpty()) {
        offered = bearerKey(authorizations.front());
        if (!offered)
            return refuse(400, "the Authorization header is not 'Bearer KEY'");
    }
    // An X-Api-Key header counts as an offered key even when its value is empty, so it goes on to
    // the key check instead of being treated as absent.
    if (!apiKeys.isEmpty()) {
        if (offered && *offered != apiKeys.front())
            return refuse(400, "the Authorization and X-Api-Key headers give different keys");
        offered = apiKeys.front();
    }

    // Over plain HTTP from beyond the allowed networks, a key has already
    // crossed wires anyone may listen on: it is not looked at.
    const PeerKind peer = classifyPeer(request.peer, settings.allowed);
    // Returning before keyMatches() also leaves wrongKey and keyMatched false, so this 403 tells
    // the peer nothing about its key and does not count as a wrong one.
    if (peer == PeerKind::Elsewhere && !request.tls)
        return refuse(403, "plain HTTP is taken only from this machine and the allowed "
                           "networks; use HTTPS");
    if (!offered) {
        // The page holds nothing of the tracker's: a browser's first visit
        // brings no key, and the page asks for it.
        if (reading && (peer == PeerKind::Loopback || decision.route == WebRoute::Page))
            return decision;
        return refuse(401, "a key is needed (Authorization: Bearer KEY)",
                      {{"WWW-Authenticate", "Bearer"}});
    }
    // An offered key is checked even where none was needed: a wrong one on a loopback GET is
    // refused, not ignored.
    if (!keyMatches(settings.key, *offered)) {
        // wrongKey sets this 403 apart from the plain HTTP one above, which has the same status.
        WebDecision wrong = refuse(403, "the key is wrong");
        wrong.wrongKey = true;
        return wrong;
    }
    decision.keyMatched = true;
    return decision;
}

std::optional<WebCommand> parseCommand(QByteArrayView body, QString& refusal)
{
    QJsonParseError error;
    // Every path that returns nothing sets `refusal` first, as decideCommand() passes it on as the
    // reason; on success it is left untouched.
    const QJsonDocument document = QJsonDocument::fromJson(body.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError) {
        refusal = QStringLiteral("the body is not JSON: %1").arg(error.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        refusal = QStringLiteral("the body is not a JSON object");
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const QJsonValue value = object.value(QLatin1StringView("command"));
    // Tested before the member count, so that {} is told it names no command, while {"command":
    // "reset", "x": 1} is told it holds too much.
    if (value.isUndefined()) {
        refusal = QStringLiteral("the body names no command");
        return std::nullopt;
    }
    // A member no command takes is most often a slip, and a slip in a
    // command to a motor is not guessed around.
    if (object.size() != 1) {
        refusal = QStringLiteral("the body holds more than its command");
        return std::nullopt;
    }
    // A value that is not a string, such as {"command": 5}, gets the same answer as an unknown
    // name.
    if (value.isString()) {
        if (const auto command = webCommandOf(value.toString()))
            return command;
    }
    refusal = QStringLiteral("there is no such command (stop-all, automatic-start, "
                             "automatic-stop, reset)");
    return std::nullopt;
}

WebDecision decideCommand(QByteArrayView body, const WebPolicySettings& settings)
{
    // Measured again on the bytes themselves, because the size decideRequest() saw may have been
    // only declared or counted part way.
    if (body.size() > kMostBodyBytes)
        return refuse(413, "the request's body is too large");
    QString refusal;
    const auto command = parseCommand(body, refusal);
    if (!command) {
        WebDecision decision;
        decision.refusal = WebRefusal{400, refusal, {}};
        return decision;
    }
    // Parsing comes first, so an unknown command is a 400 whatever the settings; only a known one
    // that moves the panel can meet this 403.
    if (webCommandMoves(*command) && !settings.control)
        return refuse(403, "commands that move the panel are taken only with --web-control");
    WebDecision decision;
    decision.route = WebRoute::Command;
    decision.command = *command;
    return decision;
}
