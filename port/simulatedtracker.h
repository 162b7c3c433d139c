#pragma once

#include "port/mechanics.h"
#include "port/portbackend.h"
#include "toolkit/clock.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>

class Clock;

// How the simulated panel is built. Angles in degrees.
struct SimulatorSettings
{
    double speed = 3.0; // degrees per second while exactly one drive line is on
    // The backward end; its switch is closed at and below it.
    double homeAngle = mechanics::kHomeAngle;
    double forwardLimit = 156.0;      // the forward end; its switch is closed at and above it
    std::optional<double> startAngle; // where the panel stands at start; the home angle if unset
    // The heartbeat line, a data bit from 2 to 6, which the program toggles
    // while it runs normally; its changes alone are not logged.
    std::optional<int> heartbeatBit;
    // A watchdog on the heartbeat, as a retriggerable monostable would keep
    // the motor driver's relay in: the motor has power only while the
    // heartbeat has changed within this time, and again from its next change.
    std::optional<std::chrono::nanoseconds> watchdog;
};

// An end switch that no longer follows the panel.
enum class SwitchFault
{
    None,
    StuckOpen,
    StuckClosed
};

// The tracker without hardware, as a port backend: a panel that the drive lines
// turn, a reed sensor and two end switches on the status lines, faults that can
// be switched on, and an optional log of its lines.
//
// The motion is worked out at every port access, and at every catchUp(), from
// the monotonic clock: the lines were constant since the last access, so that
// piece is integrated exactly, however irregular the accesses are. The angle is
// always computed from the moment the drive direction last changed, so
// rewriting the same drive lines on every tick adds no rounding.
//
// Data port 888 reads back as last written (0 at start). Status port 889 has
// bit 3 reed, bit 4 backward end switch, bit 5 forward end switch; its other
// bits read 0. Other ports read 0 and ignore writes.
//
// Like a real port it is reached from two threads, the windows' and the drive
// guard's, and the simulator window and its wake-up timer reach it besides:
// every member but switchDriveLinesOffNow() takes one lock of its own for the
// whole call. The waker is called under that lock.
class SimulatedTracker : public PortBackend
{
public:
    static constexpr double kStepAngle = mechanics::kStepAngle; // as the engine counts it
    static constexpr double kHalfStep =
        kStepAngle / 2; // the reed line changes level every half step

    // Throws std::invalid_argument for a speed that is not positive, a forward
    // limit not above the home angle, or a start angle outside the two. The
    // clock is read from any thread, and from the lock-free path below.
    explicit SimulatedTracker(SimulatorSettings settings = {},
                              MonotonicClock clock = steadyMonotonicClock());

    std::uint8_t readByte(std::uint16_t port) override;
    void writeByte(std::uint16_t port, std::uint8_t value) override;
    // Stores the data byte with both drive lines off and appends its log
    // line with one write(2) to the log's descriptor, both without the lock.
    // The panel stops there at the next access; what the log line shows of
    // the angle and the status lines is the last access's.
    void switchDriveLinesOffNow() noexcept override;

    // The state log, one flushed line per write of the data port and per
    // change of a status line:
    //   t=1.234 clock=2024-06-21T12:00:00 angle=24.0581 d0=1 d1=0 s3=1 s4=0 s5=0 byte=129
    // t is seconds since the simulator was made. A status change is logged by
    // the catchUp() or port access that first finds it, with the time and
    // angle at which it happened; a waker (below) makes that the moment of the
    // change. clock is the program's clock when the line is written, and stays
    // empty ("clock=") without one, and in the lines of the lock-free path.
    // Numbers always use a point. Neither pointer is owned; pass nullptr to
    // stop logging. `fd` is the descriptor the stream writes to, unbuffered,
    // for the lock-free path's line; without one that path logs nothing.
    //
    // A write that fails (a full disk, the file size limit) ends the log: the
    // simulation goes on without it, and logFailure() tells why.
    void setLog(std::ostream* log, const Clock* clock = nullptr, int fd = -1);
    // Why the log ended early, once it has.
    std::optional<QString> logFailure() const;

    // The panel's status lines change between port accesses, so something
    // must wake the simulator for the log to have each change as it happens.
    // The waker is told how long from now the next change of the sound
    // panel's lines is due (nullopt: none while the drive lines stay as they
    // are): on being set, after every catchUp(), and after any other call that
    // changes that moment. The program arms a timer with it that calls
    // catchUp(); the waker itself must not call back into the simulator.
    using Waker = std::function<void(std::optional<std::chrono::nanoseconds> in)>;
    void setWaker(Waker waker);
    // Brings the panel up to now and logs the status changes on the way, as a
    // port access does, but reads and writes nothing: a pending second writer
    // still waits for the next access.
    void catchUp();

    // Faults. A stuck reed keeps the level it has when it sticks. The second
    // writer writes both drive lines on once, at the next port access, as
    // another program on the same port would.
    void setReedStuck(bool stuck);
    void setBackwardEndFault(SwitchFault fault);
    void setForwardEndFault(SwitchFault fault);
    void injectSecondWriter();

    bool reedStuck() const;
    SwitchFault backwardEndFault() const;
    SwitchFault forwardEndFault() const;
    bool secondWriterPending() const;

    // The present state, for the simulator window and tests. These are no port
    // accesses: they move nothing and log nothing, and the angle is exact.
    double trueAngle() const;
    bool forwardDrive() const;  // d0
    bool backwardDrive() const; // d1
    bool reed() const;          // s3
    bool backwardEnd() const;   // s4
    bool forwardEnd() const;    // s5
    // The heartbeat has changed within the watchdog's time (always, without one).
    bool motorPowered() const;
    // The heartbeat has changed lately: within the watchdog's time, or a
    // tenth of a second without one. False without a heartbeat line, and
    // before its first change.
    bool heartbeatBeating() const;
    // How often the watchdog has cut the motor's power.
    int watchdogTrips() const;
    std::uint8_t dataByte() const { return data_.load(); }
    std::uint8_t statusByte() const;
    // Writes that left both drive lines on, ours or the second writer's.
    int bothOnCount() const;
    const SimulatorSettings& settings() const { return settings_; }
    // The moment of the monotonic clock that the log's t counts from.
    std::chrono::nanoseconds startTime() const { return startTime_; }

private:
    // The status lines as the tracker sets them (faults included).
    struct StatusLines
    {
        bool reed = false;
        bool backwardEnd = false;
        bool forwardEnd = false;

        bool operator==(const StatusLines&) const = default;
    };
    struct Crossing; // a point of travel where a status line of the sound panel changes

    std::chrono::nanoseconds now() const;
    double presentAngle() const;
    bool driveBit(int bit) const;
    double angleAt(std::chrono::nanoseconds time) const;
    double secondsAtAngle(double angle, std::chrono::nanoseconds until) const;
    StatusLines statusAt(double angle) const;
    std::uint8_t statusByteAt(double angle) const;
    static std::uint8_t byteOf(StatusLines status);
    StatusLines statusOf(long long reedIndex, bool atHome, bool atLimit) const;
    long long reedIndex(double angle) const;

    std::optional<std::chrono::nanoseconds> nextChangeDue() const;
    void tellWaker(bool evenIfUnchanged);

    void access();
    void advance();
    void advanceTo(std::chrono::nanoseconds time);
    // When the heartbeat, still beating, counts as stopped: its watchdog's
    // time (or, without one, a tenth of a second) after its last change.
    std::optional<std::chrono::nanoseconds> heartbeatStopDue() const;
    std::optional<std::chrono::nanoseconds> powerCutDue() const;
    void heartbeatStopped();
    bool powered() const { return !settings_.watchdog || beating_; }
    void logCrossings(double from, double to, std::chrono::nanoseconds until);
    void noteCurrentStatus();
    void noteStatus(double seconds, double angle, StatusLines status);
    void storeData(std::uint8_t value, bool log = true);
    void logLine(double seconds, double angle, StatusLines status);
    // " hb=0/1" with a heartbeat line, and " power=0/1" with a watchdog.
    QString heartbeatFields() const;
    void writeLog(const QString& line);

    mutable std::mutex mutex_;

    SimulatorSettings settings_;
    double startAngle_;
    MonotonicClock clock_;
    std::chrono::nanoseconds startTime_;

    // The state at the last access.
    std::chrono::nanoseconds lastTime_;
    double lastAngle_;
    StatusLines lastStatus_;
    // Atomic for the lock-free path, which stores it and says so.
    std::atomic<std::uint8_t> data_ = 0;
    std::atomic<bool> switchedOffNow_ = false;
    // For the lock-free path's log line: the last access's, as logged.
    std::atomic<double> shownAngle_;
    std::atomic<std::uint8_t> shownStatus_ = 0;

    // The current piece of motion: since segmentTime_ the panel turns from
    // segmentAngle_ in direction_ (-1, 0 or +1), stopped at the ends.
    std::chrono::nanoseconds segmentTime_;
    double segmentAngle_;
    int direction_ = 0;

    // The heartbeat: its last change and whether it beats. Like a monostable,
    // the watchdog gives power only while it beats: none before the first
    // beat (and that is no cut), none from its stop to its next beat.
    std::chrono::nanoseconds lastBeat_;
    bool beating_ = false;
    int watchdogTrips_ = 0;

    std::optional<bool> stuckReed_;
    SwitchFault backwardEndFault_ = SwitchFault::None;
    SwitchFault forwardEndFault_ = SwitchFault::None;
    bool secondWriterPending_ = false;
    int bothOnCount_ = 0;

    std::ostream* log_ = nullptr;
    const Clock* logClock_ = nullptr;
    std::atomic<int> logFd_ = -1;
    std::optional<QString> logFailure_;

    Waker waker_;
    std::optional<std::chrono::nanoseconds> toldDue_; // the change the waker was last told of
};
