#pragma once

#include "toolkit/dialogs.h"

#include <functional>
#include <vector>

// Reports the failures of timer handlers, which would otherwise repeat the same
// box every few milliseconds. A failing text is shown once and again only after
// a run of that handler has succeeded (the fault has cleared). While one of its
// boxes is open, further failures are not shown.
class OnceReporter
{
public:
    explicit OnceReporter(Dialogs& dialogs) : dialogs_(dialogs) {}

    // Runs one tick of the handler called `source`.
    void run(const void* source, const std::function<void()>& handler);

private:
    struct Entry
    {
        const void* source;
        bool failing;
    };
    Entry& entryFor(const void* source);

    Dialogs& dialogs_;
    std::vector<Entry> entries_;
    bool showing_ = false;
};
