#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// Work the web server's own threads must not wait for: a wrong key's
// answer sent after its delay, and commands waiting up to a second for the
// engine. A LaterQueue runs each job on threads of its own, at or after its
// time; when it stops, the jobs left run at once, so that every suspended
// connection is answered before the server goes.
class LaterQueue
{
public:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // `threads` run the jobs; at most `mostWaiting` wait at once.
    LaterQueue(int threads, int mostWaiting);
    ~LaterQueue();
    LaterQueue(const LaterQueue&) = delete;
    LaterQueue& operator=(const LaterQueue&) = delete;

    // Runs `job` at `when` or soon after: false, with nothing run, when
    // `mostWaiting` jobs are waiting already or the queue has stopped.
    bool post(Job job, Clock::time_point when = Clock::now());

    // Runs what is left at once, then ends the threads; later posts are refused.
    void stop();

private:
    void work();

    const int mostWaiting_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::multimap<Clock::time_point, Job> jobs_; // under the mutex
    bool stopping_ = false;                      // under the mutex
    std::vector<std::thread> threads_;
};
