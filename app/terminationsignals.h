#pragma once

#include <QObject>

#include <array>
#include <signal.h>

class QSocketNotifier;

// Turns the signals that ask the program to end (SIGINT, SIGTERM, SIGHUP and
// the others whose default action would end it without a core) into the Qt
// signal received(), delivered through the event loop, so that the program
// can switch its drive lines off and end in order however the terminal or the
// system asks it to stop. The handler also hands each one to the drive guard
// (StopSignals::postToGuard), which switches the lines off at once and ends
// the program itself if the event loop does not come to it.
//
// An ignore inherited from the starting process is kept for some and
// overridden for others, see keepsAnIgnore().
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    static constexpr std::array kSignals{SIGINT,  SIGTERM, SIGHUP,    SIGUSR1,
                                         SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

    // Catches the signals from now on. Only one may exist at a time (the
    // handler has one pipe to write to): a second throws std::logic_error.
    // Throws std::system_error when the pipe cannot be made.
    explicit TerminationSignals(QObject* parent = nullptr);
    // Puts back what the signals did before.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Whether this one catches the signal, i.e. did not find it kept ignored.
    bool catches(int signalNumber) const;

signals:
    // Once per signal caught, in the order caught; again for a second Ctrl+C.
    void received(int signalNumber);

private:
    // Whether an ignore inherited from the starting process is left in place.
    static bool keepsAnIgnore(int signalNumber);
    void drain();

    int readFd_ = -1;
    int writeFd_ = -1;
    std::array<struct sigaction, kSignals.size()> previous_{};
    std::array<bool, kSignals.size()> caught_{};
    QSocketNotifier* notifier_ = nullptr;
};
