// The safety and status monitor: on every tick it answers the drive guard,
// keeps the daylight flag, then watches the lines. The line watch runs on
// every tick, whatever the fields say, since it is what switches both drive
// lines off when it finds them both on.

#include "tracker/trackerengine.h"

#include "port/driveguard.h"
#include "port/lines.h"
#include "port/services.h"
#include "toolkit/errors.h"
#include "toolkit/statusreports.h"
#include "tracker/calibrationjog.h"
#include "tracker/daylight.h"
#include "tracker/handlerscope.h"
#include "tracker/linewatch.h"
#include "tracker/stopreports.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The tick's second job: the daylight flag from the clock time, the sunrise and
// sunset fields and the target. What goes wrong here is reported in status
// panel 1 and ends only this job: the flag keeps its value and the line watch
// still runs.
void keepDaylight(TrackerEngine& engine)
{
    // Sunrise and sunset texts that are no time are reported under the flag's
    // address; the target field reports its own failures.
    const void* timesCause = &engine.gunduz;
    StatusReports& reports = engine.statusReports();
    const QString sunriseText = engine.inputs().sunriseText();
    const QString sunsetText = engine.inputs().sunsetText();
    if (sunsetText.isEmpty() || sunriseText.isEmpty()) {
        // Nothing calculated yet: the flag keeps its value.
        reports.clear(timesCause);
        return;
    }
    try {
        const DaylightClock clock = engine.daylightClock();
        reports.clear(timesCause);
        engine.gunduz =
            nextGunduz(engine.gunduz, clock, [&engine] { return engine.targetAngle(); });
    } catch (const ReportedError&) {
        // the target field has raised it, and clears it when its text converts
    } catch (const zenitra::HandlerError& error) {
        reports.raise(timesCause, error.text());
    }
}

// The tick's third job: one read of the lines; both drive lines on are
// switched off at once. Returns the lines as they stand after it.
LineSnapshot watchLines(TrackerEngine& engine)
{
    PortBackend& port = engine.services().port;
    LineSnapshot lines;
    portoku(port, lines);
    engine.noteLines(lines);
    const LineWatchRow row = lineWatchRow(lines);
    engine.display().showLineWatch(row);
    engine.noteBothDrivesFound(row == LineWatchRow::BothDrivesOn);
    if (row == LineWatchRow::BothDrivesOn) {
        writeDriveLinesOff(port, lines);
        engine.noteLines(lines);
        // A jog is the one run a second drive could have met: it stops too.
        engine.jog().stop();
    }
    return lines;
}

// The tick's last job, where the operator asked for it: a drive line on while
// the reed line has not moved for the watch's time stops every run, whichever
// it is, and switches both drive lines off. The report stays until a drive
// next starts.
void watchMotor(TrackerEngine& engine, const LineSnapshot& lines)
{
    const std::optional<std::chrono::nanoseconds> limit = engine.services().run.motorWatch;
    if (!limit)
        return;
    MotorWatch& watch = engine.motorWatch();
    const bool stalled = watch.stalled(lines, engine.services().monotonic(), *limit);
    StatusReports& reports = engine.statusReports();
    if (watch.driveStarted())
        reports.clear(&watch);
    if (!stalled)
        return;
    engine.stopEveryRun();
    driveLinesOff(engine.services().port);
    engine.noteDriveLinesOff();
    reports.raise(&watch, motorWatchStopText());
}

// The tick's first job: the word to the drive guard that the tracker's thread
// is alive. A hold the guard put on the lines while the thread did not answer
// (or while the program was stopped) is taken note of here: every run stops,
// as after a motor-watch stop, and nothing resumes by itself, automatic run
// included; an unattended program hears of a stalled automatic run.
void answerGuard(TrackerEngine& engine)
{
    DriveGuard* guard = engine.services().guard;
    if (guard == nullptr)
        return;
    guard->alive();
    StatusReports& reports = engine.statusReports();
    if (const std::optional<GuardHold> hold = guard->holdToNote()) {
        const bool automaticWasOn = engine.automaticRunState() != AutomaticRunState::Idle;
        engine.stopEveryRun();
        driveLinesOff(engine.services().port);
        engine.noteDriveLinesOff();
        guard->holdNoted();
        reports.raise(guard, guardHoldText(*hold));
        // The operator's terminal, or the log of whoever started us, hears of it too.
        if (hold->cause == GuardHold::Cause::Stall)
            std::fprintf(stderr,
                         "zenitra: the drive guard switched the drive lines off: the tracker's "
                         "thread did not answer for %.1f s; every run is stopped\n",
                         std::chrono::duration<double>(hold->silence).count());
        else
            std::fprintf(stderr,
                         "zenitra: the drive lines were switched off for SIG%s; every run is "
                         "stopped\n",
                         sigabbrev_np(hold->signalNumber));
        // An unattended program may recover from a stall (app/stallrecovery.h);
        // a stop from the terminal is the operator's.
        if (automaticWasOn && hold->cause == GuardHold::Cause::Stall)
            emit engine.automaticRunStalled();
        return;
    }
    if (engine.runUnderWay())
        reports.clear(guard);
}

// The heartbeat, where the operator asked for one: its line changes level on
// every tick, the other lines written back as the watch left them, so that a
// hardware stop keeps the motor driver powered only while the program runs.
// The way-out writes and the drive guard's hold keep it at 0.
LineSnapshot beat(TrackerEngine& engine, LineSnapshot lines)
{
    const std::optional<int> bit = engine.services().run.heartbeat;
    // A failing port stops the beat too, so that a hardware stop cuts the
    // motor's power.
    if (!bit || engine.portFailureHeld())
        return lines;
    char& line = dataLine(lines, *bit);
    line = line == '1' ? '0' : '1';
    portyaz(engine.services().port, lines);
    engine.noteLines(lines);
    return lines;
}

} // namespace

void TrackerEngine::guvenliktmrTimer()
{
    const HandlerScope scope(*this, Handler::Monitor);
    answerGuard(*this);
    keepDaylight(*this);
    watchMotor(*this, beat(*this, watchLines(*this)));
}
