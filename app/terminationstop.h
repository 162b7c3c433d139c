#pragma once

#include "app/terminationsignals.h"

#include <QObject>

#include <functional>

class PortBackend;

// What a termination signal does to the running program: both drive lines go
// off at once, then the program is asked to end with 128 + the signal's
// number. A later signal switches the lines off again and asks nothing more.
class TerminationStop : public QObject
{
    Q_OBJECT

public:
    // How the program is asked to end; the program passes QCoreApplication::exit,
    // tests a recorder.
    using ExitAction = std::function<void(int status)>;

    TerminationStop(PortBackend& port, ExitAction exitAction, QObject* parent = nullptr);

    // Whether a signal has come, and the status the program ends with.
    bool terminating() const { return terminating_; }
    int status() const { return status_; }

private:
    void stop(int signalNumber);

    PortBackend& port_;
    ExitAction exitAction_;
    TerminationSignals signals_;
    bool terminating_ = false;
    int status_ = 0;
};
