// Who may ask the web interface what. The security table sends requests as
// a server would hand them in, from the machine itself, an allowed network
// and elsewhere, over plain HTTP and TLS, with and without the key, and
// checks each answer's status, route and headers: reading without a key
// only from loopback, every command only with the key, no key taken from a
// query, a foreign Host refused (a rebound DNS name), sizes bounded, and
// only the exact routes' raw paths known. Then the commands' bodies, and
// the growing wait and the count of wrong keys on a stepped clock.

#include "web/keyfailures.h"
#include "web/requestpolicy.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

const QByteArray kKey = "0123456789abcdef0123456789abcdef";
// Differs from the right key in its last digit alone, so a comparison that stops early takes it
// for the right one. The equal first digits also serve the check on reasons in requests().
const QByteArray kWrongKey = "0123456789abcdef0123456789abcdee";
// Ends without a line break, unlike the Host lines local and lan; rows that add a header after it
// write the break themselves. It must stay below kKey, as globals of one file are initialised in
// their order.
const QByteArray kBearer = "Authorization: Bearer " + kKey;

// Headers written as on the wire, one "Name: value" a line.
QList<HttpHeader> headersOf(const QByteArray& text)
{
    // A list and not a map, so a repeated header stays twice and in order, which the rows with two
    // Hosts or two keys rely on.
    QList<HttpHeader> headers;
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        // The first colon ends the name; later ones belong to the value, as in Host: [::1]:8780. A
        // line must have one, since -1 is no length for first().
        const qsizetype colon = line.indexOf(':');
        headers += {line.first(colon), line.sliced(colon + 1).trimmed()};
    }
    return headers;
}

WebPolicySettings settingsFor(const QString& bound)
{
    // An address that does not parse gives a default ListenAddress without a word here, so
    // requests() checks the parse itself.
    const auto address = parseListenAddress(bound).address;
    const auto allowed = parseAllowedNetworks(QStringLiteral("10.8.0.0/24,fd00::/8")).networks;
    return {*ApiKey::fromHex(kKey),
            address.value_or(ListenAddress{}),
            {QStringLiteral("tracker.lan")},
            allowed.value_or(QList<Network>{}),
            false};
}

QString reasonOf(const WebDecision& decision)
{
    return decision.refusal ? decision.refusal->reason : QString();
}

} // namespace

// The first two pairs put one request or body at a time through decideRequest() and
// decideCommand(). The last three tests build a KeyFailures on a clock they move by hand, so
// minutes pass without waiting.
class TestWebPolicy : public QObject
{
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void commands_data();
    void commands();
    void wrongKeysWait();
    void wrongKeysKeptBounded();
    void wrongKeysCounted();
};

void TestWebPolicy::requests_data()
{
    QTest::addColumn<QString>("bound");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<qint64>("bodySize");
    QTest::addColumn<QString>("peer");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<int>("status"); // 200: allowed
    QTest::addColumn<int>("route");  // when allowed
    // Set where a key was looked at and did not match. A missing key, a malformed header or a peer
    // refused for plain HTTP leaves it false.
    QTest::addColumn<bool>("wrongKey");

    const QString any = QStringLiteral("0.0.0.0:8780");
    const QByteArray get = "GET";
    const QByteArray post = "POST";
    const QByteArray status = "/api/status";
    const QByteArray command = "/api/command";
    const QByteArray local = "Host: 127.0.0.1:8780\n";
    const QByteArray lan = "Host: 192.168.1.20:8780\n";
    const QString loopback = QStringLiteral("127.0.0.1");
    const QString vpn = QStringLiteral("10.8.0.5");
    const QString stranger = QStringLiteral("192.168.1.50");
    const int reads = static_cast<int>(WebRoute::Status);
    const int day = static_cast<int>(WebRoute::JournalDay);
    const int commands = static_cast<int>(WebRoute::Command);
    const int page = static_cast<int>(WebRoute::Page);
    const int csv = static_cast<int>(WebRoute::JournalCsv);
    // The values many rows share have defaults at the end. They go by position: a row that sets
    // the body size must write out route and TLS before it.
    auto row = [&](const char* name, const QByteArray& method, const QByteArray& target,
                   const QByteArray& headers, const QString& peer, int expected, int route = 0,
                   bool tls = false, qint64 body = 0, bool wrong = false, QString bound = {}) {
        // A default argument cannot name the local variable any, so an empty text stands for it.
        if (bound.isEmpty())
            bound = any;
        QTest::newRow(name) << bound << method << target << headers << body << peer << tls
                            << expected << route << wrong;
    };

    // Who reads.
    row("no key, loopback reads", get, status, local, loopback, 200, reads);
    row("no key, loopback reads a day", get, "/api/journal/2027-03-01", local, loopback, 200, day);
    // A socket that takes both IPv4 and IPv6 reports an IPv4 peer in this mapped form; it must
    // count as the same machine.
    row("no key, IPv4-mapped loopback reads", get, status, local, "::ffff:127.0.0.1", 200, reads);
    row("no key, IPv6 loopback reads", get, status, "Host: [::1]:8780", "::1", 200, reads, false, 0,
        false, "[::1]:8780");
    row("no key, an allowed network", get, status, lan, vpn, 401);
    row("no key, IPv4-mapped allowed network", get, status, lan, "::ffff:10.8.0.5", 401);
    // 403 and not 401, because no key would help: the same peer is refused with the right one a
    // few rows on. Over TLS a key does help, so the next row gets 401.
    row("no key, elsewhere over HTTP", get, status, lan, stranger, 403);
    row("no key, elsewhere over TLS", get, status, lan, stranger, 401, 0, true);
    row("the key, an allowed network over HTTP", get, status, lan + kBearer, vpn, 200, reads);
    row("the key as X-Api-Key, an allowed IPv6 network", get, status,
        "Host: [fd00::1]:8780\nX-Api-Key: " + kKey, "fd00::5", 200, reads);
    row("the key, elsewhere over HTTP", get, status, lan + kBearer, stranger, 403);
    row("the key, elsewhere over TLS", get, status, lan + kBearer, stranger, 200, reads, true);
    row("the key, IPv6 elsewhere over TLS", get, status, "Host: [2001:db8::1]:8780\n" + kBearer,
        "2001:db8::9", 200, reads, true);
    row("the key, loopback reads", get, status, local + kBearer, loopback, 200, reads);
    row("a lower-case scheme", get, status, lan + "Authorization: bearer " + kKey, vpn, 200, reads);

    // The page holds nothing of the tracker's: read without a key wherever
    // plain HTTP or TLS is taken; its data is not.
    row("no key, the page from loopback", get, "/", local, loopback, 200, page);
    row("no key, the page's script from an allowed network", get, "/zenitra.js", lan, vpn, 200,
        page);
    row("no key, the page's style sheet elsewhere over TLS", get, "/zenitra.css", lan, stranger,
        200, page, true);
    row("no key, the page elsewhere over HTTP", get, "/", lan, stranger, 403);
    row("the page by POST", post, "/", local + kBearer, loopback, 405);
    row("no key, a day's CSV from loopback", get, "/api/journal/2027-03-01.csv", local, loopback,
        200, csv);
    row("no key, a day's CSV from an allowed network", get, "/api/journal/2027-03-01.csv", lan, vpn,
        401);
    row("the key, a day's CSV from an allowed network", get, "/api/journal/2027-03-01.csv",
        lan + kBearer, vpn, 200, csv);
    row("a day's CSV of no date", get, "/api/journal/2027-02-30.csv", local, loopback, 404);
    row("a CSV twice", get, "/api/journal/2027-03-01.csv.csv", local, loopback, 404);
    row("a page not ours", get, "/index.html", local, loopback, 404);
    row("the page's script, its case changed", get, "/Zenitra.js", local, loopback, 404);

    // Wrong keys, refused even where no key is needed.
    row("a wrong key, loopback reads", get, status, local + "X-Api-Key: " + kWrongKey, loopback,
        403, 0, false, 0, true);
    row("a wrong key, an allowed network", get, status, lan + "Authorization: Bearer " + kWrongKey,
        vpn, 403, 0, false, 0, true);
    row("a wrong key, elsewhere over TLS", get, status, lan + "X-Api-Key: " + kWrongKey, stranger,
        403, 0, true, 0, true);
    row("the key but its last character", get, status, lan + "X-Api-Key: " + kKey.chopped(1), vpn,
        403, 0, false, 0, true);
    // An empty header counts as a wrong key, 403, and not as none, which would be 401 from this
    // network.
    row("an empty key", get, status, lan + "X-Api-Key: ", vpn, 403, 0, false, 0, true);
    // Over plain HTTP from elsewhere the key is not even looked at.
    row("a wrong key, elsewhere over HTTP", get, status, lan + "X-Api-Key: " + kWrongKey, stranger,
        403);
    // Credentials that are malformed, repeated or contradict each other get 400 and are not marked
    // as a wrong key, even where one of them is right. The same key once in both headers is the
    // one double that passes.
    row("Basic instead of Bearer", get, status, lan + "Authorization: Basic " + kKey, vpn, 400);
    row("Bearer without a key", get, status, lan + "Authorization: Bearer ", vpn, 400);
    row("two keys in one Bearer", get, status, lan + kBearer + " " + kKey, vpn, 400);
    row("both headers, the same key", get, status, lan + kBearer + "\nX-Api-Key: " + kKey, vpn, 200,
        reads);
    row("both headers, different keys", get, status, lan + kBearer + "\nX-Api-Key: " + kWrongKey,
        vpn, 400);
    row("two X-Api-Key headers", get, status, lan + "X-Api-Key: " + kKey + "\nx-api-key: " + kKey,
        vpn, 400);
    row("two Authorization headers", get, status, lan + kBearer + "\n" + kBearer, vpn, 400);

    // No key in a query, nor any query at all.
    row("the key in the query", get, status + "?key=" + kKey, local, loopback, 400);
    row("api_key in the query", get, status + "?api_key=" + kKey, lan + kBearer, vpn, 400);
    // A lone question mark counts as a query, so splitTarget() has to tell an empty query from
    // none.
    row("an empty query", get, status + "?", local, loopback, 400);

    // Commands: always with the key, always by POST.
    row("a command from loopback without a key", post, command, local, loopback, 401, 0, false, 26);
    // decideRequest() gets the size of the body and not its text; what the body says is judged in
    // commands().
    row("a command from loopback with the key", post, command, local + kBearer, loopback, 200,
        commands, false, 26);
    row("a command with a wrong key", post, command, local + "X-Api-Key: " + kWrongKey, loopback,
        403, 0, false, 26, true);
    row("a command from an allowed network", post, command, lan + kBearer, vpn, 200, commands,
        false, 26);
    row("a command from elsewhere over HTTP", post, command, lan + kBearer, stranger, 403, 0, false,
        26);
    row("a command by GET", get, command, local + kBearer, loopback, 405);
    row("the status by POST", post, status, local + kBearer, loopback, 405, 0, false, 0);
    row("DELETE", "DELETE", status, local + kBearer, loopback, 405);
    row("HEAD", "HEAD", status, local, loopback, 405);
    row("a CORS preflight", "OPTIONS", command, local, loopback, 405);
    row("get in lower case", "get", status, local, loopback, 405);

    // The Host: this server's address or name, never another (DNS rebinding).
    row("a foreign Host", get, status, "Host: attacker.example:8780", loopback, 421);
    // The right key does not make up for the Host: a name that is not this server's gets 421 all
    // the same.
    row("a foreign Host with the key", get, status, "Host: attacker.example\n" + kBearer, vpn, 421);
    // Ends in tracker.lan as text, so a comparison of endings would let it in; the whole name has
    // to match.
    row("a foreign Host ending in the name", get, status, "Host: eviltracker.lan", loopback, 421);
    row("localhost", get, status, "Host: localhost:8780", loopback, 200, reads);
    row("localhost in capitals, no port", get, status, "Host: LOCALHOST", loopback, 200, reads);
    // For localhost and addresses a port, if given, must be the one listened on. The configured
    // name is taken with another port too, as the 443 row shows, since a proxy may stand in front.
    row("localhost on another port", get, status, "Host: localhost:9999", loopback, 421);
    row("the given name", get, status, "Host: tracker.lan", loopback, 200, reads);
    row("the given name through a proxy's port", get, status, "Host: Tracker.LAN:443", loopback,
        200, reads);
    row("a subdomain of the given name", get, status, "Host: a.tracker.lan", loopback, 421);
    row("the bound address, no port", get, status, "Host: 127.0.0.1", loopback, 200, reads, false,
        0, false, "127.0.0.1:8780");
    row("the bound address, another port", get, status, "Host: 127.0.0.1:8781", loopback, 421);
    row("another address than the bound one", get, status, "Host: 192.168.1.20:8780", loopback, 421,
        0, false, 0, false, "127.0.0.1:8780");
    row("IPv6 loopback when bound to IPv4", get, status, "Host: [::1]:8780", loopback, 421, 0,
        false, 0, false, "127.0.0.1:8780");
    row("an IPv6 Host without brackets", get, status, "Host: ::1", "::1", 421, 0, false, 0, false,
        "[::1]:8780");
    row("an IPv4 Host in brackets", get, status, "Host: [127.0.0.1]", loopback, 421);
    row("a Host with a bad port", get, status, "Host: localhost:87a0", loopback, 421);
    row("a Host with an empty port", get, status, "Host: localhost:", loopback, 421);
    row("no Host", get, status, kBearer, loopback, 400);
    row("two Hosts", get, status, local + "host: attacker.example", loopback, 400);

    // Sizes.
    // Counted as on the wire: "Host: 127.0.0.1:8780\r\n" and "X-Filler: aaa...\r\n".
    const QByteArray filler =
        "X-Filler: " + QByteArray(kMostHeaderBytes - (4 + 2 + 14 + 2) - (8 + 2 + 2), 'a');
    // The Host line takes 4 + 2 + 14 + 2 = 22 bytes and the filler 12 besides its value, which
    // leaves 8192 - 34 = 8158 letters. The limit itself passes; the next row adds one letter and
    // gets 431.
    row("headers of exactly 8 KiB", get, status, local + filler, loopback, 200, reads);
    row("headers of a byte more", get, status, local + filler + "a", loopback, 431);
    // This peer would get 403 over plain HTTP; 431 shows that the size is judged before who asks.
    row("oversized headers from anywhere", get, status, lan + filler + "a", stranger, 431);
    row("a body of 4 KiB", post, command, local + kBearer, loopback, 200, commands, false,
        kMostBodyBytes);
    row("a body of a byte more", post, command, local + kBearer, loopback, 413, 0, false,
        kMostBodyBytes + 1);
    row("a GET with a body", get, status, local, loopback, 400, 0, false, 1);

    // Paths: only the raw routes, nothing decoded.
    const QList<std::pair<const char*, QByteArray>> unknown = {
        {"the page under another name", "/index.html"},
        {"a climb", "/api/../api/status"},
        {"a climb in the journal", "/api/journal/../status"},
        {"encoded dots", "/api/%2e%2e/api/status"},
        {"an encoded slash", "/api%2fstatus"},
        {"an encoded letter", "/api/%73tatus"},
        {"a trailing slash", "/api/status/"},
        {"a doubled slash", "//api/status"},
        {"capitals", "/API/status"},
        {"a NUL", QByteArray("/api/status\0", 12)},
        {"a day that is not", "/api/journal/2027-02-30"},
        {"a month past 12", "/api/journal/2027-13-01"},
        {"a short month", "/api/journal/2027-3-01"},
        {"a day and more", "/api/journal/2027-03-01x"},
        {"a signed year", "/api/journal/+027-03-01"},
        {"a year 0", "/api/journal/0000-03-01"},
        {"no day", "/api/journal/"},
        {"the journal's folder", "/api/journal"},
    };
    // Asked from loopback without a key, where the status and a day are answered with 200, so the
    // 404 comes from the path alone. The NUL row gives its length, 11 characters and the NUL,
    // because without it the text would end at the NUL and be the valid path.
    for (const auto& [name, path] : unknown)
        row(name, get, path, local, loopback, 404);
    row("a leap day", get, "/api/journal/2028-02-29", local, loopback, 200, day);
}

void TestWebPolicy::requests()
{
    QFETCH(QString, bound);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, headers);
    QFETCH(qint64, bodySize);
    QFETCH(QString, peer);
    QFETCH(bool, tls);
    QFETCH(int, status);
    QFETCH(int, route);
    QFETCH(bool, wrongKey);

    const WebPolicySettings settings = settingsFor(bound);
    QVERIFY(parseListenAddress(bound).address);
    WebRequest request;
    request.method = method;
    std::tie(request.path, request.query) = splitTarget(target);
    request.headers = headersOf(headers);
    request.bodySize = bodySize;
    request.peer = *NetAddress::parse(peer);
    request.tls = tls;

    const WebDecision decision = decideRequest(request, settings);
    QCOMPARE(decision.wrongKey, wrongKey);
    if (status == 200) {
        QVERIFY2(decision.allowed(), qPrintable(reasonOf(decision)));
        QCOMPARE(static_cast<int>(decision.route), route);
        // "/api/journal/" has 13 characters, so the slice is the bare date, 2027-03-01 in the
        // first such row.
        if (decision.route == WebRoute::JournalDay)
            QCOMPARE(decision.day,
                     QDate::fromString(QString::fromLatin1(target.sliced(13)), Qt::ISODate));
        return;
    }
    QVERIFY(!decision.allowed());
    QCOMPARE(decision.refusal->status, status);
    QVERIFY(!decision.refusal->reason.isEmpty());
    // The reason must not quote a key. Its first 8 digits are enough to tell, and kWrongKey begins
    // with the same ones, so an echo of the wrong key is caught too.
    QVERIFY(!decision.refusal->reason.contains(QString::fromLatin1(kKey.first(8))));
    // What the status asks for goes with it, and nothing else.
    QList<HttpHeader> expected;
    if (status == 401)
        expected = {{"WWW-Authenticate", "Bearer"}};
    if (status == 405)
        expected = {{"Allow", target == "/api/command" ? "POST" : "GET"}};
    QCOMPARE(decision.refusal->headers, expected);
}

void TestWebPolicy::commands_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("control");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("command"); // when allowed

    const int stopAll = static_cast<int>(WebCommand::StopAll);
    const int start = static_cast<int>(WebCommand::AutomaticStart);
    const int stop = static_cast<int>(WebCommand::AutomaticStop);
    const int reset = static_cast<int>(WebCommand::Reset);
    // Stopping is always taken; moving only with --web-control.
    QTest::newRow("stop-all") << QByteArray(R"({"command": "stop-all"})") << false << 200
                              << stopAll;
    QTest::newRow("automatic-stop")
        << QByteArray(R"({"command":"automatic-stop"})") << false << 200 << stop;
    QTest::newRow("automatic-start without control")
        << QByteArray(R"({"command":"automatic-start"})") << false << 403 << 0;
    QTest::newRow("automatic-start with control")
        << QByteArray(R"({"command":"automatic-start"})") << true << 200 << start;
    QTest::newRow("reset without control")
        << QByteArray(R"({"command":"reset"})") << false << 403 << 0;
    QTest::newRow("reset with control")
        << QByteArray(" \n{\"command\":\"reset\"}\r\n") << true << 200 << reset;

    const QList<std::pair<const char*, QByteArray>> malformed = {
        {"empty", ""},
        {"cut short", R"({"command":"stop-all")"},
        {"not an object", R"(["stop-all"])"},
        {"a bare string", R"("stop-all")"},
        {"an empty object", "{}"},
        {"no command", R"({"comand":"stop-all"})"},
        {"a number", R"({"command":1})"},
        {"null", R"({"command":null})"},
        {"capitals", R"({"command":"STOP-ALL"})"},
        {"an unknown command", R"({"command":"forward"})"},
        {"a NUL after the name", R"({"command":"reset\u0000"})"},
        {"a member more", R"({"command":"stop-all","force":true})"},
        {"something after", R"({"command":"stop-all"} {})"},
        {"not UTF-8", "{\"command\":\"stop-all\xff\"}"},
        {"single quotes", "{'command':'stop-all'}"},
    };
    // Run with control off and on: a malformed body is 400 in both, not 403 for want of control.
    // The second name is made distinct so that a failing row can be told.
    for (const auto& [name, body] : malformed) {
        QTest::newRow(name) << body << false << 400 << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1, with control").arg(QLatin1StringView(name))))
            << body << true << 400 << 0;
    }
    // 22 characters of valid JSON followed by spaces, which the format allows, so the size alone
    // can be the reason for 413.
    QTest::newRow("a body past 4 KiB")
        << QByteArray(R"({"command":"stop-all"})") + QByteArray(kMostBodyBytes, ' ') << false << 413
        << 0;
}

void TestWebPolicy::commands()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, control);
    QFETCH(int, status);
    QFETCH(int, command);
    WebPolicySettings settings = settingsFor(QStringLiteral("127.0.0.1:8780"));
    settings.control = control;
    // decideCommand() gets the body and the settings but no request, so who asks, and with what
    // key, has to be settled by decideRequest() beforehand.
    const WebDecision decision = decideCommand(body, settings);
    if (status == 200) {
        QVERIFY2(decision.allowed(), qPrintable(reasonOf(decision)));
        QCOMPARE(decision.route, WebRoute::Command);
        QCOMPARE(static_cast<int>(decision.command), command);
        return;
    }
    QVERIFY(!decision.allowed());
    QCOMPARE(decision.refusal->status, status);
    QVERIFY(!decision.refusal->reason.isEmpty());
    QVERIFY(!decision.wrongKey);
}

void TestWebPolicy::wrongKeysWait()
{
    std::chrono::nanoseconds now = 5h;
    KeyFailures failures([&now] { return now; });
    const NetAddress peer = *NetAddress::parse(u"192.168.1.20");
    const NetAddress other = *NetAddress::parse(u"192.168.1.21");

    // Doubling, a few seconds apart, to its ceiling.
    for (const auto expected : {250ms, 500ms, 1000ms, 2000ms, 4000ms, 8000ms, 8000ms}) {
        // 250 ms doubles five times to 8000 ms, and the seventh failure stays there. The failures
        // come 3 s apart, sooner than the longer waits: failed() works out the wait and does not
        // ask that it was kept.
        QCOMPARE(failures.failed(peer), expected);
        now += 3s;
    }
    // Another peer starts at the start; the same one as IPv4-mapped IPv6 does not.
    QCOMPARE(failures.failed(other), 250ms);
    // The mapped form is the same peer, so writing the address another way does not start a fresh
    // wait.
    QCOMPARE(failures.failed(*NetAddress::parse(u"::ffff:192.168.1.20")), 8000ms);
    // A pause just short of ten minutes is not forgetting...
    now += 10min - 1ns;
    // More than ten minutes have passed since the first failure, but not since the last, at 5 h 21
    // s: the pause is measured from the last one.
    QCOMPARE(failures.failed(peer), 8000ms);
    // ...ten minutes is.
    now += 10min;
    QCOMPARE(failures.failed(peer), 250ms);
    QCOMPARE(failures.failed(peer), 500ms);
    QCOMPARE(failures.failed(other), 250ms); // quiet for as long
    // The right key starts it again, for that peer alone.
    failures.succeeded(peer);
    QCOMPARE(failures.failed(peer), 250ms);
    QCOMPARE(failures.failed(other), 500ms);

    // An IPv6 host's other addresses in its /64 share its wait; the next /64 does not.
    QCOMPARE(failures.failed(*NetAddress::parse(u"2001:db8:1:2::1")), 250ms);
    // The first four groups, 2001:db8:1:2, are the /64. One host may pick any address within it,
    // so a wait for each single address would let it begin at 250 ms again and again.
    QCOMPARE(failures.failed(*NetAddress::parse(u"2001:db8:1:2:ffff::99")), 500ms);
    QCOMPARE(failures.failed(*NetAddress::parse(u"2001:db8:1:3::1")), 250ms);
}

void TestWebPolicy::wrongKeysKeptBounded()
{
    std::chrono::nanoseconds now = 1h;
    KeyFailures failures([&now] { return now; }, 3);
    const NetAddress a = *NetAddress::parse(u"10.0.0.1");
    const NetAddress b = *NetAddress::parse(u"10.0.0.2");
    const NetAddress c = *NetAddress::parse(u"10.0.0.3");
    const NetAddress d = *NetAddress::parse(u"10.0.0.4");
    for (const NetAddress& peer : {a, b, c}) {
        QCOMPARE(failures.failed(peer), 250ms);
        now += 1s;
    }
    // The last failures are now a at 3 s, b at 1 s and c at 2 s after the start, which makes b the
    // oldest though a came first.
    QCOMPARE(failures.failed(a), 500ms);
    now += 1s;
    // A fourth peer takes the place of the one whose last wrong key is the
    // oldest, b; a, failed again since, keeps its wait.
    QCOMPARE(failures.failed(d), 250ms);
    now += 1s;
    QCOMPARE(failures.failed(a), 1000ms);
    now += 1s;
    // b starts over, having been dropped. The oldest is now c at 2 s, behind d at 4 s and a at 5
    // s, so c goes.
    QCOMPARE(failures.failed(b), 250ms); // forgotten; c goes for it
    now += 1s;
    QCOMPARE(failures.failed(d), 500ms);
    QCOMPARE(failures.failed(c), 250ms);
}

void TestWebPolicy::wrongKeysCounted()
{
    std::chrono::nanoseconds now = 1h;
    KeyFailures failures([&now] { return now; }, 3);
    QCOMPARE(failures.takeCounts(), QStringList());

    for (int i = 0; i < 12; ++i)
        failures.failed(*NetAddress::parse(u"192.168.1.20"));
    failures.failed(*NetAddress::parse(u"10.8.0.5"));
    failures.failed(*NetAddress::parse(u"2001:db8:1:2::1"));
    failures.failed(*NetAddress::parse(u"2001:db8:1:2::2"));
    // Past the peers kept, the rest are told together.
    failures.failed(*NetAddress::parse(u"172.16.0.1"));
    // Unlike the waits, the counts do not push an older peer out: the first three, the two IPv6
    // addresses being one /64, keep their own lines, and these two make the sum for other
    // addresses.
    failures.failed(*NetAddress::parse(u"172.16.0.2"));
    failures.succeeded(*NetAddress::parse(u"192.168.1.20")); // forgives the wait, not the count
    now += 60s;
    QCOMPARE(failures.takeCounts(),
             (QStringList{"12 refused web keys from 192.168.1.20 in the last minute",
                          "2 refused web keys from 2001:db8:1:2::/64 in the last minute",
                          "1 refused web key from 10.8.0.5 in the last minute",
                          "2 refused web keys from other addresses in the last minute"}));
    // Each taken once; the next counts from here.
    now += 40s;
    // Taking an empty list still starts a new period: without that, the next one would span 5 min
    // 40 s and be told as 6 minutes instead of 5.
    QCOMPARE(failures.takeCounts(), QStringList());
    now += 5min;
    failures.failed(*NetAddress::parse(u"10.8.0.5"));
    QCOMPARE(failures.takeCounts(),
             QStringList{"1 refused web key from 10.8.0.5 in the last 5 minutes"});
    now += 1s;
    failures.failed(*NetAddress::parse(u"10.8.0.5"));
    QCOMPARE(failures.takeCounts(),
             QStringList{"1 refused web key from 10.8.0.5 in the last 1 second"});

    QCOMPARE(sinceText(40s), QStringLiteral("in the last 40 seconds"));
    // Minutes are rounded to the nearest, a half going up: 89 s is told as one minute, 90 s as
    // two.
    QCOMPARE(sinceText(89s), QStringLiteral("in the last minute"));
    QCOMPARE(sinceText(90s), QStringLiteral("in the last 2 minutes"));
}

// Needs no window or clipboard, so a QCoreApplication is enough and the test runs without a
// display.
QTEST_GUILESS_MAIN(TestWebPolicy)
#include "tst_webpolicy.moc"
