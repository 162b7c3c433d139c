// Automatic run: the panel follows the sun forward through the day and is
// brought home for the night.

#include "tracker/trackerengine.h"

#include "tracker/handlerscope.h"

#include "port/lines.h"
#include "port/services.h"
#include "toolkit/windowtimer.h"
#include "tracker/daylight.h"

namespace {

// A target this far round, with the panel at its forward end, is the night side.
constexpr long double kNightThreshold = 200.0L;

// Whether the panel, if it is out, goes home for the night: judged by the
// clock and the sunrise and sunset fields of the calculation just made, not
// by the daylight flag alone, which the monitor sets only once the sun is up
// and clears at sunset, and which a sunset past midnight leaves set until
// sunrise. Empty fields mean no calculation has been made yet.
NightReturn nightReturnNow(TrackerEngine& engine, const LineSnapshot& lines)
{
    const QString sunrise = engine.inputs().sunriseText();
    const QString sunset = engine.inputs().sunsetText();
    if (sunrise.isEmpty() || sunset.isEmpty())
        return NightReturn::None;
    return nightReturnOf(engine.gunduz, engine.daylightClock(), lines.s4 == '0');
}

// Whether a run that came home to wait for the morning may move the panel
// again: the flag set inside the daylight window. The flag alone is not
// enough, since a sunset past midnight the day before leaves it set until
// sunrise.
bool morningHasCome(TrackerEngine& engine)
{
    return engine.gunduz && inDaylightWindow(engine.daylightClock());
}

} // namespace

void TrackerEngine::otomatikcalistirClick()
{
    const HandlerScope scope(*this, Handler::AutomaticClick);
    LineSnapshot lines;
    portoku(services().port, lines);
    if (automaticRunState() == AutomaticRunState::Idle) {
        refuseWhileJogging();
        runStarting();
        // The first tick decides what moves; starting writes nothing.
        waitingForMorning = false;
        setAutomaticRun(true);
        return;
    }
    setAutomaticRun(false);
    // A move under way, forward or a reset, stops where it is; motoraci keeps
    // the count it has.
    ileritmr->setEnabled(false);
    resettmr->setEnabled(false);
    homingForAutomaticRun = false;
    writeDriveLinesOff(services().port, lines);
    noteLines(lines);
}

void TrackerEngine::startAutomaticRunFromHome()
{
    const HandlerScope scope(*this, Handler::AutomaticClick);
    // The button's click would stop a run that is on.
    if (automaticRunState() != AutomaticRunState::Idle)
        return;
    otomatikcalistirClick();
    // The count begins at the home angle wherever the panel stands: only the
    // home switch makes it true. The run's ticks start no move meanwhile.
    startReset();
    homingForAutomaticRun = true;
}

void TrackerEngine::otomatikcalistirtmrTimer()
{
    const HandlerScope scope(*this, Handler::AutomaticTick);
    // The end switches as they were before this tick's calculation.
    LineSnapshot lines;
    portoku(services().port, lines);
    noteLines(lines);
    inputs_.takeInputsAndCalculate();

    // After the day the panel goes home, wherever it stopped: the last evening
    // target may lie short of the forward end switch, and the target reaches
    // the night threshold only hours after sunset, or not before midnight at
    // all in the far north. The reset halts automatic run; the operator
    // starts the next day's tracking, unless the run is unattended. A panel
    // still out before sunrise goes home too, and the run, started for the
    // day to come, waits for its morning.
    if (const NightReturn night = nightReturnNow(*this, lines); night != NightReturn::None) {
        startNightReturn(night == NightReturn::WaitForMorning);
        return;
    }
    // Only a run that waits for the morning ticks through its reset; the
    // reset owns the motor.
    if (resettmr->isEnabled())
        return;
    if (waitingForMorning) {
        if (!morningHasCome(*this))
            return;
        waitingForMorning = false;
    }
    if (!gunduz)
        return;

    // The forward tick drives on until motoraci reaches the target, so every
    // move is longer than the tolerance.
    if (targetAngle() - motoraci > inputs_.tolerance()) {
        ileritmr->setEnabled(true);
        return;
    }
    if (lines.s5 == '1' && targetAngle() >= kNightThreshold)
        startNightReturn(false);
}
