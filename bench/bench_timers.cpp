// The main window's timers on the simulated tracker, in real time: how often
// each one really ticks, what the program's timers cost in CPU, and how fast
// the motor may turn before the drive ticks miss reed changes. It prints
// tables and asserts nothing: the figures depend on the machine and its load.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZENITRA_BENCHMARKS=ON
//   cmake --build build-bench --target bench_timers
//   uptime; xvfb-run -a build-bench/bench/bench_timers
//
// Under Xvfb the windows are drawn by a real X server, as on the operator's
// desktop; QT_QPA_PLATFORM=offscreen works too, and the platform used is
// printed. --seconds S sets the length of each rate and CPU measurement
// (3 by default); the whole run takes a little over a minute.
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
//
// It builds as a Google Benchmark program's sibling but has a main of its own
// and uses nothing of that library: these figures are rates over seconds of
// running event loop, not repetitions of a function.

#include "app/Unit1.h"
#include "app/lastresort.h"
#include "app/simulationcontrol.h"
#include "app/startup.h"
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
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPushButton>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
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
constexpr int kZoneItem = 14;      // "+02"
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
    QString input(const QString& title, const QString& /*prompt*/, const QString& initial) override
    {
        ++shown[title];
        return initial;
    }

    QMap<QString, int> shown;
};

// The program as main() puts it together on the simulated tracker, shown, with
// a place typed in and a program clock that runs in real time from kAfternoon.
class Program
{
public:
    Program(ZenitraApplication& app, RecordingDialogs& dialogs, SimulatorSettings settings)
        : app_(app), clock_(kAfternoon, 1.0),
          tracker_(settings), services_{dialogs, clock_, tracker_}
    {
        app_.setSafeStop([this] { driveLinesOff(tracker_); });
        windows_ = std::make_unique<ProgramWindows>(services_);
        Tanaf& window = main();
        addSimulationControl(window, tracker_);
        setText(window.enlemedit, kLatitude);
        setText(window.boylamedit, kLongitude);
        selectQuietly(window.saatdilimiedit, kZoneItem);
        selectQuietly(window.gunisigiedit, kDaylightSaving);
        window.show();
    }

    ~Program()
    {
        driveLinesOff(tracker_);
        windows_.reset();
        app_.setSafeStop({});
    }

    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    Tanaf& main() const { return windows_->main(); }
    SimulatedTracker& tracker() { return tracker_; }

private:
    ZenitraApplication& app_;
    ScaledClock clock_;
    SimulatedTracker tracker_;
    Services services_;
    std::unique_ptr<ProgramWindows> windows_;
};

std::vector<WindowTimer*> allTimers(const Tanaf& window)
{
    return {window.guvenliktmr, window.ileritmr, window.geritmr, window.resettmr,
            window.otomatikcalistirtmr};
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
        .arg(window.gunduz ? 1 : 0)
        .arg(window.saataciedit->text())
        .arg(zenitra::formatFixed3(window.motoraci))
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
    const bool driving =
        runUntil([&] { return window.ileritmr->isEnabled() && program.tracker().forwardDrive(); },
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
    window.guvenliktmr->setEnabled(true);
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
        TickTally({window.guvenliktmr, window.otomatikcalistirtmr, window.ileritmr})
            .run(QStringLiteral("automatic run"), length);
    if (driving && !window.ileritmr->isEnabled())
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
    WindowTimer bare(QStringLiteral("bare"), window.guvenliktmr->interval(), nullptr);
    bare.setEnabled(true);
    cpu.bareTimer.running = cpuPercentOver(length);
    bare.setEnabled(false);
    cpu.bareTimer.stopped = cpu.idle.stopped;
    window.guvenliktmr->setEnabled(true);
}

// The forward run's CPU is measured too, while it still drives.
std::vector<RateRow> measureManualRun(ZenitraApplication& app, RecordingDialogs& dialogs,
                                      bool forward, milliseconds length, CpuFigures& cpu)
{
    SimulatorSettings settings;
    settings.startAngle = forward ? 24.0 : 120.0;
    Program program(app, dialogs, settings);
    Tanaf& window = program.main();
    window.motoraci = static_cast<long double>(*settings.startAngle);
    window.showMotorAngle();
    setText(window.saataciedit, forward ? QStringLiteral("120") : QStringLiteral("30"));
    WindowTimer* drive = forward ? window.ileritmr : window.geritmr;
    const auto driving = [&] {
        return drive->isEnabled() &&
               (forward ? program.tracker().forwardDrive() : program.tracker().backwardDrive());
    };
    window.manuelcalistirClick(window.manuelcalistir);
    if (!runUntil(driving, kStartLimit))
        note(QStringLiteral("the manual run did not drive: ") + describeState(program));
    std::vector<RateRow> rows =
        TickTally({drive, window.guvenliktmr})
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
    window.motoraci = static_cast<long double>(*settings.startAngle);
    window.showMotorAngle();
    window.resetbtnClick(window.resetbtn);
    const bool started =
        runUntil([&] { return window.resettmr->isEnabled() && program.tracker().backwardDrive(); },
                 kStartLimit);
    if (!started)
        note(QStringLiteral("the reset did not drive backward: ") + describeState(program));
    std::vector<RateRow> rows =
        TickTally({window.resettmr, window.guvenliktmr}).run(QStringLiteral("reset"), length);
    if (!started)
        return rows;
    if (!runUntil([&] { return !window.resettmr->isEnabled(); }, 4 * length + kStartLimit))
        note(QStringLiteral("the reset did not arrive at home: ") + describeState(program));
    else if (program.tracker().backwardDrive() || window.motoraci != 24.0L)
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
    window.motoraci = static_cast<long double>(start);
    window.showMotorAngle();
    setText(window.saataciedit, zenitra::formatFixed3(static_cast<long double>(target)));

    ReedRun run;
    run.speed = speed;
    const double trueStart = program.tracker().trueAngle();
    const long double countedStart = window.motoraci;
    WindowTimer* drive = forward ? window.ileritmr : window.geritmr;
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
    const long double halfStep = static_cast<long double>(window.adimaci) / 2;
    run.countedTravel = static_cast<double>(std::fabs(window.motoraci - countedStart));
    run.trueTravel = std::fabs(trueEnd - trueStart);
    run.counted = std::llround(static_cast<double>(std::fabs(window.motoraci - countedStart) /
                                                   (halfStep > 0 ? halfStep : 1)));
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

    printBoxes(dialogs);
    printLine(QStringLiteral("\nload average at the end %1").arg(loadAverage()));
    return 0;
}
