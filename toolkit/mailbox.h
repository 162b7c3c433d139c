#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

// Work handed to the thread of one receiving object, run there in the order it
// was posted. The hand-over is our own mutex, so that ThreadSanitizer sees it
// (Qt's own event queue is not instrumented): the wake-up is a queued call of
// a slot by name, which carries nothing, and one wake-up runs every piece
// posted before it. The mailbox is a child of its receiver, so it follows the
// receiver to another thread, and goes with it.
//
// Posted from the receiver's own thread, work still waits for the wake-up:
// `runOrPost` runs it at once there instead.
class Mailbox : public QObject
{
    Q_OBJECT

public:
    explicit Mailbox(QObject* receiver);
    ~Mailbox() override;

    // From any thread.
    void post(std::function<void()> work);
    // At once on the receiver's thread, posted from any other.
    void runOrPost(std::function<void()> work);
    // Whether the caller is on the receiver's thread.
    bool onReceiverThread() const;

public slots:
    // Runs what has been posted so far, on the receiver's thread: the wake-up
    // does this, and so may a thread that is about to stop.
    void runPending();

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> pending_; // under the mutex
    bool wakeQueued_ = false;                   // under the mutex
};
