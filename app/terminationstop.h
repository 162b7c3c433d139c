#pragma once

#include "app/terminationsignals.h"

#include <QObject>

#include <functional>

class PortBackend;

// What a termination signal does to the running program: every run stops,
// both drive lines go off at once, then the program is asked to end with 128 +
// the signal's number. A later signal stops and switches off again and asks
// nothing more.
//
// The runs must stop as well: the ticks that fell due in the pass of the event
// loop that brings the signal still run after it, and a drive tick whose timer
// was left on would switch its line on again before the loop has ended.
class TerminationStop : public QObject
{
    Q_OBJECT

public:
    // How the program is asked to end; the program passes QCoreApplication::exit,
    // tests a recorder.
    using ExitAction = std::function<void(int status)>;

    TerminationStop(PortBackend& port, ExitAction exitAction, QObject* parent = nullptr);

    // What stops every run of the windows, once they exist; empty before they
    // are made and after they are gone.
    void setStopRuns(std::function<void()> stopRuns) { stopRuns_ = std::move(stopRuns); }

    // Whether a signal has come, and the status the program ends with.
    bool terminating() const { return terminating_; }
    int status() const { return status_; }

private:
    void stop(int signalNumber);

    PortBackend& port_;
    ExitAction exitAction_;
    std::function<void()> stopRuns_;
    TerminationSignals signals_;
    bool terminating_ = false;
    int status_ = 0;
};
