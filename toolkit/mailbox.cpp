/*
 * Collects work under a mutex and runs it in batches on the receiver's thread.
 */
#include "toolkit/mailbox.h"

#include <QThread>

Mailbox::Mailbox(QObject* receiver) : QObject(receiver)
{
}

Mailbox::~Mailbox() = default;

void Mailbox::post(std::function<void()> work)
{
    bool wake = false;
    {
        const std::lock_guard lock(mutex_);
        pending_.push_back(std::move(work));
        // Only a post that finds no wake-up outstanding queues one.
        wake = !wakeQueued_;
        wakeQueued_ = true;
    }
    if (wake)
        QMetaObject::invokeMethod(this, "runPending", Qt::QueuedConnection);
}

void Mailbox::runOrPost(std::function<void()> work)
{
    if (onReceiverThread())
        work();
    else
        post(std::move(work));
}

bool Mailbox::onReceiverThread() const
{
    return thread() == QThread::currentThread();
}

void Mailbox::runPending()
{
    std::deque<std::function<void()>> work;
    {
        const std::lock_guard lock(mutex_);
        work.swap(pending_);
        // Cleared together with the swap, so a later post queues a new wake-up.
        wakeQueued_ = false;
    }
    // Run without the lock, so a piece may itself post.
    for (std::function<void()>& piece : work)
        piece();
}
