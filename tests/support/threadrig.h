#pragma once

#include "port/driveguard.h"
#include "port/services.h"
#include "port/simulatedtracker.h"
#include "support/scripted.h"
#include "toolkit/errors.h"
#include "toolkit/mailbox.h"
#include "toolkit/statusreports.h"
#include "tracker/displayrelay.h"
#include "tracker/enginehost.h"
#include "tracker/engineinputs.h"
#include "tracker/enginethread.h"
#include "tracker/trackerengine.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>

#include <chrono>
#include <memory>

// What the windows would show, on the test's thread.
struct RigShown : TrackerDisplay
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

// The program's wiring, without a window: the engine made here and moved to
// a thread of its own, on the simulated tracker in real time behind the
// drive guard. The test's thread plays the windows.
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
        if (retire())
            return;
        // Not ours to destroy while its thread runs it.
        (void)toEngine.release();
        (void)engine.release();
    }

    // Every run stopped and the engine handed back to the test's thread;
    // whether its thread ended.
    bool retire()
    {
        if (retired)
            return true;
        retired =
            thread.retire(*engine, *toEngine, QThread::currentThread(), std::chrono::seconds(1));
        return retired;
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
    RigShown shown;
    DisplayRelay relay;
    std::unique_ptr<EngineInputs> inputs;
    std::unique_ptr<TrackerEngine> engine;
    std::unique_ptr<Mailbox> toEngine;
    bool retired = false;
};

// The rig as the host the program's parts reach the engine through, as the
// service's holder is one.
class ThreadRigHost : public EngineHost
{
public:
    explicit ThreadRigHost(ThreadRig& rig) : rig_(rig) {}

    TrackerEngine& engine() const override { return *rig_.engine; }
    EngineInputs& engineInputs() const override { return *rig_.inputs; }
    StatusReports& statusReports() override { return rig_.reports; }
    const void* sunMessagesCause() override { return &rig_.reports; }
    void toEngine(std::function<void()> work) override
    {
        rig_.toEngine->runOrPost([work = std::move(work)] {
            try {
                work();
            } catch (const zenitra::HandlerError&) {
                // The box nobody is there to click.
            }
        });
    }
    bool retireEngine() override { return rig_.retire(); }

private:
    ThreadRig& rig_;
};
