#include "app/terminationsignals.h"

#include "app/stopsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace {

// The one thing the handler needs; a signal handler can reach nothing else.
volatile std::sig_atomic_t handlerWriteFd = -1;

// Only an async-signal-safe write: one byte, the signal's number. The pipe is
// non-blocking, so a pipe full of unread signals drops this one rather than
// hanging the thread the signal landed on.
void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(handlerWriteFd, &byte, 1);
    StopSignals::postToGuard(signalNumber);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent)
{
    if (handlerWriteFd != -1)
        throw std::logic_error("TerminationSignals: only one may exist at a time");
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "TerminationSignals: pipe2");
    readFd_ = fds[0];
    writeFd_ = fds[1];
    handlerWriteFd = writeFd_;

    notifier_ = new QSocketNotifier(readFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    // One handler at a time, and system calls interrupted by it carry on.
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kSignals)
        sigaddset(&action.sa_mask, signalNumber);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        // Looked at before anything is installed: installing would throw away
        // the ignore that nohup left us.
        ::sigaction(kSignals[i], nullptr, &previous_[i]);
        caught_[i] = !(previous_[i].sa_handler == SIG_IGN && keepsAnIgnore(kSignals[i]));
        if (caught_[i])
            ::sigaction(kSignals[i], &action, nullptr);
    }
}

TerminationSignals::~TerminationSignals()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (caught_[i])
            ::sigaction(kSignals[i], &previous_[i], nullptr);
    }
    handlerWriteFd = -1;
    delete notifier_; // before its descriptor goes
    ::close(readFd_);
    ::close(writeFd_);
}

// A hang-up only says that the terminal went away; it asks nothing of the
// motor, and an ignored one means the program is meant to carry on without it.
// The same holds for SIGUSR1, SIGUSR2 and the three timer signals: nobody stops
// a program with them, and an ignored one ends nothing, so the lines cannot be
// left on by it. SIGINT and SIGTERM are the operator's ways to stop the
// program, and they arrive ignored more often than asked for: a
// non-interactive shell starts every background job ("zenitra &" in a
// script) with SIGINT ignored, and a parent may pass on any ignore it had.
// Kept ignored, "kill" or "kill -INT" would do nothing, leaving only SIGKILL,
// which ends the program with a drive line possibly still on. Caught, they
// stop it in order with the lines off.
bool TerminationSignals::keepsAnIgnore(int signalNumber)
{
    return signalNumber != SIGINT && signalNumber != SIGTERM;
}

bool TerminationSignals::catches(int signalNumber) const
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] == signalNumber)
            return caught_[i];
    }
    return false;
}

void TerminationSignals::drain()
{
    unsigned char caught[64];
    ssize_t count = 0;
    do {
        count = ::read(readFd_, caught, sizeof caught);
        for (ssize_t i = 0; i < count; ++i)
            emit received(caught[i]);
    } while (count > 0 || (count < 0 && errno == EINTR));
}
