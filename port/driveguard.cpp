#include "port/driveguard.h"

#include "port/lines.h"
#include "toolkit/signalstack.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <system_error>

using std::chrono::nanoseconds;

namespace {

// What the pipe carries besides signal numbers (1 to 64).
constexpr unsigned char kStop = 0;        // the guard is being destroyed
constexpr unsigned char kLookAgain = 255; // something changed that moves the next wake-up

// How long the guard waits for the lock before it takes the lock-free path:
// the lock is held for one backend call at a time, a few microseconds.
constexpr std::chrono::milliseconds kLockWait{20};
// How soon it tries the orderly off again after the lock-free one.
constexpr std::chrono::milliseconds kRetry{10};

bool drivesOn(std::uint8_t data)
{
    return (data & lines::kDriveMask) != 0;
}

// Tries the lock until the time is up. Not std::timed_mutex: its timed wait
// is a system call that ThreadSanitizer does not follow, and then every use
// of the lock would be reported as a race.
bool tryLockFor(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!lock.try_lock()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// How long the lock-free off waits, at most, for a write of another thread
// that is under way: 200 pauses of 0.1 ms.
constexpr int kInFlightWaits = 200;
constexpr std::chrono::nanoseconds kInFlightPause{100'000};

// Names the thread that holds the port lock while it lives: made just after
// the lock is taken, gone just before it is let go.
class HolderMark
{
public:
    explicit HolderMark(std::atomic<std::thread::id>& holder) : holder_(holder)
    {
        holder_.store(std::this_thread::get_id());
    }
    ~HolderMark() { holder_.store(std::thread::id()); }

    HolderMark(const HolderMark&) = delete;
    HolderMark& operator=(const HolderMark&) = delete;

private:
    std::atomic<std::thread::id>& holder_;
};

} // namespace

DriveGuard::DriveGuard(PortBackend& inner, nanoseconds guardTime, MonotonicClock clock)
    : inner_(inner), guardTime_(guardTime), clock_(std::move(clock)), lastAlive_(clock_().count())
{
    int fds[2];
    // Non-blocking at both ends: a signal handler never waits on a full pipe,
    // and the guard reads what there is.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "DriveGuard: pipe2");
    wakeRead_ = fds[0];
    wakeWrite_ = fds[1];
    priority_ = priorityPromise_.get_future().share();
    try {
        thread_ = std::thread([this] { run(); });
    } catch (...) {
        ::close(wakeRead_);
        ::close(wakeWrite_);
        throw;
    }
}

DriveGuard::~DriveGuard()
{
    // The stop byte can only be lost to a full pipe, and a full pipe wakes
    // the thread just as well; it then finds the stop byte on a later read.
    while (true) {
        const unsigned char stop = kStop;
        if (::write(wakeWrite_, &stop, 1) == 1 || (errno != EINTR && errno != EAGAIN))
            break;
        std::this_thread::yield();
    }
    thread_.join();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::uint8_t DriveGuard::readByte(std::uint16_t port)
{
    const std::lock_guard lock(portMutex_);
    const HolderMark mark(portHolder_);
    const std::uint8_t value = inner_.readByte(port);
    if (port == kDataPort)
        noteData(value);
    return value;
}

void DriveGuard::writeByte(std::uint16_t port, std::uint8_t value)
{
    const std::lock_guard lock(portMutex_);
    const HolderMark mark(portHolder_);
    // Held off: no drive line, and no heartbeat, until the tracker's thread
    // has taken note.
    const std::uint8_t stop = inner_.stopMask();
    if (port == kDataPort && holding_.load() && (value & stop) != 0)
        value = static_cast<std::uint8_t>(value & ~stop);
    inner_.writeByte(port, value);
    if (port == kDataPort)
        noteData(value);
}

void DriveGuard::switchDriveLinesOffNow() noexcept
{
    holdingToTheEnd_.store(true);
    holding_.store(true);
    inner_.switchDriveLinesOffNow();
    // Another thread's write may have passed the hold's check already and be
    // on its way to the port: it marks itself the lock's holder before that
    // check, so once no other holder is left, the off goes out once more.
    // Bounded, and never waiting on this thread itself (a signal that came
    // inside one of its own port calls).
    const std::thread::id self = std::this_thread::get_id();
    bool inFlight = false;
    for (int i = 0; i < kInFlightWaits; ++i) {
        const std::thread::id holder = portHolder_.load();
        if (holder == std::thread::id() || holder == self)
            break;
        inFlight = true;
        const timespec pause{0, kInFlightPause.count()};
        ::nanosleep(&pause, nullptr);
    }
    if (inFlight)
        inner_.switchDriveLinesOffNow();
}

void DriveGuard::alive()
{
    // A word that comes after a guard time of silence is itself the news of
    // a stall: the whole program was frozen (SIGSTOP, a suspended machine),
    // and on waking this thread may run before the guard's, which would then
    // find the word fresh and the stall gone unseen.
    const nanoseconds now = clock_();
    const nanoseconds last(lastAlive_.exchange(now.count(), std::memory_order_relaxed));
    tripIfSilent(now, last);
}

std::optional<GuardHold> DriveGuard::holdToNote()
{
    if (!holdPending_.load())
        return std::nullopt;
    const std::lock_guard lock(stateMutex_);
    shownHold_ = holdNumber_;
    GuardHold hold = hold_;
    if (hold.cause == GuardHold::Cause::Stall)
        hold.silence = std::max(hold.silence, clock_() - silentSince_);
    return hold;
}

void DriveGuard::holdNoted()
{
    const std::lock_guard lock(stateMutex_);
    if (shownHold_ != holdNumber_)
        return; // a newer hold came in the meantime: it waits for its own note
    holdPending_.store(false);
    if (!holdingToTheEnd_.load() && !heldUntilReleased_.load())
        holding_.store(false);
}

void DriveGuard::holdUntilReleased()
{
    {
        const std::lock_guard lock(stateMutex_);
        heldUntilReleased_.store(true);
        holding_.store(true);
    }
    switchOff();
}

void DriveGuard::release()
{
    const std::lock_guard lock(stateMutex_);
    heldUntilReleased_.store(false);
    if (!holdingToTheEnd_.load() && !holdPending_.load())
        holding_.store(false);
}

void DriveGuard::holdOff(const GuardHold& hold)
{
    this->hold(hold, false);
}

void DriveGuard::holdOffToTheEnd()
{
    hold(std::nullopt, true);
}

bool DriveGuard::waitUntilNoted(std::chrono::milliseconds limit) const
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (holdPending_.load()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void DriveGuard::endAfter(nanoseconds delay, int status)
{
    {
        const std::lock_guard lock(stateMutex_);
        const nanoseconds at = clock_() + delay;
        if (!endAt_ || at < *endAt_) {
            endAt_ = at;
            endStatus_ = status;
        }
    }
    wake(kLookAgain);
}

void DriveGuard::post(int signalNumber) noexcept
{
    wake(static_cast<unsigned char>(signalNumber));
}

void DriveGuard::setSignalAction(SignalAction action)
{
    const std::lock_guard lock(stateMutex_);
    signalAction_ = std::move(action);
}

void DriveGuard::wake(unsigned char byte) noexcept
{
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t written = ::write(wakeWrite_, &byte, 1);
    errno = savedErrno;
}

// The holds are set before the lines go off: a write of the tracker's thread
// that gets the lock after the guard's off write then finds them set.
void DriveGuard::hold(const std::optional<GuardHold>& hold, bool toTheEnd)
{
    {
        const std::lock_guard lock(stateMutex_);
        if (hold) {
            hold_ = *hold;
            ++holdNumber_;
            holdPending_.store(true);
        }
        if (toTheEnd)
            holdingToTheEnd_.store(true);
        holding_.store(true);
    }
    switchOff();
}

// Once the lock-free path has switched the lines off, a thread stuck with the
// lock cannot switch them on again; later tries only wait for the lock. The
// thread that holds it itself (a failure inside one of its backend calls)
// would only wait on itself.
void DriveGuard::switchOff()
{
    std::unique_lock lock(portMutex_, std::defer_lock);
    if (portHolder_.load() == std::this_thread::get_id() || !tryLockFor(lock, kLockWait)) {
        // One of the threads that get here at once takes the lock-free path.
        // It sets the flag again after its write: an orderly off that cleared
        // it meanwhile may have gone out before that write.
        if (!offPending_.exchange(true)) {
            inner_.switchDriveLinesOffNow();
            offPending_.store(true);
        }
        return;
    }
    const HolderMark mark(portHolder_);
    // Cleared before the off, so that a lock-free off landing after it sets it again.
    offPending_.store(false);
    driveLinesOff(inner_);
    driveOn_.store(false);
}

void DriveGuard::noteData(std::uint8_t data)
{
    driveOn_.store(drivesOn(data), std::memory_order_relaxed);
}

RealtimeOutcome DriveGuard::priority() const
{
    return priority_.get();
}

void DriveGuard::run()
{
    const ThreadSignalStack signalStack;
    // The guard must win over the engine's thread when both are ready.
    priorityPromise_.set_value(askRealtimePriority(kDriveGuardRealtimePriority));
    while (true) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(nextWake());
        pollfd fd{wakeRead_, POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(std::max<long long>(wait.count(), 0)));
        if (ready > 0 && !drain())
            return;
        watch();
    }
}

bool DriveGuard::drain()
{
    unsigned char bytes[64];
    while (true) {
        const ssize_t count = ::read(wakeRead_, bytes, sizeof bytes);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return true;
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] == kStop)
                return false;
            if (bytes[i] == kLookAgain)
                continue;
            SignalAction action;
            {
                const std::lock_guard lock(stateMutex_);
                action = signalAction_;
            }
            if (action)
                action(bytes[i]);
        }
    }
}

void DriveGuard::watch()
{
    const nanoseconds now = clock_();
    std::optional<nanoseconds> endAt;
    int endStatus = 0;
    {
        const std::lock_guard lock(stateMutex_);
        endAt = endAt_;
        endStatus = endStatus_;
    }
    if (endAt && now >= *endAt) {
        holdOffToTheEnd();
        // Nothing that could wait on the tracker's thread (stdio, the
        // exit handlers): that thread is what did not end the program.
        ::_exit(endStatus);
    }
    if (offPending_.load())
        switchOff();
    tripIfSilent(now, nanoseconds(lastAlive_.load(std::memory_order_relaxed)));
}

// The guard's thread and the monitor's word after a gap both come here; the
// first to find the stall trips, and the other finds the hold already set.
void DriveGuard::tripIfSilent(nanoseconds now, nanoseconds lastAlive)
{
    const nanoseconds silence = now - lastAlive;
    if (!driveOn_.load() || silence < guardTime_)
        return;
    {
        const std::lock_guard lock(stateMutex_);
        if (holding_.load())
            return;
        ++trips_;
        silentSince_ = lastAlive;
        hold_ = {GuardHold::Cause::Stall, silence, 0};
        ++holdNumber_;
        holdPending_.store(true);
        holding_.store(true);
    }
    switchOff();
}

// The next moment anything can be due: the end of the guard time since the
// tracker's thread last answered while a drive line is on; otherwise a look a
// guard time on, which is soon enough for a drive switched on since.
nanoseconds DriveGuard::nextWake() const
{
    const nanoseconds now = clock_();
    nanoseconds wait = guardTime_;
    if (driveOn_.load() && !holding_.load())
        wait = nanoseconds(lastAlive_.load(std::memory_order_relaxed)) + guardTime_ - now;
    if (offPending_.load())
        wait = std::min<nanoseconds>(wait, kRetry);
    const std::lock_guard lock(stateMutex_);
    if (endAt_)
        wait = std::min(wait, *endAt_ - now);
    return std::max(wait, nanoseconds::zero());
}
