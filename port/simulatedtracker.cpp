#include "port/simulatedtracker.h"

#include "port/lines.h"
#include "toolkit/clock.h"

#include <QString>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <tuple>
#include <vector>

using std::chrono::nanoseconds;

namespace {

double seconds(nanoseconds duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The motor turns only while exactly one drive line is on; with both on it stalls.
int directionOf(std::uint8_t data)
{
    const bool forward = (data & lines::mask(lines::kForwardDriveBit)) != 0;
    const bool backward = (data & lines::mask(lines::kBackwardDriveBit)) != 0;
    return int(forward) - int(backward);
}

bool switchClosed(SwitchFault fault, bool atEnd)
{
    switch (fault) {
    case SwitchFault::StuckOpen:
        return false;
    case SwitchFault::StuckClosed:
        return true;
    case SwitchFault::None:
        break;
    }
    return atEnd;
}

const SimulatorSettings& checked(const SimulatorSettings& s)
{
    if (!(s.speed > 0) || !std::isfinite(s.speed))
        throw std::invalid_argument("simulator: the motor speed must be a positive number");
    if (!std::isfinite(s.homeAngle) || !std::isfinite(s.forwardLimit) ||
        !(s.forwardLimit > s.homeAngle))
        throw std::invalid_argument("simulator: the forward limit must lie above the home angle");
    const double start = s.startAngle.value_or(s.homeAngle);
    if (!(start >= s.homeAngle && start <= s.forwardLimit))
        throw std::invalid_argument(
            "simulator: the start angle must lie between the home angle and the forward limit");
    if (s.heartbeatBit && (*s.heartbeatBit < 2 || *s.heartbeatBit > 6))
        throw std::invalid_argument("simulator: the heartbeat line must be one of d2 to d6");
    if (s.watchdog && (!s.heartbeatBit || s.watchdog->count() <= 0))
        throw std::invalid_argument(
            "simulator: a watchdog needs a heartbeat line and a time above zero");
    return s;
}

// Appends to a fixed buffer what a signal handler may write: no allocation,
// no locale, no stdio. Numbers are written as the log writes them.
class SignalSafeLine
{
public:
    void text(const char* t)
    {
        while (*t != '\0' && size_ < sizeof buffer_)
            buffer_[size_++] = *t++;
    }

    void digit(unsigned value) { text(value != 0 ? "1" : "0"); }

    void whole(unsigned long long value)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0 && size_ < sizeof buffer_)
            buffer_[size_++] = digits[--count];
    }

    // A number that is not negative, with `decimals` places, rounded.
    void fixed(double value, int decimals)
    {
        unsigned long long scale = 1;
        for (int i = 0; i < decimals; ++i)
            scale *= 10;
        if (!(value >= 0) || value > 1e12)
            value = 0;
        const auto scaled = static_cast<unsigned long long>(value * double(scale) + 0.5);
        whole(scaled / scale);
        text(".");
        unsigned long long fraction = scaled % scale;
        for (unsigned long long place = scale / 10; place > 0; place /= 10) {
            const char c[2] = {static_cast<char>('0' + fraction / place), '\0'};
            text(c);
            fraction %= place;
        }
    }

    const char* data() const { return buffer_; }
    std::size_t size() const { return size_; }

private:
    char buffer_[160] = {};
    std::size_t size_ = 0;
};

} // namespace

struct SimulatedTracker::Crossing
{
    enum class Line
    {
        Reed,
        Home,
        Limit
    };
    double angle;
    Line line;
    long long reedIndex; // for Line::Reed: the reed grid index after the crossing
    bool closed;         // for Line::Home and Line::Limit: the switch after the crossing
};

SimulatedTracker::SimulatedTracker(SimulatorSettings settings, MonotonicClock clock)
    : settings_(checked(settings)), startAngle_(settings.startAngle.value_or(settings.homeAngle)),
      clock_(std::move(clock)), startTime_(clock_()), lastTime_(startTime_),
      lastAngle_(startAngle_), segmentTime_(startTime_), segmentAngle_(startAngle_),
      lastBeat_(startTime_)
{
    // Only here: the status depends on the fault members, which are declared
    // (and so initialised) after it.
    lastStatus_ = statusAt(startAngle_);
    shownAngle_ = startAngle_;
    shownStatus_ = statusByteAt(startAngle_);
}

std::uint8_t SimulatedTracker::readByte(std::uint16_t port)
{
    const std::lock_guard lock(mutex_);
    access();
    tellWaker(false);
    if (port == kDataPort)
        return data_.load();
    if (port == kStatusPort)
        return statusByteAt(lastAngle_); // the moment of this access, as logged
    return 0;
}

void SimulatedTracker::writeByte(std::uint16_t port, std::uint8_t value)
{
    const std::lock_guard lock(mutex_);
    access();
    if (port == kDataPort)
        storeData(value);
    tellWaker(false);
}

// Only atomics, write(2) and arithmetic: this runs in signal handlers and
// beside a thread that may hold the lock for ever. The line is made on this
// stack and written at once, so it never shares a buffer with the stream's
// lines, which go out unbuffered, one write(2) each.
void SimulatedTracker::switchDriveLinesOffNow() noexcept
{
    const auto off = static_cast<std::uint8_t>(data_.load() & ~stopMask());
    data_.store(off);
    switchedOffNow_.store(true);
    const int fd = logFd_.load();
    if (fd < 0)
        return;
    const std::uint8_t status = shownStatus_.load();
    SignalSafeLine line;
    line.text("t=");
    line.fixed(seconds(clock_() - startTime_), 3);
    line.text(" clock= angle=");
    line.fixed(shownAngle_.load(), 4);
    line.text(" d0=0 d1=0 s3=");
    line.digit(status & lines::mask(lines::kReedBit));
    line.text(" s4=");
    line.digit(status & lines::mask(lines::kBackwardEndBit));
    line.text(" s5=");
    line.digit(status & lines::mask(lines::kForwardEndBit));
    line.text(" byte=");
    line.whole(off);
    if (settings_.heartbeatBit)
        line.text(" hb=0");
    line.text("\n");
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    errno = savedErrno;
}

void SimulatedTracker::setLog(std::ostream* log, const Clock* clock, int fd)
{
    const std::lock_guard lock(mutex_);
    advance();
    log_ = log;
    logClock_ = clock;
    logFd_ = log != nullptr ? fd : -1;
    logFailure_.reset();
    tellWaker(false);
}

std::optional<QString> SimulatedTracker::logFailure() const
{
    const std::lock_guard lock(mutex_);
    return logFailure_;
}

void SimulatedTracker::setWaker(Waker waker)
{
    const std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
    tellWaker(true);
}

void SimulatedTracker::catchUp()
{
    const std::lock_guard lock(mutex_);
    advance();
    // Told even when unchanged: the wake that called this has been used up,
    // and may have come a little early.
    tellWaker(true);
}

void SimulatedTracker::setReedStuck(bool stuck)
{
    const std::lock_guard lock(mutex_);
    advance();
    if (stuck && !stuckReed_)
        stuckReed_ = lastStatus_.reed;
    else if (!stuck)
        stuckReed_.reset();
    noteCurrentStatus();
    tellWaker(false);
}

void SimulatedTracker::setBackwardEndFault(SwitchFault fault)
{
    const std::lock_guard lock(mutex_);
    advance();
    backwardEndFault_ = fault;
    noteCurrentStatus();
    tellWaker(false);
}

void SimulatedTracker::setForwardEndFault(SwitchFault fault)
{
    const std::lock_guard lock(mutex_);
    advance();
    forwardEndFault_ = fault;
    noteCurrentStatus();
    tellWaker(false);
}

void SimulatedTracker::injectSecondWriter()
{
    const std::lock_guard lock(mutex_);
    secondWriterPending_ = true;
}

bool SimulatedTracker::reedStuck() const
{
    const std::lock_guard lock(mutex_);
    return stuckReed_.has_value();
}

SwitchFault SimulatedTracker::backwardEndFault() const
{
    const std::lock_guard lock(mutex_);
    return backwardEndFault_;
}

SwitchFault SimulatedTracker::forwardEndFault() const
{
    const std::lock_guard lock(mutex_);
    return forwardEndFault_;
}

bool SimulatedTracker::secondWriterPending() const
{
    const std::lock_guard lock(mutex_);
    return secondWriterPending_;
}

int SimulatedTracker::bothOnCount() const
{
    const std::lock_guard lock(mutex_);
    return bothOnCount_;
}

double SimulatedTracker::trueAngle() const
{
    const std::lock_guard lock(mutex_);
    return presentAngle();
}

bool SimulatedTracker::forwardDrive() const
{
    return driveBit(lines::kForwardDriveBit);
}

bool SimulatedTracker::backwardDrive() const
{
    return driveBit(lines::kBackwardDriveBit);
}

bool SimulatedTracker::reed() const
{
    const std::lock_guard lock(mutex_);
    return statusAt(presentAngle()).reed;
}

bool SimulatedTracker::backwardEnd() const
{
    const std::lock_guard lock(mutex_);
    return statusAt(presentAngle()).backwardEnd;
}

bool SimulatedTracker::forwardEnd() const
{
    const std::lock_guard lock(mutex_);
    return statusAt(presentAngle()).forwardEnd;
}

bool SimulatedTracker::motorPowered() const
{
    const std::lock_guard lock(mutex_);
    const std::optional<nanoseconds> cut = powerCutDue();
    return powered() && !(cut && *cut <= now());
}

bool SimulatedTracker::heartbeatBeating() const
{
    const std::lock_guard lock(mutex_);
    const std::optional<nanoseconds> stop = heartbeatStopDue();
    return stop && *stop > now();
}

int SimulatedTracker::watchdogTrips() const
{
    const std::lock_guard lock(mutex_);
    const std::optional<nanoseconds> cut = powerCutDue();
    return watchdogTrips_ + (cut && *cut <= now() ? 1 : 0);
}

std::uint8_t SimulatedTracker::statusByte() const
{
    const std::lock_guard lock(mutex_);
    return statusByteAt(presentAngle());
}

double SimulatedTracker::presentAngle() const
{
    return angleAt(now());
}

bool SimulatedTracker::driveBit(int bit) const
{
    return (data_.load() & lines::mask(bit)) != 0;
}

std::uint8_t SimulatedTracker::statusByteAt(double angle) const
{
    return byteOf(statusAt(angle));
}

std::uint8_t SimulatedTracker::byteOf(StatusLines s)
{
    return static_cast<std::uint8_t>((s.reed ? lines::mask(lines::kReedBit) : 0) |
                                     (s.backwardEnd ? lines::mask(lines::kBackwardEndBit) : 0) |
                                     (s.forwardEnd ? lines::mask(lines::kForwardEndBit) : 0));
}

nanoseconds SimulatedTracker::now() const
{
    return std::max(clock_(), lastTime_);
}

double SimulatedTracker::angleAt(nanoseconds time) const
{
    // Without power the motor stops where the watchdog cut it.
    if (const std::optional<nanoseconds> cut = powerCutDue(); cut && *cut < time)
        time = std::max(*cut, segmentTime_);
    const double travelled = settings_.speed * seconds(time - segmentTime_);
    return std::clamp(segmentAngle_ + direction_ * travelled, settings_.homeAngle,
                      settings_.forwardLimit);
}

// When, in seconds since start, the current piece of motion passed an angle on
// its way up to the time given.
double SimulatedTracker::secondsAtAngle(double angle, nanoseconds until) const
{
    const double sinceSegment = (angle - segmentAngle_) / (direction_ * settings_.speed);
    return std::clamp(seconds(segmentTime_ - startTime_) + sinceSegment,
                      seconds(lastTime_ - startTime_), seconds(until - startTime_));
}

long long SimulatedTracker::reedIndex(double angle) const
{
    return static_cast<long long>(std::floor(angle / kHalfStep));
}

SimulatedTracker::StatusLines SimulatedTracker::statusOf(long long index, bool atHome,
                                                         bool atLimit) const
{
    return {stuckReed_.value_or(index % 2 != 0), switchClosed(backwardEndFault_, atHome),
            switchClosed(forwardEndFault_, atLimit)};
}

SimulatedTracker::StatusLines SimulatedTracker::statusAt(double angle) const
{
    return statusOf(reedIndex(angle), angle <= settings_.homeAngle,
                    angle >= settings_.forwardLimit);
}

// The first moment at which the sound panel's lines differ from those at the
// last access, if the present motion gets there: the next reed edge or end
// switch on its way. Faults are left out; a change they hide logs nothing.
std::optional<nanoseconds> SimulatedTracker::nextChangeDue() const
{
    const double home = settings_.homeAngle;
    const double limit = settings_.forwardLimit;
    const double from = lastAngle_;
    double target = 0;
    if (direction_ > 0 && from < limit)
        target = from <= home ? home : std::min(double(reedIndex(from) + 1) * kHalfStep, limit);
    else if (direction_ < 0 && from > home)
        target = from >= limit ? limit : std::max(double(reedIndex(from)) * kHalfStep, home);
    else
        return std::nullopt;

    // When the present piece of motion reaches the target, rounded up to the
    // nanosecond and after the last access (leaving an end or a reed edge the
    // panel stands on happens at once). A very slow motor's change is put off
    // to a far future rather than overflow the clock's count.
    constexpr double kFarFuture = 1e9; // seconds, some thirty years
    const double secondsToTarget =
        std::min((target - segmentAngle_) / (direction_ * settings_.speed), kFarFuture);
    nanoseconds due = std::max(segmentTime_ + std::chrono::ceil<nanoseconds>(
                                                  std::chrono::duration<double>(secondsToTarget)),
                               lastTime_ + nanoseconds(1));
    // Rounding may leave the panel a hair short of the target then; a few
    // nanoseconds on it is past.
    const auto place = [this, home, limit](double angle) {
        return std::tuple(reedIndex(angle), angle <= home, angle >= limit);
    };
    const auto before = place(from);
    for (int i = 0; i < 16 && place(angleAt(due)) == before; ++i)
        due += nanoseconds(1);
    return due;
}

void SimulatedTracker::tellWaker(bool evenIfUnchanged)
{
    if (!waker_)
        return;
    const std::optional<nanoseconds> due = nextChangeDue();
    if (due == toldDue_ && !evenIfUnchanged)
        return;
    toldDue_ = due;
    if (due)
        waker_(std::max(*due - now(), nanoseconds::zero()));
    else
        waker_(std::nullopt);
}

void SimulatedTracker::access()
{
    // The lock-free path stored its byte without stopping the panel: the
    // panel stops now, and the line it logged stands for this write.
    if (switchedOffNow_.exchange(false))
        storeData(data_.load(), false);
    advance();
    if (secondWriterPending_) {
        secondWriterPending_ = false;
        storeData(data_.load() | lines::kDriveMask);
    }
}

std::optional<nanoseconds> SimulatedTracker::heartbeatStopDue() const
{
    constexpr nanoseconds kStoppedAfter = std::chrono::milliseconds(100);
    if (!settings_.heartbeatBit || !beating_)
        return std::nullopt;
    return lastBeat_ + settings_.watchdog.value_or(kStoppedAfter);
}

std::optional<nanoseconds> SimulatedTracker::powerCutDue() const
{
    if (!settings_.watchdog)
        return std::nullopt;
    return heartbeatStopDue();
}

void SimulatedTracker::advance()
{
    const nanoseconds time = now();
    // The heartbeat stopped on the way: the motion up to that moment, then
    // the stop itself (and the watchdog's cut), then the rest.
    if (const std::optional<nanoseconds> stop = heartbeatStopDue(); stop && *stop <= time) {
        advanceTo(*stop);
        heartbeatStopped();
    }
    advanceTo(time);
}

void SimulatedTracker::heartbeatStopped()
{
    beating_ = false;
    if (settings_.watchdog) {
        ++watchdogTrips_;
        segmentTime_ = lastTime_;
        segmentAngle_ = lastAngle_;
        direction_ = 0;
    }
    logLine(seconds(lastTime_ - startTime_), lastAngle_, lastStatus_);
}

void SimulatedTracker::advanceTo(nanoseconds time)
{
    const double angle = angleAt(time);
    if (log_ && angle != lastAngle_)
        logCrossings(lastAngle_, angle, time);
    // Whatever the crossings said, the lines now are those of the present angle.
    noteStatus(seconds(time - startTime_), angle, statusAt(angle));
    lastTime_ = time;
    lastAngle_ = angle;
    shownAngle_.store(angle);
    shownStatus_.store(byteOf(lastStatus_));
}

// Logs, in the order of travel, each status change between two angles of the
// current piece of motion, at the angle and time where it happened.
void SimulatedTracker::logCrossings(double from, double to, nanoseconds until)
{
    using Line = Crossing::Line;
    std::vector<Crossing> crossings;
    const double home = settings_.homeAngle;
    const double limit = settings_.forwardLimit;
    const long long fromIndex = reedIndex(from);
    const long long toIndex = reedIndex(to);
    if (to > from) {
        for (long long k = fromIndex + 1; k <= toIndex; ++k)
            crossings.push_back({double(k) * kHalfStep, Line::Reed, k, false});
        if (from <= home && to > home)
            crossings.push_back({home, Line::Home, 0, false});
        if (from < limit && to >= limit)
            crossings.push_back({limit, Line::Limit, 0, true});
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const Crossing& a, const Crossing& b) { return a.angle < b.angle; });
    } else {
        for (long long k = fromIndex; k > toIndex; --k)
            crossings.push_back({double(k) * kHalfStep, Line::Reed, k - 1, false});
        if (from > home && to <= home)
            crossings.push_back({home, Line::Home, 0, true});
        if (from >= limit && to < limit)
            crossings.push_back({limit, Line::Limit, 0, false});
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const Crossing& a, const Crossing& b) { return a.angle > b.angle; });
    }

    long long index = fromIndex;
    bool atHome = from <= home;
    bool atLimit = from >= limit;
    for (const Crossing& c : crossings) {
        switch (c.line) {
        case Line::Reed:
            index = c.reedIndex;
            break;
        case Line::Home:
            atHome = c.closed;
            break;
        case Line::Limit:
            atLimit = c.closed;
            break;
        }
        noteStatus(secondsAtAngle(c.angle, until), c.angle, statusOf(index, atHome, atLimit));
    }
}

// A fault changes the lines at once, where the panel stands.
void SimulatedTracker::noteCurrentStatus()
{
    noteStatus(seconds(lastTime_ - startTime_), lastAngle_, statusAt(lastAngle_));
}

void SimulatedTracker::noteStatus(double atSeconds, double angle, StatusLines status)
{
    if (status == lastStatus_)
        return;
    lastStatus_ = status;
    logLine(atSeconds, angle, status);
}

void SimulatedTracker::storeData(std::uint8_t value, bool log)
{
    const std::uint8_t changed = data_.load() ^ value;
    data_.store(value);
    // The heartbeat's own changes are not logged while it beats; its first
    // change after a stop is, with the power it gives back.
    const std::uint8_t beat = settings_.heartbeatBit ? lines::mask(*settings_.heartbeatBit) : 0;
    bool quiet = changed == beat && beat != 0;
    if ((changed & beat) != 0) {
        lastBeat_ = lastTime_;
        if (!beating_) {
            beating_ = true;
            quiet = false;
        }
    }
    const int direction = powered() ? directionOf(value) : 0;
    if ((value & lines::kDriveMask) == lines::kDriveMask)
        ++bothOnCount_;
    if (direction != direction_) {
        segmentTime_ = lastTime_;
        segmentAngle_ = lastAngle_;
        direction_ = direction;
    }
    if (log && !quiet)
        logLine(seconds(lastTime_ - startTime_), lastAngle_, lastStatus_);
}

void SimulatedTracker::logLine(double atSeconds, double angle, StatusLines status)
{
    if (!log_)
        return;
    const auto bit = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const QString clock = logClock_ ? logClock_->now().toString(Qt::ISODate) : QString();
    // QString::number always writes a point, whatever the locale.
    const QString line =
        QStringLiteral("t=") + QString::number(atSeconds, 'f', 3) + QStringLiteral(" clock=") +
        clock + QStringLiteral(" angle=") + QString::number(angle, 'f', 4) +
        QStringLiteral(" d0=") + bit(driveBit(lines::kForwardDriveBit)) + QStringLiteral(" d1=") +
        bit(driveBit(lines::kBackwardDriveBit)) + QStringLiteral(" s3=") + bit(status.reed) +
        QStringLiteral(" s4=") + bit(status.backwardEnd) + QStringLiteral(" s5=") +
        bit(status.forwardEnd) + QStringLiteral(" byte=") + QString::number(data_.load()) +
        heartbeatFields() + QLatin1Char('\n');
    writeLog(line);
}

QString SimulatedTracker::heartbeatFields() const
{
    QString fields;
    if (settings_.heartbeatBit)
        fields +=
            QStringLiteral(" hb=") + QString::number(driveBit(*settings_.heartbeatBit) ? 1 : 0);
    if (settings_.watchdog)
        fields += QStringLiteral(" power=") + QString::number(powered() ? 1 : 0);
    return fields;
}

// Flushed line by line: the program may be killed by a signal at any time.
void SimulatedTracker::writeLog(const QString& line)
{
    errno = 0;
    *log_ << line.toStdString() << std::flush;
    if (*log_)
        return;
    const int error = errno;
    logFailure_ =
        error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("yazılamadı");
    log_ = nullptr;
    logFd_ = -1;
}
