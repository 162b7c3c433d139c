// The web interface under a flood of readers: 32 clients asking GET
// /api/status as fast as they get answers, beside the same program with no
// client, and what the tracker's 1 ms monitor makes of it. It prints one
// table and asserts nothing: the figures depend on the machine and its load.
//
//   cmake --preset default && cmake --build --preset default --target bench_webflood
//   uptime; build/bench/bench_webflood [--seconds 30]
//
// The program is put together as the service puts it (runService): the
// simulated tracker behind the drive guard with every way out armed, the
// engine on its own thread, automatic run started from home at Ankara on a
// program clock that runs in real time from 21 June 2007, 10:00 (the sun up,
// the panel tracking), and the web interface on 127.0.0.1 at a port the
// kernel had free, its key in a temporary folder. The monitor's ticks are
// counted on the engine's thread, after its handler, as the snapshot's
// publisher follows them.
//
// Once the start's reset is home and automatic run's first move has ended,
// three phases of --seconds each (30 by default):
//
// 1. quiet: no client.
// 2. flood, 4 addresses: 32 client threads, 8 bound to each of 127.0.0.1 to
//    127.0.0.4, the server's limit from one address, 32 in all, its limit.
// 3. flood, 1 address: the same 32 clients all from 127.0.0.1; the 24 past
//    the limit from one address are closed as they come.
//
// Each client keeps one connection alive and sends its next request as soon
// as the last answer is whole; a request's time runs from its send to its
// answer's last byte. A connection closed before its first answer, or
// refused, counts as refused, and its client knocks again 10 ms later; one
// the server closes after answering is opened again at once. The clients
// are plain sockets and threads: nothing of Qt runs on them.
//
// For each phase: the monitor's ticks a second and their ratio to the quiet
// phase's, the longest gap between two ticks, the answers, the answers a
// second, the median, 90th and 99th percentile and longest answer time, the
// answers that were not 200, the refused connections, and the drive ticks
// automatic run made (a move during a phase is told, not hidden).

#include "app/commandline.h"
#include "app/guardedport.h"
#include "app/portchoice.h"
#include "app/programstart.h"
#include "port/driveguard.h"
#include "port/services.h"
#include "service/serviceconfig.h"
#include "service/serviceplace.h"
#include "service/servicetracker.h"
#include "tests/support/httpask.h"
#include "toolkit/clock.h"
#include "toolkit/dialogs.h"
#include "toolkit/windowtimer.h"
#include "tracker/enginethread.h"
#include "tracker/trackerengine.h"
#include "web/webinterface.h"
#include "web/webserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr int kClients = 32;
// How long a refused client waits before it knocks again.
constexpr milliseconds kKnockPause{10};
// How often a client waiting for bytes looks whether its phase has ended.
constexpr int kPollMilliseconds = 100;
// The start's reset home and the first move at 3 degrees a second.
constexpr milliseconds kSettleLimit{120'000};
// Between two phases: the last phase's connections closed at the server.
constexpr milliseconds kRest{2000};

void printLine(const std::string& text)
{
    std::puts(text.c_str());
    std::fflush(stdout);
}

std::string format(const char* pattern, auto... values)
{
    char line[512];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

double toMs(nanoseconds duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::string loadAverage()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return "unknown";
    return format("%.2f %.2f %.2f", load[0], load[1], load[2]);
}

// Nobody answers a box; none is expected on this run.
class NoDialogs : public Dialogs
{
public:
    void message(const QString& text) override
    {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
    }
    bool askYesNo(const QString&, const QString&) override { return false; }
    Answer askYesNoCancel(const QString&, const QString&) override { return Answer::Cancel; }
    QString input(const QString&, const QString&, const QString& initial) override
    {
        return initial;
    }
};

// Runs `work` on the engine's thread and waits for it.
template <typename Work> void onEngine(ServiceTracker& tracker, Work work)
{
    std::promise<void> done;
    tracker.toEngine([&] {
        work();
        done.set_value();
    });
    done.get_future().wait();
}

// The main thread's events (the simulated tracker's wake-ups, the web
// interface's timer) for `length`.
void runEvents(milliseconds length)
{
    QEventLoop loop;
    QTimer::singleShot(length, &loop, &QEventLoop::quit);
    loop.exec();
}

// The monitor's ticks and automatic run's drive ticks, counted after each
// handler on the engine's thread. The phase's bounds are taken there too.
class EngineTally
{
public:
    struct Figures
    {
        long long monitorTicks = 0;
        long long driveTicks = 0;
        nanoseconds elapsed{0};
        nanoseconds longestGap{0};
    };

    explicit EngineTally(ServiceTracker& tracker) : tracker_(tracker)
    {
        onEngine(tracker_, [this] {
            TrackerEngine& engine = tracker_.engine();
            connection_ = QObject::connect(
                &engine, &TrackerEngine::handled, &engine,
                [this](TrackerEngine::Handler handler) { afterHandler(handler); },
                Qt::DirectConnection);
        });
    }
    ~EngineTally()
    {
        onEngine(tracker_, [this] { QObject::disconnect(connection_); });
    }
    EngineTally(const EngineTally&) = delete;
    EngineTally& operator=(const EngineTally&) = delete;

    void begin()
    {
        onEngine(tracker_, [this] {
            monitorTicks_ = 0;
            driveTicks_ = 0;
            longestGap_ = nanoseconds(0);
            began_ = Steady::now();
            lastTick_ = began_;
        });
    }

    Figures end()
    {
        Figures figures;
        onEngine(tracker_, [this, &figures] {
            const Steady::time_point now = Steady::now();
            figures.monitorTicks = monitorTicks_.load();
            figures.driveTicks = driveTicks_.load();
            figures.elapsed = now - began_;
            // The gap still open at the end counts too: a tick that never
            // came is the longest gap of all.
            figures.longestGap = std::max(longestGap_, nanoseconds(now - lastTick_));
        });
        return figures;
    }

private:
    void afterHandler(TrackerEngine::Handler handler)
    {
        using Handler = TrackerEngine::Handler;
        if (handler == Handler::ForwardTick || handler == Handler::BackwardTick ||
            handler == Handler::ResetTick) {
            ++driveTicks_;
            return;
        }
        if (handler != Handler::Monitor)
            return;
        const Steady::time_point now = Steady::now();
        longestGap_ = std::max(longestGap_, nanoseconds(now - lastTick_));
        lastTick_ = now;
        ++monitorTicks_;
    }

    ServiceTracker& tracker_;
    QMetaObject::Connection connection_;
    std::atomic<long long> monitorTicks_{0};
    std::atomic<long long> driveTicks_{0};
    // The engine's thread's alone.
    Steady::time_point began_;
    Steady::time_point lastTick_;
    nanoseconds longestGap_{0};
};

// What one client saw.
struct ClientTally
{
    std::vector<std::int64_t> answerNs;
    long long notOk = 0;
    long long saidClose = 0; // answers with "Connection: close"
    long long refused = 0;
    long long reopened = 0; // closed by the server after answering
};

// One HTTP/1.1 connection from a given loopback address.
class Connection
{
public:
    Connection(std::uint32_t from, std::uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        // The port is chosen at connect(), knowing the peer, so that the
        // knocking clients do not run the bound ports out.
        const int on = 1;
        ::setsockopt(fd_, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(from);
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Connection()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool open() const { return fd_ >= 0; }

    bool send(const std::string& request)
    {
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n =
                ::send(fd_, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    struct Answer
    {
        int status = 0;
        bool saidClose = false;
    };

    // One whole answer; nothing when the connection closed first or `stop`
    // was set.
    std::optional<Answer> receive(const std::atomic<bool>& stop)
    {
        received_.clear();
        std::size_t headEnd = std::string::npos;
        std::size_t length = 0;
        for (;;) {
            if (headEnd != std::string::npos && received_.size() >= headEnd + 4 + length)
                return Answer{std::atoi(received_.c_str() + 9), saidClose_};
            pollfd waiting{fd_, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, kPollMilliseconds);
            if (stop.load(std::memory_order_relaxed))
                return std::nullopt;
            if (ready <= 0)
                continue;
            char buffer[16384];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0)
                return std::nullopt;
            received_.append(buffer, static_cast<std::size_t>(n));
            if (headEnd == std::string::npos) {
                headEnd = received_.find("\r\n\r\n");
                if (headEnd != std::string::npos)
                    readHead(received_.substr(0, headEnd), length);
            }
        }
    }

private:
    // The body's length and whether the server closes after this answer.
    void readHead(std::string head, std::size_t& length)
    {
        std::transform(head.begin(), head.end(), head.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        saidClose_ = head.find("\r\nconnection: close") != std::string::npos;
        const std::size_t at = head.find("\r\ncontent-length:");
        length = at == std::string::npos
                     ? 0
                     : static_cast<std::size_t>(std::strtoull(head.c_str() + at + 17, nullptr, 10));
    }

    int fd_ = -1;
    std::string received_;
    bool saidClose_ = false;
};

void runClient(std::uint32_t from, std::uint16_t port, const std::atomic<bool>& stop,
               ClientTally& tally)
{
    const std::string request = format("GET /api/status HTTP/1.1\r\nHost: 127.0.0.1:%u\r\n"
                                       "Accept: application/json\r\n\r\n",
                                       unsigned{port});
    tally.answerNs.reserve(1 << 18);
    while (!stop.load(std::memory_order_relaxed)) {
        // A connection's first answer is waited for from its connect on.
        Steady::time_point asked = Steady::now();
        Connection connection(from, port);
        long long answered = 0;
        while (connection.open() && !stop.load(std::memory_order_relaxed)) {
            if (answered > 0)
                asked = Steady::now();
            if (!connection.send(request))
                break;
            const std::optional<Connection::Answer> answer = connection.receive(stop);
            if (!answer)
                break;
            tally.answerNs.push_back(nanoseconds(Steady::now() - asked).count());
            if (answer->status != 200)
                ++tally.notOk;
            if (answer->saidClose)
                ++tally.saidClose;
            ++answered;
        }
        if (stop.load(std::memory_order_relaxed))
            break;
        if (answered > 0) {
            ++tally.reopened;
            continue;
        }
        ++tally.refused;
        std::this_thread::sleep_for(kKnockPause);
    }
}

struct PhaseRow
{
    const char* name = "";
    EngineTally::Figures engine;
    nanoseconds clientTime{0};
    std::vector<std::int64_t> answerNs; // sorted
    long long notOk = 0;
    long long saidClose = 0;
    long long refused = 0;
    long long reopened = 0;
};

// The answer time at a fraction of the sorted times, by nearest rank.
double percentileMs(const std::vector<std::int64_t>& sorted, double fraction)
{
    if (sorted.empty())
        return 0;
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(sorted.size())));
    const std::size_t index = std::clamp<std::size_t>(rank, 1, sorted.size()) - 1;
    return toMs(nanoseconds(sorted[index]));
}

// One phase of `length`: the clients from `addresses` loopback addresses
// (none: the quiet phase), the monitor counted meanwhile.
PhaseRow runPhase(const char* name, int addresses, std::uint16_t port, EngineTally& tally,
                  milliseconds length)
{
    PhaseRow row;
    row.name = name;
    std::atomic<bool> stop{false};
    std::vector<ClientTally> tallies(static_cast<std::size_t>(addresses > 0 ? kClients : 0));
    std::vector<std::thread> clients;
    const Steady::time_point started = Steady::now();
    for (std::size_t index = 0; index < tallies.size(); ++index) {
        const std::uint32_t from =
            INADDR_LOOPBACK + static_cast<std::uint32_t>(index % std::size_t(addresses));
        clients.emplace_back(runClient, from, port, std::cref(stop), std::ref(tallies[index]));
    }
    tally.begin();
    runEvents(length);
    row.engine = tally.end();
    stop = true;
    row.clientTime = Steady::now() - started;
    for (std::thread& client : clients)
        client.join();
    for (ClientTally& client : tallies) {
        row.answerNs.insert(row.answerNs.end(), client.answerNs.begin(), client.answerNs.end());
        row.notOk += client.notOk;
        row.saidClose += client.saidClose;
        row.refused += client.refused;
        row.reopened += client.reopened;
    }
    std::sort(row.answerNs.begin(), row.answerNs.end());
    return row;
}

void printTable(const std::vector<PhaseRow>& rows)
{
    printLine("");
    printLine("phase                monitor/s  ratio  gap ms   answered  answers/s  median     "
              "p90     p99     max  non-200  refused  drive ticks");
    const double quietRate =
        double(rows.front().engine.monitorTicks) / (toMs(rows.front().engine.elapsed) / 1000.0);
    for (const PhaseRow& row : rows) {
        const double rate = double(row.engine.monitorTicks) / (toMs(row.engine.elapsed) / 1000.0);
        std::string answers =
            format("%10s %10s %7s %7s %7s %7s %8s %8s", "-", "-", "-", "-", "-", "-", "-", "-");
        if (!row.answerNs.empty())
            answers =
                format("%10zu %10.0f %7.3f %7.3f %7.3f %7.2f %8lld %8lld", row.answerNs.size(),
                       double(row.answerNs.size()) / (toMs(row.clientTime) / 1000.0),
                       percentileMs(row.answerNs, 0.5), percentileMs(row.answerNs, 0.9),
                       percentileMs(row.answerNs, 0.99), percentileMs(row.answerNs, 1.0), row.notOk,
                       row.refused);
        printLine(format("%-19s %10.1f %6.3f %7.2f %s %12lld", row.name, rate, rate / quietRate,
                         toMs(row.engine.longestGap), answers.c_str(), row.engine.driveTicks));
    }
    printLine("");
    printLine("ratio: the monitor's ticks a second against the quiet phase's; gap: the longest "
              "between two ticks;");
    printLine("answer times in ms, from the request's send (from the connect, for a "
              "connection's first) to the");
    printLine("answer's last byte; refused: connections refused or closed before their first "
              "answer");
    for (const PhaseRow& row : rows) {
        if (row.answerNs.empty())
            continue;
        printLine(format("%s: %lld of %zu answers said \"Connection: close\"; %lld connections "
                         "closed by the server after answering",
                         row.name, row.saidClose, row.answerNs.size(), row.reopened));
    }
}

milliseconds phaseLength(const QStringList& arguments)
{
    constexpr milliseconds kDefault{30'000};
    const qsizetype at = arguments.indexOf(QStringLiteral("--seconds"));
    if (at < 0 || at + 1 >= arguments.size())
        return kDefault;
    bool ok = false;
    const double value = arguments.at(at + 1).toDouble(&ok);
    if (!ok || !(value > 0.0) || value > 600.0)
        return kDefault;
    return milliseconds(static_cast<long long>(value * 1000.0));
}

// Whether the start's reset is home and no drive runs: automatic run
// follows the sun, standing between two moves.
bool standingBetweenMoves(TrackerEngine& engine)
{
    return engine.automaticRunState() == AutomaticRunState::Running &&
           !engine.homingForAutomaticRun && !engine.resettmr->isEnabled() &&
           !engine.ileritmr->isEnabled() && !engine.geritmr->isEnabled();
}

// Waits until automatic run has stood between two moves for a second.
bool settle(ServiceTracker& tracker)
{
    const Steady::time_point limit = Steady::now() + kSettleLimit;
    int standing = 0;
    while (Steady::now() < limit) {
        runEvents(100ms);
        bool still = false;
        onEngine(tracker, [&] { still = standingBetweenMoves(tracker.engine()); });
        standing = still ? standing + 1 : 0;
        if (standing >= 10)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const milliseconds length = phaseLength(QCoreApplication::arguments());

    // The service's run on the simulated tracker, as its configuration
    // would give it.
    ServiceConfig config;
    ProgramOptions& options = config.options;
    options.simClock = QDateTime(QDate(2007, 6, 21), QTime(10, 0));
    options.zoneName = QStringLiteral("Europe/Istanbul");
    options.automaticDaylightSaving = true;
    options.latitude = QStringLiteral("39.93");
    options.longitude = QStringLiteral("32.86");
    options.unattended = true;
    options.automatic = true;
    options.motorWatch = 2.0;
    config.tolerance = 2;

    const std::unique_ptr<Clock> clock = programClockOf(options);
    const ServicePlaceResult place = servicePlaceOf(config, clock->timeZone());
    if (!place.place) {
        std::fprintf(stderr, "%s\n", place.error.toUtf8().constData());
        return 1;
    }
    PortChoice port(options, *clock);
    GuardedPort guarded(port.backend(), driveGuardTimeOf(options));
    DriveGuard& guard = guarded.guard();
    EngineThread engineThread(guard.priority());
    engineThread.startAndWait();

    NoDialogs dialogs;
    Services services{dialogs, *clock, guard, runOptionsOf(options)};
    services.guard = &guard;
    services.engineThread = &engineThread;
    int status = 0;
    {
        ServiceTracker tracker(services);
        QTemporaryDir stateFolder;
        // Another program may take the free port before the server does. An
        // interface that did not start stays until the engine's thread has
        // retired, as every one does: its snapshot follows the engine.
        std::vector<std::unique_ptr<WebInterface>> webs;
        std::uint16_t webPort = 0;
        for (int attempt = 0; attempt < 5 && webPort == 0; ++attempt) {
            WebOptions webOptions;
            webOptions.listen = ListenAddress{NetAddress::fromIpv4(INADDR_LOOPBACK), freeTcpPort()};
            webs.push_back(std::make_unique<WebInterface>(
                tracker, WebSetup{webOptions, stateFolder.path(), std::nullopt}));
            if (webs.back()->start())
                webPort = webs.back()->port();
        }
        WebInterface& web = *webs.back();
        const RealtimeOutcome engine = engineThread.priority();
        const RealtimeOutcome guardPriority = guard.priority();
        printLine("Zenitra web flood benchmark on the simulated tracker");
        printLine(format("%ld processors online, load average at start %s",
                         sysconf(_SC_NPROCESSORS_ONLN), loadAverage().c_str()));
        printLine(format("engine's thread: %s; drive guard's thread: %s",
                         engine.granted ? format("SCHED_FIFO %d", engine.priority).c_str()
                                        : "normal priority (real-time refused)",
                         guardPriority.granted
                             ? format("SCHED_FIFO %d", guardPriority.priority).c_str()
                             : "normal priority (real-time refused)"));
        printLine(format("automatic run at %s from %s, program clock in real time; each phase "
                         "%.1f s",
                         place.place->name.toUtf8().constData(),
                         clock->now().toString(Qt::ISODate).toUtf8().constData(),
                         double(length.count()) / 1000.0));
        if (webPort == 0) {
            std::fprintf(stderr, "the web interface did not start: %s\n",
                         web.failure().toUtf8().constData());
            status = 1;
        } else {
            printLine(format("web interface on 127.0.0.1:%u: at most %u connections, %u from "
                             "one address",
                             unsigned{webPort}, WebServer::kMostConnections,
                             WebServer::kMostPerAddress));
            EngineTally tally(tracker);
            tracker.startTracking(place.place->name, place.place->place, config.tolerance);
            const Steady::time_point settling = Steady::now();
            if (!settle(tracker)) {
                std::fprintf(stderr, "automatic run did not settle within %lld s\n",
                             static_cast<long long>(kSettleLimit.count() / 1000));
                status = 1;
            } else {
                double target = 0;
                onEngine(tracker, [&] { target = double(tracker.engine().motoraci); });
                printLine(format("automatic run standing at %.3f degrees after %.1f s (the "
                                 "start's reset and first move)",
                                 target, toMs(Steady::now() - settling) / 1000.0));
                std::vector<PhaseRow> rows;
                rows.push_back(runPhase("quiet", 0, webPort, tally, length));
                runEvents(kRest);
                rows.push_back(runPhase("flood, 4 addresses", 4, webPort, tally, length));
                runEvents(kRest);
                rows.push_back(runPhase("flood, 1 address", 1, webPort, tally, length));
                printTable(rows);
            }
        }
        printLine(format("load average at the end %s", loadAverage().c_str()));
        web.stop();
        // The lines go off and stay off before the tracker's thread stops.
        guard.holdOffToTheEnd();
        tracker.retireEngine();
    }
    return status;
}
