#pragma once

#include "port/lines.h"
#include "port/mechanics.h"
#include "tracker/daylight.h"
#include "tracker/linewatch.h"
#include "tracker/motorwatch.h"

#include <QObject>
#include <QString>
#include <QTime>

#include <optional>
#include <utility>

class CalibrationJog;
struct Services;
class StatusReports;
class WindowTimer;

// The runs' states. The engine decides from these, never from what a button
// reads; the windows show them (runcaptions.h has the captions).
enum class ManualRunState
{
    Idle,
    Forward,          // the forward drive tick runs
    Backward,         // the backward drive tick runs
    TakenOverByReset, // a reset stopped its drive; its "Durdur" stops the reset
};

enum class AutomaticRunState
{
    Idle,
    Running,
    Halted,            // a reset stopped its timer; it stays on until stopped
    WaitingForMorning, // home for the night; it moves the panel again once the day has begun
};

// The tolerances automatic run may be given, in whole degrees, from a kept
// choice or the service's configuration: it reads the spin's text as it
// stands, 0 included, until a focus move brings it into the spin's range.
inline constexpr int kToleranceMinimum = 0;
inline constexpr int kToleranceMaximum = 10;

// What the engine reads from outside: the fields the operator types in and the
// calculation writes. Each is read afresh on every call.
class TrackerInputs
{
public:
    virtual ~TrackerInputs() = default;
    virtual QString targetText() const = 0;  // the target angle, "Saat Açısı"
    virtual QString sunriseText() const = 0; // "hh:nn AM/PM"
    virtual QString sunsetText() const = 0;
    virtual QTime clockTime() const = 0;
    // The tolerance of automatic run's forward moves, in degrees.
    virtual int tolerance() const = 0;
    // Automatic run's tick: takes the inputs (the clock's date and time) and
    // calculates, as a timer does (sun messages report only changes).
    virtual void takeInputsAndCalculate() = 0;
};

// What the engine tells the windows.
class TrackerDisplay
{
public:
    virtual ~TrackerDisplay() = default;
    virtual void showMotorAngle(long double motoraci) = 0;
    virtual void showManualRun(ManualRunState state) = 0;
    // The caption and the locks of automatic run.
    virtual void showAutomaticRun(AutomaticRunState state) = 0;
    // The monitor's row: status panel 0 and the motor pictures, on every tick.
    virtual void showLineWatch(LineWatchRow row) = 0;
    // The reset arrived home: the motor's state picture goes.
    virtual void hideMotorState() = 0;
};

// The tracker: the motor angle kept by counting the reed line's level changes,
// the daylight flag, the drive ticks and manual run, the safety monitor, reset,
// automatic run and the calibration jog, over the port. One run at a time
// moves the motor: a start while another runs is refused, except where the
// description of a run says it takes over (a reset stops a drive). It reads and tells through the
// two interfaces above and reports in status panel 1 through `reports`; it knows no window.
class TrackerEngine : public QObject
{
    Q_OBJECT

public:
    TrackerEngine(Services& services, TrackerInputs& inputs, TrackerDisplay& display,
                  StatusReports& reports, QObject* parent = nullptr);
    ~TrackerEngine() override;

    // At start: both drive lines off (d7 on), the step angle and the home angle
    // set, the reed level taken as it stands. The monitor is running.
    void FormCreate();

    // Drive ticks and manual run (tracker/drive.cpp).
    void ileritmrTimer();
    void geritmrTimer();
    void manuelcalistirClick();
    // The safety and status monitor (tracker/monitor.cpp).
    void guvenliktmrTimer();
    // Reset and automatic run (tracker/reset.cpp, tracker/automatic.cpp).
    void resetbtnClick();
    void resettmrTimer();
    void otomatikcalistirClick();
    void otomatikcalistirtmrTimer();
    // Automatic run's reset for the night: the operator's reset, marked as
    // automatic run's own. After one before sunrise, as after every one of an
    // unattended run, automatic run waits for the morning.
    void startNightReturn(bool beforeSunrise);
    // Automatic run for a panel whose angle is not known (at the program's
    // start): the button's start, refused as it is, with the reset home as
    // its first move; it follows the sun once the reset is home. Its button
    // reads "Durdur" from the start and stops the reset as it stops a move.
    // Nothing happens while automatic run is on already.
    void startAutomaticRunFromHome();

    // The calibration jog (tracker/calibrationjog.cpp).
    CalibrationJog& jog() const { return *jog_; }

    // Stops every run under way: automatic run by its own stop, the drive and
    // reset timers (the manual-run button idle again), the jog (which
    // switches its line off).
    void stopEveryRun();
    // Whether any of those runs is under way.
    bool runUnderWay() const;
    // Whether a run other than the jog is under way, or automatic run is on
    // (halted and waiting included).
    bool otherRunUnderWay() const;
    // The operator's start of a run (not a run's own start of another): the
    // jog refuses it while it runs, by throwing a HandlerError that says why.
    void refuseWhileJogging() const;
    // A run is about to start at the operator's word.
    void runStarting();

    // After each outermost handler: a port call that failed in it stops every
    // run, and the lines are held off (by the drive guard, where there is one)
    // until the operator starts a run again; status panel 1 says so. Nothing
    // resumes by itself.
    void notePortFailures();
    // Whether the lines are held off for a failing port.
    bool portFailureHeld() const { return portFailureHeld_; }
    // The cause under which status panel 1 reports it.
    const void* portFailureCause() const { return &portFailureCause_; }

    // The operator typed the panel's angle (the double click on it): motoraci
    // counts on from there.
    void typeMotorAngle(long double angle);

    // A calibration jog drove the panel without counting it: status panel 1
    // says that motoraci no longer gives the panel's angle, until a reset
    // reaches home or the operator types the angle.
    void jogMovedThePanel();
    // The cause under which status panel 1 reports it.
    const void* jogMovedCause() const { return &jogMovedCause_; }

    ManualRunState manualRunState() const;
    AutomaticRunState automaticRunState() const;

    // The target angle: the target text, read afresh on every call. A text
    // that does not convert is reported in status panel 1 until it converts
    // again, and thrown as a ReportedError.
    long double targetAngle();
    // The clock time with the sunrise and sunset texts, as the daylight rule
    // reads them; throws zenitra::invalidTime for a text that is no time.
    DaylightClock daylightClock();
    // Shows motoraci.
    void showMotorAngle();

    Services& services() const { return services_; }
    StatusReports& statusReports() const { return reports_; }
    TrackerInputs& inputs() const { return inputs_; }
    TrackerDisplay& display() const { return display_; }
    // What the monitor's motor watch has seen of the lines.
    MotorWatch& motorWatch() { return motorWatch_; }

    // The motor's step angle, set at start.
    float adimaci = 0.0F;
    // The panel's angle in degrees, kept by counting the reed line's level
    // changes; the home angle at the home end.
    long double motoraci = mechanics::kHomeAngle;
    // The reed level last seen by a drive tick (or a calibration jog).
    char sonreed = '0';
    // The daylight flag, kept by the safety monitor, read by automatic run.
    bool gunduz = false;
    // The reset under way is automatic run's return for the night.
    bool nightReturnReset = false;
    // Automatic run came home for the night (unattended, or before sunrise)
    // and moves the panel again only once the day has begun.
    bool waitingForMorning = false;
    // The reset under way is automatic run's first move: it leaves the run on.
    bool homingForAutomaticRun = false;

    // The timers, each disabled but for the monitor until its run starts.
    WindowTimer* guvenliktmr = nullptr;
    WindowTimer* ileritmr = nullptr;
    WindowTimer* geritmr = nullptr;
    WindowTimer* resettmr = nullptr;
    WindowTimer* otomatikcalistirtmr = nullptr;

    // The handlers, as the `handled` signal names them.
    enum class Handler
    {
        Monitor,
        ForwardTick,
        BackwardTick,
        ManualRunClick,
        ResetClick,
        ResetTick,
        AutomaticClick,
        AutomaticTick,
        JogClick,
        JogTick,
        Other, // a stop or a change from outside the engine's handlers
    };

    // The lines as the last handler left them: the data lines as it last
    // wrote them (or read them, where it wrote none), the end switches and the
    // reed line as it read them. A row written after a drive stops shows the
    // drive line off.
    const LineSnapshot& lastLines() const { return lastLines_; }
    void noteLines(const LineSnapshot& lines) { lastLines_ = lines; }
    // A write of both drive lines off from a fresh read of its own.
    void noteDriveLinesOff()
    {
        lastLines_.d0 = '0';
        lastLines_.d1 = '0';
    }
    // Whether the monitor's last read found both drive lines on (it switched
    // them off at once).
    bool bothDrivesFound() const { return bothDrivesFound_; }
    void noteBothDrivesFound(bool found) { bothDrivesFound_ = found; }

    // For the drive ticks and automatic run: the run states as they change.
    void setManualRunShown(bool stop);
    void setAutomaticRun(bool on);
    // Tells the display automatic run's state when it differs from the one
    // last told: a reset halts the run, the night return has it wait for
    // the morning, the morning sets it running, each inside a tick.
    void tellAutomaticRun();

signals:
    // A drive tick changed motoraci.
    void motoraciChanged();
    // A handler has run (or thrown), for whoever follows the runs.
    void handled(TrackerEngine::Handler handler);
    // The drive guard held the lines off while automatic run was on: the
    // tracker's thread did not answer (a stall, a freeze of the program),
    // and every run has stopped. From the monitor's tick that takes note,
    // once the thread runs again.
    void automaticRunStalled();

private:
    void connectTimer(WindowTimer* timer, void (TrackerEngine::*handler)());
    // The reset's drive armed; its first tick switches the line on.
    void startReset();
    friend class HandlerScope;

    Services& services_;
    TrackerInputs& inputs_;
    TrackerDisplay& display_;
    StatusReports& reports_;
    MotorWatch motorWatch_;
    LineSnapshot lastLines_;
    bool bothDrivesFound_ = false;
    // How deep in the engine's handlers the tracker's thread is: only the
    // outermost tells `handled` (a stop of every run inside the monitor's tick
    // is the monitor's).
    int handlerDepth_ = 0;
    // Whether the manual-run button reads "Durdur": a run under way, or one a
    // reset took over.
    bool manualRunShown_ = false;
    // Automatic run started and not stopped: running, halted or waiting.
    bool automaticRunOn_ = false;
    AutomaticRunState toldAutomatic_ = AutomaticRunState::Idle;
    // The cause under which a target text that does not convert is reported.
    const char targetCause_ = 0;
    CalibrationJog* jog_ = nullptr;
    // The port's failures as last counted, and whether they hold the lines off.
    int seenPortFailures_ = 0;
    bool portFailureHeld_ = false;
    bool portFailureOffWritten_ = false; // an off write has reached the port since
    const char portFailureCause_ = 0;
    const char jogMovedCause_ = 0;
    // The last target text and sunrise and sunset texts converted, and what
    // they converted to.
    std::optional<std::pair<QString, long double>> parsedTarget_;
    struct ParsedTimes
    {
        QString sunrise;
        QString sunset;
        DaylightClock clock;
    };
    std::optional<ParsedTimes> parsedTimes_;
};

// Why a run does not start now: the text of the box.
QString jogRunningRefusalText();
QString otherRunRefusalText();
