// The main window's timers on the simulated tracker, in real time: how often
// each one really ticks, what the program's timers cost in CPU, and how fast
// the motor may turn before the drive ticks miss reed changes. It prints
// tables and asserts nothing: the figures depend on the machine and its load.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENITRA_BENCHMARKS=ON
//   cmake --build build-bench --target bench_timers
//   uptime; xvfb-run -a build-bench/bench/bench_timers [--journal-rounds 5]
//
// Under Xvfb the windows are drawn by a real X server, as on the operator's
// desktop; QT_QPA_PLATFORM=offscreen works too, and the platform used is
// printed. --seconds S sets the length of each rate and CPU measurement
// (3 by default), --guard-rounds N the rounds of section 4 and
// --journal-rounds N those of section 5 (3 each by default); the whole run
// takes about three minutes.
//
// 1. Tick rates: the ticks each timer emits over a measured stretch, as a
//    fraction of its requested rate, while the operation that uses it runs:
//    the monitor, automatic run and the forward drive during automatic run on
//    a June afternoon in Ankara, each drive during a manual run its way, the
//    reset timer during a reset; the monitor beside each. Aim: 90 % or more.
//    The longest gap between two ticks is shown too: a late tick is where
//    the reed count slips.
// 2. CPU: user and system time of the process over wall time, in percent of
//    one core, idle and during automatic run, each beside the same moment with
//    all five of the main window's timers stopped. Aim: the monitor adds at
//    most 1 point when idle, automatic run at most 4. A manual forward run is
//    measured the same way, to tell the drive's share from the calculation's,
//    and a 1 ms timer that runs nothing, for the floor under the monitor.
// 3. Reed counting: one level sample per drive tick, so above half a step per
//    tick the ticks start to miss changes. A manual run over a fixed distance
//    at rising motor speeds compares the travel the ticks counted with the
//    reed changes the simulated panel really made.
// 4. The drive guard's cost: the CPU use as in 2, idle and during automatic
//    run, with the windows on a DriveGuard over the simulated tracker (the
//    command line's guard time, the monitor telling it that the windows'
//    thread is alive) as the program wires it, and with the windows on the
//    simulated tracker directly, as in 1 to 3. Each case is a fresh set of
//    windows; with and without take turns, the first of each pair changing
//    from round to round so that a drift of the machine's load does not
//    land on one side, and the medians are shown, of the rounds and of the
//    differences within each round. The guard's own thread is measured
//    apart, from /proc: its time on a processor and how often it woke (it
//    should wake about twice a second). Aim: the guard adds at most 0.2
//    points, idle and during automatic run. The rounds are shown, since
//    3 s samples scatter by more than that even on a quiet machine; so the
//    cost is also added up from its parts, which scatter far less: what a
//    port read, a port write and the monitor's word to the guard cost more
//    in a tight loop, times how often the windows make them (counted on
//    another fresh set of windows), plus the guard's own thread.
// 5. The journal's cost: the CPU use during automatic run with a
//    JournalRecorder posting to a JournalWriter, whose thread writes the day
//    files in a temporary folder, as runProgram() wires them after the
//    windows, beside the same windows without the journal; in turns and
//    rounds as in 4. From home the panel drives forward all through, at a
//    program clock in real time and at one 1200 times faster, where a
//    minute's sample row comes every 50 ms of real time; a third case starts
//    the panel at the target and turns it fast enough to keep up, so that
//    moves start and end. The rows the journal wrote a second are shown
//    beside each. Aim: the journal adds at most 0.2 points. Added up from its
//    parts as well: one pass after a handler that finds nothing changed (the
//    monitor's common case) and one row made and posted (an end row, which
//    the writer also syncs), each in a tight loop, times the passes and rows
//    a second counted in the rounds.
//
// It builds as a Google Benchmark program's sibling but has a main of its own
// and uses nothing of that library: these figures are rates over seconds of
// running event loop, not repetitions of a function.

#include "app/Unit1.h"
#include "app/commandline.h"
#include "app/journalrecorder.h"
#include "app/lastresort.h"
#include "app/simulationcontrol.h"
#include "app/startup.h"
#include "journal/journalfile.h"
#include "journal/journalwriter.h"
#include "port/driveguard.h"
#include "port/lines.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "toolkit/dialogs.h"
#include "toolkit/numbers.h"
#include "toolkit/quietset.h"
#include "toolkit/scaledclock.h"
#include "toolkit/statuspanels.h"
#include "toolkit/windowtimer.h"

#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A June afternoon in Ankara: the sun well up, the target near 104 degrees.
const QDateTime kAfternoon(QDate(2024, 6, 21), QTime(14, 0, 0));
const QString kLatitude = QStringLiteral("39.93");
const QString kLongitude = QStringLiteral("32.86");
const char* const kZoneItem = "+02";
constexpr int kDaylightSaving = 1; // the window's default

// How long an operation may take to get going before its figures are given up.
constexpr milliseconds kStartLimit{5000};
// How often a wait looks at what it waits for.
constexpr milliseconds kPollInterval{5};

// Where the reed runs start and how far they go. The backward run stays clear
// of the home switch unless it misses changes; the forward run starts at home
// as it does after the program's start.
constexpr double kReedDistance = 20.0;
constexpr double kForwardStart = 24.0;
constexpr double kBackwardStart = 64.0;
constexpr double kReedSpeedFractions[] = {0.3,  0.4, 0.5,  0.6, 0.7,  0.8, 0.85, 0.9,
                                          0.95, 1.0, 1.05, 1.1, 1.25, 1.5, 2.0};

double seconds(nanoseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

void printLine(const QString& text)
{
    std::puts(text.toUtf8().constData());
    std::fflush(stdout);
}

// The boxes the program shows are noted, never waited on: an open box would
// hold its handler while the timers tick on behind it, which is not what is
// measured here. Questions are answered Yes, input boxes with their text.
class RecordingDialogs : public Dialogs
{
public:
    void message(const QString& text) override { ++shown[text]; }
    bool askYesNo(const QString& caption, const QString& text) override
    {
        ++shown[caption + QStringLiteral(" | ") + text];
        return true;
    }
    Answer askYesNoCancel(const QString& caption, const QString& text) override
    {
        ++shown[caption + QStringLiteral(" | ") + text];
        return Answer::Yes;
    }
    QString input(const QString& title, const QString& /*prompt*/, const QString& initial) override
    {
        ++shown[title];
        return initial;
    }

    QMap<QString, int> shown;
};

// This process's threads, by their kernel ids.
std::set<pid_t> threadIds()
{
    std::set<pid_t> ids;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ids.insert(static_cast<pid_t>(std::stol(it->path().filename().string())));
    return ids;
}

// Whether the windows reach the simulated tracker through a drive guard, as
// in the program, or directly; or directly with every call counted.
enum class Guard
{
    Without,
    With,
    CountedWithout
};

// Passes every call on and counts it: how often the windows reach the port.
class CountingPort final : public PortBackend
{
public:
    explicit CountingPort(PortBackend& inner) : inner_(inner) {}

    std::uint8_t readByte(std::uint16_t port) override
    {
        ++reads;
        return inner_.readByte(port);
    }
    void writeByte(std::uint16_t port, std::uint8_t value) override
    {
        ++writes;
        inner_.writeByte(port, value);
    }
    void switchDriveLinesOffNow() noexcept override { inner_.switchDriveLinesOffNow(); }

    long long reads = 0;
    long long writes = 0;

private:
    PortBackend& inner_;
};

// The operator's journal of a Program: its day files in a folder of their
// own, removed with it.
struct BenchJournal
{
    QTemporaryDir folder;
    JournalWriter writer{std::make_unique<JournalFile>(
        folder.path(), [] { return QDate::currentDate(); }, std::nullopt)};
    std::optional<JournalRecorder> recorder;

    // The rows in the day files so far, the header lines left out, once the
    // writer's thread has written them.
    long long rows()
    {
        writer.waitIdle();
        long long lines = 0;
        long long files = 0;
        for (const QFileInfo& day : QDir(folder.path()).entryInfoList(QDir::Files)) {
            QFile text(day.filePath());
            if (!text.open(QIODevice::ReadOnly))
                continue;
            ++files;
            lines += text.readAll().count('\n');
        }
        return lines - files;
    }
};

// The program as main() puts it together on the simulated tracker, shown, with
// a place typed in and a program clock that runs from kAfternoon in real time,
// or `clockRate` times faster. With a guard it stands between the windows and
// the tracker as in runProgram(); the other handlers runProgram() installs
// there (signals, termination) are left out, since nothing here sends a
// signal. With a journal it follows the windows as in runProgram(), from its
// start row on.
class Program
{
public:
    Program(ZenitraApplication& app, RecordingDialogs& dialogs, SimulatorSettings settings,
            Guard guard = Guard::Without, double clockRate = 1.0, bool journal = false)
        : app_(app), clock_(kAfternoon, clockRate), tracker_(settings),
          guard_(guard == Guard::With ? makeGuard() : nullptr),
          counter_(guard == Guard::CountedWithout ? std::make_unique<CountingPort>(tracker_)
                                                  : nullptr),
          services_{dialogs, clock_, port()}
    {
        services_.guard = guard_.get();
        app_.setSafeStop([this] { driveLinesOff(port()); });
        windows_ = std::make_unique<ProgramWindows>(services_);
        Tanaf& window = main();
        addSimulationControl(window, tracker_);
        setText(window.enlemedit, kLatitude);
        setText(window.boylamedit, kLongitude);
        selectQuietly(window.saatdilimiedit,
                      window.saatdilimiedit->findText(QLatin1String(kZoneItem)));
        selectQuietly(window.gunisigiedit, kDaylightSaving);
        if (journal) {
            journal_ = std::make_unique<BenchJournal>();
            journal_->recorder.emplace(journal_->writer, window, clock_);
            journal_->recorder->programStarted(QStringLiteral("bench_timers"));
        }
        window.show();
    }

    ~Program()
    {
        driveLinesOff(port());
        journal_.reset();
        windows_.reset();
        app_.setSafeStop({});
    }

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Tanaf& main() const { return windows_->main(); }
    SimulatedTracker& tracker() { return tracker_; }
    // What the windows reach the tracker through.
    PortBackend& port()
    {
        if (guard_)
            return *guard_;
        if (counter_)
            return *counter_;
        return tracker_;
    }
    const DriveGuard* guard() const { return guard_.get(); }
    const CountingPort* counter() const { return counter_.get(); }
    // None without a journal.
    BenchJournal* journal() const { return journal_.get(); }
    // The guard's thread, if it was told apart from the others.
    std::optional<pid_t> guardThread() const { return guardThread_; }

private:
    // The thread that appears with the guard is its own.
    std::unique_ptr<DriveGuard> makeGuard()
    {
        const std::set<pid_t> before = threadIds();
        auto guard = std::make_unique<DriveGuard>(tracker_, driveGuardTimeOf(ProgramOptions{}));
        std::vector<pid_t> added;
        for (const pid_t id : threadIds()) {
            if (!before.contains(id))
                added.push_back(id);
        }
        if (added.size() == 1)
            guardThread_ = added.front();
        return guard;
    }

    ZenitraApplication& app_;
    ScaledClock clock_;
    SimulatedTracker tracker_;
    std::optional<pid_t> guardThread_;
    std::unique_ptr<DriveGuard> guard_;
    std::unique_ptr<CountingPort> counter_;
    Services services_;
    std::unique_ptr<ProgramWindows> windows_;
    std::unique_ptr<BenchJournal> journal_;
};

std::vector<WindowTimer*> allTimers(const Tanaf& window)
{
    return {window.engine().guvenliktmr, window.engine().ileritmr, window.engine().geritmr,
            window.engine().resettmr, window.engine().otomatikcalistirtmr};
}

void stopAllTimers(const Tanaf& window)
{
    for (WindowTimer* timer : allTimers(window))
        timer->setEnabled(false);
}

// Runs the event loop for about `length`; how long it really ran.
nanoseconds runFor(milliseconds length)
{
    QEventLoop loop;
    QTimer::singleShot(length, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    const Steady::time_point start = Steady::now();
    loop.exec();
    return Steady::now() - start;
}

// Runs the event loop until `done` holds or `limit` has passed; whether it holds.
bool runUntil(const std::function<bool()>& done, milliseconds limit)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(kPollInterval);
    const Steady::time_point deadline = Steady::now() + limit;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || Steady::now() >= deadline)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return done();
}

nanoseconds processCpuTime()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto of = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) + std::chrono::microseconds(time.tv_usec);
    };
    return of(usage.ru_utime) + of(usage.ru_stime);
}

// The process's CPU use over `length` of running event loop, in percent of one core.
double cpuPercentOver(milliseconds length)
{
    const nanoseconds before = processCpuTime();
    const nanoseconds wall = runFor(length);
    return 100.0 * seconds(processCpuTime() - before) / seconds(wall);
}

// ---------------------------------------------------------------------------
// Tick rates

struct RateRow
{
    QString timer;
    QString during;
    milliseconds interval{0};
    long long ticks = 0;
    nanoseconds measured{0};
    nanoseconds longestGap{0};
    bool enabledAtStart = false;
    bool stayedEnabled = false;

    double fraction() const { return double(ticks) * seconds(interval) / seconds(measured); }
    // The mean time between two ticks.
    double period() const { return ticks > 0 ? seconds(measured) / double(ticks) : 0.0; }
};

// Counts the ticks of a few timers from its making on, and the longest gap
// between two ticks of each (a late tick is where the reed count slips).
// Every tick of any of them also looks whether each is still enabled, so a
// timer that an operation switched off on the way is marked as such.
class TickTally
{
public:
    explicit TickTally(const std::vector<WindowTimer*>& timers)
    {
        entries_.reserve(timers.size());
        for (WindowTimer* timer : timers)
            entries_.push_back(
                {timer, 0, {}, nanoseconds{0}, timer->isEnabled(), timer->isEnabled(), {}});
        for (std::size_t i = 0; i < entries_.size(); ++i)
            entries_[i].connection = QObject::connect(entries_[i].timer, &WindowTimer::tick,
                                                      entries_[i].timer, [this, i] { onTick(i); });
    }

    ~TickTally()
    {
        for (const Entry& entry : entries_)
            QObject::disconnect(entry.connection);
    }

    TickTally(const TickTally&) = delete;
    TickTally& operator=(const TickTally&) = delete;

    // Runs the event loop for `length` and reports what was counted.
    std::vector<RateRow> run(const QString& during, milliseconds length)
    {
        const nanoseconds measured = runFor(length);
        std::vector<RateRow> rows;
        for (const Entry& entry : entries_) {
            RateRow row;
            row.timer = entry.timer->objectName();
            row.during = during;
            row.interval = entry.timer->interval();
            row.ticks = entry.ticks;
            row.measured = measured;
            row.longestGap = entry.longestGap;
            row.enabledAtStart = entry.enabledAtStart;
            row.stayedEnabled = entry.stayedEnabled && entry.timer->isEnabled();
            rows.push_back(row);
        }
        return rows;
    }

    nanoseconds longestGap(std::size_t index) const { return entries_.at(index).longestGap; }

private:
    struct Entry
    {
        WindowTimer* timer;
        long long ticks;
        Steady::time_point last;
        nanoseconds longestGap;
        bool enabledAtStart;
        bool stayedEnabled;
        QMetaObject::Connection connection;
    };

    void onTick(std::size_t index)
    {
        const Steady::time_point now = Steady::now();
        Entry& ticked = entries_[index];
        if (ticked.ticks > 0)
            ticked.longestGap = std::max<nanoseconds>(ticked.longestGap, now - ticked.last);
        ticked.last = now;
        ++ticked.ticks;
        for (Entry& entry : entries_) {
            if (!entry.timer->isEnabled())
                entry.stayedEnabled = false;
        }
    }

    std::vector<Entry> entries_;
};

QString describeState(Program& program)
{
    Tanaf& window = program.main();
    return QStringLiteral("gunduz=%1 target=\"%2\" motoraci=%3 true angle=%4 d0=%5 d1=%6 "
                          "status panel 0 \"%7\", panel 1 \"%8\"")
        .arg(window.engine().gunduz ? 1 : 0)
        .arg(window.saataciedit->text())
        .arg(zenitra::formatFixed3(window.engine().motoraci))
        .arg(program.tracker().trueAngle(), 0, 'f', 3)
        .arg(program.tracker().forwardDrive() ? 1 : 0)
        .arg(program.tracker().backwardDrive() ? 1 : 0)
        .arg(window.Durum->panelText(0), window.Durum->panelText(1));
}

void note(const QString& text)
{
    printLine(QStringLiteral("  note: ") + text);
}

// Starts automatic run and waits until it drives the panel forward.
bool startAutomaticRun(Program& program)
{
    Tanaf& window = program.main();
    window.otomatikcalistirClick(window.otomatikcalistir);
    const bool driving = runUntil(
        [&] { return window.engine().ileritmr->isEnabled() && program.tracker().forwardDrive(); },
        kStartLimit);
    if (!driving)
        note(QStringLiteral("automatic run did not start the forward drive within %1 s: %2")
                 .arg(seconds(kStartLimit))
                 .arg(describeState(program)));
    return driving;
}

void stopAutomaticRun(Tanaf& window)
{
    if (window.otomatikcalistir->text() != QStringLiteral("Otomatik Çalıştır"))
        window.otomatikcalistirClick(window.otomatikcalistir);
}

// The CPU use of one moment of the program, with its timers and with all five
// stopped.
struct CpuPair
{
    double running = 0;
    double stopped = 0;
};

struct CpuFigures
{
    CpuPair idle;
    CpuPair automatic;
    CpuPair manualForward; // the same drive without automatic run's calculation
    CpuPair bareTimer;     // a 1 ms timer that runs no handler: the floor under the monitor
};

// Measures the program as it runs, then with its five timers stopped; the
// monitor is enabled again afterwards, as it always is.
CpuPair measureCpu(Program& program, milliseconds length)
{
    Tanaf& window = program.main();
    CpuPair cpu;
    cpu.running = cpuPercentOver(length);
    stopAllTimers(window);
    // Nothing ticks now that could switch a drive line off again.
    driveLinesOff(program.tracker());
    cpu.stopped = cpuPercentOver(length);
    window.engine().guvenliktmr->setEnabled(true);
    return cpu;
}

// Automatic run: the rates of the monitor, the automatic-run timer and the
// forward drive, then the CPU with and without the timers.
std::vector<RateRow> measureAutomaticRun(ZenitraApplication& app, RecordingDialogs& dialogs,
                                         milliseconds length, CpuFigures& cpu)
{
    Program program(app, dialogs, SimulatorSettings{});
    Tanaf& window = program.main();
    const bool driving = startAutomaticRun(program);
    std::vector<RateRow> rows =
        TickTally({window.engine().guvenliktmr, window.engine().otomatikcalistirtmr,
                   window.engine().ileritmr})
            .run(QStringLiteral("automatic run"), length);
    if (driving && !window.engine().ileritmr->isEnabled())
        note(QStringLiteral("the forward drive had stopped before the CPU measurement: ") +
             describeState(program));
    cpu.automatic = measureCpu(program, length);
    stopAutomaticRun(window);
    return rows;
}

// At rest, as after the start: the monitor alone runs. Then a 1 ms timer
// that runs nothing in its place, for what any timer of that rate costs here.
void measureIdle(ZenitraApplication& app, RecordingDialogs& dialogs, milliseconds length,
                 CpuFigures& cpu)
{
    Program program(app, dialogs, SimulatorSettings{});
    Tanaf& window = program.main();
    // Let the start-up's own work settle first.
    runFor(length / 3);
    cpu.idle = measureCpu(program, length);

    stopAllTimers(window);
    WindowTimer bare(QStringLiteral("bare"), window.engine().guvenliktmr->interval(), nullptr);
    bare.setEnabled(true);
    cpu.bareTimer.running = cpuPercentOver(length);
    bare.setEnabled(false);
    cpu.bareTimer.stopped = cpu.idle.stopped;
    window.engine().guvenliktmr->setEnabled(true);
}

// The forward run's CPU is measured too, while it still drives.
std::vector<RateRow> measureManualRun(ZenitraApplication& app, RecordingDialogs& dialogs,
                                      bool forward, milliseconds length, CpuFigures& cpu)
{
    SimulatorSettings settings;
    settings.startAngle = forward ? 24.0 : 120.0;
    Program program(app, dialogs, settings);
    Tanaf& window = program.main();
    window.engine().motoraci = static_cast<long double>(*settings.startAngle);
    window.showMotorAngle();
    setText(window.saataciedit, forward ? QStringLiteral("120") : QStringLiteral("30"));
    WindowTimer* drive = forward ? window.engine().ileritmr : window.engine().geritmr;
    const auto driving = [&] {
        return drive->isEnabled() &&
               (forward ? program.tracker().forwardDrive() : program.tracker().backwardDrive());
    };
    window.manuelcalistirClick(window.manuelcalistir);
    if (!runUntil(driving, kStartLimit))
        note(QStringLiteral("the manual run did not drive: ") + describeState(program));
    std::vector<RateRow> rows =
        TickTally({drive, window.engine().guvenliktmr})
            .run(forward ? QStringLiteral("manual run forward") : QStringLiteral("manual run back"),
                 length);
    if (forward)
        cpu.manualForward = measureCpu(program, length);
    if (window.manuelcalistir->text() != QStringLiteral("Manuel Çalıştır"))
        window.manuelcalistirClick(window.manuelcalistir);
    if (program.tracker().forwardDrive() || program.tracker().backwardDrive())
        note(QStringLiteral("the stop button left a drive line on: ") + describeState(program));
    return rows;
}

// A reset from a little way out, left to arrive at home by itself.
std::vector<RateRow> measureReset(ZenitraApplication& app, RecordingDialogs& dialogs,
                                  milliseconds length)
{
    SimulatorSettings settings;
    // Far enough out to outlast the measurement, near enough to be home soon after.
    settings.startAngle = 24.0 + settings.speed * (seconds(length) + 2.5);
    Program program(app, dialogs, settings);
    Tanaf& window = program.main();
    window.engine().motoraci = static_cast<long double>(*settings.startAngle);
    window.showMotorAngle();
    window.resetbtnClick(window.resetbtn);
    const bool started = runUntil(
        [&] { return window.engine().resettmr->isEnabled() && program.tracker().backwardDrive(); },
        kStartLimit);
    if (!started)
        note(QStringLiteral("the reset did not drive backward: ") + describeState(program));
    std::vector<RateRow> rows = TickTally({window.engine().resettmr, window.engine().guvenliktmr})
                                    .run(QStringLiteral("reset"), length);
    if (!started)
        return rows;
    if (!runUntil([&] { return !window.engine().resettmr->isEnabled(); }, 4 * length + kStartLimit))
        note(QStringLiteral("the reset did not arrive at home: ") + describeState(program));
    else if (program.tracker().backwardDrive() || window.engine().motoraci != 24.0L)
        note(QStringLiteral("the reset arrived but left: ") + describeState(program));
    return rows;
}

void printRates(const std::vector<RateRow>& rows)
{
    printLine(QStringLiteral("\n1. Tick rates (aim: 90 % of the requested rate or more)\n"));
    printLine(QStringLiteral("timer                 during                requested   ticks   "
                             "seconds  achieved   mean period  longest gap  verdict"));
    for (const RateRow& row : rows) {
        QString verdict;
        if (!row.enabledAtStart)
            verdict = QStringLiteral("timer not enabled");
        else if (!row.stayedEnabled)
            verdict = QStringLiteral("switched off during the measurement");
        else
            verdict = row.fraction() >= 0.9 ? QStringLiteral("ok") : QStringLiteral("below 90 %");
        printLine(QStringLiteral("%1 %2 %3 ms %4 %5 %6 % %7 ms %8 ms  %9")
                      .arg(row.timer, -21)
                      .arg(row.during, -21)
                      .arg(row.interval.count(), 6)
                      .arg(row.ticks, 9)
                      .arg(seconds(row.measured), 9, 'f', 2)
                      .arg(100.0 * row.fraction(), 8, 'f', 1)
                      .arg(1000.0 * row.period(), 10, 'f', 3)
                      .arg(1000.0 * seconds(row.longestGap), 9, 'f', 3)
                      .arg(verdict));
    }
}

void printCpu(const CpuFigures& cpu)
{
    printLine(QStringLiteral("\n2. CPU use, percent of one core (getrusage user + system over "
                             "wall time)\n"));
    printLine(QStringLiteral("state                 timers running   all five stopped   "
                             "added by the timers   aim"));
    const auto row = [](const char* state, const CpuPair& pair, std::optional<double> aim) {
        const double added = pair.running - pair.stopped;
        QString verdict;
        if (aim)
            verdict = QStringLiteral("%1  %2")
                          .arg(*aim, 5, 'f', 0)
                          .arg(added <= *aim ? QStringLiteral("ok") : QStringLiteral("above"));
        printLine(QStringLiteral("%1 %2 %3 %4 %5")
                      .arg(QString::fromUtf8(state), -21)
                      .arg(pair.running, 14, 'f', 2)
                      .arg(pair.stopped, 18, 'f', 2)
                      .arg(added, 21, 'f', 2)
                      .arg(verdict));
    };
    row("idle (monitor)", cpu.idle, 1.0);
    row("bare 1 ms timer", cpu.bareTimer, std::nullopt);
    row("automatic run", cpu.automatic, 4.0);
    row("manual run forward", cpu.manualForward, std::nullopt);
}

// ---------------------------------------------------------------------------
// Reed counting

enum class Direction
{
    Forward,
    Backward
};

struct ReedRun
{
    double speed = 0;
    bool started = false;
    bool finished = false;     // stopped by its own tick, not timed out
    nanoseconds longestGap{0}; // between two drive ticks
    double countedTravel = 0;
    double trueTravel = 0;
    long long crossed = 0; // level changes the panel made
    long long counted = 0; // level changes the drive ticks counted
    long long missed() const { return crossed - counted; }
};

// The reed line changes level at every whole multiple of the half step.
long long reedGridIndex(double angle)
{
    return static_cast<long long>(std::floor(angle / SimulatedTracker::kHalfStep));
}

ReedRun reedRun(ZenitraApplication& app, RecordingDialogs& dialogs, Direction direction,
                double speed)
{
    const bool forward = direction == Direction::Forward;
    const double start = forward ? kForwardStart : kBackwardStart;
    const double target = forward ? start + kReedDistance : start - kReedDistance;
    SimulatorSettings settings;
    settings.speed = speed;
    settings.startAngle = start;
    Program program(app, dialogs, settings);
    Tanaf& window = program.main();
    window.engine().motoraci = static_cast<long double>(start);
    window.showMotorAngle();
    setText(window.saataciedit, zenitra::formatFixed3(static_cast<long double>(target)));

    ReedRun run;
    run.speed = speed;
    const double trueStart = program.tracker().trueAngle();
    const long double countedStart = window.engine().motoraci;
    WindowTimer* drive = forward ? window.engine().ileritmr : window.engine().geritmr;
    const TickTally ticks({drive});
    window.manuelcalistirClick(window.manuelcalistir);
    run.started = drive->isEnabled();
    if (run.started) {
        // A run that misses changes goes on further, up to an end switch.
        const auto limit =
            milliseconds(static_cast<long long>(4000.0 * kReedDistance / speed)) + kStartLimit;
        run.finished = runUntil([drive] { return !drive->isEnabled(); }, limit);
        if (!run.finished && window.manuelcalistir->text() != QStringLiteral("Manuel Çalıştır"))
            window.manuelcalistirClick(window.manuelcalistir);
    }
    run.longestGap = ticks.longestGap(0);
    const double trueEnd = program.tracker().trueAngle();
    const long double halfStep = static_cast<long double>(window.engine().adimaci) / 2;
    run.countedTravel = static_cast<double>(std::fabs(window.engine().motoraci - countedStart));
    run.trueTravel = std::fabs(trueEnd - trueStart);
    run.counted = std::llround(static_cast<double>(
        std::fabs(window.engine().motoraci - countedStart) / (halfStep > 0 ? halfStep : 1)));
    run.crossed = std::llabs(reedGridIndex(trueEnd) - reedGridIndex(trueStart));
    return run;
}

struct ReedSweep
{
    Direction direction;
    milliseconds interval{0};
    std::vector<ReedRun> runs;
};

ReedSweep sweepReed(ZenitraApplication& app, RecordingDialogs& dialogs, Direction direction,
                    milliseconds interval)
{
    ReedSweep sweep{direction, interval, {}};
    const double limit = SimulatedTracker::kHalfStep / seconds(interval);
    for (double fraction : kReedSpeedFractions)
        sweep.runs.push_back(reedRun(app, dialogs, direction, fraction * limit));
    return sweep;
}

// The achieved mean tick period of a timer in the rate table, if it was measured cleanly.
std::optional<double> achievedPeriod(const std::vector<RateRow>& rates, const QString& timer)
{
    for (const RateRow& row : rates) {
        if (row.timer == timer && row.enabledAtStart && row.stayedEnabled && row.ticks > 0)
            return row.period();
    }
    return std::nullopt;
}

void printReed(const ReedSweep& sweep, const std::vector<RateRow>& rates)
{
    const bool forward = sweep.direction == Direction::Forward;
    const QString timer = forward ? QStringLiteral("ileritmr") : QStringLiteral("geritmr");
    const double limit = SimulatedTracker::kHalfStep / seconds(sweep.interval);
    printLine(QStringLiteral("\n%1 (%2, %3 ms), %4 degrees from %5:")
                  .arg(forward ? QStringLiteral("Forward") : QStringLiteral("Backward"), timer)
                  .arg(sweep.interval.count())
                  .arg(kReedDistance)
                  .arg(forward ? kForwardStart : kBackwardStart));
    printLine(QStringLiteral("  speed deg/s  of limit  counted deg  true deg  changes made  "
                             "counted  missed  longest tick gap"));
    std::optional<double> fastestClean;
    bool clean = true;
    for (const ReedRun& run : sweep.runs) {
        QString remark;
        if (!run.started)
            remark = QStringLiteral("  (the run did not start)");
        else if (!run.finished)
            remark = QStringLiteral("  (timed out, stopped with the button)");
        printLine(QStringLiteral("  %1 %2 % %3 %4 %5 %6 %7 %8 ms%9")
                      .arg(run.speed, 11, 'f', 2)
                      .arg(100.0 * run.speed / limit, 8, 'f', 0)
                      .arg(run.countedTravel, 12, 'f', 3)
                      .arg(run.trueTravel, 9, 'f', 3)
                      .arg(run.crossed, 13)
                      .arg(run.counted, 8)
                      .arg(run.missed(), 7)
                      .arg(1000.0 * seconds(run.longestGap), 14, 'f', 3)
                      .arg(remark));
        clean = clean && run.started && run.finished && run.missed() == 0;
        if (clean)
            fastestClean = run.speed;
    }
    printLine(QStringLiteral("  one sample per tick allows %1 deg/s (half a step per %2 ms)")
                  .arg(limit, 0, 'f', 2)
                  .arg(sweep.interval.count()));
    // Two changes fall between two samples only where the gap between them is
    // longer than the time from one change to the next.
    nanoseconds longestGap{0};
    for (const ReedRun& run : sweep.runs)
        longestGap = std::max(longestGap, run.longestGap);
    if (longestGap > nanoseconds{0})
        printLine(QStringLiteral("  with the longest tick gap seen, %1 ms, no change can be missed "
                                 "below %2 deg/s")
                      .arg(1000.0 * seconds(longestGap), 0, 'f', 3)
                      .arg(SimulatedTracker::kHalfStep / seconds(longestGap), 0, 'f', 2));
    if (const std::optional<double> period = achievedPeriod(rates, timer))
        printLine(QStringLiteral("  at the achieved mean period of %1 ms: %2 deg/s")
                      .arg(1000.0 * *period, 0, 'f', 3)
                      .arg(SimulatedTracker::kHalfStep / *period, 0, 'f', 2));
    if (fastestClean)
        printLine(QStringLiteral("  fastest speed with no change missed (and none below it): "
                                 "%1 deg/s, %2 % of the limit")
                      .arg(*fastestClean, 0, 'f', 2)
                      .arg(100.0 * *fastestClean / limit, 0, 'f', 0));
    else
        printLine(QStringLiteral("  changes were missed already at the slowest speed tried"));
}

// ---------------------------------------------------------------------------
// The drive guard's cost

// One thread's use of the processor as /proc tells it: its time on a
// processor (schedstat, in nanoseconds; getrusage has no per-thread figure
// for another thread) and how often it gave up the processor of its own
// accord, which for the guard's thread is how often it slept and woke.
struct ThreadUse
{
    nanoseconds cpu{0};
    long long sleeps = 0;
};

std::optional<ThreadUse> threadUse(pid_t thread)
{
    const std::string directory = "/proc/self/task/" + std::to_string(thread);
    std::ifstream schedstat(directory + "/schedstat");
    long long onProcessor = 0;
    if (!(schedstat >> onProcessor))
        return std::nullopt;
    ThreadUse use;
    use.cpu = nanoseconds(onProcessor);
    std::ifstream status(directory + "/status");
    const std::string key = "voluntary_ctxt_switches:";
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(key))
            use.sleeps = std::stoll(line.substr(key.size()));
    }
    return use;
}

enum class CaseState
{
    Idle,
    Automatic
};

struct CaseSample
{
    bool valid = false;
    double percent = 0; // the process, of one core
    nanoseconds wall{0};
    std::optional<ThreadUse> guardThread; // over the same stretch
    long long passes = 0;                 // handlers that told `handled`, when counted
    std::optional<long long> journalRows; // the rows the journal wrote
};

// The process's CPU over `length`, and the guard's thread's apart from it.
CaseSample sampleCpu(const Program& program, milliseconds length)
{
    const std::optional<pid_t> thread = program.guardThread();
    const std::optional<ThreadUse> threadBefore =
        thread ? threadUse(*thread) : std::optional<ThreadUse>{};
    const nanoseconds before = processCpuTime();
    CaseSample sample;
    sample.wall = runFor(length);
    sample.percent = 100.0 * seconds(processCpuTime() - before) / seconds(sample.wall);
    if (threadBefore) {
        if (const std::optional<ThreadUse> after = threadUse(*thread))
            sample.guardThread =
                ThreadUse{after->cpu - threadBefore->cpu, after->sleeps - threadBefore->sleeps};
    }
    sample.valid = true;
    return sample;
}

// What a case of sections 4 and 5 runs on.
struct CaseSetup
{
    CaseState state = CaseState::Idle;
    Guard guard = Guard::Without;
    double clockRate = 1.0;
    SimulatorSettings tracker;
    bool journal = false;
    // Whether automatic run drives forward all through the measurement; a
    // panel that keeps up with the target moves and stops in turn.
    bool drivesThrough = true;
    // Counts the handlers' passes and the journal's rows, with and without it alike.
    bool countPasses = false;
    QString which; // "with the guard", as the notes name the case
};

// One case on a fresh set of windows: at rest as after the start, or with
// automatic run driving forward. The start's own work settles first, as in 2.
CaseSample measureCase(ZenitraApplication& app, RecordingDialogs& dialogs, const CaseSetup& setup,
                       milliseconds length)
{
    Program program(app, dialogs, setup.tracker, setup.guard, setup.clockRate, setup.journal);
    Tanaf& window = program.main();
    if (setup.tracker.startAngle) {
        window.engine().motoraci = static_cast<long double>(*setup.tracker.startAngle);
        window.showMotorAngle();
    }
    runFor(length / 3);
    if (setup.state == CaseState::Automatic) {
        if (!startAutomaticRun(program))
            return {};
        runFor(length / 3);
    }
    long long passes = 0;
    QMetaObject::Connection counting;
    if (setup.countPasses)
        counting = QObject::connect(&window.engine(), &TrackerEngine::handled, &window,
                                    [&passes] { ++passes; });
    const std::optional<long long> rowsBefore =
        program.journal() ? std::optional(program.journal()->rows()) : std::nullopt;
    CaseSample sample = sampleCpu(program, length);
    if (rowsBefore)
        sample.journalRows = program.journal()->rows() - *rowsBefore;
    QObject::disconnect(counting);
    sample.passes = passes;
    if (setup.state == CaseState::Automatic) {
        if (setup.drivesThrough &&
            (!window.engine().ileritmr->isEnabled() || !program.tracker().forwardDrive()))
            note(QStringLiteral("automatic run %1 had stopped driving before the end of the "
                                "measurement: %2")
                     .arg(setup.which, describeState(program)));
        stopAutomaticRun(window);
    } else if (program.tracker().forwardDrive() || program.tracker().backwardDrive()) {
        note(QStringLiteral("a drive line was on at rest %1: %2")
                 .arg(setup.which, describeState(program)));
    }
    if (!window.engine().guvenliktmr->isEnabled())
        note(QStringLiteral("the monitor was stopped %1").arg(setup.which));
    if (const DriveGuard* driveGuard = program.guard(); driveGuard && driveGuard->trips() > 0)
        note(QStringLiteral("the guard found the windows' thread silent %1 times")
                 .arg(driveGuard->trips()));
    return sample;
}

// What a call costs more through the guard than on the tracker itself, in
// nanoseconds; and the monitor's word to the guard (alive(), holdToNote()).
struct GuardCallCosts
{
    double read = 0;
    double write = 0;
    double alive = 0;
};

// Nanoseconds a call of each, the least of a few tries taken in turn: warm
// caches and an uncontended lock, so a floor under what a tick pays.
template <typename First, typename Second>
std::pair<double, double> nanosecondsPerCall(First&& first, Second&& second, int calls = 100000)
{
    constexpr int kTries = 9;
    const auto perCall = [calls](auto& call) {
        const Steady::time_point start = Steady::now();
        for (int i = 0; i < calls; ++i)
            call();
        return std::chrono::duration<double, std::nano>(Steady::now() - start).count() / calls;
    };
    std::pair<double, double> least{INFINITY, INFINITY};
    for (int i = 0; i < kTries; ++i) {
        least.first = std::min(least.first, perCall(first));
        least.second = std::min(least.second, perCall(second));
    }
    return least;
}

GuardCallCosts measureGuardCalls()
{
    SimulatedTracker tracker;
    DriveGuard guard(tracker, driveGuardTimeOf(ProgramOptions{}));
    volatile std::uint8_t sink = 0;
    GuardCallCosts costs;
    const auto [trackerRead, guardRead] = nanosecondsPerCall(
        [&] { sink = tracker.readByte(kStatusPort); }, [&] { sink = guard.readByte(kStatusPort); });
    costs.read = guardRead - trackerRead;
    const auto [trackerWrite, guardWrite] =
        nanosecondsPerCall([&] { tracker.writeByte(kDataPort, lines::mask(lines::kHeldHighBit)); },
                           [&] { guard.writeByte(kDataPort, lines::mask(lines::kHeldHighBit)); });
    costs.write = guardWrite - trackerWrite;
    const auto [nothing, alive] = nanosecondsPerCall([&] { sink = 0; },
                                                     [&] {
                                                         guard.alive();
                                                         sink = guard.holdToNote() ? 1 : 0;
                                                     });
    costs.alive = alive - nothing;
    return costs;
}

// How often the windows reach the port and the monitor ticks, a second.
struct PortCalls
{
    bool valid = false;
    double reads = 0;
    double writes = 0;
    double monitorTicks = 0;
};

PortCalls countPortCalls(ZenitraApplication& app, RecordingDialogs& dialogs, CaseState state,
                         milliseconds length)
{
    Program program(app, dialogs, SimulatorSettings{}, Guard::CountedWithout);
    runFor(length / 3);
    if (state == CaseState::Automatic) {
        if (!startAutomaticRun(program))
            return {};
        runFor(length / 3);
    }
    const CountingPort& counter = *program.counter();
    TickTally ticks({program.main().engine().guvenliktmr});
    const long long reads = counter.reads;
    const long long writes = counter.writes;
    const RateRow monitor = ticks.run(QString(), length / 3).front();
    const double wall = seconds(monitor.measured);
    PortCalls calls;
    calls.valid = true;
    calls.reads = double(counter.reads - reads) / wall;
    calls.writes = double(counter.writes - writes) / wall;
    calls.monitorTicks = double(monitor.ticks) / wall;
    if (state == CaseState::Automatic)
        stopAutomaticRun(program.main());
    return calls;
}

struct GuardFigures
{
    int rounds = 0;
    // [state][without, with], one sample a round.
    std::array<std::array<std::vector<CaseSample>, 2>, 2> samples;
    bool threadKnown = true;
    GuardCallCosts costs;
    std::array<PortCalls, 2> calls; // [state]
};

// Without and with (false, true) for a round: the first of each pair changes
// from round to round, so that a drift of the machine's load does not land on
// one side.
std::array<bool, 2> sidesInTurn(int round)
{
    return round % 2 == 0 ? std::array{false, true} : std::array{true, false};
}

GuardFigures measureGuard(ZenitraApplication& app, RecordingDialogs& dialogs, int rounds,
                          milliseconds length)
{
    GuardFigures figures;
    figures.rounds = rounds;
    figures.costs = measureGuardCalls();
    for (const CaseState state : {CaseState::Idle, CaseState::Automatic})
        figures.calls[static_cast<std::size_t>(state)] =
            countPortCalls(app, dialogs, state, length);
    for (int round = 0; round < rounds; ++round) {
        for (const CaseState state : {CaseState::Idle, CaseState::Automatic}) {
            for (const bool with : sidesInTurn(round)) {
                const Guard guard = with ? Guard::With : Guard::Without;
                CaseSetup setup;
                setup.state = state;
                setup.guard = guard;
                setup.which = guard == Guard::With ? QStringLiteral("with the guard")
                                                   : QStringLiteral("without the guard");
                CaseSample sample = measureCase(app, dialogs, setup, length);
                if (guard == Guard::With && sample.valid && !sample.guardThread)
                    figures.threadKnown = false;
                figures.samples[static_cast<std::size_t>(state)][static_cast<std::size_t>(guard)]
                    .push_back(sample);
            }
        }
    }
    return figures;
}

std::optional<double> median(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

QString figureText(std::optional<double> value, int width)
{
    return value ? QStringLiteral("%1").arg(*value, width, 'f', 2)
                 : QStringLiteral("%1").arg(QStringLiteral("-"), width);
}

QString seriesText(const std::vector<std::optional<double>>& values)
{
    QStringList texts;
    for (const std::optional<double>& value : values)
        texts.push_back(figureText(value, 0));
    return texts.join(QLatin1Char(' '));
}

std::optional<double> median(const std::vector<std::optional<double>>& values)
{
    std::vector<double> known;
    for (const std::optional<double>& value : values) {
        if (value)
            known.push_back(*value);
    }
    return median(std::move(known));
}

// One case's rounds side by side: the process's CPU without and with, and
// the difference within each round where both were measured.
struct PairedRounds
{
    std::vector<std::optional<double>> without, with, added;
};

PairedRounds pairRounds(const std::vector<CaseSample>& without, const std::vector<CaseSample>& with)
{
    const auto of = [](const CaseSample& sample) {
        return sample.valid ? std::optional<double>(sample.percent) : std::nullopt;
    };
    PairedRounds paired;
    for (std::size_t round = 0; round < std::min(without.size(), with.size()); ++round) {
        const std::optional<double> a = of(without[round]);
        const std::optional<double> b = of(with[round]);
        paired.without.push_back(a);
        paired.with.push_back(b);
        paired.added.push_back(a && b ? std::optional<double>(*b - *a) : std::nullopt);
    }
    return paired;
}

// "0.2  ok" beside a median added cost; nothing without one.
QString aimVerdict(std::optional<double> added, double aim)
{
    if (!added)
        return {};
    return QStringLiteral("%1  %2")
        .arg(aim, 4, 'f', 1)
        .arg(*added <= aim ? QStringLiteral("ok") : QStringLiteral("above"));
}

void printRoundByRound(const QString& label, const PairedRounds& rounds, const QString& more = {})
{
    printLine(QStringLiteral("  %1, round by round: without %2; with %3; added %4%5")
                  .arg(label, seriesText(rounds.without), seriesText(rounds.with),
                       seriesText(rounds.added), more));
}

void printGuard(const GuardFigures& figures)
{
    constexpr double kAim = 0.2;
    printLine(
        QStringLiteral("\n4. The drive guard's cost, percent of one core: the windows on a "
                       "DriveGuard (guard time %1 s)\n   over the simulated tracker, beside "
                       "the windows on the tracker itself; %2 rounds,\n   with and without in "
                       "turn; medians of the rounds and of each round's difference\n")
            .arg(seconds(driveGuardTimeOf(ProgramOptions{})), 0, 'f', 2)
            .arg(figures.rounds));
    printLine(
        QStringLiteral("state                without guard   with guard   added by the guard  "
                       " aim"));
    struct Detail
    {
        QString state;
        PairedRounds rounds;
        nanoseconds threadCpu{0};
        long long threadSleeps = 0;
        nanoseconds threadWall{0};
    };
    std::vector<Detail> details;
    for (const CaseState state : {CaseState::Idle, CaseState::Automatic}) {
        const auto& bySide = figures.samples[static_cast<std::size_t>(state)];
        Detail detail;
        detail.state = state == CaseState::Idle ? QStringLiteral("idle (monitor)")
                                                : QStringLiteral("automatic run");
        detail.rounds = pairRounds(bySide[0], bySide[1]);
        for (const CaseSample& b : bySide[1]) {
            if (b.guardThread) {
                detail.threadCpu += b.guardThread->cpu;
                detail.threadSleeps += b.guardThread->sleeps;
                detail.threadWall += b.wall;
            }
        }
        const std::optional<double> addedMedian = median(detail.rounds.added);
        printLine(QStringLiteral("%1 %2 %3 %4   %5")
                      .arg(detail.state, -20)
                      .arg(figureText(median(detail.rounds.without), 13))
                      .arg(figureText(median(detail.rounds.with), 12))
                      .arg(figureText(addedMedian, 20))
                      .arg(aimVerdict(addedMedian, kAim)));
        details.push_back(detail);
    }
    for (const Detail& detail : details)
        printRoundByRound(detail.state, detail.rounds);
    std::array<std::optional<double>, 2> threadPercent;
    if (!figures.threadKnown)
        printLine(QStringLiteral("  the guard's thread could not be told apart or read in /proc"));
    for (std::size_t state = 0; state < details.size() && figures.threadKnown; ++state) {
        const Detail& detail = details[state];
        if (detail.threadWall <= nanoseconds{0})
            continue;
        const double wall = seconds(detail.threadWall);
        threadPercent[state] = 100.0 * seconds(detail.threadCpu) / wall;
        printLine(QStringLiteral("  the guard's own thread, %1: %2 % of one core, %3 us a wake-up, "
                                 "%4 wake-ups a second")
                      .arg(detail.state)
                      .arg(100.0 * seconds(detail.threadCpu) / wall, 0, 'f', 4)
                      .arg(detail.threadSleeps > 0
                               ? 1e6 * seconds(detail.threadCpu) / double(detail.threadSleeps)
                               : 0.0,
                           0, 'f', 1)
                      .arg(double(detail.threadSleeps) / wall, 0, 'f', 2));
    }

    // The same cost from its parts, which scatter far less than the rounds.
    const GuardCallCosts& costs = figures.costs;
    printLine(QStringLiteral("  from the parts: through the guard a read costs %1 ns more, a write "
                             "%2 ns, the monitor's word to it %3 ns\n  (in a tight loop, warm "
                             "caches: a floor); the calls counted apart on the tracker itself:")
                  .arg(costs.read, 0, 'f', 1)
                  .arg(costs.write, 0, 'f', 1)
                  .arg(costs.alive, 0, 'f', 1));
    for (std::size_t state = 0; state < details.size(); ++state) {
        const PortCalls& calls = figures.calls[state];
        if (!calls.valid)
            continue;
        const double windows = 1e-7 * (calls.reads * costs.read + calls.writes * costs.write +
                                       calls.monitorTicks * costs.alive);
        QString total;
        if (threadPercent[state])
            total = QStringLiteral(", %1 with the guard's own thread")
                        .arg(windows + *threadPercent[state], 0, 'f', 3);
        printLine(QStringLiteral("  %1: %2 reads, %3 writes, %4 monitor ticks a second: %5 points "
                                 "on the windows' thread%6")
                      .arg(details[state].state)
                      .arg(calls.reads, 0, 'f', 0)
                      .arg(calls.writes, 0, 'f', 0)
                      .arg(calls.monitorTicks, 0, 'f', 0)
                      .arg(windows, 0, 'f', 3)
                      .arg(total));
    }
}

// ---------------------------------------------------------------------------
// The journal's cost

// The cases of automatic run measured. From home, as in 4, automatic run
// drives forward all through the measurement, in real time and at a program
// clock 1200 times faster, where a minute's sample row comes every 50 ms (the
// target runs ahead there faster than the panel turns). Tracking, the panel
// starts at the target and turns fast enough to keep up with it: a move
// starts and ends at every step.
struct JournalCase
{
    const char* label;
    double clockRate;
    std::optional<double> startAngle; // home if none
    double speed;                     // degrees per second
};

constexpr double kTrackingSpeed = 6.0;
const std::array kJournalCases{
    JournalCase{"rate 1, from home", 1.0, std::nullopt, SimulatorSettings{}.speed},
    JournalCase{"rate 1200, from home", 1200.0, std::nullopt, SimulatorSettings{}.speed},
    JournalCase{"rate 1200, tracking", 1200.0, 104.0, kTrackingSpeed},
};

// What the journal costs on the windows' thread, in a tight loop: one pass
// after a handler that finds nothing changed (the monitor's common case), in
// nanoseconds, and one row made and posted to the journal's writer.
struct JournalCallCosts
{
    double pass = 0;
    double row = 0;
};

// On a fresh set of windows at rest with the journal on.
JournalCallCosts measureJournalCalls(ZenitraApplication& app, RecordingDialogs& dialogs)
{
    // A row is a write(2) on the writer's thread: fewer of them than the
    // loops above, so that the day file stays a few megabytes.
    constexpr int kRowCalls = 2000;
    Program program(app, dialogs, SimulatorSettings{}, Guard::Without, 1.0, true);
    TrackerEngine& engine = program.main().engine();
    JournalRecorder& recorder = *program.journal()->recorder;
    runFor(200ms);
    volatile int sink = 0;
    JournalCallCosts costs;
    const auto [nothing, pass] = nanosecondsPerCall(
        [&] { sink = 0; }, [&] { emit engine.handled(TrackerEngine::Handler::Monitor); });
    costs.pass = pass - nothing;
    const QString endText = programEndText(0);
    const auto [nothingMore, row] =
        nanosecondsPerCall([&] { sink = 0; }, [&] { recorder.programEnded(endText); }, kRowCalls);
    costs.row = row - nothingMore;
    return costs;
}

struct JournalFigures
{
    int rounds = 0;
    // [case][without, with], one sample a round.
    std::array<std::array<std::vector<CaseSample>, 2>, kJournalCases.size()> samples;
    JournalCallCosts costs;
};

JournalFigures measureJournal(ZenitraApplication& app, RecordingDialogs& dialogs, int rounds,
                              milliseconds length)
{
    JournalFigures figures;
    figures.rounds = rounds;
    figures.costs = measureJournalCalls(app, dialogs);
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t index = 0; index < kJournalCases.size(); ++index) {
            const JournalCase& which = kJournalCases[index];
            for (const bool with : sidesInTurn(round)) {
                CaseSetup setup;
                setup.state = CaseState::Automatic;
                setup.clockRate = which.clockRate;
                setup.tracker.startAngle = which.startAngle;
                setup.tracker.speed = which.speed;
                setup.drivesThrough = !which.startAngle;
                setup.journal = with;
                setup.countPasses = true;
                setup.which = QStringLiteral("%1 the journal (%2)")
                                  .arg(with ? QStringLiteral("with") : QStringLiteral("without"),
                                       QString::fromLatin1(which.label));
                figures.samples[index][with ? 1 : 0].push_back(
                    measureCase(app, dialogs, setup, length));
            }
        }
    }
    return figures;
}

void printJournal(const JournalFigures& figures)
{
    constexpr double kAim = 0.2;
    printLine(
        QStringLiteral("\n5. The journal's cost, percent of one core: automatic run with a "
                       "JournalRecorder posting\n   to a JournalWriter that writes in a "
                       "temporary folder, beside the same without the journal. From home\n   the "
                       "panel drives forward all through (at %1 deg/s); tracking, it starts "
                       "at %2\n   degrees and turns at %3 deg/s, so that a move starts "
                       "and ends at every step.\n   %4 rounds, with and without in turn; "
                       "medians of the rounds, of each round's\n   difference and of the "
                       "rows the journal wrote a second\n")
            .arg(SimulatorSettings{}.speed, 0, 'f', 1)
            .arg(*kJournalCases.back().startAngle, 0, 'f', 1)
            .arg(kTrackingSpeed, 0, 'f', 1)
            .arg(figures.rounds));
    printLine(QStringLiteral("case                   without journal   with journal   added by "
                             "the journal   rows a second   aim"));
    std::vector<PairedRounds> details;
    std::vector<std::vector<std::optional<double>>> rowRates;
    for (std::size_t index = 0; index < kJournalCases.size(); ++index) {
        const auto& bySide = figures.samples[index];
        const PairedRounds rounds = pairRounds(bySide[0], bySide[1]);
        std::vector<std::optional<double>> rows;
        for (const CaseSample& sample : bySide[1])
            rows.push_back(sample.valid && sample.journalRows
                               ? std::optional(double(*sample.journalRows) / seconds(sample.wall))
                               : std::nullopt);
        const std::optional<double> addedMedian = median(rounds.added);
        printLine(QStringLiteral("%1 %2 %3 %4 %5   %6")
                      .arg(QString::fromLatin1(kJournalCases[index].label), -22)
                      .arg(figureText(median(rounds.without), 17))
                      .arg(figureText(median(rounds.with), 14))
                      .arg(figureText(addedMedian, 22))
                      .arg(figureText(median(rows), 15))
                      .arg(aimVerdict(addedMedian, kAim)));
        details.push_back(rounds);
        rowRates.push_back(rows);
    }
    for (std::size_t index = 0; index < details.size(); ++index)
        printRoundByRound(QString::fromLatin1(kJournalCases[index].label), details[index],
                          QStringLiteral("; rows a second %1").arg(seriesText(rowRates[index])));

    // The same cost from its parts: every handler's pass as one that finds
    // nothing changed, and every row as the one measured.
    const JournalCallCosts& costs = figures.costs;
    printLine(QStringLiteral("  from the parts: one pass after a handler that finds nothing "
                             "changed costs %1 ns, one row\n  formatted and written %2 us (in a "
                             "tight loop, warm caches: a floor); the handlers'\n  passes counted "
                             "on the rounds' windows:")
                  .arg(costs.pass, 0, 'f', 1)
                  .arg(costs.row / 1000.0, 0, 'f', 2));
    for (std::size_t index = 0; index < details.size(); ++index) {
        std::vector<std::optional<double>> passes;
        for (const CaseSample& sample : figures.samples[index][1])
            passes.push_back(sample.valid
                                 ? std::optional(double(sample.passes) / seconds(sample.wall))
                                 : std::nullopt);
        const std::optional<double> passRate = median(passes);
        const std::optional<double> rowRate = median(rowRates[index]);
        if (!passRate || !rowRate)
            continue;
        printLine(QStringLiteral("  %1: %2 passes, %3 rows a second: %4 points")
                      .arg(QString::fromLatin1(kJournalCases[index].label))
                      .arg(*passRate, 0, 'f', 0)
                      .arg(*rowRate, 0, 'f', 1)
                      .arg(1e-7 * (*passRate * costs.pass + *rowRate * costs.row), 0, 'f', 3));
    }
}

// ---------------------------------------------------------------------------

QString loadAverage()
{
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) != 3)
        return QStringLiteral("unknown");
    return QStringLiteral("%1 %2 %3")
        .arg(load[0], 0, 'f', 2)
        .arg(load[1], 0, 'f', 2)
        .arg(load[2], 0, 'f', 2);
}

milliseconds measurementLength(const QStringList& arguments)
{
    constexpr milliseconds kDefault{3000};
    const qsizetype at = arguments.indexOf(QStringLiteral("--seconds"));
    if (at < 0 || at + 1 >= arguments.size())
        return kDefault;
    bool ok = false;
    const double value = arguments.at(at + 1).toDouble(&ok);
    if (!ok || !(value > 0.0) || value > 60.0)
        return kDefault;
    return milliseconds(static_cast<long long>(value * 1000.0));
}

// --guard-rounds N, --journal-rounds N.
int roundsOption(const QStringList& arguments, const QString& option)
{
    constexpr int kDefault = 3;
    const qsizetype at = arguments.indexOf(option);
    if (at < 0 || at + 1 >= arguments.size())
        return kDefault;
    bool ok = false;
    const int value = arguments.at(at + 1).toInt(&ok);
    if (!ok || value < 1 || value > 50)
        return kDefault;
    return value;
}

void printBoxes(const RecordingDialogs& dialogs)
{
    if (dialogs.shown.isEmpty())
        return;
    printLine(QStringLiteral("\nBoxes the program showed (answered at once):"));
    for (auto it = dialogs.shown.cbegin(); it != dialogs.shown.cend(); ++it)
        printLine(QStringLiteral("  %1 x  %2").arg(it.value(), 4).arg(it.key()));
}

} // namespace

int main(int argc, char** argv)
{
    ZenitraApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    const milliseconds length = measurementLength(QCoreApplication::arguments());
    const int rounds =
        roundsOption(QCoreApplication::arguments(), QStringLiteral("--guard-rounds"));
    const int journalRounds =
        roundsOption(QCoreApplication::arguments(), QStringLiteral("--journal-rounds"));

    printLine(QStringLiteral("Zenitra timer benchmark on the simulated tracker"));
    printLine(QStringLiteral("platform: %1, Qt %2, %3 processors online, load average at start %4")
                  .arg(QGuiApplication::platformName(), QString::fromLatin1(qVersion()))
                  .arg(sysconf(_SC_NPROCESSORS_ONLN))
                  .arg(loadAverage()));
    printLine(QStringLiteral("program clock from %1, real time; each measurement %2 s")
                  .arg(kAfternoon.toString(Qt::ISODate))
                  .arg(seconds(length), 0, 'f', 1));

    RecordingDialogs dialogs;
    CpuFigures cpu;
    std::vector<RateRow> rates = measureAutomaticRun(app, dialogs, length, cpu);
    for (const bool forward : {true, false}) {
        for (const RateRow& row : measureManualRun(app, dialogs, forward, length, cpu))
            rates.push_back(row);
    }
    for (const RateRow& row : measureReset(app, dialogs, length))
        rates.push_back(row);
    measureIdle(app, dialogs, length, cpu);
    printRates(rates);
    printCpu(cpu);

    printLine(QStringLiteral("\n3. Reed counting: a manual run at rising motor speeds"));
    for (const auto& [direction, interval] :
         {std::pair{Direction::Forward, 5ms}, std::pair{Direction::Backward, 2ms}})
        printReed(sweepReed(app, dialogs, direction, interval), rates);

    printGuard(measureGuard(app, dialogs, rounds, length));
    printJournal(measureJournal(app, dialogs, journalRounds, length));

    printBoxes(dialogs);
    printLine(QStringLiteral("\nload average at the end %1").arg(loadAverage()));
    return 0;
}
