// The tracker engine on a thread of its own, as the program runs it: the
// commands go in through its mailbox, what it tells comes back through the
// display relay, and the test's thread plays the windows, which may stall. On
// the simulated tracker in real time, behind the drive guard.

#include "support/threadrig.h"
#include "toolkit/windowtimer.h"
#include "tracker/calibrationjog.h"

#include <QTest>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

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
