#pragma once

#include "toolkit/realtime.h"

#include <QThread>

#include <chrono>
#include <functional>
#include <future>

class Mailbox;
class TrackerEngine;

// The thread the tracker engine runs on, with an event loop of its own, so
// that its timers tick whatever the windows' thread is doing (painting, a file
// dialog, a display server that does not answer). It asks a real-time
// priority first thing, never above the drive guard's.
class EngineThread : public QThread
{
    Q_OBJECT

public:
    // `guard` is what the drive guard's thread was given; the engine asks
    // only below a priority the guard holds.
    explicit EngineThread(RealtimeOutcome guard, QObject* parent = nullptr);
    // Destroyed, it ends its loop and waits at most kEndLimit; a thread that
    // does not end then ends the program with kStuckStatus.
    ~EngineThread() override;

    // Starts the thread and waits until its event loop stands and it has
    // asked its priority: nothing may be posted to it before. Qt makes the
    // loop's wake-up before run() under a lock of its own, which
    // ThreadSanitizer does not see; this wait is the hand-over it sees.
    void startAndWait();
    // What the thread was given: waits until it has asked.
    RealtimeOutcome priority() const;

    // Stops every run and the engine's timers on its thread, switches both
    // drive lines off, hands the engine back to
    // `home`'s thread and ends the loop; waits at most `limit` for the thread
    // to end. Whether it ended: if not, the engine is still the thread's and
    // must not be touched.
    // `toEngine` runs work on the engine's thread.
    bool retire(TrackerEngine& engine, Mailbox& toEngine, QThread* home,
                std::chrono::milliseconds limit);

    static constexpr std::chrono::milliseconds kEndLimit{2000};
    static constexpr int kStuckStatus = 70; // EX_SOFTWARE

protected:
    void run() override;

private:
    const RealtimeOutcome guard_;
    std::promise<RealtimeOutcome> asked_;
    std::shared_future<RealtimeOutcome> priority_;
};
