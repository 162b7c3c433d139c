#pragma once

#include "port/portbackend.h"
#include "toolkit/clock.h"
#include "toolkit/realtime.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

// Why the guard holds the drive lines off until the tracker's thread has taken
// note of it.
struct GuardHold
{
    enum class Cause
    {
        Stall,        // the tracker's thread stopped answering while a drive line was on
        TerminalStop, // the program was stopped from its terminal (Ctrl+Z and the like)
    };

    Cause cause = Cause::Stall;
    // Stall: how long the tracker's thread did not answer, from its last
    // monitor tick to the moment holdToNote() gave the hold (to the guard's
    // act while nobody has asked).
    std::chrono::nanoseconds silence{0};
    // TerminalStop: the signal that stopped the program.
    int signalNumber = 0;
};

// The drive guard: stands between the windows and the port backend, on a
// thread of its own, so that the motor stops even when the tracker's thread
// cannot stop it (blocked in a system call, stuck in a long handler, stopped
// by a signal it cannot act on).
//
// Every backend call of the tracker's thread passes through it under one lock;
// so do the guard's own. The monitor tick tells it that the tracker's thread is
// alive (alive()). While a drive line is on and no such word has come for the
// guard time, the guard switches both drive lines off itself, the usual way
// (read, d0 and d1 off, the rest written back as read), and holds them off:
// every later write that would switch a drive line on goes out with both
// off, until the tracker's thread has taken note (holdToNote(), holdNoted()).
// While both drive lines are off it never acts, so an idle program that
// stalls is left alone.
//
// It also carries the signals the program turns into stops (post()) to its
// own thread, where the signal action runs, and can end the program itself
// when the tracker's thread does not (endAfter()).
//
// The lock is only ever held for one backend call, and no backend call
// blocks. Where the guard cannot have it within a few milliseconds (the
// thread that holds it crashed or is stuck), it switches the lines off
// through the backend's lock-free path and tries the orderly way again
// until that succeeds. Asked to switch off by the thread that holds the lock
// (a failure inside one of that thread's backend calls, std::terminate), it
// takes the lock-free path at once.
//
// The guard's thread runs on a signal stack of its own, so that the crash
// handlers still run when it overflows its stack.
class DriveGuard final : public PortBackend
{
public:
    static constexpr std::chrono::milliseconds kDefaultGuardTime{500};

    // Starts the guard's thread. Throws std::system_error when the thread or
    // its wake-up pipe cannot be made. The clock must be safe to read from any
    // thread.
    DriveGuard(PortBackend& inner, std::chrono::nanoseconds guardTime,
               MonotonicClock clock = steadyMonotonicClock());
    // Stops the guard's thread; writes nothing.
    ~DriveGuard() override;

    DriveGuard(const DriveGuard&) = delete;
    DriveGuard& operator=(const DriveGuard&) = delete;

    // The backend, passed on under the lock; a write is held off as above.
    std::uint8_t readByte(std::uint16_t port) override;
    void writeByte(std::uint16_t port, std::uint8_t value) override;
    // The backend's own lock-free path; from then on writes are held off
    // until the program ends.
    void switchDriveLinesOffNow() noexcept override;
    // The backend's: the guard switches off what the backend's way out does.
    std::uint8_t stopMask() const override { return inner_.stopMask(); }

    // The tracker's thread, on every monitor tick: it is alive. A word that
    // comes a guard time or more after the last one while a drive line is on
    // trips the guard as its own thread would, whichever of the two runs
    // first after a freeze of the whole program.
    void alive();
    // The hold the tracker's thread has not taken note of yet, if any.
    std::optional<GuardHold> holdToNote();
    // The tracker's thread has stopped every run for the hold holdToNote()
    // gave: writes may switch a drive line on again, unless the program is
    // ending (holdOffToTheEnd()) or a newer hold has come since.
    void holdNoted();

    // Both drive lines off now, held off until the tracker's thread has taken
    // note of `hold`. Any thread but a signal handler.
    void holdOff(const GuardHold& hold);
    // Both drive lines off now, held off until the program ends.
    void holdOffToTheEnd();
    // Both drive lines off now, held off until release(): the port failed,
    // and every run has stopped until the operator starts one again.
    void holdUntilReleased();
    void release();
    // Waits, at most `limit`, until the tracker's thread has taken note of
    // every hold; false if it has not by then. Not on the tracker's thread.
    bool waitUntilNoted(std::chrono::milliseconds limit) const;
    // If the program still runs `delay` from now: both drive lines off, then
    // _exit(status) from the guard's thread, whatever the tracker's thread is
    // doing.
    void endAfter(std::chrono::nanoseconds delay, int status);

    // From a signal handler (async-signal-safe): hands the signal to the
    // guard's thread, which runs the signal action with it.
    void post(int signalNumber) noexcept;
    // What the guard's thread does with a posted signal; set it before the
    // first post.
    using SignalAction = std::function<void(int signalNumber)>;
    void setSignalAction(SignalAction action);

    // The real-time priority the guard's thread asked for itself, once it has
    // started: waits for that.
    RealtimeOutcome priority() const;

    std::chrono::nanoseconds guardTime() const { return guardTime_; }
    // How often the guard has found the tracker's thread silent with a drive
    // line on.
    int trips() const { return trips_.load(); }

private:
    void run();
    // Reads what came down the pipe; false when the guard is to stop.
    bool drain();
    void watch();
    void tripIfSilent(std::chrono::nanoseconds now, std::chrono::nanoseconds lastAlive);
    std::chrono::nanoseconds nextWake() const;
    void hold(const std::optional<GuardHold>& hold, bool toTheEnd);
    void switchOff();
    void noteData(std::uint8_t data);
    void wake(unsigned char byte) noexcept;

    PortBackend& inner_;
    const std::chrono::nanoseconds guardTime_;
    const MonotonicClock clock_;

    // Every backend call, the windows' and the guard's, is made holding this.
    std::mutex portMutex_;
    // The thread that holds portMutex_, none while nobody does.
    std::atomic<std::thread::id> portHolder_{};

    // What the tracker's thread and the guard's share without that lock.
    std::atomic<bool> driveOn_{false};           // the data port as last seen
    std::atomic<std::int64_t> lastAlive_;        // ns of the clock, at the last monitor tick
    std::atomic<bool> holding_{false};           // writes go out with both drive lines off
    std::atomic<bool> holdingToTheEnd_{false};   // ... until the program ends
    std::atomic<bool> holdPending_{false};       // a hold the tracker's thread has not noted
    std::atomic<bool> heldUntilReleased_{false}; // ... or until release()
    std::atomic<int> trips_{0};

    // Under stateMutex_.
    mutable std::mutex stateMutex_;
    GuardHold hold_;
    std::chrono::nanoseconds silentSince_{0}; // a stall's last monitor tick
    std::uint64_t holdNumber_ = 0;            // counts holds, so a note takes only the one it saw
    std::uint64_t shownHold_ = 0;             // the hold holdToNote() last gave
    SignalAction signalAction_;
    std::optional<std::chrono::nanoseconds> endAt_;
    int endStatus_ = 0;

    // Set by whichever thread took the lock-free path, cleared by the orderly
    // off; while it is set, the guard's thread tries that again.
    std::atomic<bool> offPending_{false}; // switched off lock-free; the orderly off still to do

    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::promise<RealtimeOutcome> priorityPromise_;
    std::shared_future<RealtimeOutcome> priority_;
    std::thread thread_;
};
