// A port that starts failing while a run drives: the tracker engine without a
// window, behind the drive guard as the program wires it, on a memory port
// told to fail and on a GPIO chip whose every call answers ENODEV (a USB GPIO
// adapter pulled out). The end switches a failing port reports are the last
// ones known, so no run may go on: every run stops in the tick that met the
// failure, the lines stay off until the operator starts a run again, and
// nothing resumes by itself.

#include "port/driveguard.h"
#include "port/gpioport.h"
#include "port/lines.h"
#include "port/memoryport.h"
#include "port/services.h"
#include "support/nooninputs.h"
#include "support/scripted.h"
#include "support/unpluggablegpio.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"
#include "tracker/calibrationjog.h"
#include "tracker/runevents.h"
#include "tracker/stopreports.h"
#include "tracker/trackerengine.h"

#include <QTest>

#include <cerrno>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

struct QuietDisplay : TrackerDisplay
{
    void showMotorAngle(long double) override {}
    void showManualRun(ManualRunState) override {}
    void showAutomaticRun(AutomaticRunState) override {}
    void showLineWatch(LineWatchRow) override {}
    void hideMotorState() override {}
};

enum class Backend
{
    Memory,
    Gpio,
};

enum class Run
{
    Manual,
    Automatic,
    Reset,
    Jog,
};

// The engine over one of the failing ports, the drive guard between them.
struct Rig
{
    explicit Rig(Backend backend)
    {
        if (backend == Backend::Memory) {
            auto port = std::make_unique<MemoryPort>(0x80, 0x00);
            memory = port.get();
            failing = port.get();
            inner = std::move(port);
        } else {
            GpioLineMap map;
            map.d0.offset = 17;
            map.d1.offset = 27;
            map.s3.offset = 22;
            map.s4.offset = 23;
            map.s5.offset = 24;
            auto port = std::make_unique<GpioPort>(
                QStringLiteral("gpiochip0"), map,
                std::make_unique<UnpluggableGpio>(unplugged, std::array<std::uint8_t, 3>{0, 0, 0},
                                                  &outputSets));
            failing = port.get();
            inner = std::move(port);
        }
        guard = std::make_unique<DriveGuard>(*inner, 500ms);
        services = std::make_unique<Services>(Services{dialogs, clock, *guard});
        services->guard = guard.get();
        services->failingPort = failing;
        engine = std::make_unique<TrackerEngine>(*services, inputs, display, reports);
        engine->guvenliktmr->setEnabled(false);
        engine->FormCreate();
        engine->motoraci = 60.0L;
    }

    void start(Run run)
    {
        switch (run) {
        case Run::Manual:
            return engine->manuelcalistirClick();
        case Run::Automatic:
            return engine->otomatikcalistirClick();
        case Run::Reset:
            return engine->resetbtnClick();
        case Run::Jog:
            return engine->jog().ileribtnClick();
        }
    }

    // One round of every timer that runs, the monitor first, as the event
    // loop would run them over a few milliseconds.
    void tickAll()
    {
        TrackerEngine& e = *engine;
        e.guvenliktmrTimer();
        if (e.otomatikcalistirtmr->isEnabled())
            e.otomatikcalistirtmrTimer();
        tickDrives();
    }

    // The drive ticks alone: the tick that meets the failure.
    void tickDrives()
    {
        TrackerEngine& e = *engine;
        if (e.ileritmr->isEnabled())
            e.ileritmrTimer();
        if (e.geritmr->isEnabled())
            e.geritmrTimer();
        if (e.resettmr->isEnabled())
            e.resettmrTimer();
        if (e.jog().ileritmr->isEnabled())
            e.jog().ileritmrTimer();
    }

    // The drive lines as the backend last took them.
    bool driveOnAtThePort() const
    {
        if (memory != nullptr)
            return (memory->data() & lines::kDriveMask) != 0;
        for (auto it = outputSets.rbegin(); it != outputSets.rend(); ++it)
            return (*it)[0] != 0 || (*it)[1] != 0;
        return false;
    }

    void unplug()
    {
        if (memory != nullptr)
            memory->fail(QStringLiteral("/dev/parport0: No such device"));
        unplugged = true;
    }

    ScriptedDialogs dialogs;
    ScriptedClock clock{QDateTime(QDate(2007, 6, 21), QTime(12, 0))};
    bool unplugged = false;
    std::vector<GpioSystem::OutputLevels> outputSets;
    MemoryPort* memory = nullptr;
    FailingPort* failing = nullptr;
    std::unique_ptr<PortBackend> inner;
    std::unique_ptr<DriveGuard> guard;
    std::unique_ptr<Services> services;
    NoonInputs inputs;
    QuietDisplay display;
    QString panelText;
    StatusReports reports{[this](const QString& text) { panelText = text; }, QString()};
    std::unique_ptr<TrackerEngine> engine;
};

} // namespace

Q_DECLARE_METATYPE(Backend)
Q_DECLARE_METATYPE(Run)

class TestPortFailure : public QObject
{
    Q_OBJECT

private slots:
    void everyRunStopsInTheTickThatFails_data();
    void everyRunStopsInTheTickThatFails();
    void withoutAGuardTheEngineSwitchesTheLinesOff();
};

void TestPortFailure::everyRunStopsInTheTickThatFails_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<Run>("run");
    QTest::addColumn<QString>("ending"); // the journal's row of the run's end

    for (const auto& [backend, name] :
         {std::pair{Backend::Memory, "memory port"}, std::pair{Backend::Gpio, "GPIO, ENODEV"}}) {
        QTest::addRow("%s, manual run", name) << backend << Run::Manual << "manual-end";
        QTest::addRow("%s, automatic run", name) << backend << Run::Automatic << "automatic-stop";
        QTest::addRow("%s, reset", name) << backend << Run::Reset << "reset-end";
        QTest::addRow("%s, jog", name) << backend << Run::Jog << "jog-end";
    }
}

void TestPortFailure::everyRunStopsInTheTickThatFails()
{
    QFETCH(Backend, backend);
    QFETCH(Run, run);
    QFETCH(QString, ending);

    Rig rig(backend);
    TrackerEngine& engine = *rig.engine;
    rig.start(run);
    for (int i = 0; i < 5; ++i)
        rig.tickAll();
    QVERIFY(engine.runUnderWay());
    QVERIFY(rig.driveOnAtThePort());

    rig.unplug();
    const RunSnapshot before = runSnapshotOf(engine, true);
    rig.tickDrives();
    // In that tick: nothing runs, automatic run is off, and the journal
    // tells each end with its reason.
    QVERIFY(!engine.runUnderWay());
    QCOMPARE(engine.automaticRunState(), AutomaticRunState::Idle);
    QVERIFY(engine.portFailureHeld());
    QVERIFY(rig.panelText.startsWith(QStringLiteral("Port hatası: tüm çalışmalar durdu")));
    QVERIFY(rig.panelText.contains(rig.failing->lastError()));
    bool endTold = false;
    for (const RunEvent& event :
         runEventsBetween(before, runSnapshotOf(engine, true), TrackerEngine::Handler::Other)) {
        if (QLatin1String(journalEventName(event.event)) == ending)
            endTold = event.text == u"Port hatası";
    }
    QVERIFY2(endTold, "the run's end row says why");

    // The port answers again (the memory port; the gone GPIO chip never
    // does): the next monitor tick's off write reaches it, and nothing
    // resumes, however long the monitor runs.
    const std::size_t setsBefore = rig.outputSets.size();
    if (rig.memory != nullptr)
        rig.memory->recover();
    for (int i = 0; i < 500; ++i)
        rig.tickAll();
    QVERIFY(!engine.runUnderWay());
    if (rig.memory != nullptr) {
        QVERIFY(!rig.driveOnAtThePort());
    } else {
        // Every write tried since has the drive lines off.
        for (std::size_t i = setsBefore; i < rig.outputSets.size(); ++i)
            QVERIFY(rig.outputSets[i][0] == 0 && rig.outputSets[i][1] == 0);
    }
    // The guard holds them off meanwhile: a write that would switch one on
    // goes out without it.
    rig.guard->writeByte(kDataPort, 0x81);
    QVERIFY(!rig.driveOnAtThePort());

    // The operator's start is the word to try again: on a port that answers
    // the run drives; on one still gone it stops in its first tick again.
    engine.motoraci = 60.0L;
    engine.manuelcalistirClick();
    rig.tickAll();
    QCOMPARE(engine.runUnderWay(), rig.memory != nullptr);
    QCOMPARE(rig.driveOnAtThePort(), rig.memory != nullptr);
    QCOMPARE(engine.portFailureHeld(), rig.memory == nullptr);
    engine.stopEveryRun();
}

// The benchmarks and some tests run the engine without a guard: the engine
// then writes the lines off itself, once the port takes writes again.
void TestPortFailure::withoutAGuardTheEngineSwitchesTheLinesOff()
{
    ScriptedDialogs dialogs;
    ScriptedClock clock{QDateTime(QDate(2007, 6, 21), QTime(12, 0))};
    MemoryPort port(0x80, 0x00);
    Services services{dialogs, clock, port};
    services.failingPort = &port;
    NoonInputs inputs;
    QuietDisplay display;
    StatusReports reports{[](const QString&) {}, QString()};
    TrackerEngine engine(services, inputs, display, reports);
    engine.guvenliktmr->setEnabled(false);
    engine.FormCreate();
    engine.motoraci = 60.0L;
    engine.manuelcalistirClick();
    engine.ileritmrTimer();
    QVERIFY((port.data() & 0x01) != 0);

    port.fail(QStringLiteral("EIO"));
    engine.ileritmrTimer();
    QVERIFY(!engine.runUnderWay());
    QVERIFY((port.data() & 0x01) != 0); // nothing reached the port
    port.recover();
    engine.guvenliktmrTimer();
    QCOMPARE(int(port.data()), 0x80);
    for (int i = 0; i < 100; ++i)
        engine.guvenliktmrTimer();
    QCOMPARE(int(port.data()), 0x80);
    QVERIFY(!engine.runUnderWay());
}

QTEST_GUILESS_MAIN(TestPortFailure)
#include "tst_portfailure.moc"
