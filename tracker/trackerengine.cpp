#include "tracker/trackerengine.h"

#include "tracker/calibrationjog.h"
#include "tracker/handlerscope.h"
#include "tracker/stopreports.h"

#include "port/driveguard.h"
#include "port/failingport.h"
#include "port/lines.h"
#include "port/services.h"
#include "toolkit/errors.h"
#include "toolkit/numbers.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kSafetyTick{1};
constexpr std::chrono::milliseconds kForwardTick{5};
constexpr std::chrono::milliseconds kBackwardTick{2};
constexpr std::chrono::milliseconds kResetTick{2};
constexpr std::chrono::milliseconds kAutomaticTick{2};

} // namespace

TrackerEngine::TrackerEngine(Services& services, TrackerInputs& inputs, TrackerDisplay& display,
                             StatusReports& reports, QObject* parent)
    : QObject(parent), services_(services), inputs_(inputs), display_(display), reports_(reports)
{
    guvenliktmr = new WindowTimer(QStringLiteral("guvenliktmr"), kSafetyTick, this);
    ileritmr = new WindowTimer(QStringLiteral("ileritmr"), kForwardTick, this);
    geritmr = new WindowTimer(QStringLiteral("geritmr"), kBackwardTick, this);
    resettmr = new WindowTimer(QStringLiteral("resettmr"), kResetTick, this);
    otomatikcalistirtmr =
        new WindowTimer(QStringLiteral("otomatikcalistirtmr"), kAutomaticTick, this);
    connectTimer(guvenliktmr, &TrackerEngine::guvenliktmrTimer);
    connectTimer(ileritmr, &TrackerEngine::ileritmrTimer);
    connectTimer(geritmr, &TrackerEngine::geritmrTimer);
    connectTimer(resettmr, &TrackerEngine::resettmrTimer);
    connectTimer(otomatikcalistirtmr, &TrackerEngine::otomatikcalistirtmrTimer);
    jog_ = new CalibrationJog(*this);
    // The monitor runs from start-up to the end; the others wait for their operations.
    guvenliktmr->setEnabled(true);
}

TrackerEngine::~TrackerEngine()
{
    // First, while the engine is whole: a jog under way switches its line off.
    delete jog_;
}

void TrackerEngine::connectTimer(WindowTimer* timer, void (TrackerEngine::*handler)())
{
    // What goes wrong in a tick is reported in status panel 1, never in a box.
    connect(timer, &WindowTimer::tick, this,
            [this, timer, handler] { runTick(reports_, timer, [&] { (this->*handler)(); }); });
}

void TrackerEngine::FormCreate()
{
    // Whatever the port held before we started, the motor stands still now.
    LineSnapshot lines;
    portoku(services_.port, lines);
    lines.d7 = '1';
    writeDriveLinesOff(services_.port, lines);
    adimaci = mechanics::kStepAngle;
    motoraci = mechanics::kHomeAngle;
    showMotorAngle();
    sonreed = lines.s3;
}

long double TrackerEngine::targetAngle()
{
    const QString text = inputs_.targetText();
    // Read on every tick of three timers: converted again only when it changed.
    if (parsedTarget_ && text == parsedTarget_->first) {
        reports_.clear(&targetCause_);
        return parsedTarget_->second;
    }
    try {
        const long double target = zenitra::textToFloat(text);
        parsedTarget_.emplace(text, target);
        reports_.clear(&targetCause_);
        return target;
    } catch (const zenitra::ConversionError& error) {
        reports_.raise(&targetCause_, error.text());
        throw ReportedError(error.text());
    }
}

DaylightClock TrackerEngine::daylightClock()
{
    const QString sunrise = inputs_.sunriseText();
    const QString sunset = inputs_.sunsetText();
    // The monitor asks a thousand times a second: the texts are converted
    // again only when they changed (a text that is no time throws each time).
    if (!parsedTimes_ || parsedTimes_->sunrise != sunrise || parsedTimes_->sunset != sunset)
        parsedTimes_ = ParsedTimes{sunrise, sunset, daylightClockOf(QTime(0, 0), sunrise, sunset)};
    DaylightClock clock = parsedTimes_->clock;
    clock.now = zenitra::hoursOf(inputs_.clockTime());
    return clock;
}

void TrackerEngine::showMotorAngle()
{
    display_.showMotorAngle(motoraci);
}

ManualRunState TrackerEngine::manualRunState() const
{
    if (!manualRunShown_)
        return ManualRunState::Idle;
    if (ileritmr->isEnabled())
        return ManualRunState::Forward;
    if (geritmr->isEnabled())
        return ManualRunState::Backward;
    // Still shown with both drive timers off: stopOtherDrives disabled them and left the flag set.
    return ManualRunState::TakenOverByReset;
}

AutomaticRunState TrackerEngine::automaticRunState() const
{
    if (!automaticRunOn_)
        return AutomaticRunState::Idle;
    // Tested before waitingForMorning, which has no bearing on the state while the timer is off.
    if (!otomatikcalistirtmr->isEnabled())
        return AutomaticRunState::Halted;
    return waitingForMorning ? AutomaticRunState::WaitingForMorning : AutomaticRunState::Running;
}

void TrackerEngine::setManualRunShown(bool stop)
{
    // Every drive tick says so: the window hears only of a change.
    if (manualRunShown_ == stop)
        return;
    // The flag changes first, since manualRunState derives from it what the window is told.
    manualRunShown_ = stop;
    display_.showManualRun(manualRunState());
}

void TrackerEngine::setAutomaticRun(bool on)
{
    automaticRunOn_ = on;
    otomatikcalistirtmr->setEnabled(on);
    tellAutomaticRun();
}

void TrackerEngine::tellAutomaticRun()
{
    const AutomaticRunState state = automaticRunState();
    if (state == toldAutomatic_)
        return;
    toldAutomatic_ = state;
    display_.showAutomaticRun(state);
}

void TrackerEngine::stopEveryRun()
{
    const HandlerScope scope(*this, Handler::Other);
    if (automaticRunOn_)
        otomatikcalistirClick();
    ileritmr->setEnabled(false);
    geritmr->setEnabled(false);
    resettmr->setEnabled(false);
    setManualRunShown(false);
    jog_->stop();
}

bool TrackerEngine::runUnderWay() const
{
    return ileritmr->isEnabled() || geritmr->isEnabled() || resettmr->isEnabled() ||
           otomatikcalistirtmr->isEnabled() || jog_->running();
}

bool TrackerEngine::otherRunUnderWay() const
{
    return ileritmr->isEnabled() || geritmr->isEnabled() || resettmr->isEnabled() ||
           manualRunState() != ManualRunState::Idle ||
           automaticRunState() != AutomaticRunState::Idle;
}

void TrackerEngine::refuseWhileJogging() const
{
    if (jog_->running())
        throw zenitra::HandlerError(jogRunningRefusalText());
}

void TrackerEngine::runStarting()
{
    // The operator's start is the word that the port may be tried again.
    if (!portFailureHeld_)
        return;
    portFailureHeld_ = false;
    reports_.clear(&portFailureCause_);
    if (services_.guard != nullptr)
        services_.guard->release();
}

void TrackerEngine::notePortFailures()
{
    const FailingPort* port = services_.failingPort;
    if (port == nullptr)
        return;
    // Once held, a port that goes on failing on every monitor tick changes
    // nothing more until the operator starts a run.
    if (port->failureCount() != seenPortFailures_ && !portFailureHeld_) {
        portFailureHeld_ = true;
        portFailureOffWritten_ = false;
        stopEveryRun();
        // The end switches read from a failing port are the last ones known:
        // no drive may trust them. The guard keeps every write off, the
        // heartbeat's included, so that a hardware stop cuts the motor's
        // power too.
        if (services_.guard != nullptr)
            services_.guard->holdUntilReleased();
        reports_.raise(&portFailureCause_, portFailureStopText(port->lastError()));
    }
    // The off write is tried after every handler until one reaches the port:
    // one that came back after a failure may still have a drive line on.
    if (portFailureHeld_ && !portFailureOffWritten_) {
        const int before = port->failureCount();
        driveLinesOff(services_.port);
        noteDriveLinesOff();
        portFailureOffWritten_ = port->failureCount() == before;
    }
    seenPortFailures_ = port->failureCount();
}

void TrackerEngine::typeMotorAngle(long double angle)
{
    motoraci = angle;
    showMotorAngle();
    reports_.clear(&jogMovedCause_);
}

void TrackerEngine::jogMovedThePanel()
{
    // Every driving tick of a jog says so; a report already standing stays
    // where it is among the others.
    if (!reports_.holds(&jogMovedCause_))
        reports_.raise(&jogMovedCause_, jogMovedText());
}

QString jogRunningRefusalText()
{
    return QStringLiteral("Motor ayarı sürüyor: önce Ayarlar penceresindeki \"Durdur\" ile "
                          "durdurun.");
}

QString otherRunRefusalText()
{
    return QStringLiteral("Başka bir çalışma sürüyor: motor ayarı için önce onu durdurun.");
}
