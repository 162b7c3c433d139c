#include "app/stopsignals.h"

#include "app/emergencyoff.h"
#include "app/terminationsignals.h"
#include "port/driveguard.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <stdexcept>

namespace {

// The one thing the handlers need besides EmergencyOff.
std::atomic<DriveGuard*> signalGuard = nullptr;
std::atomic<bool> taken = false;

template <std::size_t N> bool among(const std::array<int, N>& group, int signalNumber)
{
    return std::find(group.begin(), group.end(), signalNumber) != group.end();
}

// Runs the signal's default action as if we had never caught it: a core
// dump, an end, or a stop, after which this returns and our handler is put
// back. Called on the guard's thread, which must not block the signal then.
void takeDefaultAction(int signalNumber)
{
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    struct sigaction ours = {};
    ::sigaction(signalNumber, &fallback, &ours);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    sigset_t before;
    ::pthread_sigmask(SIG_UNBLOCK, &only, &before);
    ::raise(signalNumber);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(signalNumber, &ours, nullptr);
}

void onStopSignal(int signalNumber)
{
    const int savedErrno = errno;
    if (signalGuard.load() != nullptr) {
        StopSignals::postToGuard(signalNumber);
    } else {
        // No thread to act for us: off from here, then the default, which
        // comes once this handler returns and unblocks the signal.
        EmergencyOff::switchOffNow();
        std::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
    }
    errno = savedErrno;
}

// A fault's signal may come while this thread is inside a backend call with
// the guard's lock held: only the lock-free path can be taken. The default
// action follows once the handler returns: a fault raises the signal again
// when its instruction runs again, and raise() makes sure of it for one sent
// by kill().
void onCrashSignal(int signalNumber)
{
    EmergencyOff::switchOffNow();
    std::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

} // namespace

StopSignals::StopSignals(DriveGuard* guard)
{
    if (taken.exchange(true))
        throw std::logic_error("StopSignals: only one may exist at a time");
    // Made only once this one is the one: a refused second would otherwise
    // take the first one's stack away from this thread on its way out.
    try {
        crashStack_.emplace();
    } catch (...) {
        taken = false;
        throw;
    }
    signalGuard = guard;

    for (int signalNumber : kCoreSignals)
        install(signalNumber, onStopSignal, SA_RESTART);
    if (guard != nullptr) {
        for (int signalNumber : kTerminalStops)
            install(signalNumber, onStopSignal, SA_RESTART);
    }
    for (int signalNumber : kIgnored)
        install(signalNumber, SIG_IGN, 0);
    for (int signalNumber : kCrashSignals)
        install(signalNumber, onCrashSignal, SA_ONSTACK | SA_NODEFER | SA_RESETHAND);
}

StopSignals::~StopSignals()
{
    for (std::size_t i = 0; i < count_; ++i) {
        if (installed_[i])
            ::sigaction(numbers_[i], &previous_[i], nullptr);
    }
    signalGuard = nullptr;
    taken = false;
}

void StopSignals::install(int signalNumber, void (*handler)(int), int flags)
{
    const std::size_t i = count_++;
    numbers_[i] = signalNumber;
    // Looked at before anything is installed: installing would throw away an
    // inherited ignore that is to stay.
    ::sigaction(signalNumber, nullptr, &previous_[i]);
    installed_[i] = !(previous_[i].sa_handler == SIG_IGN && keepsAnIgnore(signalNumber));
    if (!installed_[i])
        return;
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signalNumber, &action, nullptr);
}

// A terminal stop that arrives ignored stops nothing, so the motor is not
// left running by it: the ignore is whoever started us asking for a program
// that Ctrl+Z does not stop. SIGQUIT is, like SIGINT, the terminal's way to
// end a program, and a script's "zenitra &" starts with it ignored; kept, the
// signal would do nothing. An ignored SIGXCPU only puts off the end to the
// hard limit's SIGKILL, which leaves the lines as they are. An ignored crash
// signal is no choice at all: the kernel ends the program regardless.
bool StopSignals::keepsAnIgnore(int signalNumber)
{
    return among(kTerminalStops, signalNumber);
}

bool StopSignals::handles(int signalNumber) const
{
    for (std::size_t i = 0; i < count_; ++i) {
        if (numbers_[i] == signalNumber)
            return installed_[i];
    }
    return false;
}

void StopSignals::postToGuard(int signalNumber) noexcept
{
    if (DriveGuard* guard = signalGuard.load())
        guard->post(signalNumber);
}

void StopSignals::act(DriveGuard& guard, int signalNumber)
{
    if (among(TerminationSignals::kSignals, signalNumber)) {
        // The event loop stops every run and ends the program; the lines are
        // off before it gets there, and if it never does, the guard ends it.
        guard.holdOffToTheEnd();
        guard.endAfter(kEndLimit, 128 + signalNumber);
    } else if (among(kCoreSignals, signalNumber)) {
        guard.holdOffToTheEnd();
        takeDefaultAction(signalNumber);
    } else if (among(kTerminalStops, signalNumber)) {
        // Held off until the tracker's thread has stopped every run, which
        // its next monitor tick does; a thread that is blocked does it once
        // it runs again, and until then no write of it switches a line on.
        guard.holdOff({GuardHold::Cause::TerminalStop, {}, signalNumber});
        guard.waitUntilNoted(kStopNoteLimit);
        takeDefaultAction(signalNumber);
    }
}
