// The drive guard on its own: a backend that records what reaches it, a test
// thread that plays the windows' thread and falls silent when told, and the
// guard's own thread in real time.

#include "port/driveguard.h"
#include "port/lines.h"
#include "support/tellingport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

namespace {

constexpr auto kGuardTime = 100ms;
// The argument that makes this program the child of the last test.
constexpr const char* kEndAfterChild = "--end-after-child";
// A wake-up of the guard's thread comes this late at most, on a loaded machine.
constexpr auto kLate = 150ms;
// How soon the lines are off after a failure inside a backend call: the
// lock-free path takes microseconds, the rest is room for a loaded machine.
// Waiting for the lock first would take the guard's 20 ms.
constexpr auto kOffAfterFailure = 10ms;

std::chrono::nanoseconds steadyNow()
{
    return std::chrono::steady_clock::now().time_since_epoch();
}

// A port that records every data write with its moment, can be told to hold
// the caller inside a status read (a thread stuck with the guard's lock) or
// to do something there (a thread that fails with it), and counts the
// lock-free offs. Its own lock keeps the test's looks at it apart
// from the guard's thread, as a real port needs none.
class RecordingPort : public PortBackend
{
public:
    struct Write
    {
        nanoseconds at;
        std::uint8_t value;
    };

    std::uint8_t readByte(std::uint16_t port) override
    {
        std::unique_lock lock(mutex_);
        if (port == kStatusPort && onNextStatusRead_) {
            const std::function<void()> inside = std::exchange(onNextStatusRead_, {});
            lock.unlock();
            inside();
            return 0;
        }
        if (port == kStatusPort) {
            inside_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return !stuck_; });
            inside_ = false;
            return 0;
        }
        return port == kDataPort ? data_.load() : 0;
    }

    void writeByte(std::uint16_t port, std::uint8_t value) override
    {
        const std::lock_guard lock(mutex_);
        if (port != kDataPort)
            return;
        data_ = value;
        writes_.push_back({steadyNow(), value});
    }

    void switchDriveLinesOffNow() noexcept override
    {
        data_ = static_cast<std::uint8_t>(data_ & ~lines::kDriveMask);
        offNowAt_ = steadyNow().count();
        ++offNow_;
    }

    // The next status read runs `inside` instead of reading, in the
    // caller's backend call.
    void onNextStatusRead(std::function<void()> inside)
    {
        const std::lock_guard lock(mutex_);
        onNextStatusRead_ = std::move(inside);
    }

    // The next status read waits until release().
    void stick()
    {
        const std::lock_guard lock(mutex_);
        stuck_ = true;
    }
    void waitUntilInside()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return inside_; });
    }
    void release()
    {
        const std::lock_guard lock(mutex_);
        stuck_ = false;
        changed_.notify_all();
    }

    std::vector<Write> writes() const
    {
        const std::lock_guard lock(mutex_);
        return writes_;
    }
    std::uint8_t data() const { return data_.load(); }
    int offNow() const { return offNow_.load(); }
    nanoseconds lastOffNowAt() const { return nanoseconds(offNowAt_.load()); }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stuck_ = false;
    bool inside_ = false;
    std::atomic<std::uint8_t> data_ = 0x80;
    std::atomic<int> offNow_ = 0;
    std::atomic<std::int64_t> offNowAt_ = 0;
    std::function<void()> onNextStatusRead_;
    std::vector<Write> writes_;
};

bool drivesOn(std::uint8_t data)
{
    return (data & lines::kDriveMask) != 0;
}

// Waits in real time, without sleeping past it, for `done`.
template <typename Done> bool waitFor(Done done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The guard with the forward drive on, and its lock held by a windows' thread
// that has gone into a port read that does not come back until release().
struct StuckLock
{
    RecordingPort port;
    DriveGuard guard{port, kGuardTime};
    std::thread windows;

    StuckLock()
    {
        guard.alive();
        guard.writeByte(kDataPort, 0x85);
        port.stick();
        windows = std::thread([this] { guard.readByte(kStatusPort); });
        port.waitUntilInside();
    }
    ~StuckLock() { release(); }

    void release()
    {
        port.release();
        if (windows.joinable())
            windows.join();
    }
};

} // namespace

class TestDriveGuard : public QObject
{
    Q_OBJECT

private slots:
    void silenceWithADriveLineOn_data();
    void silenceWithADriveLineOn();
    void aliveKeepsItQuiet();
    void aWordAfterAFreezeIsAStall_data();
    void aWordAfterAFreezeIsAStall();
    void writesAreHeldOffUntilNoted();
    void aNewerHoldWaitsForItsOwnNote();
    void holdToTheEndOutlastsEveryNote();
    void aStuckLockTakesTheLockFreePath();
    void theThreadHoldingTheLockStopsAtOnce();
    void holdsFromOtherThreadsShareOneLockFreeOff();
    void signalsAreActedOnByTheGuardsThread();
    void endAfterEndsTheProgramWhateverItsThreadDoes();
};

void TestDriveGuard::silenceWithADriveLineOn_data()
{
    QTest::addColumn<int>("written"); // the last write before the silence
    QTest::addColumn<bool>("trips");

    // d2 to d6 set, to show that the guard writes them back as read.
    QTest::newRow("forward drive on") << 0xBD << true;
    QTest::newRow("backward drive on") << 0xBE << true;
    QTest::newRow("both on") << 0xBF << true;
    QTest::newRow("both off: an idle program is left alone") << 0xBC << false;
}

void TestDriveGuard::silenceWithADriveLineOn()
{
    QFETCH(int, written);
    QFETCH(bool, trips);
    RecordingPort port;
    DriveGuard guard(port, kGuardTime);
    guard.alive();
    const nanoseconds lastAnswer = steadyNow();
    guard.writeByte(kDataPort, std::uint8_t(written));

    std::this_thread::sleep_for(kGuardTime * 3);
    QCOMPARE(guard.trips(), trips ? 1 : 0);
    const std::vector<RecordingPort::Write> writes = port.writes();
    if (!trips) {
        QCOMPARE(writes.size(), std::size_t(1));
        QVERIFY(!guard.holdToNote());
        return;
    }
    // The usual off write: a fresh read, both drive lines off, the rest as read.
    QCOMPARE(writes.size(), std::size_t(2));
    QCOMPARE(writes[1].value, std::uint8_t(0xBC));
    QVERIFY(writes[1].at - lastAnswer >= kGuardTime);
    QVERIFY(writes[1].at - lastAnswer <= kGuardTime + kLate);
    QCOMPARE(port.offNow(), 0);

    const std::optional<GuardHold> hold = guard.holdToNote();
    QVERIFY(hold);
    QCOMPARE(hold->cause, GuardHold::Cause::Stall);
    // Asked now, the silence runs up to now.
    QVERIFY(hold->silence >= kGuardTime * 3);
}

void TestDriveGuard::aliveKeepsItQuiet()
{
    RecordingPort port;
    DriveGuard guard(port, kGuardTime);
    guard.writeByte(kDataPort, 0x81);
    const auto end = std::chrono::steady_clock::now() + kGuardTime * 5;
    while (std::chrono::steady_clock::now() < end) {
        guard.alive();
        std::this_thread::sleep_for(5ms);
    }
    QCOMPARE(guard.trips(), 0);
    QCOMPARE(port.writes().size(), std::size_t(1));
    QVERIFY(drivesOn(port.data()));
}

void TestDriveGuard::aWordAfterAFreezeIsAStall_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<bool>("trips");

    QTest::newRow("drive on, a gap of twice the guard time") << 0x81 << 20'000 << true;
    QTest::newRow("drive on, a gap of the guard time") << 0x82 << 10'000 << true;
    QTest::newRow("drive on, a gap just short of it") << 0x81 << 9'999 << false;
    QTest::newRow("both off: no stall of the motor") << 0x80 << 20'000 << false;
}

// The whole program frozen and thawed, the monitor's word first: the guard's
// own thread still sleeps toward its wake-up (the program clock stood still
// for it, as real time does for a stopped process), so only the word can
// tell.
void TestDriveGuard::aWordAfterAFreezeIsAStall()
{
    QFETCH(int, written);
    QFETCH(int, gapMs);
    QFETCH(bool, trips);
    constexpr auto kLongGuard = 10s;
    std::atomic<std::int64_t> now{0};
    RecordingPort port;
    DriveGuard guard(port, kLongGuard, [&now] { return nanoseconds(now.load()); });
    guard.alive();
    guard.writeByte(kDataPort, std::uint8_t(written));

    now += nanoseconds(std::chrono::milliseconds(gapMs)).count();
    guard.alive();
    QCOMPARE(guard.trips(), trips ? 1 : 0);
    QCOMPARE(drivesOn(port.data()), !trips && drivesOn(std::uint8_t(written)));
    const std::optional<GuardHold> hold = guard.holdToNote();
    QCOMPARE(hold.has_value(), trips);
    if (!trips)
        return;
    QCOMPARE(hold->cause, GuardHold::Cause::Stall);
    QCOMPARE(hold->silence, nanoseconds(std::chrono::milliseconds(gapMs)));
    // Held off like any trip until noted.
    guard.writeByte(kDataPort, std::uint8_t(written));
    QVERIFY(!drivesOn(port.data()));
    guard.holdNoted();
    guard.writeByte(kDataPort, std::uint8_t(written));
    QVERIFY(drivesOn(port.data()));
}

void TestDriveGuard::writesAreHeldOffUntilNoted()
{
    RecordingPort port;
    DriveGuard guard(port, kGuardTime);
    guard.alive();
    guard.writeByte(kDataPort, 0x81);
    QVERIFY(waitFor([&] { return guard.trips() == 1 && !drivesOn(port.data()); }, 2s));

    // The windows' thread runs again and its drive tick writes its line on:
    // out it goes with both off, until the thread has noted the hold.
    guard.alive();
    guard.writeByte(kDataPort, 0xC1);
    QCOMPARE(port.writes().back().value, std::uint8_t(0xC0));
    QVERIFY(guard.holdToNote());
    guard.writeByte(kDataPort, 0xC2);
    QCOMPARE(port.writes().back().value, std::uint8_t(0xC0));

    guard.holdNoted();
    QVERIFY(!guard.holdToNote());
    guard.writeByte(kDataPort, 0xC1);
    QCOMPARE(port.writes().back().value, std::uint8_t(0xC1));
    // Still answering: no second trip.
    guard.alive();
    QCOMPARE(guard.trips(), 1);
}

void TestDriveGuard::aNewerHoldWaitsForItsOwnNote()
{
    RecordingPort port;
    DriveGuard guard(port, kGuardTime);
    guard.holdOff({GuardHold::Cause::Stall, 1s, 0});
    QCOMPARE(guard.holdToNote()->cause, GuardHold::Cause::Stall);
    // A stop from the terminal comes between the look and the note.
    guard.holdOff({GuardHold::Cause::TerminalStop, {}, SIGTSTP});
    guard.holdNoted();

    guard.writeByte(kDataPort, 0x81);
    QCOMPARE(port.writes().back().value, std::uint8_t(0x80));
    const std::optional<GuardHold> hold = guard.holdToNote();
    QVERIFY(hold);
    QCOMPARE(hold->cause, GuardHold::Cause::TerminalStop);
    QCOMPARE(hold->signalNumber, SIGTSTP);
    // A thread that waits for the note hears of it.
    QVERIFY(!guard.waitUntilNoted(20ms));
    bool noted = false;
    std::thread waiter([&] { noted = guard.waitUntilNoted(10s); });
    std::this_thread::sleep_for(20ms);
    guard.holdNoted();
    waiter.join();
    QVERIFY(noted);
    guard.writeByte(kDataPort, 0x81);
    QCOMPARE(port.writes().back().value, std::uint8_t(0x81));
}

void TestDriveGuard::holdToTheEndOutlastsEveryNote()
{
    RecordingPort port;
    DriveGuard guard(port, kGuardTime);
    guard.writeByte(kDataPort, 0x81);
    guard.holdOffToTheEnd();
    QCOMPARE(port.writes().back().value, std::uint8_t(0x80));
    guard.holdOff({GuardHold::Cause::Stall, 1s, 0});
    QVERIFY(guard.holdToNote());
    guard.holdNoted();
    guard.writeByte(kDataPort, 0x82);
    QCOMPARE(port.writes().back().value, std::uint8_t(0x80));

    // With a heartbeat on d2 the hold keeps it at 0 too, whatever the
    // windows' thread writes, and the guard's off write stops it.
    RecordingPort beating;
    beating.setStopMask(lines::kDriveMask | lines::mask(2));
    DriveGuard hearted(beating, kGuardTime);
    hearted.writeByte(kDataPort, 0x85);
    hearted.holdOffToTheEnd();
    QCOMPARE(beating.writes().back().value, std::uint8_t(0x80));
    hearted.writeByte(kDataPort, 0x84);
    QCOMPARE(beating.writes().back().value, std::uint8_t(0x80));
    QCOMPARE(hearted.stopMask(), beating.stopMask());

    // The lock-free path holds off to the end as well.
    RecordingPort other;
    DriveGuard second(other, kGuardTime);
    second.switchDriveLinesOffNow();
    QCOMPARE(other.offNow(), 1);
    second.writeByte(kDataPort, 0x81);
    QCOMPARE(other.writes().back().value, std::uint8_t(0x80));
}

void TestDriveGuard::aStuckLockTakesTheLockFreePath()
{
    StuckLock stuck;
    RecordingPort& port = stuck.port;

    QVERIFY(waitFor([&] { return port.offNow() == 1; }, 2s));
    QCOMPARE(stuck.guard.trips(), 1);
    QVERIFY(!drivesOn(port.data()));
    QCOMPARE(port.writes().size(), std::size_t(1)); // nothing through the lock yet

    // Once the thread lets go of the lock, the orderly off follows.
    stuck.release();
    QVERIFY(waitFor([&] { return port.writes().size() == 2; }, 2s));
    QCOMPARE(port.writes().back().value, std::uint8_t(0x84));
    QCOMPARE(port.offNow(), 1);
}

void TestDriveGuard::holdsFromOtherThreadsShareOneLockFreeOff()
{
    StuckLock stuck;
    RecordingPort& port = stuck.port;

    // Holds from threads of their own (the tracker engine's, a terminal
    // stop's) while the lock is stuck: all wait for it together, and one
    // lock-free off is enough for them all.
    std::vector<std::thread> holders;
    for (int holder = 0; holder < 3; ++holder)
        holders.emplace_back([&stuck] {
            stuck.guard.holdOff({GuardHold::Cause::TerminalStop, {}, SIGTSTP});
        });
    for (std::thread& holder : holders)
        holder.join();
    QCOMPARE(port.offNow(), 1);
    QVERIFY(!drivesOn(port.data()));

    // The orderly off they left to do is done once the lock is free.
    stuck.release();
    QVERIFY(waitFor([&] { return port.writes().size() == 2; }, 2s));
    QCOMPARE(port.writes().back().value, std::uint8_t(0x84));
    QCOMPARE(port.offNow(), 1);
}

// A failure inside a backend call (std::terminate, an exception through a
// noexcept function) leaves its thread holding the guard's lock, and the last
// resort stops from that same thread: nobody will let go of the lock it would
// wait for. Here the failure comes in a read of the guard's own signal action.
void TestDriveGuard::theThreadHoldingTheLockStopsAtOnce()
{
    RecordingPort port;
    DriveGuard guard(port, 10s);
    guard.setSignalAction([&guard](int) { guard.readByte(kStatusPort); });
    guard.writeByte(kDataPort, 0x85);
    std::atomic<std::int64_t> failedAt = 0;
    port.onNextStatusRead([&] {
        failedAt = steadyNow().count();
        guard.holdOffToTheEnd();
    });
    guard.post(SIGTERM);

    QVERIFY(waitFor([&] { return port.offNow() == 1; }, 2s));
    QVERIFY(!drivesOn(port.data()));
    QVERIFY(port.lastOffNowAt() - nanoseconds(failedAt.load()) <= kOffAfterFailure);
    // And held off from then on.
    guard.writeByte(kDataPort, 0x85);
    QCOMPARE(port.writes().back().value, std::uint8_t(0x84));
}

void TestDriveGuard::signalsAreActedOnByTheGuardsThread()
{
    RecordingPort port;
    DriveGuard guard(port, kGuardTime);
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> acted;
    guard.setSignalAction([&](int signalNumber) {
        const std::lock_guard lock(mutex);
        acted.emplace_back(signalNumber, std::this_thread::get_id());
    });
    guard.post(SIGTERM);
    guard.post(SIGTSTP);
    const auto count = [&] {
        const std::lock_guard lock(mutex);
        return acted.size();
    };
    QVERIFY(waitFor([&] { return count() == 2; }, 2s));
    const std::lock_guard lock(mutex);
    QCOMPARE(acted[0].first, SIGTERM);
    QCOMPARE(acted[1].first, SIGTSTP);
    QVERIFY(acted[0].second != std::this_thread::get_id());
}

// In a child of its own, whose windows' thread (its main thread) never comes
// back: the guard switches the lines off and ends it with the status asked.
// The child is this program again, so that it starts with one thread.
void TestDriveGuard::endAfterEndsTheProgramWhateverItsThreadDoes()
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kEndAfterChild)});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 42);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("Do"));
}

namespace {

int endAfterChild()
{
    TellingPort port;
    DriveGuard guard(port, 10s);
    guard.writeByte(kDataPort, 0x81);
    guard.endAfter(100ms, 42);
    while (true)
        ::pause();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && std::strcmp(argv[1], kEndAfterChild) == 0)
        return endAfterChild();
    QCoreApplication app(argc, argv);
    TestDriveGuard test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_driveguard.moc"
