// The tracker engine on a thread of its own, as the program runs it: the
// commands go in through its mailbox, what it tells comes back through the
// display relay, and the test's thread plays the windows, which may stall. On
// the simulated tracker in real time, behind the drive guard.

#include "port/driveguard.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "support/scripted.h"
#include "toolkit/mailbox.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"
#include "tracker/displayrelay.h"
#include "tracker/engineinputs.h"
#include "tracker/enginethread.h"
#include "tracker/trackerengine.h"

#include <QTest>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {

// What the windows would show, on the test's thread.
struct Shown : TrackerDisplay
{
    long double motoraci = 0;
    ManualRunState manual = ManualRunState::Idle;
    int manualChanges = 0;
    void showMotorAngle(long double angle) override { motoraci = angle; }
    void showManualRun(ManualRunState state) override
    {
        manual = state;
        ++manualChanges;
    }
    void showAutomaticRun(AutomaticRunState) override {}
    void showLineWatch(LineWatchRow) override {}
    void hideMotorState() override {}
};

// The program's wiring, without a window: the engine made here and moved.
struct ThreadRig
{
    ThreadRig()
        : guard(tracker, DriveGuard::kDefaultGuardTime),
          thread(guard.priority()), services{dialogs, clock, guard}, relay(toWindows, shown)
    {
        services.guard = &guard;
        thread.startAndWait();
        inputs = std::make_unique<EngineInputs>(clock, reports, &reports);
        engine = std::make_unique<TrackerEngine>(services, *inputs, relay, reports);
        toEngine = std::make_unique<Mailbox>(engine.get());
        engine->moveToThread(&thread);
        toEngine->post([this] { engine->FormCreate(); });
    }

    ~ThreadRig()
    {
        if (thread.retire(*engine, *toEngine, QThread::currentThread(), 1s))
            return;
        // Not ours to destroy while its thread runs it.
        (void)toEngine.release();
        (void)engine.release();
    }

    // Runs the windows' side until `done` holds or `limit` passes.
    template <typename Done> bool showUntil(Done done, std::chrono::milliseconds limit)
    {
        const QDeadlineTimer deadline(limit);
        while (!done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            relay.showLatest();
        }
        return done();
    }

    ScriptedDialogs dialogs;
    ScriptedClock clock{QDateTime(QDate(2007, 6, 21), QTime(12, 0))};
    SimulatedTracker tracker;
    DriveGuard guard;
    EngineThread thread;
    Services services;
    StatusReports reports{[](const QString&) {}, QString()};
    QObject windows;
    Mailbox toWindows{&windows};
    Shown shown;
    DisplayRelay relay;
    std::unique_ptr<EngineInputs> inputs;
    std::unique_ptr<TrackerEngine> engine;
    std::unique_ptr<Mailbox> toEngine;
};

} // namespace

class TestEngineThread : public QObject
{
    Q_OBJECT

private slots:
    void aManualRunStopsAtItsTargetWhileTheWindowsStall();
    void aStartTheEngineRefusesComesBack();
    void retiredTheEngineIsTheCallersAndStill();
};

void TestEngineThread::aManualRunStopsAtItsTargetWhileTheWindowsStall()
{
    // From home (24°) at 3°/s to 30°: two seconds of travel, one of them
    // with the windows' thread asleep, twice the drive guard's time.
    ThreadRig rig;
    rig.toEngine->post([&rig] {
        rig.inputs->setTargetText(QStringLiteral("30"));
        rig.engine->manuelcalistirClick();
    });
    QVERIFY(rig.showUntil([&] { return rig.shown.manual == ManualRunState::Forward; }, 5s));
    std::this_thread::sleep_for(1s);
    QVERIFY(rig.showUntil(
        [&] { return rig.shown.manual == ManualRunState::Idle && !rig.tracker.forwardDrive(); },
        10s));

    QCOMPARE(rig.guard.trips(), 0);
    const double stop = rig.tracker.trueAngle();
    QVERIFY2(stop >= 30.0 && stop < 30.0 + 2 * mechanics::kStepAngle,
             qPrintable(QString::number(stop)));
    // What the windows show once they run again is the engine's count.
    QVERIFY(rig.showUntil([&] { return std::fabs(double(rig.shown.motoraci) - stop) < 1.0; }, 2s));
    QCOMPARE(rig.shown.manualChanges, 2);
}

void TestEngineThread::aStartTheEngineRefusesComesBack()
{
    // The jog runs: a manual run's start is refused on the engine's thread,
    // and the refusal's text reaches the windows' thread whole.
    ThreadRig rig;
    auto refusal = std::make_shared<QString>();
    rig.toEngine->post([&rig, refusal] {
        rig.engine->jog().ileribtnClick();
        try {
            rig.engine->manuelcalistirClick();
        } catch (const zenitra::HandlerError& error) {
            rig.toWindows.post([refusal, text = error.text()] { *refusal = text; });
        }
        rig.engine->jog().stop();
    });
    QVERIFY(rig.showUntil([&] { return !refusal->isEmpty(); }, 5s));
    QCOMPARE(*refusal, jogRunningRefusalText());
    QCOMPARE(rig.shown.manualChanges, 0);
}

void TestEngineThread::retiredTheEngineIsTheCallersAndStill()
{
    ThreadRig rig;
    rig.toEngine->post([&rig] {
        rig.inputs->setTargetText(QStringLiteral("150"));
        rig.engine->manuelcalistirClick();
    });
    QVERIFY(rig.showUntil([&] { return rig.tracker.forwardDrive(); }, 5s));
    QVERIFY(rig.thread.retire(*rig.engine, *rig.toEngine, QThread::currentThread(), 1s));

    // Every run stopped on its way out, nothing ticks any more, and the
    // engine answers on this thread.
    QCOMPARE(rig.engine->thread(), QThread::currentThread());
    QVERIFY(!rig.tracker.forwardDrive());
    QVERIFY(!rig.engine->runUnderWay());
    QVERIFY(!rig.engine->guvenliktmr->isEnabled());
    const double stood = rig.tracker.trueAngle();
    QTest::qWait(100);
    QCOMPARE(rig.tracker.trueAngle(), stood);
}

QTEST_GUILESS_MAIN(TestEngineThread)
#include "tst_enginethread.moc"
