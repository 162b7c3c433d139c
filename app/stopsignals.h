#pragma once

#include "toolkit/signalstack.h"

#include <array>
#include <chrono>
#include <optional>
#include <signal.h>

class DriveGuard;

// The signals that would end or stop the program past its orderly way out,
// and what each does instead. The termination signals are
// TerminationSignals'; the drive guard's part in them is here too (act()).
//
//   SIGQUIT, SIGXCPU       both drive lines off, then the default action (a core)
//   SIGTSTP, SIGTTIN,      both drive lines go off and every run stops, then the
//   SIGTTOU                program stops as the default action would; after
//                          SIGCONT nothing resumes, and status panel 1 says why
//   SIGPIPE, SIGXFSZ       ignored: a write that fails returns its error instead,
//                          and its writer reports it
//   SIGSEGV, SIGBUS,       both drive lines off from the handler through the
//   SIGFPE, SIGILL,        backend's lock-free path (EmergencyOff), then the
//   SIGABRT                default action, so a core dump or a crash reporter
//                          still gets the signal
//
// The crash handlers run on the failing thread's signal stack: a stack
// overflow leaves no room on its own. The thread that makes this one gets
// one here; every other thread the program makes sets up its own
// (ThreadSignalStack).
//
// The handlers of the first two groups only hand the signal to the guard's
// thread, which acts on it whatever the tracker's thread is doing. Without a
// guard (the benchmarks leave it out) SIGQUIT and SIGXCPU switch the lines off
// through EmergencyOff, and the terminal stops keep their default.
class StopSignals
{
public:
    static constexpr std::array kCoreSignals{SIGQUIT, SIGXCPU};
    static constexpr std::array kTerminalStops{SIGTSTP, SIGTTIN, SIGTTOU};
    static constexpr std::array kIgnored{SIGPIPE, SIGXFSZ};
    static constexpr std::array kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

    // How long after a termination signal the guard ends the program itself
    // when the windows' thread has not ended it by then.
    static constexpr std::chrono::milliseconds kEndLimit{1500};
    // How long a terminal stop waits for the tracker's thread to stop every
    // run before the program stops; a blocked thread stops them once it
    // runs again, the lines held off until then.
    static constexpr std::chrono::milliseconds kStopNoteLimit{200};

    // Installs the handlers. Only one may exist at a time: a second throws
    // std::logic_error. Destroyed on the thread that made it.
    explicit StopSignals(DriveGuard* guard);
    // Puts back what the signals did before.
    ~StopSignals();

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Whether the signal has a handler (or the ignore) of this one.
    bool handles(int signalNumber) const;

    // From a signal handler: hands the signal to the guard's thread, if there
    // is a guard. Async-signal-safe.
    static void postToGuard(int signalNumber) noexcept;
    // The guard's signal action: what its thread does with a posted signal.
    static void act(DriveGuard& guard, int signalNumber);

private:
    static constexpr std::size_t kCount =
        kCoreSignals.size() + kTerminalStops.size() + kIgnored.size() + kCrashSignals.size();

    // Whether an ignore inherited from the starting process is left in place.
    static bool keepsAnIgnore(int signalNumber);
    void install(int signalNumber, void (*handler)(int), int flags);

    std::array<int, kCount> numbers_{};
    std::array<struct sigaction, kCount> previous_{};
    std::array<bool, kCount> installed_{};
    std::size_t count_ = 0;
    // The signal stack of the thread that made this one.
    std::optional<ThreadSignalStack> crashStack_;
};
