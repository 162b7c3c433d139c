/*
 * Keeps jobs sorted by their due time and lets a fixed set of threads take the earliest one when
 * it is due. Stopping makes due times irrelevant, and the threads end once the map is empty.
 */
#include "web/laterqueue.h"

#include <utility>

LaterQueue::LaterQueue(int threads, int mostWaiting) : mostWaiting_(mostWaiting)
{
    for (int i = 0; i < threads; ++i)
        threads_.emplace_back([this] { work(); });
}

LaterQueue::~LaterQueue()
{
    stop();
}

bool LaterQueue::post(Job job, Clock::time_point when)
{
    {
        const std::lock_guard lock(mutex_);
        if (stopping_ || static_cast<int>(jobs_.size()) >= mostWaiting_)
            return false;
        jobs_.emplace(when, std::move(job));
    }
    changed_.notify_one();
    return true;
}

void LaterQueue::stop()
{
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // A joined thread is no longer joinable, so the destructor can call this again after an
    // explicit stop.
    for (std::thread& thread : threads_) {
        if (thread.joinable())
            thread.join();
    }
}

void LaterQueue::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (jobs_.empty()) {
            if (stopping_)
                return;
            changed_.wait(lock);
            continue;
        }
        const auto first = jobs_.begin();
        if (!stopping_ && first->first > Clock::now()) {
            changed_.wait_until(lock, first->first);
            continue;
        }
        Job job = std::move(first->second);
        jobs_.erase(first);
        // The job runs without the lock, so it may post further jobs and the other threads keep
        // working.
        lock.unlock();
        job();
        lock.lock();
    }
}
