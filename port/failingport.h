#pragma once

#include <QString>

// A real port that can fail while the program runs (an adapter pulled out, a
// line taken away): its operations never throw into a tick, they count the
// failures and remember the latest, and the port-failure watch reads them from
// the windows' thread.
class FailingPort
{
public:
    virtual ~FailingPort() = default;

    // The text of the latest failed operation since opening; empty while none failed.
    virtual QString lastError() const = 0;
    virtual int failureCount() const = 0;
};
