#pragma once

#include "app/Unit1.h"
#include "support/trackerfixture.h"
#include "toolkit/statusreports.h"
#include "toolkit/windowtimer.h"

#include <QDateTime>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The main window's five timers on a virtual timeline of the tracker fixture's
// stepped motor clock. Every enabled timer's handler runs once per interval,
// counted from the moment the timer was enabled; timers due at the same moment
// run in the order they were last scheduled, as Qt's timer list runs them (a
// timer that fires is scheduled again before its handler runs, so what its
// handler enables comes after it). The program clock moves on with the motor
// clock at a rate the test chooses step by step. Nothing ticks by itself and
// nothing waits on real time; a handler's error is reported as the window's
// own timers report it, in the status bar.
//
// A timer switched off and on again inside one handler keeps its place here,
// where Qt would restart it; no handler does that.
class TimerTimeline
{
public:
    // Seconds of program clock per second of motor time, asked before every step.
    using ClockRate = std::function<std::int64_t()>;
    // Runs after every handler, with the timer whose handler ran.
    using AfterTick = std::function<void(const WindowTimer&)>;

    TimerTimeline(TrackerFixture& fixture, ClockRate rate)
        : fixture_(fixture), rate_(std::move(rate)), motorTime_(fixture.monotonic),
          programStart_(fixture.clock.now())
    {
        noteTimers();
    }

    // Runs the timers until the program clock would pass `until`; the timer
    // due next then waits for the next call.
    void runUntil(const QDateTime& until, const AfterTick& afterTick)
    {
        using std::chrono::milliseconds;
        const std::chrono::nanoseconds end = milliseconds(programStart_.msecsTo(until));
        Tanaf& w = fixture_.main();
        while (Timer* next = nextDue()) {
            const std::chrono::nanoseconds step = *next->due - motorTime_;
            const std::chrono::nanoseconds programStep = step * rate_();
            if (programElapsed_ + programStep > end)
                return;
            motorTime_ = *next->due;
            programElapsed_ += programStep;
            fixture_.monotonic = motorTime_;
            fixture_.clock.set(programTime());

            WindowTimer* timer = w.engine().*next->timer;
            next->due = *next->due + timer->interval();
            next->order = nextOrder_++;
            ::runTick(w.statusReports(), timer, [&] { (w.*next->handler)(timer); });
            noteTimers();
            afterTick(*timer);
        }
    }

    // Takes in the timers that something outside a tick (an operator's click)
    // enabled or disabled.
    void noteTimers()
    {
        Tanaf& w = fixture_.main();
        for (Timer& entry : timers_) {
            WindowTimer* timer = w.engine().*entry.timer;
            if (!timer->isEnabled()) {
                entry.due.reset();
            } else if (!entry.due) {
                entry.due = motorTime_ + timer->interval();
                entry.order = nextOrder_++;
            }
        }
    }

    std::chrono::nanoseconds motorTime() const { return motorTime_; }
    QDateTime programTime() const
    {
        return programStart_.addMSecs(
            std::chrono::duration_cast<std::chrono::milliseconds>(programElapsed_).count());
    }

private:
    struct Timer
    {
        WindowTimer* TrackerEngine::*timer;
        void (Tanaf::*handler)(QObject*);
        std::optional<std::chrono::nanoseconds> due = {}; // none while disabled
        std::uint64_t order = 0;                          // among timers due together
    };

    Timer* nextDue()
    {
        Timer* next = nullptr;
        for (Timer& entry : timers_) {
            if (entry.due && (next == nullptr || *entry.due < *next->due ||
                              (*entry.due == *next->due && entry.order < next->order)))
                next = &entry;
        }
        return next;
    }

    TrackerFixture& fixture_;
    ClockRate rate_;
    std::chrono::nanoseconds motorTime_;
    QDateTime programStart_;
    std::chrono::nanoseconds programElapsed_{0};
    std::uint64_t nextOrder_ = 0;
    std::array<Timer, 5> timers_{{
        {&TrackerEngine::guvenliktmr, &Tanaf::guvenliktmrTimer},
        {&TrackerEngine::ileritmr, &Tanaf::ileritmrTimer},
        {&TrackerEngine::geritmr, &Tanaf::geritmrTimer},
        {&TrackerEngine::resettmr, &Tanaf::resettmrTimer},
        {&TrackerEngine::otomatikcalistirtmr, &Tanaf::otomatikcalistirtmrTimer},
    }};
};
