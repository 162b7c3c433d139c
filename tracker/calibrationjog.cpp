#include "tracker/calibrationjog.h"

#include "tracker/handlerscope.h"
#include "tracker/trackerengine.h"

#include "port/lines.h"
#include "port/services.h"
#include "toolkit/errors.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

#include <chrono>

namespace {

constexpr std::chrono::milliseconds kJogTick{5};
constexpr std::chrono::milliseconds kReedTick{1};

// Both drive lines off from a fresh read into the jog's snapshot.
void switchDriveOff(PortBackend& port, LineSnapshot& lines)
{
    portoku(port, lines);
    writeDriveLinesOff(port, lines);
}

} // namespace

struct CalibrationJog::Direction
{
    bool forward; // also what a start sets `ileriyon` to
    WindowTimer* CalibrationJog::*timer;
    WindowTimer* CalibrationJog::*otherTimer;
    char LineSnapshot::*endSwitch; // closed at the end it runs toward
    char d0, d1;                   // the drive lines while it runs
};

namespace {

const CalibrationJog::Direction kForwardJog{
    true, &CalibrationJog::ileritmr, &CalibrationJog::geritmr, &LineSnapshot::s5, '1', '0'};
const CalibrationJog::Direction kBackwardJog{
    false, &CalibrationJog::geritmr, &CalibrationJog::ileritmr, &LineSnapshot::s4, '0', '1'};

} // namespace

QString pulseCountText(int levelChanges)
{
    return QString::number(levelChanges / 2).rightJustified(3, u'0');
}

CalibrationJog::CalibrationJog(TrackerEngine& engine) : QObject(&engine), engine_(engine)
{
    ileritmr = new WindowTimer(QStringLiteral("jog.ileritmr"), kJogTick, this);
    geritmr = new WindowTimer(QStringLiteral("jog.geritmr"), kJogTick, this);
    reedokutmr = new WindowTimer(QStringLiteral("jog.reedokutmr"), kReedTick, this);
    connectTimer(ileritmr, &CalibrationJog::ileritmrTimer);
    connectTimer(geritmr, &CalibrationJog::geritmrTimer);
    connectTimer(reedokutmr, &CalibrationJog::reedokutmrTimer);
}

CalibrationJog::~CalibrationJog()
{
    // Nothing drives on once the engine is gone; nobody is told any more.
    if (running())
        switchDriveOff(engine_.services().port, jogLines);
}

void CalibrationJog::connectTimer(WindowTimer* timer, void (CalibrationJog::*handler)())
{
    // A tick never opens a box: one would stop its timer, and the jog's line
    // with it, until it was closed. Nothing in the jog converts a text, so
    // nothing should ever be reported.
    connect(timer, &WindowTimer::tick, this, [this, timer, handler] {
        runTick(engine_.statusReports(), timer, [&] { (this->*handler)(); });
    });
}

void CalibrationJog::setDisplay(JogDisplay* display)
{
    display_ = display;
}

void CalibrationJog::ileribtnClick()
{
    click(kForwardJog);
}

void CalibrationJog::geribtnClick()
{
    click(kBackwardJog);
}

void CalibrationJog::ileritmrTimer()
{
    tick(kForwardJog);
}

void CalibrationJog::geritmrTimer()
{
    tick(kBackwardJog);
}

bool CalibrationJog::running() const
{
    return ileritmr->isEnabled() || geritmr->isEnabled();
}

void CalibrationJog::show(const Direction& jog, bool running)
{
    bool& shown = jog.forward ? forwardShown_ : backwardShown_;
    if (shown == running)
        return;
    shown = running;
    if (display_ != nullptr)
        display_->showJogRunning(jog.forward, running);
}

void CalibrationJog::click(const Direction& jog)
{
    const HandlerScope scope(engine_, TrackerEngine::Handler::JogClick);
    // The caption is the button's state. A start only arms the timer: the
    // caption, the other button and the lines are its first tick's to set.
    if (!shownRunning(jog.forward)) {
        // Two drives on their own ticks would switch the motor to and fro
        // every few milliseconds, and the panel would run off its count.
        if ((this->*jog.otherTimer)->isEnabled() || engine_.otherRunUnderWay())
            throw zenitra::HandlerError(otherRunRefusalText());
        engine_.runStarting();
        (this->*jog.timer)->setEnabled(true);
        darbesayac = 0;
        ileriyon = jog.forward;
        return;
    }
    show(jog, false);
    (this->*jog.timer)->setEnabled(false);
    switchDriveOff(engine_.services().port, jogLines);
    engine_.noteLines(jogLines);
    reedokutmr->setEnabled(false);
}

void CalibrationJog::tick(const Direction& jog)
{
    const HandlerScope scope(engine_, TrackerEngine::Handler::JogTick);
    show(jog, true);

    PortBackend& port = engine_.services().port;
    portoku(port, jogLines);
    engine_.noteLines(jogLines);
    if (jogLines.*jog.endSwitch == '0') {
        // The second read is the one the reed-reading tick counts from. The
        // jog moves the panel without counting its angle: only the engine's
        // last reed level follows, so that its next drive counts only what
        // moved after this tick.
        portoku(port, jogLines);
        if (engine_.sonreed != jogLines.s3)
            engine_.sonreed = jogLines.s3;
        reedokutmr->setEnabled(true);
        writeDriveLines(port, jogLines, jog.d0, jog.d1);
        engine_.noteLines(jogLines);
        engine_.jogMovedThePanel();
        return;
    }
    // At its end switch; a jog started there stops here without moving.
    writeDriveLines(port, jogLines, '0', '0');
    engine_.noteLines(jogLines);
    (this->*jog.timer)->setEnabled(false);
    reedokutmr->setEnabled(false);
    show(jog, false);
}

void CalibrationJog::reedokutmrTimer()
{
    // Until it has seen a level it holds none, so its first look always
    // counts one change.
    if (ayarreed == jogLines.s3)
        return;
    ayarreed = jogLines.s3;
    ++darbesayac;
    if (display_ != nullptr)
        display_->showPulseCount(ileriyon, darbesayac);
}

void CalibrationJog::stop()
{
    // Only a jog under way has a line to switch off; with none, nothing is
    // written, so that a stop of every run after no jog leaves the port to
    // the others.
    const bool wasRunning = running();
    const HandlerScope scope(engine_, TrackerEngine::Handler::Other);
    ileritmr->setEnabled(false);
    geritmr->setEnabled(false);
    reedokutmr->setEnabled(false);
    show(kForwardJog, false);
    show(kBackwardJog, false);
    if (wasRunning) {
        switchDriveOff(engine_.services().port, jogLines);
        engine_.noteLines(jogLines);
    }
}
