#pragma once

#include "support/threadrig.h"
#include "web/trackersnapshot.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

// The engine on its own thread as the web reaches it: through the host, with
// the snapshot's publisher following it. Its monotonic clock is the real one,
// or one the test steps on the engine's thread.
struct WebRig
{
    enum class Monotonic
    {
        Real,
        Stepped,
    };

    explicit WebRig(Monotonic monotonic = Monotonic::Real)
    {
        MonotonicClock clock = steadyMonotonicClock();
        if (monotonic == Monotonic::Stepped)
            clock = [this] { return std::chrono::nanoseconds(stepped.load()); };
        publisher = std::make_unique<SnapshotPublisher>(host, std::move(clock));
        // Its set-up has taken the first snapshot.
        onEngine([] {});
    }

    ~WebRig()
    {
        // The publisher goes once the engine's thread has retired.
        if (rig.retire())
            publisher.reset();
        else
            (void)publisher.release();
    }

    // Runs `work` on the engine's thread and waits for it.
    template <typename Work> void onEngine(Work work)
    {
        std::promise<void> done;
        host.toEngine([&] {
            // Told whether the work returns or throws.
            const struct Told
            {
                std::promise<void>& done;
                ~Told() { done.set_value(); }
            } told{done};
            work();
        });
        done.get_future().wait();
    }

    // One monitor tick, `step` of the stepped clock after the last.
    void tickAfter(std::chrono::milliseconds step)
    {
        onEngine([this, step] {
            stepped += std::chrono::nanoseconds(step).count();
            rig.engine->guvenliktmrTimer();
        });
    }

    std::shared_ptr<const TrackerSnapshot> latest() const { return publisher->latest(); }

    ThreadRig rig;
    ThreadRigHost host{rig};
    std::atomic<std::int64_t> stepped{0};
    std::unique_ptr<SnapshotPublisher> publisher;
};
