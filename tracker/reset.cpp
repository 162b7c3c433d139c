// Reset: the panel driven back to its home end.

#include "tracker/trackerengine.h"

#include "tracker/handlerscope.h"

#include "port/lines.h"
#include "port/mechanics.h"
#include "port/services.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

namespace {

// A reset owns the motor: whatever else was driving it, or about to, stops on
// every reset tick, and automatic run halts until the operator stops it. A
// return for the night after which the run waits for the morning (every
// unattended one, and one before sunrise), and the reset automatic run
// starts with, leave automatic run on: it starts no drive while the reset is
// under way.
void stopOtherDrives(TrackerEngine& engine)
{
    engine.ileritmr->setEnabled(false);
    engine.geritmr->setEnabled(false);
    if (!(engine.nightReturnReset && engine.waitingForMorning) && !engine.homingForAutomaticRun)
        engine.otomatikcalistirtmr->setEnabled(false);
}

} // namespace

void TrackerEngine::resetbtnClick()
{
    const HandlerScope scope(*this, Handler::ResetClick);
    refuseWhileJogging();
    runStarting();
    startReset();
}

void TrackerEngine::startReset()
{
    nightReturnReset = false;
    homingForAutomaticRun = false;
    resettmr->setEnabled(true);
}

void TrackerEngine::startNightReturn(bool beforeSunrise)
{
    startReset();
    nightReturnReset = true;
    if (beforeSunrise || services().run.unattended)
        waitingForMorning = true;
}

void TrackerEngine::resettmrTimer()
{
    const HandlerScope scope(*this, Handler::ResetTick);
    LineSnapshot lines;
    portoku(services().port, lines);
    noteLines(lines);
    if (lines.s4 == '1') {
        writeDriveLinesOff(services().port, lines);
        noteLines(lines);
        // The count is lost on the way (no reed edges are counted); the home
        // switch gives it back, and with it what a calibration jog took.
        motoraci = mechanics::kHomeAngle;
        showMotorAngle();
        reports_.clear(&jogMovedCause_);
        // The next drive counts from the reed level at home, not from the one
        // last seen where the panel stood before the reset: that would count
        // a level change the panel never made.
        sonreed = lines.s3;
        resettmr->setEnabled(false);
        display_.hideMotorState();
        stopOtherDrives(*this);
        nightReturnReset = false;
        homingForAutomaticRun = false;
        return;
    }
    // However long it takes: the home switch is the only way this drive ends
    // by itself (stopping automatic run and closing end it too).
    writeDriveLines(services().port, lines, '0', '1');
    noteLines(lines);
    stopOtherDrives(*this);
}
