// The web interface as a stranger meets it: zenitra-service on the simulated
// tracker, its server asked over real sockets for what it must refuse (no
// key, a wrong one, a key in the URL, a command by GET or one that moves the
// panel without --web-control, a foreign Host, headers and bodies past the
// bounds, paths spelled around the routes, bad JSON, plain HTTP from beyond
// the allowed networks), with the simulated tracker's log showing nothing
// driven; a flood of connections from one address and requests trickled a
// byte a second; then the commands that are taken, the journal's rows of
// them, the stop kept over a restart; and HTTPS with its key pinned.

#include "journal/journalreader.h"
#include "journal/journalrow.h"
#include "support/childprocess.h"
#include "support/httpask.h"
#include "web/apikey.h"
#include "web/webinterface.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QString kService = QStringLiteral(ZENITRA_SERVICE_PATH);

bool writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

QByteArray readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// zenitra-service as a child on the simulated tracker, with its web
// interface on every address of the machine and a state folder of its own.
class WebService
{
public:
    // `extra` goes into the configuration's top level; `stopped` leaves a
    // stop from the web in the state folder, so that nothing moves at start.
    bool start(const QByteArray& extra, bool stopped, bool tls = false, std::uint16_t port = 0)
    {
        if (!folder_.isValid())
            return false;
        state_ = folder_.filePath(QStringLiteral("state"));
        QDir().mkpath(state_);
        if (stopped && !writeText(QDir(state_).filePath(QString::fromLatin1(kWebStopFileName)),
                                  "stopped from the test\n"))
            return false;
        port_ = port != 0 ? port : freeTcpPort();
        const QString config = folder_.filePath(QStringLiteral("service.toml"));
        if (!writeText(config, "clock_trusted = true\nmotor_watch = 2\n"
                               "web = \"0.0.0.0:" +
                                   QByteArray::number(port_) + "\"\n" + extra +
                                   "[place]\nlatitude = 39.93\nlongitude = 32.86\n"
                                   "zone = \"+02\"\ndaylight_saving = 1\n"
                                   "[port]\ndevice = \"simulated\"\n"
                                   "[simulator]\nspeed = 8.0\nclock = 2026-06-21T09:00:00\n"
                                   "log = \"" +
                                   QFile::encodeName(logPath()) + "\"\n[journal]\nfolder = \"" +
                                   QFile::encodeName(journalFolder()) + "\"\n"))
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("STATE_DIRECTORY"), state_);
        environment.remove(QStringLiteral("NOTIFY_SOCKET"));
        child_.setProcessEnvironment(environment);
        config_ = config;
        child_.start(kService, {QStringLiteral("--config"), config});
        if (!child_.waitForStarted())
            return false;
        // Up once its status answers; over TLS, once it listens.
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end && child_.state() == QProcess::Running) {
            if (tls ? HttpConnection("127.0.0.1", port_).connected()
                    : ask(httpRequest("GET", "/api/status", host())).status == 200)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // SIGTERM, and the child's end.
    bool stop()
    {
        signalChild(child_, SIGTERM);
        const bool ended = child_.waitForFinished(15000);
        stderr_ += child_.readAllStandardError();
        return ended && child_.exitStatus() == QProcess::NormalExit && child_.exitCode() == 0;
    }

    ~WebService() { killChild(child_); }

    HttpAnswer ask(const QByteArray& request, const QByteArray& from = "127.0.0.1",
                   std::chrono::milliseconds limit = 15s) const
    {
        return askHttp(from, port_, request, limit);
    }

    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(port_); }
    std::uint16_t port() const { return port_; }
    QByteArray key() const { return readText(QDir(state_).filePath(kApiKeyFileName)).trimmed(); }
    QString logPath() const { return folder_.filePath(QStringLiteral("state.log")); }
    QString journalFolder() const { return folder_.filePath(QStringLiteral("journal")); }
    QString stateFolder() const { return state_; }
    QString configPath() const { return config_; }
    QByteArray log() const { return readText(logPath()); }
    bool stopKept() const
    {
        return QFile::exists(QDir(state_).filePath(QString::fromLatin1(kWebStopFileName)));
    }
    QByteArray standardError()
    {
        stderr_ += child_.readAllStandardError();
        return stderr_;
    }
    // The texts of the journal's report rows, every day file.
    QStringList reportTexts() const
    {
        QStringList texts;
        const QDir journal(journalFolder());
        for (const QString& name : journal.entryList({QStringLiteral("*.csv")}, QDir::Files)) {
            for (const JournalRow& row : readJournalDay(journal.filePath(name)).rows) {
                if (row.event == JournalEvent::Report)
                    texts += row.text;
            }
        }
        return texts;
    }

private:
    QTemporaryDir folder_;
    QString state_;
    QString config_;
    std::uint16_t port_ = 0;
    QProcess child_;
    QByteArray stderr_;
};

QJsonObject jsonOf(const HttpAnswer& answer)
{
    return QJsonDocument::fromJson(answer.body).object();
}

// Automatic run's state and the drive lines, as /api/status tells them.
QString statusWords(const HttpAnswer& answer)
{
    const QJsonObject status = jsonOf(answer);
    const QJsonObject lines = status.value(QStringLiteral("lines")).toObject();
    return QStringLiteral("%1 d0=%2 d1=%3")
        .arg(status.value(QStringLiteral("runs"))
                 .toObject()
                 .value(QStringLiteral("automatic"))
                 .toString())
        .arg(lines.value(QStringLiteral("d0")).toBool() ? 1 : 0)
        .arg(lines.value(QStringLiteral("d1")).toBool() ? 1 : 0);
}

// What the simulated tracker's log says of the drive lines: one line per
// change; a refused request adds none.
qsizetype drivenLines(const QByteArray& log)
{
    qsizetype driven = 0;
    for (const QByteArray& line : log.split('\n')) {
        if (line.contains("d0=1") || line.contains("d1=1"))
            ++driven;
    }
    return driven;
}

} // namespace

class TestWebServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedAndNothingDriven_data();
    void refusedAndNothingDriven();
    void plainHttpFromBeyondTheAllowedNetworks();
    void oneConnectionForManyRequests();
    void fortyConnectionsFromOneAddress();
    void trickledRequests();
    void commandsReachTheTracker();
    void httpsWithThePinnedKey();
    void anAddressInUseIsToldOnce();

private:
    std::unique_ptr<WebService> stopped_;
};

void TestWebServer::initTestCase()
{
    // Stopped from the web before it started: it stays so, and nothing the
    // table sends may change that.
    stopped_ = std::make_unique<WebService>();
    QVERIFY(stopped_->start({}, true));
    QCOMPARE(stopped_->key().size(), ApiKey::kLength);
    QCOMPARE(drivenLines(stopped_->log()), 0);
}

void TestWebServer::cleanupTestCase()
{
    if (stopped_)
        QVERIFY(stopped_->stop());
}

void TestWebServer::refusedAndNothingDriven_data()
{
    // {HOST} is the server's address and port, {KEY} its key.
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");

    const QByteArray key = "X-Api-Key: {KEY}";
    const QByteArray reset = R"({"command": "reset"})";
    const QByteArray stop = R"({"command": "stop-all"})";
    QTest::newRow("no key") << httpRequest("POST", "/api/command", "{HOST}", {}, stop) << 401;
    QTest::newRow("a wrong key") << httpRequest(
                                        "POST", "/api/command", "{HOST}",
                                        {"Authorization: Bearer 0123456789abcdef0123456789abcdef"},
                                        stop)
                                 << 403;
    QTest::newRow("the key in the query string")
        << httpRequest("GET", "/api/status?key={KEY}", "{HOST}") << 400;
    QTest::newRow("a command by GET") << httpRequest("GET", "/api/command", "{HOST}", {key}) << 405;
    QTest::newRow("a method not taken")
        << httpRequest("DELETE", "/api/status", "{HOST}", {key}) << 405;
    QTest::newRow("reset without --web-control")
        << httpRequest("POST", "/api/command", "{HOST}", {key}, reset) << 403;
    QTest::newRow("automatic-start without --web-control")
        << httpRequest("POST", "/api/command", "{HOST}", {key}, R"({"command": "automatic-start"})")
        << 403;
    QTest::newRow("a foreign Host")
        << httpRequest("GET", "/api/status", "attacker.example", {key}) << 421;
    QTest::newRow("a rebound name on our port")
        << httpRequest("GET", "/api/status", "attacker.example:{PORT}") << 421;
    QTest::newRow("headers past 8 KiB")
        << httpRequest("GET", "/api/status", "{HOST}", {"X-Filler: " + QByteArray(9000, 'a')})
        << 431;
    QTest::newRow("headers past the server's buffer")
        << httpRequest("GET", "/api/status", "{HOST}", {"X-Filler: " + QByteArray(20000, 'a')})
        << 431;
    QTest::newRow("a body past 4 KiB")
        << httpRequest("POST", "/api/command", "{HOST}", {key},
                       R"({"command": "stop-all", "x": ")" + QByteArray(5000, 'a') + "\"}")
        << 413;
    QTest::newRow("a path climbing with ..")
        << httpRequest("GET", "/api/journal/../status", "{HOST}", {key}) << 404;
    QTest::newRow("a route percent-encoded")
        << httpRequest("GET", "/api/%73tatus", "{HOST}", {key}) << 404;
    QTest::newRow("a journal day climbing out encoded")
        << httpRequest("GET", "/api/journal/..%2F..%2F..%2Fetc%2Fpasswd", "{HOST}", {key}) << 404;
    QTest::newRow("malformed JSON")
        << httpRequest("POST", "/api/command", "{HOST}", {key}, R"({"command": "reset")") << 400;
    QTest::newRow("a command no one knows")
        << httpRequest("POST", "/api/command", "{HOST}", {key}, R"({"command": "run-forward"})")
        << 400;
    QTest::newRow("a body longer than it says")
        << QByteArray("POST /api/command HTTP/1.1\r\nHost: {HOST}\r\nX-Api-Key: {KEY}\r\n"
                      "Content-Length: 2\r\nConnection: close\r\n\r\n") +
               reset
        << 400;
    QTest::newRow("a chunked body")
        << QByteArray("POST /api/command HTTP/1.1\r\nHost: {HOST}\r\nX-Api-Key: {KEY}\r\n"
                      "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n14\r\n") +
               reset + "\r\n0\r\n\r\n"
        << 400;
}

void TestWebServer::refusedAndNothingDriven()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    request.replace("{HOST}", stopped_->host());
    request.replace("{PORT}", QByteArray::number(stopped_->port()));
    request.replace("{KEY}", stopped_->key());
    const QByteArray logBefore = stopped_->log();

    const HttpAnswer answer = stopped_->ask(request);
    QCOMPARE(answer.status, status);
    // Every answer of ours carries the headers that keep a browser from
    // framing, sniffing or keeping it, and no cookie or CORS header.
    if (answer.header("Content-Type").startsWith("application/json")) {
        QCOMPARE(answer.header("Content-Security-Policy"), QByteArray("default-src 'self'"));
        QCOMPARE(answer.header("X-Frame-Options"), QByteArray("DENY"));
        QCOMPARE(answer.header("X-Content-Type-Options"), QByteArray("nosniff"));
        QVERIFY(!jsonOf(answer).value(QStringLiteral("error")).toString().isEmpty());
    }
    QVERIFY(answer.header("Set-Cookie").isEmpty());
    QVERIFY(answer.header("Access-Control-Allow-Origin").isEmpty());
    // The server still answers, and the panel was not driven.
    QCOMPARE(stopped_->ask(httpRequest("GET", "/api/status", stopped_->host())).status, 200);
    QCOMPARE(stopped_->log(), logBefore);
    QVERIFY(stopped_->stopKept());
}

void TestWebServer::plainHttpFromBeyondTheAllowedNetworks()
{
    const std::optional<QByteArray> own = ownNonLoopbackAddress();
    if (!own)
        QSKIP("this machine has no address but loopback to ask from");
    const QByteArray host = *own + ':' + QByteArray::number(stopped_->port());
    const QByteArray logBefore = stopped_->log();
    // From the machine's own network address, which is not loopback: with no
    // key, and with the right one, which has crossed a wire already.
    QCOMPARE(stopped_->ask(httpRequest("GET", "/api/status", host), *own).status, 403);
    QCOMPARE(stopped_
                 ->ask(httpRequest("POST", "/api/command", host, {"X-Api-Key: " + stopped_->key()},
                                   R"({"command": "stop-all"})"),
                       *own)
                 .status,
             403);
    QCOMPARE(stopped_->log(), logBefore);
}

void TestWebServer::oneConnectionForManyRequests()
{
    // A page polling once a second keeps its connection; a refusal with a
    // body closes it, so that nothing more of that body is read.
    HttpConnection connection("127.0.0.1", stopped_->port());
    const QByteArray request = "GET /api/status HTTP/1.1\r\nHost: " + stopped_->host() + "\r\n\r\n";
    for (int i = 0; i < 3; ++i) {
        QVERIFY(connection.send(request));
        bool closed = true;
        const HttpAnswer answer = parseHttpAnswer(connection.receive(5s, &closed), closed);
        QCOMPARE(answer.status, 200);
        QVERIFY(!closed);
        QVERIFY(answer.header("Connection").toLower() != "close");
    }
    HttpConnection refused("127.0.0.1", stopped_->port());
    QVERIFY(refused.send("POST /api/command HTTP/1.1\r\nHost: " + stopped_->host() +
                         "\r\nContent-Length: 100000\r\n\r\n"));
    bool closed = false;
    const HttpAnswer answer = parseHttpAnswer(refused.receive(5s, &closed), closed);
    QCOMPARE(answer.status, 413);
    QCOMPARE(answer.header("Connection").toLower(), QByteArray("close"));
}

void TestWebServer::fortyConnectionsFromOneAddress()
{
    // 40 connections held open from loopback: 8 are kept, the others are
    // closed as they come, and another address is still answered meanwhile.
    std::vector<std::unique_ptr<HttpConnection>> held;
    for (int i = 0; i < 40; ++i)
        held.push_back(std::make_unique<HttpConnection>("127.0.0.1", stopped_->port()));
    int closed = 0;
    for (const auto& connection : held) {
        bool wasClosed = false;
        if (!connection->connected())
            wasClosed = true;
        else
            (void)connection->receive(300ms, &wasClosed);
        closed += wasClosed ? 1 : 0;
    }
    QCOMPARE(closed, 40 - int(WebServer::kMostPerAddress));
    // Loopback is full: a ninth is refused too, until the held ones go.
    QCOMPARE(stopped_->ask(httpRequest("GET", "/api/status", stopped_->host())).status, 0);
    held.clear();
    QTRY_COMPARE(stopped_->ask(httpRequest("GET", "/api/status", stopped_->host())).status, 200);
}

void TestWebServer::trickledRequests()
{
    // A request a byte a second keeps its connection: each byte comes
    // before the 10 s idle time-out, and it is answered once whole. One
    // that stops half-way for longer than that is closed unanswered.
    const QByteArray request =
        "GET /api/status HTTP/1.1\r\nHost: " + stopped_->host() + "\r\nConnection: close\r\n\r\n";
    const auto trickle = [this](const QByteArray& bytes, std::chrono::seconds pauseHalfWay) {
        HttpConnection connection("127.0.0.1", stopped_->port());
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (i == bytes.size() / 2)
                std::this_thread::sleep_for(pauseHalfWay);
            if (!connection.send(bytes.mid(i, 1)))
                return HttpAnswer{0, true, {}, {}};
            std::this_thread::sleep_for(i + 1 < bytes.size() ? 1s : 0s);
        }
        bool closed = false;
        const QByteArray got = connection.receive(5s, &closed);
        return parseHttpAnswer(got, closed);
    };
    // The short one: the request line alone, without the Host, is not what
    // is trickled; the whole request is, some 60 bytes.
    auto whole = std::async(std::launch::async, trickle, request, 0s);
    auto stalled = std::async(std::launch::async, trickle, request, 12s);
    const HttpAnswer wholeAnswer = whole.get();
    const HttpAnswer stalledAnswer = stalled.get();
    QCOMPARE(wholeAnswer.status, 200);
    QCOMPARE(stalledAnswer.status, 0);
    QVERIFY(stalledAnswer.closed);
}

void TestWebServer::commandsReachTheTracker()
{
    WebService service;
    QVERIFY(service.start("web_control = true\n", true));
    const QByteArray key = "X-Api-Key: " + service.key();
    const auto command = [&](const char* name) {
        return service.ask(httpRequest("POST", "/api/command", service.host(), {key},
                                       QByteArray(R"({"command": ")") + name + "\"}"));
    };
    QCOMPARE(drivenLines(service.log()), 0);
    const auto reportsHeld = [&service] {
        return jsonOf(service.ask(httpRequest("GET", "/api/status", service.host())))
            .value(QStringLiteral("reports"))
            .toVariant()
            .toStringList()
            .join(u'\n');
    };
    QTRY_VERIFY(reportsHeld().contains(QStringLiteral("Web'den durduruldu")));

    // A start from the web ends the kept stop, and the panel moves to the
    // morning's target.
    HttpAnswer started = command("automatic-start");
    QCOMPARE(started.status, 200);
    QCOMPARE(jsonOf(started).value(QStringLiteral("outcome")).toString(), QStringLiteral("done"));
    QVERIFY(!service.stopKept());
    QTRY_VERIFY_WITH_TIMEOUT(drivenLines(service.log()) > 0, 20000);
    // Status panel 1 no longer says the stop holds.
    QTRY_VERIFY(!reportsHeld().contains(QStringLiteral("Web'den durduruldu")));
    // The same start again starts nothing, and says so; a reset while
    // automatic run is on is refused as the window refuses it.
    QCOMPARE(jsonOf(command("automatic-start")).value(QStringLiteral("outcome")).toString(),
             QStringLiteral("already-so"));
    QCOMPARE(command("reset").status, 409);

    // Two wrong keys, counted when the service ends.
    for (int i = 0; i < 2; ++i)
        QCOMPARE(service
                     .ask(httpRequest("GET", "/api/status", service.host(),
                                      {"X-Api-Key: 0123456789abcdef0123456789abcdef"}))
                     .status,
                 403);
    const HttpAnswer stopped = command("stop-all");
    QCOMPARE(stopped.status, 200);
    QVERIFY(service.stopKept());
    // The snapshot follows within a tenth of a second.
    QTRY_COMPARE(statusWords(service.ask(httpRequest("GET", "/api/status", service.host()))),
                 QStringLiteral("idle d0=0 d1=0"));
    QVERIFY(service.stop());

    // Each command is in the journal and on stderr, with where it came from.
    const QStringList reports = service.reportTexts();
    const QByteArray standardError = service.standardError();
    for (const char* name : {"automatic-start", "reset", "stop-all"}) {
        const QString line = QStringLiteral("web 127.0.0.1: %1: ").arg(QLatin1StringView(name));
        QVERIFY2(std::any_of(reports.begin(), reports.end(),
                             [&line](const QString& text) { return text.startsWith(line); }),
                 qPrintable(reports.join(u'\n')));
        QVERIFY2(standardError.contains(line.toUtf8()), standardError.constData());
    }
    const QString counted = QStringLiteral("2 refused web keys from 127.0.0.1 in the last");
    QVERIFY2(std::any_of(reports.begin(), reports.end(),
                         [&counted](const QString& text) { return text.startsWith(counted); }),
             qPrintable(reports.join(u'\n')));
    QVERIFY2(standardError.contains(counted.toUtf8()), standardError.constData());

    // Started again (the state log begins anew), it stays stopped until a
    // start from the web.
    QVERIFY(service.start("web_control = true\n", false));
    std::this_thread::sleep_for(2s);
    QCOMPARE(drivenLines(service.log()), 0);
    QCOMPARE(statusWords(service.ask(httpRequest("GET", "/api/status", service.host()))),
             QStringLiteral("idle d0=0 d1=0"));
    QVERIFY(service.stop());
}

void TestWebServer::httpsWithThePinnedKey()
{
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    if (curl.isEmpty())
        QSKIP("curl is not installed (scripts/install-deps installs it)");
    WebService service;
    QVERIFY(service.start("web_tls = true\n", true, true));

    // The pin, as the operator reads it: the service's own --show-key.
    QProcess show;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("STATE_DIRECTORY"), service.stateFolder());
    show.setProcessEnvironment(environment);
    show.start(kService,
               {QStringLiteral("--config"), service.configPath(), QStringLiteral("--show-key")});
    QVERIFY(show.waitForFinished(10000));
    QCOMPARE(show.exitCode(), 0);
    const QString shown = QString::fromUtf8(show.readAllStandardOutput());
    QVERIFY2(shown.contains(QStringLiteral("web key: ") + QString::fromLatin1(service.key())),
             qPrintable(shown));
    const qsizetype at = shown.indexOf(QStringLiteral("sha256//"));
    QVERIFY2(at >= 0, qPrintable(shown));
    const QString pin = shown.mid(at).section(u'\n', 0, 0).trimmed();

    const auto ask = [&](const QString& address, const QString& pinned, bool withKey) {
        QProcess request;
        QStringList arguments{QStringLiteral("-sk"),
                              QStringLiteral("--max-time"),
                              QStringLiteral("10"),
                              QStringLiteral("--pinnedpubkey"),
                              pinned,
                              QStringLiteral("-o"),
                              QStringLiteral("/dev/null"),
                              QStringLiteral("-w"),
                              QStringLiteral("%{http_code}")};
        if (withKey)
            arguments << QStringLiteral("-H")
                      << QStringLiteral("X-Api-Key: ") + QString::fromLatin1(service.key());
        arguments << QStringLiteral("https://%1:%2/api/status").arg(address).arg(service.port());
        request.start(curl, arguments);
        request.waitForFinished(15000);
        return std::pair{request.exitCode(), request.readAllStandardOutput()};
    };
    // The pinned key: answered, by loopback with no key.
    QCOMPARE(ask(QStringLiteral("127.0.0.1"), pin, false), std::pair(0, QByteArray("200")));
    // Another key pinned: curl refuses the server before anything is sent
    // (CURLE_SSL_PINNEDPUBKEYNOTMATCH).
    const QString otherPin =
        QStringLiteral("sha256//") + QString::fromLatin1(QByteArray(32, '\x5a').toBase64());
    QCOMPARE(ask(QStringLiteral("127.0.0.1"), otherPin, false).first, 90);
    // Over TLS, from beyond loopback and any allowed network: with the key
    // only.
    if (const std::optional<QByteArray> own = ownNonLoopbackAddress()) {
        QCOMPARE(ask(QString::fromLatin1(*own), pin, false), std::pair(0, QByteArray("401")));
        QCOMPARE(ask(QString::fromLatin1(*own), pin, true), std::pair(0, QByteArray("200")));
    }
    // Plain HTTP to it gets no HTTP answer.
    QCOMPARE(service.ask(httpRequest("GET", "/api/status", service.host()), "127.0.0.1", 3s).status,
             0);
    QVERIFY(service.stop());
}

void TestWebServer::anAddressInUseIsToldOnce()
{
    // Another program listens on the port, on every address.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    QCOMPARE(::bind(holder, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(holder, 1), 0);
    const auto closeHolder = qScopeGuard([holder] { ::close(holder); });
    socklen_t size = sizeof address;
    ::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &size);
    const std::uint16_t port = ntohs(address.sin_port);

    WebService service;
    // Up as soon as something listens: the other program does.
    QVERIFY(service.start({}, false, true, port));
    // Tracking goes on: the start's reset and the morning's move drive the panel.
    QTRY_VERIFY_WITH_TIMEOUT(drivenLines(service.log()) > 0, 20000);
    QVERIFY(service.stop());
    const QString told = QStringLiteral("Web arayüzü açılamadı: cannot listen on 0.0.0.0:%1: "
                                        "Address already in use; takip sürüyor")
                             .arg(port);
    QCOMPARE(service.standardError().count(told.toUtf8()), 1);
    QCOMPARE(service.reportTexts().count(told), 1);
}

QTEST_GUILESS_MAIN(TestWebServer)
#include "tst_webserver.moc"
