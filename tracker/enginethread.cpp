#include "tracker/enginethread.h"

#include "port/lines.h"
#include "port/services.h"
#include "toolkit/mailbox.h"
#include "toolkit/signalstack.h"
#include "tracker/trackerengine.h"

#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>

EngineThread::EngineThread(RealtimeOutcome guard, QObject* parent)
    : QThread(parent), guard_(std::move(guard)), priority_(asked_.get_future().share())
{
    setObjectName(QStringLiteral("zenitra-engine"));
}

EngineThread::~EngineThread()
{
    quit();
    if (!wait(QDeadlineTimer(kEndLimit))) {
        // A tick that never ends: the lines are held off through the drive
        // guard already, and nothing can be destroyed under it.
        std::fputs("zenitra: the tracker's thread does not end; ending the program\n", stderr);
        std::_Exit(kStuckStatus);
    }
}

void EngineThread::startAndWait()
{
    start();
    (void)priority_.get();
}

RealtimeOutcome EngineThread::priority() const
{
    return priority_.get();
}

bool EngineThread::retire(TrackerEngine& engine, Mailbox& toEngine, QThread* home,
                          std::chrono::milliseconds limit)
{
    if (!isRunning())
        return true;
    // The hand-back is a promise of our own, so that ThreadSanitizer sees the
    // engine's last writes on its thread before the first of this one.
    auto handedBack = std::make_shared<std::promise<void>>();
    std::future<void> back = handedBack->get_future();
    toEngine.post([this, &engine, home, handedBack] {
        // Nothing ticks once the engine has left its thread: every run's
        // timer, the monitor and whatever else ticks with the engine stop
        // here, where they were started.
        engine.stopEveryRun();
        for (QTimer* timer : engine.findChildren<QTimer*>())
            timer->stop();
        // A drive that stopped with its timer has left its line as it was.
        driveLinesOff(engine.services().port);
        engine.noteDriveLinesOff();
        engine.moveToThread(home);
        handedBack->set_value();
        quit();
    });
    const QDeadlineTimer deadline(limit);
    if (back.wait_for(limit) != std::future_status::ready)
        return false;
    return wait(deadline);
}

void EngineThread::run()
{
    const ThreadSignalStack signalStack;
    asked_.set_value(askRealtimePriorityBelow(kEngineRealtimePriority, guard_));
    exec();
}
