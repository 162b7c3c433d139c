#include "tracker/enginethread.h"

#include "toolkit/mailbox.h"
#include "toolkit/signalstack.h"
#include "toolkit/windowtimer.h"
#include "tracker/trackerengine.h"

#include <QDeadlineTimer>

#include <cstdio>
#include <cstdlib>

EngineThread::EngineThread(RealtimeOutcome guard, QObject* parent)
    : QThread(parent), guard_(std::move(guard))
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

std::optional<RealtimeOutcome> EngineThread::priority() const
{
    const std::lock_guard lock(mutex_);
    return priority_;
}

bool EngineThread::retire(TrackerEngine& engine, Mailbox& toEngine, QThread* home,
                          std::chrono::milliseconds limit)
{
    if (!isRunning())
        return true;
    toEngine.post([this, &engine, home] {
        // Nothing ticks once the engine has left its thread: every run's
        // timer and the monitor stop here, where they were started.
        engine.stopEveryRun();
        engine.guvenliktmr->setEnabled(false);
        engine.moveToThread(home);
        quit();
    });
    return wait(QDeadlineTimer(limit));
}

void EngineThread::run()
{
    const ThreadSignalStack signalStack;
    const RealtimeOutcome outcome = askRealtimePriorityBelow(kEngineRealtimePriority, guard_);
    {
        const std::lock_guard lock(mutex_);
        priority_ = outcome;
    }
    exec();
}
