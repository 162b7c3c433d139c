// The tracker engine without a window: its run states over a sequence of
// commands and ticks, on the simulated tracker, with the inputs and the
// display a few lines each. The run states are values the engine keeps; a
// window shows them as captions and locks, and this test reads them whole.

#include "port/lines.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "support/nooninputs.h"
#include "support/scripted.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"
#include "tracker/runcaptions.h"
#include "tracker/trackerengine.h"

#include <QTest>

#include <chrono>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What a window would show: the captions, from the states it is told, and
// automatic run's state itself, which the caption does not tell apart.
struct Display : TrackerDisplay
{
    QString manualCaption = manualRunCaption(ManualRunState::Idle);
    QString automaticCaption = automaticRunCaption(AutomaticRunState::Idle);
    AutomaticRunState automaticTold = AutomaticRunState::Idle;
    void showMotorAngle(long double) override {}
    void showManualRun(ManualRunState state) override { manualCaption = manualRunCaption(state); }
    void showAutomaticRun(AutomaticRunState state) override
    {
        automaticCaption = automaticRunCaption(state);
        automaticTold = state;
    }
    void showLineWatch(LineWatchRow) override {}
    void hideMotorState() override {}
};

enum class Step
{
    ManualClick,
    ForwardTick,
    BackwardTick,
    ResetClick,
    ResetTick,
    AutomaticClick,
    // Automatic run's tick found the panel out before sunrise.
    NightReturnBeforeSunrise,
    // Automatic run started for a panel whose angle is not known.
    AutomaticFromHome,
    // Reset ticks until the home switch ends the reset.
    ResetHome,
};

// The engine on a panel at 60°, the motor clock stepped by each tick.
struct Rig
{
    Rig()
        : tracker(panel(), [this] { return motorTime; }), services{dialogs, clock, tracker},
          engine(services, inputs, display, reports)
    {
        engine.guvenliktmr->setEnabled(false);
        engine.FormCreate();
        engine.motoraci = 60.0L;
    }

    static SimulatorSettings panel()
    {
        SimulatorSettings settings;
        settings.startAngle = 60.0;
        return settings;
    }

    void run(Step step)
    {
        const auto tick = [this](WindowTimer* timer, void (TrackerEngine::*handler)()) {
            motorTime += timer->interval();
            (engine.*handler)();
        };
        switch (step) {
        case Step::ManualClick:
            return engine.manuelcalistirClick();
        case Step::ForwardTick:
            return tick(engine.ileritmr, &TrackerEngine::ileritmrTimer);
        case Step::BackwardTick:
            return tick(engine.geritmr, &TrackerEngine::geritmrTimer);
        case Step::ResetClick:
            return engine.resetbtnClick();
        case Step::ResetTick:
            return tick(engine.resettmr, &TrackerEngine::resettmrTimer);
        case Step::AutomaticClick:
            return engine.otomatikcalistirClick();
        case Step::NightReturnBeforeSunrise:
            return engine.startNightReturn(true);
        case Step::AutomaticFromHome:
            return engine.startAutomaticRunFromHome();
        case Step::ResetHome:
            for (int i = 0; i < 100000 && engine.resettmr->isEnabled(); ++i)
                tick(engine.resettmr, &TrackerEngine::resettmrTimer);
            return;
        }
    }

    bool driving() const { return tracker.forwardDrive() || tracker.backwardDrive(); }

    ScriptedDialogs dialogs;
    ScriptedClock clock{QDateTime(QDate(2007, 6, 21), QTime(12, 0))};
    std::chrono::nanoseconds motorTime{0};
    SimulatedTracker tracker;
    Services services;
    NoonInputs inputs;
    Display display;
    StatusReports reports{[](const QString&) {}, QString()};
    TrackerEngine engine;
};

} // namespace

Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(ManualRunState)
Q_DECLARE_METATYPE(AutomaticRunState)

class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void runStates_data();
    void runStates();
};

void TestEngine::runStates_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<std::vector<Step>>("steps");
    QTest::addColumn<ManualRunState>("manual");
    QTest::addColumn<AutomaticRunState>("automatic");
    QTest::addColumn<bool>("driving");

    using M = ManualRunState;
    using A = AutomaticRunState;
    const QString ahead = QStringLiteral("100");
    const QString behind = QStringLiteral("30");
    const auto row = [](const char* name, const QString& target, std::vector<Step> steps, M manual,
                        A automatic, bool driving) {
        QTest::newRow(name) << target << steps << manual << automatic << driving;
    };

    // A click only starts the drive's timer: its first tick shows the run.
    row("manual run clicked", ahead, {Step::ManualClick}, M::Idle, A::Idle, false);
    row("forward drive's first tick", ahead, {Step::ManualClick, Step::ForwardTick}, M::Forward,
        A::Idle, true);
    row("backward drive's first tick", behind, {Step::ManualClick, Step::BackwardTick}, M::Backward,
        A::Idle, true);
    row("manual run stopped", ahead, {Step::ManualClick, Step::ForwardTick, Step::ManualClick},
        M::Idle, A::Idle, false);
    // A reset stops the drive's timer and leaves the run shown: its "Durdur"
    // now stops the reset.
    row("reset takes over", ahead,
        {Step::ManualClick, Step::ForwardTick, Step::ResetClick, Step::ResetTick},
        M::TakenOverByReset, A::Idle, true);
    row("its Durdur stops the reset", ahead,
        {Step::ManualClick, Step::ForwardTick, Step::ResetClick, Step::ResetTick,
         Step::ManualClick},
        M::Idle, A::Idle, false);
    row("automatic run on", ahead, {Step::AutomaticClick}, M::Idle, A::Running, false);
    // Automatic run drives forward with the manual-run button idle; a manual
    // run's backward drive that goes on under it still shows.
    row("automatic run's forward move", ahead, {Step::AutomaticClick, Step::ForwardTick}, M::Idle,
        A::Running, true);
    row("backward drive under automatic run", behind,
        {Step::ManualClick, Step::AutomaticClick, Step::BackwardTick}, M::Backward, A::Running,
        true);
    row("a reset halts automatic run", ahead,
        {Step::AutomaticClick, Step::ResetClick, Step::ResetTick}, M::Idle, A::Halted, true);
    row("halted automatic run stopped", ahead,
        {Step::AutomaticClick, Step::ResetClick, Step::ResetTick, Step::AutomaticClick}, M::Idle,
        A::Idle, false);
    // Its own return for the night leaves it on and ticking, waiting.
    row("night return before sunrise waits for the morning", ahead,
        {Step::AutomaticClick, Step::NightReturnBeforeSunrise, Step::ResetTick}, M::Idle,
        A::WaitingForMorning, true);
    row("waiting run stopped", ahead,
        {Step::AutomaticClick, Step::NightReturnBeforeSunrise, Step::ResetTick,
         Step::AutomaticClick},
        M::Idle, A::Idle, false);
    // Started from a panel whose angle is not known: its reset home leaves it
    // running, its Durdur stops the reset, and once home an operator's reset
    // halts it as any other.
    row("automatic run from home resets first", ahead, {Step::AutomaticFromHome, Step::ResetTick},
        M::Idle, A::Running, true);
    row("its Durdur stops its reset", ahead,
        {Step::AutomaticFromHome, Step::ResetTick, Step::AutomaticClick}, M::Idle, A::Idle, false);
    row("home, it runs on", ahead, {Step::AutomaticFromHome, Step::ResetHome}, M::Idle, A::Running,
        false);
    row("a later reset halts it", ahead,
        {Step::AutomaticFromHome, Step::ResetHome, Step::ResetClick, Step::ResetTick}, M::Idle,
        A::Halted, false);
    // Not the button's click, which would stop the run.
    row("on already, it stays on", ahead, {Step::AutomaticClick, Step::AutomaticFromHome}, M::Idle,
        A::Running, false);
}

void TestEngine::runStates()
{
    QFETCH(QString, target);
    QFETCH(std::vector<Step>, steps);
    QFETCH(ManualRunState, manual);
    QFETCH(AutomaticRunState, automatic);
    QFETCH(bool, driving);

    Rig rig;
    rig.inputs.target = target;
    for (Step step : steps)
        rig.run(step);

    QCOMPARE(rig.engine.manualRunState(), manual);
    QCOMPARE(rig.engine.automaticRunState(), automatic);
    QCOMPARE(rig.driving(), driving);
    // What the window was last told is the state, and its caption.
    QCOMPARE(rig.display.manualCaption, manualRunCaption(manual));
    QCOMPARE(rig.display.automaticCaption, automaticRunCaption(automatic));
    QCOMPARE(rig.display.automaticTold, automatic);
    QCOMPARE(rig.tracker.bothOnCount(), 0);
}

QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
