#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <mutex>

// Work handed to the thread of one receiving object, run there in the order it
// was posted. The hand-over is our own mutex, so that ThreadSanitizer sees it
// (Qt's own event queue is not instrumented); a queued call is only the
// wake-up, and one wake-up carries every piece posted before it runs.
//
// Posted from the receiver's own thread, work still waits for the wake-up:
// `runOrPost` runs it at once there instead.
class Mailbox
{
public:
    explicit Mailbox(QObject* receiver);
    ~Mailbox();
    Mailbox(const Mailbox&) = delete;
    Mailbox& operator=(const Mailbox&) = delete;

    // From any thread.
    void post(std::function<void()> work);
    // At once on the receiver's thread, posted from any other.
    void runOrPost(std::function<void()> work);
    // Whether the caller is on the receiver's thread.
    bool onReceiverThread() const;

    // Runs what has been posted so far, on the receiver's thread: the wake-up
    // does this, and so may a thread that is about to stop.
    void runPending();

private:
    QPointer<QObject> receiver_;
    std::mutex mutex_;
    std::deque<std::function<void()>> pending_;
    bool wakeQueued_ = false;
};
