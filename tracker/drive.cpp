// The drive ticks and manual run.

#include "tracker/trackerengine.h"

#include "tracker/handlerscope.h"

#include "port/lines.h"
#include "port/services.h"
#include "toolkit/errors.h"
#include "toolkit/windowtimer.h"

#include <cmath>

namespace {

// Manual run moves the panel only when the target is more than this far off.
constexpr long double kManualRunDeadBand = 1.0L;

bool below(long double angle, long double target)
{
    return angle < target;
}

bool above(long double angle, long double target)
{
    return angle > target;
}

// What tells the forward and the backward drive tick apart. The tick itself is
// one algorithm, driveTick below.
struct Drive
{
    WindowTimer* TrackerEngine::*timer; // its own timer, the one its stop disables
    char LineSnapshot::*endSwitch;      // closed at the end it drives toward
    int sign;                           // +1: each reed change adds half a step; -1: takes it off
    // The backward tick shows manual run under way even under automatic run,
    // the forward tick only outside it: automatic run drives forward with the
    // manual-run button idle.
    bool stopCaptionUnderAutomaticRun;
    bool (*shortOfTarget)(long double angle, long double target); // keeps driving while true
    char d0, d1;                                                  // the drive lines while it drives
};

constexpr Drive kForward{&TrackerEngine::ileritmr, &LineSnapshot::s5, +1, false, below, '1', '0'};
constexpr Drive kBackward{&TrackerEngine::geritmr, &LineSnapshot::s4, -1, true, above, '0', '1'};

// One level change of the reed line is half a step, taken in extended precision.
long double halfStep(float stepAngle)
{
    return static_cast<long double>(stepAngle) / 2;
}

// Ends the drive in this tick: its own timer off, the manual-run button idle,
// both drive lines off and the other lines written back as `lines` read them.
void stopDrive(TrackerEngine& engine, const Drive& drive, LineSnapshot& lines)
{
    (engine.*drive.timer)->setEnabled(false);
    engine.setManualRunShown(false);
    writeDriveLinesOff(engine.services().port, lines);
    engine.noteLines(lines);
}

void driveTick(TrackerEngine& engine, const Drive& drive)
{
    PortBackend& port = engine.services().port;
    if (drive.stopCaptionUnderAutomaticRun || engine.automaticRunState() == AutomaticRunState::Idle)
        engine.setManualRunShown(true);

    LineSnapshot lines;
    portoku(port, lines);
    engine.noteLines(lines);
    // At the end it drives toward, the drive stops before the target is read,
    // so that a target that does not convert cannot keep the motor on there.
    if (lines.*drive.endSwitch != '0') {
        stopDrive(engine, drive, lines);
        return;
    }

    portoku(port, lines);
    // One sample of the reed line per tick: both rising and falling levels
    // count, at most one change per tick.
    if (engine.sonreed != lines.s3) {
        engine.sonreed = lines.s3;
        engine.motoraci += drive.sign * halfStep(engine.adimaci);
        engine.showMotorAngle();
        emit engine.motoraciChanged();
    }

    long double target = 0.0L;
    try {
        target = engine.targetAngle();
    } catch (const zenitra::HandlerError&) {
        // Without a target the motor must not run on: stop, then let the tick
        // report the error (once, in the status bar, however often it recurs).
        stopDrive(engine, drive, lines);
        throw;
    }
    if (drive.shortOfTarget(engine.motoraci, target)) {
        writeDriveLines(port, lines, drive.d0, drive.d1);
        engine.noteLines(lines);
    } else
        stopDrive(engine, drive, lines);
}

} // namespace

void TrackerEngine::ileritmrTimer()
{
    const HandlerScope scope(*this, Handler::ForwardTick);
    driveTick(*this, kForward);
}

void TrackerEngine::geritmrTimer()
{
    const HandlerScope scope(*this, Handler::BackwardTick);
    driveTick(*this, kBackward);
}

void TrackerEngine::manuelcalistirClick()
{
    const HandlerScope scope(*this, Handler::ManualRunClick);
    LineSnapshot lines;
    portoku(services().port, lines);
    const auto stopManualRun = [&] {
        ileritmr->setEnabled(false);
        geritmr->setEnabled(false);
        setManualRunShown(false);
        writeDriveLinesOff(services().port, lines);
        noteLines(lines);
    };

    // A run under way, or one a reset took over: the button reads "Durdur",
    // and a button that says so stops the motor. The reset ends where the
    // panel is, and motoraci keeps its count (the reset counts no reed
    // changes) until a reset next reaches home.
    if (manualRunState() != ManualRunState::Idle) {
        resettmr->setEnabled(false);
        stopManualRun();
        return;
    }
    refuseWhileJogging();
    const long double target = targetAngle();
    runStarting();
    if (std::fabs(target - motoraci) <= kManualRunDeadBand) {
        stopManualRun();
        return;
    }
    // The started timer's first tick sets the caption and switches its line on.
    if (motoraci < target) {
        ileritmr->setEnabled(true);
        geritmr->setEnabled(false);
    } else {
        geritmr->setEnabled(true);
        ileritmr->setEnabled(false);
    }
}
