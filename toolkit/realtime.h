#pragma once

#include <QString>

// A real-time scheduling priority (SCHED_FIFO) for the calling thread, so that
// the tracker's ticks and the drive guard's watch go on when the machine is
// busy. Under SCHED_OTHER, Linux ignores QThread::setPriority.

// The drive guard's thread watches the engine's: it runs above it, so that a
// busy engine can never keep the guard from switching the lines off.
inline constexpr int kEngineRealtimePriority = 10;
inline constexpr int kDriveGuardRealtimePriority = 20;

// What asking gave.
struct RealtimeOutcome
{
    bool granted = false;
    int priority = 0; // SCHED_FIFO's priority now held; 0 when refused
    // One line in Turkish, for status panel 1: why not, and that tracking goes
    // on at normal priority. Empty when granted.
    QString refusal;

    explicit operator bool() const { return granted; }
};

// Asks SCHED_FIFO at `priority` for the calling thread. Never throws: a
// refusal (RLIMIT_RTPRIO below `priority` without CAP_SYS_NICE, a priority
// out of SCHED_FIFO's range, ...) leaves the thread as it was and says why.
RealtimeOutcome askRealtimePriority(int priority);

// For a thread that must never run above another one (the engine's under the
// drive guard's): asks `priority` only when `above` holds a higher one, so
// that a limit that lets the lower priority through but not the higher cannot
// leave the engine above the guard. Refused with `above`'s reason otherwise.
RealtimeOutcome askRealtimePriorityBelow(int priority, const RealtimeOutcome& above);
