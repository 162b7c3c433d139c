#include "app/commandline.h"
#include "app/portchoice.h"
#include "port/lines.h"
#include "port/simulatedtracker.h"
#include "port/statelogfile.h"
#include "support/scripted.h"
#include "toolkit/scaledclock.h"

#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// Drive bytes written in turn, each held for so many milliseconds.
using DrivePattern = QList<QPair<int, int>>;

Q_DECLARE_METATYPE(SwitchFault)

namespace {

constexpr std::uint8_t kOff = 0x80;      // d7 held on, both drive lines off
constexpr std::uint8_t kForward = 0x81;  // d0
constexpr std::uint8_t kBackward = 0x82; // d1
constexpr std::uint8_t kBoth = 0x83;

qsizetype occurrences(const std::string& text, const std::string& part)
{
    qsizetype n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

qsizetype lineCount(const std::string& text)
{
    return occurrences(text, "\n");
}

SimulatorSettings placedAt(double angle)
{
    SimulatorSettings settings;
    settings.startAngle = angle;
    return settings;
}

// A simulated tracker on a monotonic clock that only the test moves.
struct Rig
{
    explicit Rig(SimulatorSettings settings = {}) : sim(settings, [this] { return now; }) {}

    void write(std::uint8_t byte) { sim.writeByte(kDataPort, byte); }
    std::uint8_t status() { return sim.readByte(kStatusPort); }
    bool reedRead() { return (status() & lines::mask(lines::kReedBit)) != 0; }

    // Reads the status port every tick for a while, as the monitor does, and
    // counts the reed line's changes of level.
    int countReedChanges(nanoseconds duration, nanoseconds tick = 1ms)
    {
        int changes = 0;
        bool level = reedRead();
        for (nanoseconds end = now + duration; now < end;) {
            now = std::min(now + tick, end);
            const bool next = reedRead();
            changes += next != level;
            level = next;
        }
        return changes;
    }

    nanoseconds now{5s}; // a monotonic clock need not start at zero
    SimulatedTracker sim;
};

// A simulated tracker woken as the program's timer wakes it: the test's clock
// jumps to each moment the tracker asks to be woken at, and nothing reads the
// port in between. The program's clock follows a thousand times faster, so
// that its whole seconds tell the milliseconds of the moment a line was made.
struct WokenRig : Rig
{
    explicit WokenRig(SimulatorSettings settings) : Rig(settings), start(now)
    {
        sim.setLog(&log, &clock);
        sim.setWaker([this](std::optional<nanoseconds> in) {
            wakeAt = in ? std::optional(now + *in) : std::nullopt;
        });
    }

    // Follows the wakes up to the time given. False as soon as a wake logs
    // nothing: each one is for a change of the sound panel's lines.
    bool runUntil(nanoseconds until)
    {
        while (wakeAt && *wakeAt <= until) {
            setTime(*wakeAt);
            const std::size_t before = log.str().size();
            sim.catchUp();
            if (log.str().size() == before)
                return false;
        }
        setTime(until);
        return true;
    }

    void setTime(nanoseconds time)
    {
        now = time;
        clock.set(kClockStart.addSecs(
            std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count()));
    }

    static inline const QDateTime kClockStart{QDate(2024, 6, 21), QTime(12, 0, 0)};
    const nanoseconds start;
    ScriptedClock clock{kClockStart};
    std::ostringstream log;
    std::optional<nanoseconds> wakeAt;
};

QStringList logLines(const std::string& log)
{
    return QString::fromStdString(log).split(u'\n', Qt::SkipEmptyParts);
}

QStringList logLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// The value of one "name=value" field of a log line.
QString field(const QString& line, const QString& name)
{
    const QString prefix = name + u'=';
    for (const QString& f : line.split(u' '))
        if (f.startsWith(prefix))
            return f.mid(prefix.size());
    return {};
}

QDateTime clockOf(const QString& line)
{
    return QDateTime::fromString(field(line, QStringLiteral("clock")), Qt::ISODate);
}

// The log lines at which a status line changed, without the write fields.
QStringList statusChanges(const std::string& log)
{
    QStringList changes;
    QString previous;
    for (const QString& line : QString::fromStdString(log).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(u' ');
        const QString status = f.mid(5, 3).join(u' '); // s3 s4 s5
        if (status != previous)
            changes.append(f[0] + u' ' + f[2] + u' ' + status); // t angle s3 s4 s5
        previous = status;
    }
    return changes;
}

} // namespace

class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void reedChangesPerHalfStepOfTravel_data();
    void reedChangesPerHalfStepOfTravel();
    void endSwitchesCloseAtTheirAngles_data();
    void endSwitchesCloseAtTheirAngles();
    void panelStopsAtTheEnds_data();
    void panelStopsAtTheEnds();
    void bothDriveLinesStallAndCount();
    void secondWriterWritesBothLinesOnceAtTheNextAccess();
    void stuckReedKeepsItsLevel();
    void stuckEndSwitches_data();
    void stuckEndSwitches();
    void motionIsExactUnderIrregularAccess();
    void accessorsMoveNothing();
    void refusesImpossibleSettings_data();
    void refusesImpossibleSettings();
    void watchdogCutsThePowerWhenTheHeartbeatStops_data();
    void watchdogCutsThePowerWhenTheHeartbeatStops();
    void logsWritesAndStatusChanges();
    void logWithoutClockAndFlushedToFile();
    void statusChangesAreLoggedAsTheyHappen_data();
    void statusChangesAreLoggedAsTheyHappen();
    void programLogsTheChangesBetweenPortAccesses();
    void switchOffNowStopsThePanelAndLogsItsLine();
    void aFailingLogEndsAndTheSimulationGoesOn();
};

void TestSimulator::reedChangesPerHalfStepOfTravel_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<double>("end");
    QTest::addColumn<int>("changes");

    // About 11.35 changes per degree: one every 0.088125 degrees.
    QTest::newRow("forward 9 degrees") << 30.0 << int(kForward) << 3000 << 39.0 << 102;
    QTest::newRow("backward 9 degrees") << 100.0 << int(kBackward) << 3000 << 91.0 << 102;
    QTest::newRow("forward from home") << 24.0 << int(kForward) << 8666 << 49.998 << 295;
    QTest::newRow("standing still") << 60.0 << int(kOff) << 2000 << 60.0 << 0;
}

void TestSimulator::reedChangesPerHalfStepOfTravel()
{
    QFETCH(double, start);
    QFETCH(int, byte);
    QFETCH(int, milliseconds);
    QFETCH(double, end);
    QFETCH(int, changes);

    Rig rig(placedAt(start));
    rig.write(static_cast<std::uint8_t>(byte));
    QCOMPARE(rig.countReedChanges(std::chrono::milliseconds(milliseconds)), changes);
    QVERIFY(std::abs(rig.sim.trueAngle() - end) < 1e-9);
    // The level is fixed by the angle: parity of the half-step grid.
    QCOMPARE(rig.sim.reed(), long(std::floor(end / SimulatedTracker::kHalfStep)) % 2 != 0);
}

void TestSimulator::endSwitchesCloseAtTheirAngles_data()
{
    QTest::addColumn<double>("home");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("s4");
    QTest::addColumn<bool>("s5");

    QTest::newRow("at home") << 24.0 << 156.0 << 24.0 << true << false;
    QTest::newRow("just off home") << 24.0 << 156.0 << 24.001 << false << false;
    QTest::newRow("midway") << 24.0 << 156.0 << 90.0 << false << false;
    QTest::newRow("just short of the limit") << 24.0 << 156.0 << 155.999 << false << false;
    QTest::newRow("at the limit") << 24.0 << 156.0 << 156.0 << false << true;
    QTest::newRow("other ends: home") << 10.0 << 100.0 << 10.0 << true << false;
    QTest::newRow("other ends: limit") << 10.0 << 100.0 << 100.0 << false << true;
}

void TestSimulator::endSwitchesCloseAtTheirAngles()
{
    QFETCH(double, home);
    QFETCH(double, limit);
    QFETCH(double, angle);
    QFETCH(bool, s4);
    QFETCH(bool, s5);

    SimulatorSettings settings;
    settings.homeAngle = home;
    settings.forwardLimit = limit;
    settings.startAngle = angle;
    Rig rig(settings);
    const std::uint8_t status = rig.status();
    QCOMPARE(bool(status & lines::mask(lines::kBackwardEndBit)), s4);
    QCOMPARE(bool(status & lines::mask(lines::kForwardEndBit)), s5);
    QCOMPARE(status & ~0x38, 0); // no other status bit is ever set
    QCOMPARE(rig.sim.backwardEnd(), s4);
    QCOMPARE(rig.sim.forwardEnd(), s5);
}

void TestSimulator::panelStopsAtTheEnds_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("towardEnd");
    QTest::addColumn<int>("away");
    QTest::addColumn<double>("end");

    QTest::newRow("home") << 25.0 << int(kBackward) << int(kForward) << 24.0;
    QTest::newRow("forward limit") << 155.0 << int(kForward) << int(kBackward) << 156.0;
}

void TestSimulator::panelStopsAtTheEnds()
{
    QFETCH(double, start);
    QFETCH(int, towardEnd);
    QFETCH(int, away);
    QFETCH(double, end);

    Rig rig(placedAt(start));
    rig.write(static_cast<std::uint8_t>(towardEnd));
    rig.now += 10s; // ten times longer than the way to the end
    rig.status();
    QCOMPARE(rig.sim.trueAngle(), end);
    rig.now += 10s;
    rig.write(static_cast<std::uint8_t>(towardEnd));
    QCOMPARE(rig.sim.trueAngle(), end);

    // Leaving the end starts from the end itself: nothing was stored beyond it.
    rig.write(static_cast<std::uint8_t>(away));
    rig.now += 1s;
    QCOMPARE(rig.sim.trueAngle(), end + (start - end) * 3.0);
    QVERIFY(!rig.sim.backwardEnd());
    QVERIFY(!rig.sim.forwardEnd());
}

void TestSimulator::bothDriveLinesStallAndCount()
{
    Rig rig(placedAt(50.0));
    rig.write(kForward);
    rig.now += 1s;
    rig.write(kBoth);
    QCOMPARE(rig.sim.bothOnCount(), 1);
    rig.now += 2s;
    QCOMPARE(rig.sim.trueAngle(), 53.0);
    rig.write(kBoth); // every write that leaves both on is counted
    QCOMPARE(rig.sim.bothOnCount(), 2);
    rig.write(kBackward);
    rig.now += 1s;
    QCOMPARE(rig.sim.trueAngle(), 50.0);
    QCOMPARE(rig.sim.bothOnCount(), 2);
}

void TestSimulator::secondWriterWritesBothLinesOnceAtTheNextAccess()
{
    Rig rig(placedAt(50.0));
    rig.write(0xA5); // forward, with d2 and d5 on
    rig.sim.injectSecondWriter();
    QVERIFY(rig.sim.secondWriterPending());
    QCOMPARE(int(rig.sim.dataByte()), 0xA5); // nothing happens before an access
    rig.now += 1s;
    QCOMPARE(int(rig.sim.readByte(kDataPort)), 0xA7);
    QVERIFY(!rig.sim.secondWriterPending());
    QCOMPARE(rig.sim.bothOnCount(), 1);
    QCOMPARE(rig.sim.trueAngle(), 53.0);
    rig.now += 1s;
    QCOMPARE(rig.sim.trueAngle(), 53.0); // stalled while both are on
    QCOMPARE(int(rig.sim.readByte(kDataPort)), 0xA7);
    QCOMPARE(rig.sim.bothOnCount(), 1); // once only
}

void TestSimulator::stuckReedKeepsItsLevel()
{
    Rig rig(placedAt(30.0));
    rig.write(kForward);
    rig.now += 1s;
    const bool level = rig.reedRead();
    rig.sim.setReedStuck(true);
    QVERIFY(rig.sim.reedStuck());
    QCOMPARE(rig.countReedChanges(2s), 0);
    QCOMPARE(rig.reedRead(), level);
    QCOMPARE(rig.sim.trueAngle(), 39.0);

    rig.sim.setReedStuck(false);
    QCOMPARE(rig.reedRead(), long(std::floor(39.0 / SimulatedTracker::kHalfStep)) % 2 != 0);
    QVERIFY(rig.countReedChanges(1s) > 30);
}

void TestSimulator::stuckEndSwitches_data()
{
    QTest::addColumn<bool>("backwardSwitch");
    QTest::addColumn<SwitchFault>("fault");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("closed");

    QTest::newRow("backward open at home") << true << SwitchFault::StuckOpen << 24.0 << false;
    QTest::newRow("backward closed midway") << true << SwitchFault::StuckClosed << 90.0 << true;
    QTest::newRow("forward open at the limit") << false << SwitchFault::StuckOpen << 156.0 << false;
    QTest::newRow("forward closed midway") << false << SwitchFault::StuckClosed << 90.0 << true;
}

void TestSimulator::stuckEndSwitches()
{
    QFETCH(bool, backwardSwitch);
    QFETCH(SwitchFault, fault);
    QFETCH(double, angle);
    QFETCH(bool, closed);

    Rig rig(placedAt(angle));
    const auto switchRead = [&] {
        const int bit = backwardSwitch ? lines::kBackwardEndBit : lines::kForwardEndBit;
        return (rig.status() & lines::mask(bit)) != 0;
    };
    if (backwardSwitch)
        rig.sim.setBackwardEndFault(fault);
    else
        rig.sim.setForwardEndFault(fault);
    QCOMPARE(switchRead(), closed);
    QCOMPARE(backwardSwitch ? rig.sim.backwardEnd() : rig.sim.forwardEnd(), closed);

    // A faulty switch changes what the port shows, not where the panel can go.
    rig.write(backwardSwitch ? kBackward : kForward);
    rig.now += 60s;
    QCOMPARE(switchRead(), closed);
    QCOMPARE(rig.sim.trueAngle(), backwardSwitch ? 24.0 : 156.0);

    if (backwardSwitch)
        rig.sim.setBackwardEndFault(SwitchFault::None);
    else
        rig.sim.setForwardEndFault(SwitchFault::None);
    QVERIFY(switchRead()); // at the end now, the sound switch is closed
}

void TestSimulator::motionIsExactUnderIrregularAccess()
{
    // The same drive pattern, once with drive-tick-like accesses at irregular
    // moments, once with one access per change of the lines.
    Rig ticked(placedAt(40.0));
    Rig sparse(placedAt(40.0));
    std::mt19937 random(20240621);
    std::uniform_int_distribution<long> gap(100'000, 7'000'000); // 0.1 to 7 ms
    std::ostringstream tickedLog;
    std::ostringstream sparseLog;
    ticked.sim.setLog(&tickedLog);
    sparse.sim.setLog(&sparseLog);

    const std::pair<std::uint8_t, nanoseconds> pattern[] = {
        {kForward, 4321ms}, {kBackward, 1234567us}, {kOff, 500ms}, {kForward, 777ms}};
    for (const auto& [byte, duration] : pattern) {
        const nanoseconds end = ticked.now + duration;
        ticked.write(byte);
        while (ticked.now < end) {
            ticked.now = std::min(ticked.now + nanoseconds(gap(random)), end);
            ticked.status();
            ticked.write(byte); // the drive ticks rewrite the same lines
        }
        sparse.write(byte);
        sparse.now += duration;
        sparse.status();
        // Exactly equal, not within a tolerance: rounding must not pile up per access.
        QVERIFY2(ticked.sim.trueAngle() == sparse.sim.trueAngle(),
                 qPrintable(QString::number(ticked.sim.trueAngle() - sparse.sim.trueAngle())));
    }
    QVERIFY(std::abs(ticked.sim.trueAngle() - (40.0 + 3.0 * (4.321 - 1.234567 + 0.777))) < 1e-9);
    QCOMPARE(ticked.status(), sparse.status());

    // The sparse log works out every change it passed, at the same time and
    // angle as the accesses that met them one by one.
    const QStringList changes = statusChanges(sparseLog.str());
    QVERIFY(changes.size() > 200);
    QCOMPARE(changes, statusChanges(tickedLog.str()));
}

void TestSimulator::accessorsMoveNothing()
{
    Rig rig(placedAt(50.0));
    std::ostringstream log;
    rig.sim.setLog(&log);
    rig.write(kForward);
    rig.sim.injectSecondWriter();
    const std::string written = log.str();
    rig.now += 2s;
    QCOMPARE(rig.sim.trueAngle(), 56.0); // the angle follows the clock, exactly
    QVERIFY(rig.sim.forwardDrive());
    QVERIFY(!rig.sim.backwardDrive());
    (void)rig.sim.reed();
    (void)rig.sim.statusByte();
    QCOMPARE(log.str(), written);
    QVERIFY(rig.sim.secondWriterPending());
    QCOMPARE(rig.sim.bothOnCount(), 0);
}

void TestSimulator::refusesImpossibleSettings_data()
{
    QTest::addColumn<double>("speed");
    QTest::addColumn<double>("home");
    QTest::addColumn<double>("limit");
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("heartbeat");  // the heartbeat's data bit; -1: none
    QTest::addColumn<int>("watchdogMs"); // -1: none

    QTest::newRow("zero speed") << 0.0 << 24.0 << 156.0 << 24.0 << -1 << -1;
    QTest::newRow("negative speed") << -3.0 << 24.0 << 156.0 << 24.0 << -1 << -1;
    QTest::newRow("NaN speed") << qQNaN() << 24.0 << 156.0 << 24.0 << -1 << -1;
    QTest::newRow("limit below home") << 3.0 << 24.0 << 20.0 << 24.0 << -1 << -1;
    QTest::newRow("limit at home") << 3.0 << 24.0 << 24.0 << 24.0 << -1 << -1;
    QTest::newRow("start below home") << 3.0 << 24.0 << 156.0 << 23.9 << -1 << -1;
    QTest::newRow("start beyond limit") << 3.0 << 24.0 << 156.0 << 156.1 << -1 << -1;
    QTest::newRow("NaN start") << 3.0 << 24.0 << 156.0 << qQNaN() << -1 << -1;
    // The heartbeat on a drive line or the held-high line; a watchdog with
    // nothing to watch, or no time.
    QTest::newRow("heartbeat on d1") << 3.0 << 24.0 << 156.0 << 24.0 << 1 << 50;
    QTest::newRow("heartbeat on d7") << 3.0 << 24.0 << 156.0 << 24.0 << 7 << 50;
    QTest::newRow("watchdog without heartbeat") << 3.0 << 24.0 << 156.0 << 24.0 << -1 << 50;
    QTest::newRow("watchdog of no time") << 3.0 << 24.0 << 156.0 << 24.0 << 2 << 0;
}

void TestSimulator::refusesImpossibleSettings()
{
    QFETCH(double, speed);
    QFETCH(double, home);
    QFETCH(double, limit);
    QFETCH(double, start);
    QFETCH(int, heartbeat);
    QFETCH(int, watchdogMs);

    SimulatorSettings settings;
    settings.speed = speed;
    settings.homeAngle = home;
    settings.forwardLimit = limit;
    settings.startAngle = start;
    if (heartbeat >= 0)
        settings.heartbeatBit = heartbeat;
    if (watchdogMs >= 0)
        settings.watchdog = std::chrono::milliseconds(watchdogMs);
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SimulatedTracker{settings});
}

void TestSimulator::watchdogCutsThePowerWhenTheHeartbeatStops_data()
{
    QTest::addColumn<int>("beatMs");    // the heartbeat's period while it beats; 0: it never beats
    QTest::addColumn<int>("pauseMs");   // then no change for this long
    QTest::addColumn<int>("trips");     // the watchdog's cuts
    QTest::addColumn<double>("travel"); // degrees the panel turns over the whole run

    // 3 degrees a second, 50 ms watchdog; 300 ms of beating, the pause, 300
    // ms of beating again, the forward drive on throughout.
    QTest::newRow("beats every tick") << 1 << 0 << 0 << 1.8;
    // Eight beats 40 ms apart in each stretch: 640 ms of travel.
    QTest::newRow("beats slower than the watchdog, still within it") << 40 << 0 << 0 << 1.92;
    // The last beat comes 1 ms before the pause: the motor runs for the
    // 50 ms the relay holds after it, then stands until the next beat.
    QTest::newRow("a 2 s freeze") << 1 << 2000 << 1 << 1.947;
    QTest::newRow("a pause just short of the watchdog") << 1 << 48 << 0 << 1.944;
}

void TestSimulator::watchdogCutsThePowerWhenTheHeartbeatStops()
{
    QFETCH(int, beatMs);
    QFETCH(int, pauseMs);
    QFETCH(int, trips);
    QFETCH(double, travel);

    SimulatorSettings settings = placedAt(40.0);
    settings.heartbeatBit = 2;
    settings.watchdog = 50ms;
    Rig rig(settings);
    std::ostringstream log;
    rig.sim.setLog(&log);
    const std::chrono::milliseconds period(beatMs);
    bool beat = false;
    const auto beatFor = [&](std::chrono::milliseconds length) {
        for (std::chrono::milliseconds t{0}; t < length; t += period) {
            beat = !beat;
            rig.write(static_cast<std::uint8_t>(kForward | (beat ? lines::mask(2) : 0)));
            rig.now += period;
        }
    };
    rig.write(kForward);
    beatFor(300ms);
    rig.status();
    const qsizetype linesBeating = lineCount(log.str());
    rig.now += std::chrono::milliseconds(pauseMs);
    QCOMPARE(rig.sim.motorPowered(), pauseMs < 50);
    beatFor(300ms);

    QCOMPARE(rig.sim.watchdogTrips(), trips);
    QVERIFY2(std::abs(rig.sim.trueAngle() - (40.0 + travel)) < 1e-6,
             qPrintable(QString::number(rig.sim.trueAngle(), 'f', 6)));
    QVERIFY(rig.sim.motorPowered());
    // The beats log nothing but the first, which starts the heartbeat (and
    // gives the motor its power): the same run on a panel without one, one
    // write and then reads, logs a line fewer (the reed's changes).
    Rig plain(placedAt(40.0));
    std::ostringstream plainLog;
    plain.sim.setLog(&plainLog);
    plain.write(kForward);
    for (std::chrono::milliseconds t{0}; t < 300ms; t += period) {
        plain.status();
        plain.now += period;
    }
    plain.status();
    QCOMPARE(linesBeating, lineCount(plainLog.str()) + 1);
    // A cut logs the power gone, and the next beat the power back; the
    // first write, before the first beat, found no power either.
    const std::string text = log.str();
    QCOMPARE(occurrences(text, "power=0"), qsizetype(trips) + 1);
    QVERIFY(text.find("hb=") != std::string::npos);
}

void TestSimulator::logsWritesAndStatusChanges()
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); // a comma locale
    Rig rig;
    ScriptedClock clock(QDateTime(QDate(2024, 6, 21), QTime(12, 0, 0)));
    std::ostringstream log;
    SimulatedTracker& sim = rig.sim;
    sim.setLog(&log, &clock);

    // t counts from the simulator's start, not from the monotonic clock's zero.
    rig.write(kOff);
    rig.now += 500ms;
    clock.advanceMs(1000);
    rig.write(kForward);
    rig.now += 30ms;
    rig.write(kOff); // on the way it passed the home switch and one reed edge
    rig.now += 70ms;
    clock.advanceMs(1500);
    sim.setBackwardEndFault(SwitchFault::StuckClosed);
    QLocale::setDefault(QLocale::c());

    const QString expected = QStringLiteral(
        "t=0.000 clock=2024-06-21T12:00:00 angle=24.0000 d0=0 d1=0 s3=0 s4=1 s5=0 byte=128\n"
        "t=0.500 clock=2024-06-21T12:00:01 angle=24.0000 d0=1 d1=0 s3=0 s4=1 s5=0 byte=129\n"
        "t=0.500 clock=2024-06-21T12:00:01 angle=24.0000 d0=1 d1=0 s3=0 s4=0 s5=0 byte=129\n"
        "t=0.519 clock=2024-06-21T12:00:01 angle=24.0581 d0=1 d1=0 s3=1 s4=0 s5=0 byte=129\n"
        "t=0.530 clock=2024-06-21T12:00:01 angle=24.0900 d0=0 d1=0 s3=1 s4=0 s5=0 byte=128\n"
        "t=0.600 clock=2024-06-21T12:00:02 angle=24.0900 d0=0 d1=0 s3=1 s4=1 s5=0 byte=128\n");
    QCOMPARE(QString::fromStdString(log.str()), expected);
}

void TestSimulator::logWithoutClockAndFlushedToFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sim.log"));
    std::ofstream file(path.toStdString());
    Rig rig(placedAt(60.0));
    rig.sim.setLog(&file);
    rig.write(kBackward);
    rig.now += 1500ms;
    rig.sim.injectSecondWriter();
    rig.status(); // the second writer, after the reed edges on the way

    // Read while the stream is still open: every line is already on disk.
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> logLines = written.readAll().split('\n');
    QCOMPARE(logLines.first(),
             QByteArray("t=0.000 clock= angle=60.0000 d0=0 d1=1 s3=0 s4=0 s5=0 byte=130"));
    QCOMPARE(logLines.last(), QByteArray()); // ends with a full line
    const QByteArray last = logLines.at(logLines.size() - 2);
    QCOMPARE(last, QByteArray("t=1.500 clock= angle=55.5000 d0=1 d1=1 s3=1 s4=0 s5=0 byte=131"));
    // Reed edges in between, one line each, descending angles.
    const qsizetype edges = logLines.size() - 3;
    QCOMPARE(edges, qsizetype(std::floor(60.0 / SimulatedTracker::kHalfStep) -
                              std::floor(55.5 / SimulatedTracker::kHalfStep)));
}

void TestSimulator::statusChangesAreLoggedAsTheyHappen_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<DrivePattern>("drive");

    QTest::newRow("off home") << 24.0 << DrivePattern{{kForward, 1500}};
    QTest::newRow("back onto home") << 25.0 << DrivePattern{{kBackward, 1000}};
    QTest::newRow("onto the forward limit and back")
        << 155.5 << DrivePattern{{kForward, 400}, {kBackward, 400}};
    QTest::newRow("reversals, a stall and a stop")
        << 60.0
        << DrivePattern{
               {kForward, 700}, {kBackward, 300}, {kBoth, 400}, {kOff, 200}, {kForward, 500}};
}

void TestSimulator::statusChangesAreLoggedAsTheyHappen()
{
    QFETCH(double, start);
    QFETCH(DrivePattern, drive);

    WokenRig woken(placedAt(start));
    // The same drive on a tracker read every tenth of a millisecond.
    Rig polled(placedAt(start));
    std::ostringstream polledLog;
    polled.sim.setLog(&polledLog);
    for (const auto& [byte, ms] : drive) {
        const qsizetype before = logLines(woken.log.str()).size();
        woken.write(static_cast<std::uint8_t>(byte));
        QCOMPARE(logLines(woken.log.str()).size(), before + 1); // the write's line, at once
        QVERIFY2(woken.runUntil(woken.now + std::chrono::milliseconds(ms)), "woken for no change");
        polled.write(static_cast<std::uint8_t>(byte));
        polled.countReedChanges(std::chrono::milliseconds(ms), 100us);
    }
    const std::string logged = woken.log.str();
    woken.status();
    QCOMPARE(woken.log.str(), logged); // nothing was left for a port access to find

    // Every change, at the time and angle the polled tracker met it.
    const QStringList changes = statusChanges(logged);
    QVERIFY(changes.size() > 5);
    QCOMPARE(changes, statusChanges(polledLog.str()));

    // Each line carries the program's clock of its own moment: its seconds
    // since the start are t's milliseconds, give or take the rounding of each.
    for (const QString& line : logLines(logged)) {
        const double t = field(line, QStringLiteral("t")).toDouble();
        const qint64 clockSeconds = WokenRig::kClockStart.secsTo(clockOf(line));
        QVERIFY2(std::abs(double(clockSeconds) - t * 1000) <= 1.5, qPrintable(line));
    }
}

void TestSimulator::programLogsTheChangesBetweenPortAccesses()
{
    QTemporaryDir dir;
    ProgramOptions options;
    options.simLog = dir.filePath(QStringLiteral("state.log"));
    const QDateTime clockStart(QDate(2007, 6, 21), QTime(5, 0, 0));
    ScaledClock clock(clockStart, 60.0); // a minute a second
    PortChoice port(options, clock);
    port.backend().writeByte(kDataPort, kForward);
    const auto switchOff = qScopeGuard([&port] { driveLinesOff(port.backend()); });

    // Nothing touches the port from here on: the lines that come are the
    // panel's own, each written as it turns.
    const auto clocksSeen = [&] {
        QSet<QDateTime> clocks;
        for (const QString& line : logLines(*options.simLog))
            clocks.insert(clockOf(line));
        return clocks.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(clocksSeen() >= 3, 30000);
    const QStringList lines = logLines(*options.simLog);

    const auto t = [](const QString& line) { return field(line, QStringLiteral("t")).toDouble(); };
    const auto status = [](const QString& line) {
        return field(line, QStringLiteral("s3")) + field(line, QStringLiteral("s4")) +
               field(line, QStringLiteral("s5"));
    };
    QCOMPARE(field(lines.first(), QStringLiteral("byte")), QString::number(kForward));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const QString& previous = lines[i - 1];
        QVERIFY2(status(line) != status(previous), qPrintable(line)); // one line per change
        QVERIFY2(t(line) >= t(previous), qPrintable(line));
        QVERIFY2(clockOf(line) >= clockOf(previous), qPrintable(line));
        // Never stamped before its change happened.
        QVERIFY2(clockStart.secsTo(clockOf(line)) > 60 * t(line) - 2, qPrintable(line));
    }
}

// The lock-free path, as a signal handler takes it: the byte stored with
// both drive lines off, one line appended to the log's descriptor in the
// log's own form, and the panel stopped from the next access on.
void TestSimulator::switchOffNowStopsThePanelAndLogsItsLine()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("state.log")));
    StateLogFile file(::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600));
    Rig rig(placedAt(30.0));
    rig.sim.setLog(&file.stream(), nullptr, file.fd());
    rig.write(kForward | 0x14); // d2 and d4 on as well
    rig.now += 1s;
    rig.status(); // 3 degrees on: the panel stands at 33

    rig.sim.switchDriveLinesOffNow();
    QCOMPARE(int(rig.sim.dataByte()), 0x94);
    QVERIFY(!rig.sim.forwardDrive());
    rig.now += 1s;
    rig.status();
    QCOMPARE(rig.sim.trueAngle(), 33.0);

    QFile log(QString::fromLocal8Bit(path));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    const QByteArray off = lines.at(lines.size() - 2);
    QVERIFY2(off.startsWith("t=1.000 clock= angle=33.0000 d0=0 d1=0 s3="), off.constData());
    QVERIFY2(off.endsWith(" byte=148"), off.constData());
    // The next writes log as ever, the panel's standstill included.
    rig.write(kOff);
    QVERIFY(log.readAll().contains("t=2.000 clock= angle=33.0000 d0=0 d1=0"));
}

// A full disk: the log ends at the write that failed, says why once, and the
// panel goes on moving and answering.
void TestSimulator::aFailingLogEndsAndTheSimulationGoesOn()
{
    StateLogFile full(::open("/dev/full", O_WRONLY));
    if (full.fd() < 0)
        QSKIP("no /dev/full to write to");
    Rig rig(placedAt(30.0));
    rig.sim.setLog(&full.stream(), nullptr, full.fd());
    QVERIFY(!rig.sim.logFailure());
    rig.write(kForward);
    QCOMPARE(rig.sim.logFailure(),
             std::optional<QString>(QString::fromLocal8Bit(strerror(ENOSPC))));
    rig.now += 1s;
    rig.write(kOff);
    QCOMPARE(rig.sim.trueAngle(), 33.0);
    QCOMPARE(rig.sim.logFailure(),
             std::optional<QString>(QString::fromLocal8Bit(strerror(ENOSPC))));
    // A new log starts afresh.
    std::ostringstream fresh;
    rig.sim.setLog(&fresh);
    QVERIFY(!rig.sim.logFailure());
    rig.write(kForward);
    QVERIFY(!fresh.str().empty());
}

QTEST_MAIN(TestSimulator)
#include "tst_simulator.moc"
