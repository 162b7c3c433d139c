/*
 * Reacts to received() in the event loop, stopping the runs before switching the lines off.
 */
#include "app/terminationstop.h"

#include "port/lines.h"

TerminationStop::TerminationStop(PortBackend& port, ExitAction exitAction, QObject* parent)
    : QObject(parent), port_(port), exitAction_(std::move(exitAction))
{
    connect(&signals_, &TerminationSignals::received, this, &TerminationStop::stop);
}

void TerminationStop::stop(int signalNumber)
{
    if (stopRuns_)
        stopRuns_();
    driveLinesOff(port_);
    if (terminating_)
        return;
    terminating_ = true;
    // SIGTERM (15) gives 143; a SIGINT after it returns above, so the first signal's status stays.
    status_ = 128 + signalNumber;
    exitAction_(status_);
}
